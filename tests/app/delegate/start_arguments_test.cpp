/*
 * Checks how start words turn into absolute paths at three levels: one word, a whole argument
 * list, and the process's global list. The first two compare strings against a made-up folder and
 * need no files. The last works on real folders and changes the working directory, which is shared
 * by the whole process, so it puts the old one back at the end.
 */
#include "app/delegate/start_arguments.h"

#include "app/entry/process_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(StartArguments, WordsBecomePathsTheRunningInstanceCanOpen)
{
    const char* folder = "/home/ann/Music";
    // Malformed escapes differ in outcome: in "a%2.wav" the "%2." is no pair of hex digits, so it
    // stays literal while the URL still becomes a path; "%00" leaves the entire word as it came.
    struct Case
    {
        const char* word;
        const char* expected;
    } cases[] = {
        {"take.wav", "/home/ann/Music/take.wav"},
        {"./take.wav", "/home/ann/Music/take.wav"},
        {"sub dir/take 2.wav", "/home/ann/Music/sub dir/take 2.wav"},
        {"/srv/a.wav", "/srv/a.wav"},
        // What file managers pass for %U: escapes decoded, '+' is a plus.
        {"file:///srv/My%20Music/d%C3%A9j%C3%A0%20vu.wav", "/srv/My Music/d\xc3\xa9j\xc3\xa0 vu.wav"},
        {"file://localhost/srv/a+b.wav", "/srv/a+b.wav"},
        {"FILE://LocalHost/srv/a.wav", "/srv/a.wav"},
        {"file:/srv/a.wav", "/srv/a.wav"},
        {"file:///srv/a%2.wav", "/srv/a%2.wav"},
        {"file:///srv/a.wav?x=1#top", "/srv/a.wav"},
        // Not a local file: left for whoever handles such words.
        {"file://server/srv/a.wav", "file://server/srv/a.wav"},
        {"file:///srv/a%00.wav", "file:///srv/a%00.wav"},
        {"file:relative.wav", "file:relative.wav"},
        {"orvo.klangor://signin/?code=1", "orvo.klangor://signin/?code=1"},
        {"https://example.com/a.mp3", "https://example.com/a.mp3"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveStartArgument(c.word, folder), c.expected) << c.word;
}

TEST(StartArguments, OptionValuesThatAreNotPathsStay)
{
    // "-WINDOW" in capitals still keeps both its numbers from becoming "/w/800" and "/w/600". The
    // closing "-window" has just one number before the list ends, which covers running out of
    // words.
    std::vector<const char*> args = {
        "klangor", "-WINDOW", "800",     "600", "a.wav",    "-list", "l.txt", "-saveas", "o.wav",   "-batch",
        "-inpdir", "in",      "-output", "mp3", "-destdir", "out",   "s.krb", "-run",    "-window", "640"};
    std::vector<std::string> expected = {"klangor", "-WINDOW",  "800",     "600",      "/w/a.wav",
                                         "-list",   "/w/l.txt", "-saveas", "/w/o.wav", "-batch",
                                         "-inpdir", "/w/in",    "-output", "mp3",      "-destdir",
                                         "/w/out",  "/w/s.krb", "-run",    "-window",  "640"};
    EXPECT_EQ(ResolveStartArguments(int(args.size()), args.data(), "/w"), expected);
}

// The words of a real start, through the process's argument list: the path
// made absolute names the very file, seen from any folder.
TEST(StartArguments, TheProgramsOwnArgumentsAreResolvedAgainstItsWorkingFolder)
{
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/start_args_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    ASSERT_EQ(mkdir((root + "/a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/a/b").c_str(), 0700), 0);
    // The temporary stream closes at the end of this statement, so the file is on disk before stat
    // looks for it.
    std::ofstream(root + "/a/x.wav") << "RIFF";
    char* before = getcwd(nullptr, 0);
    ASSERT_EQ(chdir((root + "/a/b").c_str()), 0);

    std::string self = "/usr/bin/klangor", up = "../x.wav", option = "-play";
    char* argv[] = {self.data(), up.data(), option.data(), nullptr};
    BuildProgramArgs(3, argv);
    // Must come before the move to "/": from there an unresolved "../x.wav" would mean "/x.wav"
    // and the stat below would fail.
    ResolveProgramArguments();
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_EQ(gProgramArgCount, 3);
    EXPECT_STREQ(gProgramArgs[0], "/usr/bin/klangor");
    EXPECT_EQ(gProgramArgs[1][0], '/');
    struct stat resolved, original;
    ASSERT_EQ(stat(gProgramArgs[1], &resolved), 0) << gProgramArgs[1];
    ASSERT_EQ(stat((root + "/a/x.wav").c_str(), &original), 0);
    // Comparing inodes accepts any spelling of the path, with or without "..", as long as it
    // reaches the same file.
    EXPECT_EQ(resolved.st_ino, original.st_ino);
    EXPECT_STREQ(gProgramArgs[2], "-play");

    EXPECT_EQ(chdir(before), 0);
    free(before);
    BuildProgramArgs(0, nullptr);
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

} // namespace
