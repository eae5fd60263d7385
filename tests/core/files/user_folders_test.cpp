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
    char out[260];
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Music");
    struct stat st;
    EXPECT_EQ(stat(out, &st), 0);

    mkdir((dir_.Path() + "/config").c_str(), 0700);
    dir_.Write("config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"/srv/tunes\"\n"
                                        "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    GetUserFolder(out, LUserFolderKind::Documents, "Documents");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Papers");
    EXPECT_NE(access(out, F_OK), 0) << "a listed folder is not created here";
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(std::string(out), "/srv/tunes");
    GetUserFolder(out, LUserFolderKind::Downloads, "Downloads");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Downloads");
}

TEST_F(XdgUserFolders, AnEntryTooLongForTheBufferIsNotCutIntoAnotherFolder)
{
    mkdir((dir_.Path() + "/config").c_str(), 0700);
    std::string longFolder = "/srv/" + std::string(300, 'd');
    dir_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + longFolder + "\"\n");
    char out[260];
    GetUserFolder(out, LUserFolderKind::Documents, "Documents");
    EXPECT_EQ(std::string(out), dir_.Path() + "/Documents");
}

TEST(ApplicationFolders, InstallFolderHoldsTheExecutableAndItsParentHoldsThat)
{
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetApplicationPath(), exe.parent_path().string());
    EXPECT_EQ(GetApplicationsFolder(), exe.parent_path().parent_path().string());
}

} // namespace
