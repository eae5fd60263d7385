#include "app/shell/numbered_setting_key.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/timed_text.h"
#include "core/files/playlist_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TimedTextSegment MakeSegment(const char* text, int64_t start, int64_t length)
{
    TimedTextSegment s;
    s.text.Assign(text);
    s.start = start;
    s.length = length;
    return s;
}

TEST(ShellTimedText, CutInsideSplitsTheSegment)
{
    TimedTextSegment segment = MakeSegment("abcdefghij", 0, 1000);
    TimedTextSegment after = MakeSegment("z", 2000, 10);
    segment.next = &after;
    TimedTextSegment part;
    ASSERT_TRUE(CutSegmentPart(&segment, &part, 3, 3));
    EXPECT_EQ(part.start, 300);
    EXPECT_EQ(part.length, 300);
    EXPECT_STREQ(part.text.Text(), "def");
    EXPECT_EQ(segment.start, 0);
    EXPECT_EQ(segment.length, 300);
    EXPECT_STREQ(segment.text.Text(), "abc");
    ASSERT_NE(segment.next, nullptr);
    TimedTextSegment* rest = segment.next;
    EXPECT_EQ(rest->start, 600);
    EXPECT_EQ(rest->length, 400);
    EXPECT_STREQ(rest->text.Text(), "ghij");
    EXPECT_EQ(rest->next, &after);
    delete rest;
}

TEST(ShellTimedText, CutsAtTheEdgesAndWholeText)
{
    TimedTextSegment head = MakeSegment("abcdefghij", 100, 1000);
    EXPECT_EQ(CutSegmentPartLength(&head, 0, 4), 400);
    EXPECT_EQ(head.start, 100); // keeps its start; the caller moves what follows
    EXPECT_EQ(head.length, 600);
    EXPECT_STREQ(head.text.Text(), "efghij");

    TimedTextSegment tail = MakeSegment("abcdefghij", 100, 1000);
    EXPECT_EQ(CutSegmentPartLength(&tail, 7, 50), 300); // count cut to the end
    EXPECT_EQ(tail.length, 700);
    EXPECT_STREQ(tail.text.Text(), "abcdefg");
    EXPECT_EQ(tail.next, nullptr);

    TimedTextSegment whole = MakeSegment("abc", 100, 90);
    EXPECT_EQ(CutSegmentPartLength(&whole, 0, 3), 90);
    EXPECT_EQ(whole.start, 0);
    EXPECT_EQ(whole.length, 0);
    EXPECT_STREQ(whole.text.Text(), "");

    TimedTextSegment small = MakeSegment("abc", 0, 100);
    EXPECT_EQ(CutSegmentPartLength(&small, 3, 1), -1); // past the last character
    EXPECT_STREQ(small.text.Text(), "abc");
}

TEST(ShellTimedText, SharesRoundHalvesAwayFromZeroByCharacters)
{
    TimedTextSegment segment = MakeSegment("a\xC3\xA9"
                                           "cd",
                                           0, 10); // 4 characters, 5 bytes
    TimedTextSegment part;
    ASSERT_TRUE(CopySegmentPart(segment, &part, 1, 1));
    EXPECT_EQ(part.start, 3);  // 2.5 -> 3
    EXPECT_EQ(part.length, 3); // 2.5 -> 3
    EXPECT_STREQ(part.text.Text(), "\xC3\xA9");
    TimedTextSegment negative = MakeSegment("abcd", 0, -10);
    ASSERT_TRUE(CopySegmentPart(negative, &part, 1, 1));
    EXPECT_EQ(part.length, -3);
    TimedTextSegment empty = MakeSegment("", 42, 10);
    ASSERT_TRUE(CopySegmentPart(empty, &part, 0, 5));
    EXPECT_EQ(part.start, 42);
    EXPECT_EQ(part.length, 0);
}

