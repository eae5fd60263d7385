/*
 * Checks folder listing, path building, and the creation, copying, moving and deletion of folder
 * trees. Each tree is built in a temporary folder, changed by one call and then inspected through
 * file contents, link types or inodes. Names, contents and ages are chosen so that a wrong step
 * leaves a visible difference, such as a lost user file or a followed link. Long paths get special
 * attention: they must be handled whole or refused, not cut.
 */
#include "core/files/folders.h"

#include "core/files/temp_folder_helper.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>

namespace {

bool Exists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void SetAge(const std::string& path, int days)
{
    utimbuf times;
    // Both times are set, and the cast makes the multiplication by the 86400 seconds of a day run
    // in time_t.
    times.actime = times.modtime = time(nullptr) - time_t(days) * 86400;
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// A context that does not wait. By default its limit of 2^30 tests is far out of reach; with
// cancelAfter = 0 the very first test cancels.
class CancellingContext : public LTaskContext
{
public:
    int cancelAfter = 1 << 30;
    int tests = 0;
    double lastProgress = -1;
    bool IsCancelled() override { return ++tests > cancelAfter; }
    int Sleep(uint32_t) override { return 0; }
    int Wait(const LSignalObject&, uint32_t) override { return 2; }
    int WaitAny(LPollSet*, uint32_t) override { return 2; }
    void SetProgress(double f) override { lastProgress = f; }
};

} // namespace

// The pattern has to cover the whole text, so "*.wav" rejects "a.wav.txt". A star may match
// nothing, while a question mark needs exactly one character, so "a?c" rejects "ac".
TEST(FolderWildcard, PatternCases)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*.wav", "a.wav", true}, {"*.wav", "a.wav.txt", false},
        {"a?c", "abc", true},     {"a?c", "ac", false},
        {"*", "", true},          {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false}, {"**x", "yyx", true},
        {"", "", true},           {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(FolderEnumerator, PatternSkipsMacosxAndIgnoresCase)
{
    TempFolder dir;
    mkdir(dir.File("__MACOSX").c_str(), 0777);
    dir.Write("a.WAV", "x");
    dir.Write("b.txt", "x");
    // This name fits "*.wav" and is still left out, so the skip covers more than the folder named
    // exactly "__MACOSX".
    dir.Write("__MACOSX.wav", "x");
    LDirectoryEnumerator e;
    std::set<std::string> names;
    // Open already stands on the first match, so the name is taken before Next moves on.
    for (bool ok = e.Open(dir.Path().c_str(), "*.wav"); ok; ok = e.Next())
        names.insert(e.Name());
    EXPECT_EQ(names, std::set<std::string>{"a.WAV"});

    LDirectoryEnumerator single;
    ASSERT_TRUE(single.OpenPath(dir.File("b.txt").c_str()));
    EXPECT_STREQ(single.Name(), "b.txt");
    EXPECT_FALSE(single.Next());

    // The plain iterator filters nothing: the dot entries and the "__MACOSX" names are counted as
    // well.
    LDirectoryIterator all;
    int count = 0;
    for (bool ok = all.Open(dir.Path().c_str(), "*"); ok; ok = all.Next())
        ++count;
    EXPECT_EQ(count, 6); // ".", ".." and four entries
    EXPECT_FALSE(e.Open(dir.File("missing").c_str(), "*"));
}

// Folders past 260 bytes, and past the system's 4096 where only a level at a
// time reaches them: made whole, walked and named whole.
TEST(FolderTrees, DeepFoldersAreMadeAndWalkedWhole)
{
    TempFolder dir;
    for (size_t size : {300u, 4000u}) {
        SCOPED_TRACE(size);
        std::string deep = dir.File("d" + std::to_string(size));
        // Each round adds a separator and up to 200 characters, the last one just enough to hit
        // the size. Starting from 40 bytes with a goal of 300, the first round gives 241 and the
        // second adds 1 + 58.
        while (deep.size() < size)
            deep += "/" + std::string(std::min<size_t>(200, size - deep.size() - 1), 'f');
        ASSERT_EQ(deep.size(), size);
        ASSERT_TRUE(CreateDirectoryPath(deep.c_str()));
        EXPECT_TRUE(IsDirectory(deep.c_str()));
        // Even the 4000-byte folder with these 9 bytes added stays below the system's limit of
        // 4096.
        const std::string file = deep + "/song.wav";
        FILE* f = fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
        LDirectoryEnumerator e;
        ASSERT_TRUE(e.Open(deep.c_str(), "*.WAV"));
        EXPECT_STREQ(e.Name(), "song.wav");
        EXPECT_EQ(std::string(e.Folder()), deep);
        LDirectoryEnumerator single;
        ASSERT_TRUE(single.OpenPath(file.c_str()));
        EXPECT_EQ(std::string(single.Folder()) + "/" + single.Name(), file);
    }
    // Past 4096 bytes the system refuses the path: a clear false, nothing cut.
    std::string past = dir.File("p");
    while (past.size() < 4200)
        past += "/" + std::string(200, 'g');
    EXPECT_FALSE(CreateDirectoryPath(past.c_str()));
    EXPECT_FALSE(IsDirectory(past.substr(0, 259).c_str())) << "no folder at a cut path";
}

TEST(FolderPaths, AbsoluteFirstComponentUniqueAndSanitized)
{
    struct Case
    {
        const char* base;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"/Users/me/Music/", "../x.wav", "/Users/me/x.wav"},
        {"/Users/me/Music/", "./x.wav", "/Users/me/Music/x.wav"},
        {"/Users/me/Music/", "C:\\x.wav", "C:\\x.wav"},
        {"/Users/me/Music/", "/abs/x.wav", "/abs/x.wav"},
        {"/Users/me/Music/", "../../x.wav", "/Users/x.wav"},
        // A base without its closing separator: "../" still drops only the last folder.
        {"/Users/me/Music", "../x.wav", "/Users/me/x.wav"},
        {"/music/a", "../b/Take 2", "/music/b/Take 2"},
        {"/music/a/", "../b", "/music/b"},
    };
    // Each "../" drops one folder from the base, with or without its closing separator. A relative
    // part that is itself absolute wins over the base, and a drive letter such as "C:\\" counts as
    // absolute.
    for (const auto& c : cases)
        EXPECT_EQ(MakeAbsolutePath(c.base, c.relative, ""), c.expected) << c.relative;
    std::string deep = "/Users/me";
    while (deep.size() < 300)
        deep += "/Music";
    // The base ends in "/Music", whose 6 characters are what "../" removes.
    EXPECT_EQ(MakeAbsolutePath(deep.c_str(), "../x.wav", ""), deep.substr(0, deep.size() - 6) + "/x.wav");
    EXPECT_EQ(MakeAbsolutePath(deep.c_str(), "x", ".wav"), deep + "/x.wav");
    char out[260];
    GetFirstPathComponent(out, "/Users/name/x");
    EXPECT_STREQ(out, "/Users");
    // With a single component there is no second separator to stop at, and the whole path comes
    // back.
    GetFirstPathComponent(out, "/Users");
    EXPECT_STREQ(out, "/Users");

    // Leading dots, separators and colons are dropped, and a name made of dots alone becomes
    // empty.
    EXPECT_EQ(SanitizeFileName("..a:b/c"), "abc");
    EXPECT_EQ(SanitizeFileName("..."), "");
    // Control characters go, but dots after the first letter stay, so the two dots end up side by
    // side.
    EXPECT_EQ(SanitizeFileName("a.\x01.b\x7f"), "a..b");
    EXPECT_EQ(SanitizeFileName(std::string(300, 'x').c_str()), std::string(300, 'x'));

    TempFolder dir;
    dir.Write("take.wav", "");
    dir.Write("take_0.wav", "");
    // The plain name is tried first, then the suffixes from _0 upwards; both "take" and "take_0"
    // are taken, which leaves "take_1".
    EXPECT_EQ(MakeUniquePath(dir.Path().c_str(), "take", ".wav"), dir.File("take_1.wav"));
    // However deep the folder: the whole path, and a numbered one when taken.
    const std::string deepFolder = dir.Path() + "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deepFolder.c_str(), 0700), 0);
    dir.Write(std::string(200, 'd') + "/" + std::string(100, 'n') + ".wav", "");
    EXPECT_EQ(MakeUniquePath(deepFolder.c_str(), std::string(100, 'n').c_str(), ".wav"),
              deepFolder + "/" + std::string(100, 'n') + "_0.wav");
}

TEST(FolderTrees, CreateCopyAndInstallDefaults)
{
    TempFolder dir;
    std::string deep = dir.File("a/b/c");
    EXPECT_TRUE(CreateDirectoryPath(deep.c_str()));
    EXPECT_TRUE(IsDirectory(deep.c_str()));
    // A folder that is already there also gives false, so a caller that just needs the folder to
    // exist cannot rely on this result alone.
    EXPECT_FALSE(CreateDirectoryPath(deep.c_str()));

    mkdir(dir.File("src").c_str(), 0777);
    mkdir(dir.File("src/presets").c_str(), 0777);
    dir.Write("src/presets/Robot.ecf", "new robot");
    dir.Write("src/presets/My Chain.ecf", "shipped chain");
    dir.Write("src/top.txt", "top");
    mkdir(dir.File("dst").c_str(), 0777);
    mkdir(dir.File("dst/presets").c_str(), 0777);
    dir.Write("dst/presets/Robot.ecf", "old robot");
    dir.Write("dst/presets/My Chain.ecf", "user chain");
    // Both presets exist on either side with different text. The shipped Robot.ecf replaces the
    // old one, while My Chain.ecf keeps the user's contents.
    EXPECT_TRUE(
        InstallDefaultFiles(dir.File("dst").c_str(), dir.File("src").c_str(), dir.File("dst").c_str()));
    EXPECT_EQ(dir.Read("dst/presets/Robot.ecf"), "new robot");
    EXPECT_EQ(dir.Read("dst/presets/My Chain.ecf"), "user chain");
    EXPECT_EQ(dir.Read("dst/top.txt"), "top");

    // The parent "copy" does not exist yet and has to be made on the way.
    EXPECT_TRUE(CopyDirectoryTree(dir.File("src").c_str(), dir.File("copy/inner").c_str()));
    EXPECT_EQ(dir.Read("copy/inner/presets/My Chain.ecf"), "shipped chain");
}

// The first start's move of the old presets folder: each file keeps its
// inode (renamed, not rewritten), replaces one of its name, writes through a
// link found at the target, and a link moves as a link.
TEST(FolderTrees, MovingATreeRenamesItsFiles)
{
    TempFolder dir;
    mkdir(dir.File("old").c_str(), 0777);
    mkdir(dir.File("old/sub").c_str(), 0777);
    dir.Write("old/Robot.ecf", "moved robot");
    dir.Write("old/sub/Deep.ecf", "deep");
    dir.Write("old/Linked.ecf", "through the link");
    dir.Write("elsewhere.ecf", "old target");
    // The link is relative, so it names the Robot.ecf beside it both before and after the move.
    ASSERT_EQ(symlink("Robot.ecf", dir.File("old/Alias.ecf").c_str()), 0);
    mkdir(dir.File("new").c_str(), 0777);
    dir.Write("new/Robot.ecf", "replaced");
    dir.Write("new/Mine.ecf", "the user's own");
    // This link leads out of the target folder. The moved contents must land in elsewhere.ecf, and
    // the link itself must remain.
    ASSERT_EQ(symlink(dir.File("elsewhere.ecf").c_str(), dir.File("new/Linked.ecf").c_str()), 0);
    struct stat before = {};
    ASSERT_EQ(stat(dir.File("old/Robot.ecf").c_str(), &before), 0);

    EXPECT_TRUE(MoveDirectoryTree(dir.File("old").c_str(), dir.File("new").c_str()));
    EXPECT_EQ(dir.Read("new/Robot.ecf"), "moved robot");
    EXPECT_EQ(dir.Read("new/sub/Deep.ecf"), "deep");
    EXPECT_EQ(dir.Read("new/Mine.ecf"), "the user's own");
    EXPECT_EQ(dir.Read("elsewhere.ecf"), "through the link");
    struct stat linked = {}, after = {};
    ASSERT_EQ(lstat(dir.File("new/Linked.ecf").c_str(), &linked), 0);
    EXPECT_TRUE(S_ISLNK(linked.st_mode));
    ASSERT_EQ(lstat(dir.File("new/Alias.ecf").c_str(), &linked), 0);
    EXPECT_TRUE(S_ISLNK(linked.st_mode));
    ASSERT_EQ(stat(dir.File("new/Robot.ecf").c_str(), &after), 0);
    // A copy written to a new file would have another inode, even with the same bytes.
    EXPECT_EQ(after.st_ino, before.st_ino) << "renamed, not copied";
    for (const char* gone : {"old/Robot.ecf", "old/sub/Deep.ecf", "old/Linked.ecf", "old/Alias.ecf"})
        EXPECT_FALSE(Exists(dir.File(gone))) << gone;

    // What cannot move says so and stays: a file where the target holds a folder.
    dir.Write("old/Clash.ecf", "kept");
    // A file cannot be renamed over a folder, so this one entry makes the move report failure.
    mkdir(dir.File("new/Clash.ecf").c_str(), 0777);
    EXPECT_FALSE(MoveDirectoryTree(dir.File("old").c_str(), dir.File("new").c_str()));
    EXPECT_EQ(dir.Read("old/Clash.ecf"), "kept");
}

TEST(FolderTrees, DeletingNeverFollowsLinks)
{
    TempFolder dir;
    mkdir(dir.File("keep").c_str(), 0777);
    dir.Write("keep/precious", "x");
    // Both functions are expected to remove the top folder itself, not just what is in it, which
    // also lets the second round create it afresh.
    for (auto remove : {&DeleteDirectoryTree, &DeleteDirectoryContents}) {
        mkdir(dir.File("gone").c_str(), 0777);
        mkdir(dir.File("gone/sub").c_str(), 0777);
        dir.Write("gone/sub/f", "x");
        // Following this link would delete keep/precious; the link alone may go.
        ASSERT_EQ(symlink(dir.File("keep").c_str(), dir.File("gone/link").c_str()), 0);
        EXPECT_TRUE(remove(dir.File("gone").c_str()));
        EXPECT_FALSE(Exists(dir.File("gone")));
        EXPECT_TRUE(Exists(dir.File("keep/precious")));
    }
    mkdir(dir.File("files").c_str(), 0777);
    mkdir(dir.File("files/sub").c_str(), 0777);
    dir.Write("files/a", "x");
    // The subfolder is left in place, so the folder cannot be removed and the call returns false
    // although its file is gone.
    EXPECT_FALSE(RemoveDirectoryFiles(dir.File("files").c_str()));
    EXPECT_FALSE(Exists(dir.File("files/a")));
    EXPECT_TRUE(Exists(dir.File("files/sub")));
}

TEST(FolderOldFiles, KeepsRecentDeletesOldAndEmptyFolders)
{
    TempFolder dir;
    dir.Write("recent", "x");
    dir.Write("old", "x");
    mkdir(dir.File("stale").c_str(), 0777);
    dir.Write("stale/old", "x");
    mkdir(dir.File("mixed").c_str(), 0777);
    dir.Write("mixed/old", "x");
    dir.Write("mixed/new", "x");
    // 29 and 31 days lie on either side of the age limit, so one of the two files stays and the
    // other goes.
    SetAge(dir.File("recent"), 29);
    SetAge(dir.File("old"), 31);
    SetAge(dir.File("stale/old"), 31);
    SetAge(dir.File("mixed/old"), 40);
    CancellingContext context;
    EXPECT_EQ(DeleteOldFilesWithProgress(&context, dir.Path().c_str()), 0);
    EXPECT_TRUE(Exists(dir.File("recent")));
    EXPECT_FALSE(Exists(dir.File("old")));
    // Its one file was old, so the folder became empty and went too; "mixed" still holds a new
    // file and stays.
    EXPECT_FALSE(Exists(dir.File("stale")));
    EXPECT_FALSE(Exists(dir.File("mixed/old")));
    EXPECT_TRUE(Exists(dir.File("mixed/new")));
    EXPECT_DOUBLE_EQ(context.lastProgress, 1.0);

    // A folder that cannot be opened gives 2, apart from 0 for done and 1 for cancelled.
    EXPECT_EQ(DeleteOldFilesWithProgress(&context, dir.File("missing").c_str()), 2);

    dir.Write("old2", "x");
    SetAge(dir.File("old2"), 31);
    CancellingContext cancelling;
    cancelling.cancelAfter = 0;
    EXPECT_EQ(DeleteOldFilesWithProgress(&cancelling, dir.Path().c_str()), 1);
    // The cancellation is noticed before anything is deleted, so even a file past the limit
    // survives.
    EXPECT_TRUE(Exists(dir.File("old2")));
}
