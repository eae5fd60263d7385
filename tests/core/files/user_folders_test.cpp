/*
 * Checks where the user's folders are found, in user-dirs.dirs or else under HOME, and how the
 * program's own folders follow from the path of its executable. The fixture points HOME and
 * XDG_CONFIG_HOME at a fresh temporary folder, so the lookups work there and not in the real home.
 * The variables belong to the whole process and outlast a test, so SetUp sets both again each
 * time.
 */
#include "core/files/app_folders.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class XdgUserFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", dir_.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_.Path() + "/config").c_str(), 1);
    }
    TempFolder dir_;
};

TEST_F(XdgUserFolders, FromUserDirsFileElseHomeFallback)
{
    std::string out;
    // No config folder exists yet, so this takes the fallback under HOME and also creates it.
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Music");
    struct stat st;
    EXPECT_EQ(stat(out.c_str(), &st), 0);

    // Write makes files but no folders; without this the write below would fail unseen.
    mkdir((dir_.Path() + "/config").c_str(), 0700);
    dir_.Write("config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"/srv/tunes\"\n"
                                        "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    GetUserFolder(out, LUserFolderKind::Documents, "Documents");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Papers");
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "a listed folder is not created here";
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(std::string(out), "/srv/tunes");
    // A bare "$HOME/" counts as no entry, so the fallback name is used.
    GetUserFolder(out, LUserFolderKind::Downloads, "Downloads");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Downloads");
}

TEST_F(XdgUserFolders, DeepFoldersAreGivenWhole)
{
    // Deeper than the 260-byte buffers these folders were once read into.
    const std::string deepHome = dir_.Path() + "/" + std::string(200, 'h') + "/" + std::string(150, 'o');
    // Split into two names because common Linux file systems allow at most 255 bytes in one.
    ASSERT_TRUE(std::filesystem::create_directories(deepHome));
    setenv("HOME", deepHome.c_str(), 1);
    std::string out;
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(out, deepHome + "/Music");
    struct stat st;
    EXPECT_EQ(stat(out.c_str(), &st), 0) << "the fallback is created";

    mkdir((dir_.Path() + "/config").c_str(), 0700);
    // Names this long can't be created on such file systems, but a listed folder is only returned,
    // never made, so the text alone matters.
    const std::string listed = "/srv/" + std::string(300, 'd') + "/" + std::string(900, 'e');
    dir_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + listed + "\"\nXDG_MUSIC_DIR=\"$HOME/" +
                                            std::string(120, 'm') + "\"\n");
    GetUserFolder(out, LUserFolderKind::Documents, "Documents");
    EXPECT_EQ(out, listed);
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(out, deepHome + "/" + std::string(120, 'm'));
}

TEST(ApplicationFolders, InstallFolderHoldsTheExecutableAndItsParentHoldsThat)
{
    // For a binary at /opt/x/tests the two calls give /opt/x and /opt.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetApplicationPath(), exe.parent_path().string());
    EXPECT_EQ(GetApplicationsFolder(), exe.parent_path().parent_path().string());
}

} // namespace