TEST(ShellPlaylistPaths, RecognisesAndMapsPaths)
{
    for (const char* path : {"a.PLS", "/x/b.m3u", "c.Xml", "d.wpl"})
        EXPECT_TRUE(IsPlaylistFile(path)) << path;
    for (const char* path : {"a.m3u8", "b.mp3", "pls", "/x.pls/y"})
        EXPECT_FALSE(IsPlaylistFile(path)) << path;

    const char* const relative[][3] = {
        {"/music/lists/a/b.mp3", "/music/lists/all.m3u", "a/b.mp3"},
        {"/other/b.mp3", "/music/lists/all.m3u", "/other/b.mp3"},
        {"/home/x/music/b.mp3", "/music/all.m3u", "/home/x/music/b.mp3"}, // not below the folder
        {"/music/listsX/b.mp3", "/music/lists/all.m3u", "/music/listsX/b.mp3"},
        {"/music/b.mp3", "all.m3u", "/music/b.mp3"},
    };
    for (const auto& c : relative) {
        EXPECT_EQ(MakePlaylistRelativePath(c[0], c[1]), c[2]) << c[0];
    }
    const char* const absolute[][2] = {
        {"a/b.mp3", "/music/a/b.mp3"},
        {"/x/b.mp3", "/x/b.mp3"},
        {"\\x\\b.mp3", "\\x\\b.mp3"},
        {"C:\\b.mp3", "C:\\b.mp3"},
    };
    for (const auto& c : absolute) {
        EXPECT_EQ(MakePlaylistAbsolutePath(c[0], "/music"), c[1]) << c[0];
    }
    // Whole paths past 260 and 4096 bytes, both ways.
    for (size_t size : {300u, 5000u}) {
        const std::string folder = "/music/" + std::string(size, 'f');
        EXPECT_EQ(MakePlaylistAbsolutePath("a/b.mp3", folder.c_str()), folder + "/a/b.mp3");
        EXPECT_EQ(MakePlaylistRelativePath((folder + "/a/b.mp3").c_str(), (folder + "/all.m3u").c_str()), "a/b.mp3");
        const std::string elsewhere = "/other/" + std::string(size, 'o') + "/b.mp3";
        EXPECT_EQ(MakePlaylistRelativePath(elsewhere.c_str(), (folder + "/all.m3u").c_str()), elsewhere);
        PlaylistEntry* list = nullptr;
        AppendPlaylistEntry(&list, elsewhere.c_str());
        EXPECT_EQ(list->path, elsewhere);
        FreePlaylist(&list);
    }
}

bool FakeTags(const char* path, char* artist, char* title)
{
    if (std::strstr(path, "tagged")) {
        std::strcpy(artist, "Band");
        std::strcpy(title, "Song");
        return true;
    }
    if (std::strstr(path, "half")) {
        std::strcpy(title, "Song");
        return true;
    }
    return false;
}

TEST(ShellPlaylistPaths, EntriesAndTitles)
{
    PlaylistEntry* list = nullptr;
    AppendPlaylistEntry(&list, "/a.mp3");
    AppendPlaylistEntry(&list, "/b.mp3");
    PlaylistEntry* third = AppendPlaylistEntry(&list, "/c.mp3");
    EXPECT_EQ(third->index, 2u);
    EXPECT_EQ(third->value, 0);
    EXPECT_EQ(list->next->path, "/b.mp3");
    EXPECT_EQ(list->next->next, third);
    FreePlaylist(&list);
    EXPECT_EQ(list, nullptr);

    SetPlaylistTagReader(FakeTags);
    char title[260] = "unchanged";
    GetPlaylistEntryTitle(title, "");
    EXPECT_STREQ(title, "unchanged");
    GetPlaylistEntryTitle(title, "/m/tagged.mp3");
    EXPECT_STREQ(title, "Band - Song");
    GetPlaylistEntryTitle(title, "/m/half.mp3");
    EXPECT_STREQ(title, "half");
    SetPlaylistTagReader(nullptr);
}

using ShellNumberedSettingKey = ShellSandbox;

TEST_F(ShellNumberedSettingKey, AnswersTheFirstFreeNumber)
{
    LSettingsKey parent(kSettingsCurrentUser, "Recent/Lists");
    LSettingsKey child;
    CreateNumberedSettingKey(parent, &child);
    EXPECT_STREQ(child.name, "1");
    EXPECT_STREQ(child.path, "Recent/Lists/1/");
    WriteSettingString(kSettingsCurrentUser, "Recent/Lists/1", "Path", "/a");
    WriteSettingString(kSettingsCurrentUser, "Recent/Lists/2", "Path", "/b");
    WriteSettingString(kSettingsCurrentUser, "Recent/Lists/20", "Path", "/c");
    CreateNumberedSettingKey(parent, &child);
    EXPECT_STREQ(child.name, "3");
    EXPECT_STREQ(child.path, "Recent/Lists/3/");
}

} // namespace
