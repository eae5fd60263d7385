/*
 * Checks how components are located, installed from zip archives and counted by their execute
 * bits, using real files in a throwaway folder. The fixture points the data folder into a fresh
 * temporary root before it asks for the components folder, so the tests work on their own tree.
 * Archives are built with the zip program at run time and handed to the installer or the unzipper,
 * and the outcome is read back from the file system.
 */
#include "app/components/components_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ComponentsFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/components_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Both variables are set before GetComponentsFolder runs, because the expected folder lies
        // under this data path.
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("HOME", root_.c_str(), 1);
        std::string folder;
        ASSERT_TRUE(GetComponentsFolder(folder));
        folder_ = folder;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0); }

    // A zip made at test time holding files under top (relative paths).
    std::string MakeZip(const std::string& zipName, const std::string& top, bool asFolder)
    {
        std::string work = root_ + "/zipwork";
        mkdir(work.c_str(), 0700);
        if (asFolder) {
            mkdir((work + "/" + top).c_str(), 0700);
            // The temporary stream is closed at the end of the statement, so the content is
            // written out before zip reads it.
            std::ofstream(work + "/" + top + "/tool") << "#!/bin/sh\n";
        } else {
            std::ofstream(work + "/" + top) << "payload";
        }
        std::string zip = root_ + "/" + zipName;
        // Changing into the work folder makes the entry name plain top, with no leading path. The
        // folder is removed afterwards, so the next call starts with an empty one.
        std::string cmd = "cd '" + work + "' && zip -qr '" + zip + "' '" + top + "' && rm -rf '" + work + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        return zip;
    }

    std::string root_;
    std::string folder_;
};

} // namespace

