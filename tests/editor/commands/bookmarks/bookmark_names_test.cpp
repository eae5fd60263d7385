// Default bookmark names over documents with a private settings store.

#include "editor/commands/bookmarks/bookmark_names.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A document of the rate with its cursor placed; no audio is needed for names.
struct Doc
{
    LCutListAudio sound;
    KREditDocument document;
    Doc(const char* path, int32_t rate, LSoundTime cursor) : document(path, Format(rate))
    {
        document.cursor = cursor;
    }
    static LCutListAudio Format(int32_t rate)
    {
        // Only the format is set and the sound holds no frames, so the cursor is written straight
        // into the document.
        LCutListAudio s;
        s.SetFormat(rate, 2);
        return s;
    }
};

// The first frame of 62.345 s at 44100 Hz: 62 x 44100 + ceil(345 x 44.1).
constexpr LSoundTime kAt62345 = 62 * 44100 + 15215;

using BookmarkNames = DocumentFixture;

TEST_F(BookmarkNames, PlainNamesAreTheFileNameAndTheCursorInHundredths)
{
    // Times are rounded by adding 5 ms and cutting to hundredths: 62344 + 5 = 62349 gives 02.34,
    // while 62345 + 5 = 62350 gives 02.35. 3599995 + 5 carries through to a full hour. A rate of 0
    // gives time zero instead of a division.
    struct Case
    {
        const char* path;
        int32_t rate;
        LSoundTime cursor;
        uint32_t kind;
        const char* name;
    } cases[] = {
        {"/music/take.wav", 44100, kAt62345, kBookmarkNamePlain, "take.wav@0:01:02.35"},
        {"/music/take.wav", 8000, 62345 * 8, 7, "take.wav@0:01:02.35"}, // any other kind is plain
        {"/music/take.wav", 8000, 62344 * 8, 0, "take.wav@0:01:02.34"}, // 5 ms added, then cut
        {"/music/take.wav", 8000, 62355 * 8, 0, "take.wav@0:01:02.36"},
        {"/music/take.wav", 1000, 3599995, 0, "take.wav@1:00:00.00"},
        {"/music/take.wav", 0, 123456, 0, "take.wav@0:00:00.00"}, // no rate
        {"C:\\clips\\x.wav", 1000, 0, 0, "x.wav@0:00:00.00"},
        {"untitled", 1000, 1000, 0, "untitled@0:00:01.00"},
    };
    for (const Case& c : cases) {
        Doc d(c.path, c.rate, c.cursor);
        EXPECT_EQ(MakeBookmarkName(d.document, c.kind), c.name) << c.path << " " << c.cursor;
    }
}

TEST_F(BookmarkNames, TakenNamesGetANumberOnTheFirstNameWithoutRegardToCase)
{
    Doc d("/music/take.wav", 44100, kAt62345);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back(MakeBookmarkName(d.document, kBookmarkNamePlain));
        // Each name is stored before the next is asked for, so the third call finds two taken and
        // gives "(3)", not "(2) (2)".
        d.document.AddBookmark(names.back().c_str(), d.document.cursor);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"take.wav@0:01:02.35", "take.wav@0:01:02.35 (2)",
                                               "take.wav@0:01:02.35 (3)"}));

    Doc upper("/music/take.wav", 44100, kAt62345);
    // Stored at 0 while the cursor is elsewhere: a name is taken because of its text, not its
    // position.
    upper.document.AddBookmark("TAKE.WAV@0:01:02.35", 0);
    EXPECT_EQ(MakeBookmarkName(upper.document, kBookmarkNamePlain), "take.wav@0:01:02.35 (2)");
}

TEST_F(BookmarkNames, PastedClipMarksNameTheSourceWhileItExists)
{
    const std::string source = root_ + "/loops/drum loop.wav";
    // The file must really exist, since the names depend on it being on disk. The single quotes
    // keep the space in its name from splitting the shell command.
    ASSERT_EQ(system(("mkdir -p '" + root_ + "/loops' && sox -V1 -n -r 8000 -c 1 '" + source +
                      "' synth 0.1 sine 440 2>/dev/null")
                         .c_str()),
              0)
        << "sox is missing";
    Doc d("/music/take.wav", 44100, kAt62345);

    // Has to come before the setting is written, because the base name is read from it.
    EXPECT_EQ(GetPastedClipBaseName(), "PastedClip") << "nothing copied yet";
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Settings", "PastedClipName", source.c_str()));
    EXPECT_EQ(GetPastedClipBaseName(), "PastedClip.drum loop.wav");
    EXPECT_EQ(MakeBookmarkName(d.document, kBookmarkNamePasteStart),
              "PastedClip.drum loop.wav.START@0:01:02.35");
    EXPECT_EQ(MakeBookmarkName(d.document, kBookmarkNamePasteEnd), "PastedClip.drum loop.wav.END@0:01:02.35");

    // The setting still holds the path, but with the file gone the name falls back to the bare
    // "PastedClip"; the START or END mark stays.
    ASSERT_EQ(std::remove(source.c_str()), 0);
    EXPECT_EQ(MakeBookmarkName(d.document, kBookmarkNamePasteStart), "PastedClip.START@0:01:02.35");
    d.document.AddBookmark("PastedClip.END@0:01:02.35", 0);
    // The number for a taken name goes on paste names too, after the time.
    EXPECT_EQ(MakeBookmarkName(d.document, kBookmarkNamePasteEnd), "PastedClip.END@0:01:02.35 (2)");
}

} // namespace
