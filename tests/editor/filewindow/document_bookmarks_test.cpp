// Adding bookmarks to a document over a real cache file.

#include "editor/filewindow/edit_document.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Leaves the remaining fields at their defaults, since the tests look at name, id and position of
// these marks.
BookmarkNode Mark(const char* name, uint32_t id, int64_t position)
{
    BookmarkNode b;
    b.name = name;
    b.id = id;
    b.position = position;
    return b;
}

std::vector<std::string> Names(const KREditDocument& doc)
{
    std::vector<std::string> out;
    for (const BookmarkNode& b : doc.bookmarks)
        out.push_back(b.name);
    return out;
}

using DocumentBookmarks = DocumentFixture;

TEST_F(DocumentBookmarks, ATakenNameIsNumberedAndTheMarkGoesAfterEqualPositions)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    KREditDocument doc("/music/take.wav", take);
    // The ids are out of order with the largest in the middle, so taking the last mark's id would
    // give 2 instead of 7.
    doc.bookmarks = {Mark("Intro", 3, 100), Mark("Intro (2)", 7, 500), Mark("Verse", 1, 500),
                     Mark("Outro", 2, 900)};
    doc.projectModified = 0;
    EXPECT_EQ(doc.GetMaxBookmarkId(), 7u);

    const time_t before = time(nullptr);
    // `Intro` and `Intro (2)` are both taken, so the new mark becomes `Intro (3)`. Two marks
    // already stand at 500, and it goes after them and before the one at 900.
    const BookmarkNode& added = doc.AddBookmark("Intro", 500);
    const time_t after = time(nullptr);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Intro", "Intro (2)", "Verse", "Intro (3)", "Outro"}));
    // The returned reference is the element in the list itself, not a copy.
    EXPECT_EQ(&added, &*std::next(doc.bookmarks.begin(), 3));
    EXPECT_EQ(added.id, 8u) << "the largest id plus one";
    EXPECT_EQ(added.fileName, "take.wav");
    EXPECT_EQ(added.shown, 1);
    EXPECT_EQ(added.position, 500);
    EXPECT_EQ(added.rate, 44100u);
    EXPECT_EQ(added.milliseconds, 11) << "500 x 1000 / 44100, cut";
    EXPECT_EQ(added.order, 0xFFFF);
    // The clock is read before and after the call, so the test holds even if a second passes in
    // between.
    EXPECT_GE(added.creationTime, int64_t(before));
    EXPECT_LE(added.creationTime, int64_t(after));
    EXPECT_EQ(doc.projectModified, 1);

    doc.AddBookmark("VERSE", 0);
    EXPECT_EQ(Names(doc).front(), "VERSE (2)") << "names compare without case; earlier positions go first";
    EXPECT_EQ(doc.bookmarks.front().id, 9u);
}

TEST_F(DocumentBookmarks, NameLookupAndIdsOfAnEmptyList)
{
    LCutListAudio silent;
    // A rate of 0 would be the divisor when a position is turned into milliseconds, so this covers
    // the case where 0 is expected instead.
    silent.SetFormat(0, 1);
    KREditDocument doc("take.wav", silent);
    EXPECT_EQ(doc.GetMaxBookmarkId(), 0u);
    EXPECT_FALSE(doc.BookmarkNameExists("Intro"));
    const BookmarkNode& first = doc.AddBookmark("Intro", 12345);
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(first.milliseconds, 0) << "no rate";
    EXPECT_EQ(first.fileName, "take.wav");
    struct Case
    {
        // Case is ignored but spaces count: `INTRO` is found and `intro ` with its trailing space
        // is not.
        const char* name;
        bool exists;
    } cases[] = {{"Intro", true}, {"INTRO", true}, {"intro ", false}, {"Intro (2)", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(doc.BookmarkNameExists(c.name), c.exists) << c.name;
    // A name far past the record's 260 bytes is held whole.
    const std::string longName(600, 'x');
    EXPECT_EQ(doc.AddBookmark(longName.c_str(), 0).name, longName);
}

} // namespace
