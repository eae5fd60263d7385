/*
 * Checks how a file is replaced through a temporary sibling that is renamed over it: which mode
 * results, where links lead and what stays behind on failure. WriteFileReplacing does the whole
 * job in one call. With MakeSiblingTempFile the caller writes the bytes and then commits, either
 * by name or through the descriptor still open on the temporary. The target keeps its old content
 * until the commit succeeds, and listing the folder afterwards brings any forgotten sibling to
 * light.
 */
#include "core/files/replace_file.h"

#include "core/files/temp_folder_helper.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Lists hidden names too, which matters because siblings begin with a dot. The order is whatever
// readdir gives, so callers sort, count or expect a single name. A folder that cannot be opened
// gives an empty list.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    return names;
}

} // namespace

TEST(FileModeRule, NewFilesFollowTheUmaskReplacedKeepTheirMode)
{
    TempFolder dir;
    // The first function names the target for case n; the second performs one write there and
    // reports whether it worked.
    ExpectFileModeRule([&](int n) { return dir.File("take" + std::to_string(n) + ".wav"); },
                       [](const std::string& path) { return WriteFileReplacing(path.c_str(), "new bytes", 9); });
    EXPECT_EQ(dir.Read("take2.wav"), "new bytes");
    // Nothing beside the files and the link case's target.
    EXPECT_EQ(Entries(dir.Path()).size(), std::size(kFileModeCases) + 1);
}

TEST(FileModeRule, ThePairResolvesTheTargetForItsCaller)
{
    TempFolder dir;
    ExpectFileModeRule([&](int n) { return dir.File("pair" + std::to_string(n) + ".ecf"); },
                       [](const std::string& path) {
                           const std::string temp = MakeSiblingTempFile(path.c_str());
                           // Opening with "w" empties the temporary in place and keeps the file
                           // already made; the "e" keeps the descriptor out of programs started
                           // later.
                           FILE* f = temp.empty() ? nullptr : fopen(temp.c_str(), "we");
                           if (!f)
                               return false;
                           const bool written = fwrite("pair bytes", 1, 10, f) == 10;
                           // fclose flushes, so a write error may show up only here. It stands
                           // first in the condition so that the stream is closed even after a
                           // short write.
                           if (fclose(f) != 0 || !written)
                               return false;
                           return CommitSiblingFile(temp.c_str(), path.c_str());
                       });
    EXPECT_EQ(dir.Read("pair3.ecf-linked"), "pair bytes");
    // A dangling link into another folder names where the new file goes,
    // and the sibling is made there, on that file's volume.
    ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0700), 0);
    // A relative link is resolved from the folder holding the link, so this one names
    // elsewhere/later.ecf, which does not exist yet.
    ASSERT_EQ(symlink("elsewhere/later.ecf", dir.File("dangling.ecf").c_str()), 0);
    const std::string temp = MakeSiblingTempFile(dir.File("dangling.ecf").c_str());
    // rfind from position 0 matches only at the start, so this is a prefix test.
    ASSERT_EQ(temp.rfind(dir.File("elsewhere/"), 0), 0u) << temp;
    // The extension is the one the caller named: writers pick their format by it.
    ASSERT_EQ(symlink("elsewhere/blob", dir.File("song.wav").c_str()), 0);
    const std::string named = MakeSiblingTempFile(dir.File("song.wav").c_str());
    // The name joins two sources: ".blob." comes from the link's target and ".wav" from the link.
    EXPECT_EQ(named.rfind(dir.File("elsewhere/.blob."), 0), 0u) << named;
    EXPECT_EQ(named.substr(named.size() - 4), ".wav") << named;
    // This temporary is never committed, so nothing else would remove it.
    unlink(named.c_str());
    ASSERT_TRUE(CommitSiblingFile(temp.c_str(), dir.File("dangling.ecf").c_str()));
    struct stat st;
    ASSERT_EQ(lstat(dir.File("dangling.ecf").c_str(), &st), 0);
    // The commit renames onto the link's target, so the link itself survives. The new file follows
    // the umask: 022 would give 0644.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(FileModeOf(dir.File("elsewhere/later.ecf")), 0666 & ~CurrentUmask());
}

TEST(FileModeRule, CacheFilesArePrivateWhateverWasThere)
{
    struct Case
    {
        // An existing mode of -1 means that there is no file beforehand.
        mode_t mask;
        int existing;
    } cases[] = {{0, -1}, {022, 0644}, {002, 0666}};
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string target = dir.File("1.aud");
        if (c.existing >= 0) {
            dir.Write("1.aud", "old");
            ASSERT_EQ(chmod(target.c_str(), mode_t(c.existing)), 0);
        }
        UmaskScope mask(c.mask);
        // Under the ordinary rule, mask 0 would give a new file 0666, and the old 0644 and 0666
        // would be kept. The 0600 can come only from the cache rule.
        ASSERT_TRUE(WriteFileReplacing(target.c_str(), "x", 1, LFileModeRule::kCacheFile));
        EXPECT_EQ(FileModeOf(target), 0600u) << c.existing;
    }
}

