// Loading a folder of files over fixture trees made here: nested folders,
// "__MACOSX" and hidden entries, projects beside audio, a link loop, the
// open-file limit and a single file path.

#include "editor/files/folder_loading.h"

#include "audio/io/open/openable_extensions.h"
#include "core/settings/settings_store.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

class RecordingHost : public LFolderLoadHost
{
public:
    bool CheckOpenFileLimit() override
    {
        const bool room = int(opened.size() + projects.size()) < limit;
        refusals += room ? 0 : 1;
        return room;
    }
    void LoadProject(const std::string& path) override { projects.push_back(path); }
    void OpenFile(const std::string& path) override { opened.push_back(path); }

    std::vector<std::string> Sorted(std::vector<std::string> list) const
    {
        std::sort(list.begin(), list.end());
        return list;
    }
    int limit = 1000;
    int refusals = 0;
    std::vector<std::string> opened, projects;
};

class FolderLoading : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        char tmpl[] = "/tmp/folder_load_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override
    {
        ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
        ToolkitUiWithSettings::TearDown();
    }
    void Dir(const std::string& rel) { ASSERT_EQ(mkdir((root_ + "/" + rel).c_str(), 0755), 0) << rel; }
    void File(const std::string& rel) { std::ofstream(root_ + "/" + rel) << "x"; }
    void Link(const std::string& target, const std::string& rel)
    {
        ASSERT_EQ(symlink(target.c_str(), (root_ + "/" + rel).c_str()), 0) << rel;
    }
    std::vector<std::string> Under(std::vector<std::string> rel)
    {
        for (std::string& r : rel)
            r = root_ + "/" + r;
        std::sort(rel.begin(), rel.end());
        return rel;
    }
    int Counter() { return ReadSettingInt("UsageStats", "LdFoldRecv", 0); }
    std::string root_;
};

TEST(OpenableExtensions, TableHoldsTheListedEntriesWithMpcTwice)
{
    ASSERT_EQ(kOpenableAudioExtensionCount, 63u);
    const std::vector<std::string> table(kOpenableAudioExtensions,
                                         kOpenableAudioExtensions + kOpenableAudioExtensionCount);
    EXPECT_EQ(std::count(table.begin(), table.end(), ".mpc"), 2);
    EXPECT_EQ(table.front(), ".wav");
    EXPECT_EQ(table.back(), ".aud");
    EXPECT_EQ(table[39], ".mpc");
    EXPECT_EQ(table[55], ".mpc");
    struct Case
    {
        const char* extension;
        bool audio, project;
    } cases[] = {{".WAV", true, false}, {".aup", true, true},   {".krp", false, true}, {".vtkp", false, true},
                 {".mkv", true, false}, {".txt", false, false}, {"", false, false},    {".mp", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableAudioExtension(c.extension), c.audio) << c.extension;
        EXPECT_EQ(IsProjectFileExtension(c.extension), c.project) << c.extension;
    }
    EXPECT_EQ(LowerExtensionOf("/a.b/Song.FLAC"), ".flac");
    EXPECT_EQ(LowerExtensionOf("/a.b/noext"), "");
}

// Nested folders with a link back to the root and one to a sibling: every
// file once, the walk ends, skipped names stay unopened.
TEST_F(FolderLoading, NestedTreeWithLinkLoopLoadsEachFileOnceAndEnds)
{
    Dir("sub");
    Dir("sub/deeper");
    Dir("__MACOSX");
    Dir(".hidden");
    File("a.wav");
    File("B.MP3");
    File("notes.txt");
    File(".c.wav");
    File("__MACOSXfile.wav");
    File("__MACOSX/d.wav");
    File(".hidden/e.wav");
    File("session.aup");
    File("sub/f.ogg");
    File("sub/g.krp");
    File("sub/deeper/h.flac");
    File("sub/deeper/noext");
    Link(root_, "sub/deeper/loop");
    Link("../sub", "sub/deeper/up");

    RecordingHost host;
    LoadFolderOfFiles(host, root_.c_str());
    EXPECT_EQ(host.Sorted(host.opened), Under({"a.wav", "B.MP3", "sub/f.ogg", "sub/deeper/h.flac"}));
    EXPECT_EQ(host.Sorted(host.projects), Under({"session.aup", "sub/g.krp"}));
    // Three folders were walked.
    EXPECT_EQ(Counter(), 3);
}

// Only regular files are opened: a FIFO would block the opener, a device read
// without end, whatever their names say. Links are judged by what they reach.
TEST_F(FolderLoading, FifosDevicesAndDanglingLinksNamedLikeSoundAreNotOpened)
{
    File("a.wav");
    ASSERT_EQ(mkfifo((root_ + "/pipe.wav").c_str(), 0600), 0);
    Link(root_ + "/pipe.wav", "to-pipe.mp3");
    Link("/dev/zero", "zero.wav");
    Link(root_ + "/absent.wav", "dangling.flac");
    Link("a.wav", "alias.ogg");
    ASSERT_EQ(mkfifo((root_ + "/pipe.krp").c_str(), 0600), 0);
    RecordingHost host;
    LoadFolderOfFiles(host, root_.c_str());
    EXPECT_EQ(host.Sorted(host.opened), Under({"a.wav", "alias.ogg"}));
    EXPECT_TRUE(host.projects.empty());
}

TEST_F(FolderLoading, OpenFileLimitEndsTheWholeWalkAndStillCounts)
{
    Dir("one");
    Dir("two");
    for (const char* name : {"one/1.wav", "one/2.wav", "one/3.wav", "two/4.wav", "two/5.wav", "6.wav"})
        File(name);
    RecordingHost host;
    host.limit = 2;
    LoadFolderOfFiles(host, root_.c_str());
    EXPECT_EQ(host.opened.size(), 2u);
    // The first refusal ended every level of the walk: nothing asked again.
    EXPECT_EQ(host.refusals, 1);
    EXPECT_GE(Counter(), 1);
}

TEST_F(FolderLoading, FilePathOpensOnlyThatFile)
{
    Dir("sub");
    File("a.wav");
    File("b.wav");
    File("sub/a.wav");
    RecordingHost host;
    LoadFolderOfFiles(host, (root_ + "/a.wav").c_str());
    EXPECT_EQ(host.opened, Under({"a.wav"}));
    EXPECT_TRUE(host.projects.empty());
    EXPECT_EQ(Counter(), 1);

    // A project file path loads it as a project.
    File("p.krp");
    RecordingHost projectHost;
    LoadFolderOfFiles(projectHost, (root_ + "/p.krp").c_str());
    EXPECT_TRUE(projectHost.opened.empty());
    EXPECT_EQ(projectHost.projects, Under({"p.krp"}));
}

TEST_F(FolderLoading, MissingPathLoadsNothingButCounts)
{
    RecordingHost host;
    LoadFolderOfFiles(host, (root_ + "/absent").c_str());
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.projects.empty());
    EXPECT_EQ(Counter(), 1);
}

} // namespace
