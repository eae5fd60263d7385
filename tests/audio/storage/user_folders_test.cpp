/*
 * Checks where GetUserFolder takes a path from: a usable entry in user-dirs.dirs under
 * XDG_CONFIG_HOME, else a folder of the given name under home.
 */
#include "audio/storage/user_folders.h"
#include "storage_fixture.h"

#include <sys/stat.h>

namespace {

class UserFolders : public StorageFixture
{
};

TEST_F(UserFolders, FromUserDirsFileElseHomeFallback)
{
    char out[260];
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(std::string(out), root_ + "/Music");
    struct stat st;
    EXPECT_EQ(stat(out, &st), 0);

    // The fixture only names the config folder, so it must be made before WriteBytes can open a
    // file in it.
    mkdir((root_ + "/config").c_str(), 0700);
    std::string dirs = "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"/srv/tunes\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/\"\n";
    WriteBytes(root_ + "/config/user-dirs.dirs", std::vector<uint8_t>(dirs.begin(), dirs.end()));
    GetUserFolder(out, LUserFolderKind::Documents, "Documents");
    EXPECT_EQ(std::string(out), root_ + "/Papers");
    EXPECT_FALSE(Exists(out)); // a listed folder is not created here
    GetUserFolder(out, LUserFolderKind::Music, "Music");
    EXPECT_EQ(std::string(out), "/srv/tunes");
    // This entry names the home folder itself, which counts as no entry, so the fallback name is
    // used.
    GetUserFolder(out, LUserFolderKind::Downloads, "Downloads");
    EXPECT_EQ(std::string(out), root_ + "/Downloads");
}

} // namespace
