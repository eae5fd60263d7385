// Walking a folder of files over fixture trees made here: nested folders,
// "__MACOSX" and hidden entries, projects beside audio, a link loop, the
// open-file limit, a single file path, and the order in which names are
// handed out, folders entered and counted.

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

// The walk driven as the window drives it: the limit is asked before every
// name, and a refusal ends the walk.
struct Walked
{
    std::vector<std::string> opened, projects;
    int asked = 0, refusals = 0;
    bool nothingAfterTheEnd = false;
};

Walked Walk(const char* path, int limit = 1000)
{
    Walked walked;
    LFolderWalk walk(path);
    LFolderEntry entry;
    while (walk.Next(&entry)) {
        ++walked.asked;
        if (int(walked.opened.size() + walked.projects.size()) >= limit) {
            ++walked.refusals;
            walk.EndAtLimit();
            break;
        }
        if (entry.kind == LFolderEntry::Project)
            walked.projects.push_back(entry.path);
        else if (entry.kind == LFolderEntry::Audio)
            walked.opened.push_back(entry.path);
    }
    walked.nothingAfterTheEnd = !walk.Next(&entry);
    return walked;
}

std::vector<std::string> Sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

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

    const Walked walked = Walk(root_.c_str());
    EXPECT_EQ(Sorted(walked.opened), Under({"a.wav", "B.MP3", "sub/f.ogg", "sub/deeper/h.flac"}));
    EXPECT_EQ(Sorted(walked.projects), Under({"session.aup", "sub/g.krp"}));
    EXPECT_TRUE(walked.nothingAfterTheEnd);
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
    const Walked walked = Walk(root_.c_str());
    EXPECT_EQ(Sorted(walked.opened), Under({"a.wav", "alias.ogg"}));
    EXPECT_TRUE(walked.projects.empty());
}

TEST_F(FolderLoading, OpenFileLimitEndsTheWholeWalkAndStillCounts)
{
    Dir("one");
    Dir("two");
    for (const char* name : {"one/1.wav", "one/2.wav", "one/3.wav", "two/4.wav", "two/5.wav", "6.wav"})
        File(name);
    // Names in order: ".", "..", "6.wav", "one" (".", "..", "1.wav", "2.wav" refused), "two".
    const Walked walked = Walk(root_.c_str(), 2);
    EXPECT_EQ(walked.opened, Under({"6.wav", "one/1.wav"}));
    // The first refusal ended every level of the walk: nothing asked again.
    EXPECT_EQ(walked.refusals, 1);
    EXPECT_EQ(walked.asked, 8);
    EXPECT_TRUE(walked.nothingAfterTheEnd);
    // The root and "one" were being listed; "two" was never entered.
    EXPECT_EQ(Counter(), 2);
}

TEST_F(FolderLoading, FilePathOpensOnlyThatFile)
{
    Dir("sub");
    File("a.wav");
    File("b.wav");
    File("sub/a.wav");
    const Walked walked = Walk((root_ + "/a.wav").c_str());
    EXPECT_EQ(walked.opened, Under({"a.wav"}));
    EXPECT_TRUE(walked.projects.empty());
    EXPECT_EQ(Counter(), 1);

    // A project file path loads it as a project.
    File("p.krp");
    const Walked project = Walk((root_ + "/p.krp").c_str());
    EXPECT_TRUE(project.opened.empty());
    EXPECT_EQ(project.projects, Under({"p.krp"}));
}

TEST_F(FolderLoading, MissingPathLoadsNothingButCounts)
{
    const Walked walked = Walk((root_ + "/absent").c_str());
    EXPECT_TRUE(walked.opened.empty());
    EXPECT_TRUE(walked.projects.empty());
    EXPECT_EQ(walked.asked, 0);
    EXPECT_EQ(Counter(), 1);

    // A null path walks nothing and counts nothing.
    EXPECT_EQ(Walk(nullptr).asked, 0);
    EXPECT_EQ(Counter(), 1);
}

// Every name is handed out, skipped ones too, before anything is done with
// it: a folder is entered only at the step after its name, and counted when
// its last name was handed out.
TEST_F(FolderLoading, NamesComeOneStepBeforeTheirFolderIsEnteredAndFoldersCountWhenDone)
{
    Dir("sub");
    File("a.wav");
    File("sub/b.krp");
    File("z.txt");
    LFolderWalk walk(root_.c_str());
    struct Step
    {
        const char* name;
        LFolderEntry::Kind kind;
        int counterBefore; // the folders done when the name is handed out
    } steps[] = {
        {".", LFolderEntry::Skipped, 0},   {"..", LFolderEntry::Skipped, 0}, {"a.wav", LFolderEntry::Audio, 0},
        {"sub", LFolderEntry::Folder, 0},  {".", LFolderEntry::Skipped, 0}, {"..", LFolderEntry::Skipped, 0},
        {"sub/b.krp", LFolderEntry::Project, 0}, {"z.txt", LFolderEntry::Skipped, 1},
    };
    LFolderEntry entry;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(walk.Next(&entry));
        EXPECT_EQ(entry.kind, step.kind);
        if (step.kind != LFolderEntry::Skipped)
            EXPECT_EQ(entry.path, root_ + "/" + step.name);
        EXPECT_EQ(Counter(), step.counterBefore);
    }
    EXPECT_FALSE(walk.Next(&entry));
    EXPECT_EQ(Counter(), 2);

    // Ended at the folder's name, the folder is never entered nor counted.
    LFolderWalk stopped(root_.c_str());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(stopped.Next(&entry));
    ASSERT_EQ(entry.kind, LFolderEntry::Folder);
    stopped.EndAtLimit();
    EXPECT_FALSE(stopped.Next(&entry));
    EXPECT_EQ(Counter(), 3);
}

} // namespace