TEST(FileModeRule, ALinkHasWhatItPointsAtReplaced)
{
    TempFolder dir;
    dir.Write("real.txt", "old");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so finding it
    // again shows that the mode came from the replaced file.
    chmod(dir.File("real.txt").c_str(), 0640);
    ASSERT_EQ(symlink("real.txt", dir.File("link.txt").c_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(dir.File("link.txt").c_str(), "new", 3));
    struct stat st;
    ASSERT_EQ(lstat(dir.File("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Read("real.txt"), "new");
    EXPECT_EQ(FileModeOf(dir.File("real.txt")), 0640u);
}

TEST(FileModeRule, AFailedWriteLeavesTheOldFileAndNoSibling)
{
    TempFolder dir;
    dir.Write("f.txt", "old");
    // No sibling can be made in a folder that does not exist.
    EXPECT_FALSE(WriteFileReplacing(dir.File("missing/f.txt").c_str(), "x", 1));
    // A sibling whose rename cannot happen (the target is a folder) is removed.
    ASSERT_EQ(mkdir(dir.File("folder.txt").c_str(), 0700), 0);
    // rename cannot put a regular file over a folder, so this fails after the sibling has been
    // made, unlike the case above.
    EXPECT_FALSE(WriteFileReplacing(dir.File("folder.txt").c_str(), "x", 1));
    std::vector<std::string> names = Entries(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "folder.txt"}));
    EXPECT_EQ(dir.Read("f.txt"), "old");
}

// A temporary whose name was given to something else before the commit: a
// link to a file elsewhere (followed, it would have that file replaced and
// its mode changed) or another file. Neither commit follows or moves it; the
// name is cleared and the target stays.
TEST(FileModeRule, ATemporarySwappedBeforeItsCommitIsNeverFollowed)
{
    const struct
    {
        const char* what;
        bool byDescriptor;
        bool link;
    } cases[] = {
        {"link, by descriptor", true, true},
        {"other file, by descriptor", true, false},
        {"link, by name", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir, outside;
        outside.Write("victim.bin", "kept");
        chmod(outside.File("victim.bin").c_str(), 0640);
        dir.Write("out.bin", "old");
        int fd = -1;
        // fd goes on referring to the file made here even after its name is given to something
        // else.
        const std::string temp = MakeSiblingTempFile(dir.File("out.bin").c_str(), &fd);
        ASSERT_FALSE(temp.empty());
        ASSERT_EQ(write(fd, "new", 3), 3);
        const std::string planted = dir.File("planted");
        if (c.link)
            ASSERT_EQ(symlink(outside.File("victim.bin").c_str(), planted.c_str()), 0);
        else
            dir.Write("planted", "someone else's");
        // rename acts on the link itself, not on what it points at, so the temporary's name now
        // belongs to the planted entry.
        ASSERT_EQ(rename(planted.c_str(), temp.c_str()), 0);
        const bool committed = c.byDescriptor
                                   ? CommitSiblingDescriptor(fd, temp.c_str(), dir.File("out.bin").c_str())
                                   : CommitSiblingFile(temp.c_str(), dir.File("out.bin").c_str());
        close(fd);
        EXPECT_FALSE(committed);
        EXPECT_EQ(outside.Read("victim.bin"), "kept");
        // Following the link would have shown here as well, as a changed mode on the outside file.
        EXPECT_EQ(FileModeOf(outside.File("victim.bin")), 0640u);
        struct stat st;
        ASSERT_EQ(lstat(dir.File("out.bin").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(dir.Read("out.bin"), "old");
        // The planted entry is gone too: a refused commit clears the temporary's name whatever it
        // holds by then.
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.bin"});
    }
    // Left alone, the same temporary goes into place through its descriptor.
    TempFolder dir;
    int fd = -1;
    const std::string temp = MakeSiblingTempFile(dir.File("out.bin").c_str(), &fd);
    ASSERT_EQ(write(fd, "new", 3), 3);
    // The descriptor has to stay open until the commit returns, so close comes after it. Success
    // here shows that the refusals above were due to the swap.
    EXPECT_TRUE(CommitSiblingDescriptor(fd, temp.c_str(), dir.File("out.bin").c_str()));
    close(fd);
    EXPECT_EQ(dir.Read("out.bin"), "new");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.bin"});
}