TEST_F(ComponentsFolderTest, FolderLivesInTheUsersDataFolder)
{
    EXPECT_EQ(folder_, root_ + "/data/Orvo Software/Components");
    struct stat st;
    ASSERT_EQ(stat(folder_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ComponentsFolderTest, ResolverMapsSystemLibrariesAndFiles)
{
    std::string path;
    EXPECT_TRUE(FindComponent("unzip", path));
    EXPECT_EQ(path, "/usr/bin/unzip");
    EXPECT_TRUE(FindComponent("ZLIB1", path));
    EXPECT_EQ(path, "libz.so.1");
    EXPECT_TRUE(FindComponent(kComponentOggOpus, path));
    EXPECT_EQ(path, "libogg.so.0");
    // Decoder programs are Debian's; FFmpeg's formats need none.
    EXPECT_TRUE(FindComponent("mpcdec", path));
    EXPECT_EQ(path, "/usr/bin/mpcdec");
    EXPECT_FALSE(FindComponent("oggdec", path));
    EXPECT_FALSE(FindComponent("wmadec", path));

    // Encoder programs: Debian's, and our AMR encoder beside the program.
    EXPECT_TRUE(FindComponent("oggenc", path));
    EXPECT_EQ(path, "/usr/bin/oggenc");
    EXPECT_TRUE(FindComponent("mpcenc", path));
    EXPECT_EQ(path, "/usr/bin/mpcenc");
    char self[260] = {};
    // readlink adds no terminating null; the zeroed buffer and the size less one keep the string
    // terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string beside = self;
    beside = beside.substr(0, beside.rfind('/')) + "/klangor-amrenc";
    EXPECT_TRUE(FindComponent("amrenc", path));
    EXPECT_EQ(path, beside);
    // The media files' stream decoder program, ours too, for its three names.
    beside = beside.substr(0, beside.rfind('/')) + "/klangor-audiodec";
    for (const char* name : {"a52dec", "faad", "amrdec"}) {
        EXPECT_TRUE(FindComponent(name, path)) << name;
        EXPECT_EQ(path, beside) << name;
    }

    // A miss still fills path with the place where the file would be. Creating the file there
    // turns the next call into a hit, so a miss must not be remembered.
    EXPECT_FALSE(FindComponent("qcpenc", path));
    EXPECT_EQ(path, folder_ + "/qcpenc");
    std::ofstream(folder_ + "/qcpenc") << "x";
    EXPECT_TRUE(FindComponent("qcpenc", path));
    // A folder where a single file is expected is not the component.
    mkdir((folder_ + "/qcpdec").c_str(), 0755);
    EXPECT_FALSE(FindComponent("qcpdec", path));
}

// A components folder over 300 bytes deep: the answer names the file whole
// (a cut path would name another file), and the installed file is found.
TEST_F(ComponentsFolderTest, ADeepComponentsFolderIsAnsweredWhole)
{
    // The root is 27 bytes, so data is 27 + 151 + 151 = 329 and the path of qcpenc 329 + 25 + 7 =
    // 361. Each 150-byte name stays under the usual 255-byte limit for a single name.
    const std::string data = root_ + "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // folder_ still holds the folder from SetUp, so this test keeps the new answer in a local.
    std::string folder;
    ASSERT_TRUE(GetComponentsFolder(folder));
    ASSERT_EQ(folder, data + "/Orvo Software/Components");
    std::string path;
    EXPECT_FALSE(FindComponent("qcpenc", path));
    EXPECT_EQ(path, folder + "/qcpenc");
    std::ofstream(folder + "/qcpenc") << "x";
    ASSERT_TRUE(FindComponent("qcpenc", path));
    EXPECT_EQ(path, folder + "/qcpenc");
    EXPECT_GT(path.size(), 300u);
}

TEST_F(ComponentsFolderTest, ZipInstallsUnderTheNameOrItsArchiveTitle)
{
    // The archive unpacks as "wpsconvi"; it is renamed to the component.
    std::string zip = MakeZip("wpsconvi.zip", "wpsconvi", false);
    EXPECT_EQ(InstallComponentFromZip("wpsconv", zip.c_str(), true), 0);
    EXPECT_NE(access(zip.c_str(), F_OK), 0);
    struct stat st;
    ASSERT_EQ(stat((folder_ + "/wpsconv").c_str(), &st), 0);
    // A file made by ofstream has no execute bits, so 0755 has to come from the install.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(CountNonExecutableFiles(folder_.c_str()), 0u);

    std::string other = MakeZip("unrelated.zip", "something", false);
    EXPECT_EQ(InstallComponentFromZip("missing", other.c_str(), false), 2);
    EXPECT_EQ(access(other.c_str(), F_OK), 0);

    std::ofstream(root_ + "/broken.zip") << "not a zip";
    EXPECT_EQ(InstallComponentFromZip("broken", (root_ + "/broken.zip").c_str(), false), 2);
}

TEST_F(ComponentsFolderTest, UnzipTakesNamesLiterally)
{
    std::string zip = MakeZip("a b $(touch pwned).zip", "file", false);
    std::string dest = root_ + "/dest \"q\"";
    mkdir(dest.c_str(), 0700);
    EXPECT_TRUE(UnzipArchive(zip.c_str(), dest.c_str()));
    EXPECT_EQ(access((dest + "/file").c_str(), F_OK), 0);
    // Had a shell expanded the archive's name, touch would have left this file in the current
    // folder.
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(ComponentsFolderTest, NonExecutableFilesAreCounted)
{
    std::string dir = root_ + "/count";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/sub").c_str(), 0755);
    // The first element spells out std::pair so that the type of the braced list can be deduced.
    for (auto [name, mode] : {std::pair{"/a", 0755}, {"/b", 0644}, {"/sub/c", 0700}, {"/sub/d", 0711}}) {
        std::ofstream(dir + name) << "x";
        chmod((dir + name).c_str(), mode_t(mode));
    }
    // The two are /b, with no execute bit, and /sub/c, where 0700 gives it to the owner alone;
    // 0711 has all three bits and is not counted.
    EXPECT_EQ(CountNonExecutableFiles(dir.c_str()), 2u);
    EXPECT_EQ(CountNonExecutableFiles((dir + "/b").c_str()), 1u);
}
