// The tag editor's reading and writing apart from its windows: the rating
// scale both ways, the recording date, the genre and category lists, the
// picture list after "Remove", the comment list after a deletion and the
// lyrics.

#include "audio/meta/tags/tag_editor_fields.h"

#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "tests/audio/meta/tags/tag_test_folder.h"

#include <strings.h>

#include <algorithm>
#include <ctime>

namespace {

using TagEditorFields = TagTestFolder;

// A local moment through the C library, apart from the code under test.
int64_t LocalMoment(int year, int month, int day, int hour, int minute, int second)
{
    // mktime takes years from 1900 and months from 0. With tm_isdst at -1 it works out daylight
    // saving for the date itself; a fixed 0 would move summer moments by an hour in zones that
    // have it.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

// The cases sit on both sides of the band edges: 1 to 31 is one star, 32 to 95 two, 96 to 159
// three, 160 to 223 four, and from 224 on five. Absent, empty, negative and non-numeric ratings
// count as none, and 1000 shows that values above 255 still give five.
TEST(TagEditorRating, RatingsGiveStarsByTheirBands)
{
    struct Case
    {
        const char* rating;
        int stars;
    } cases[] = {{nullptr, 0}, {"", 0},    {"0", 0},   {"-5", 0},   {"1", 1},   {"31", 1},
                 {"32", 2},    {"50", 2},  {"95", 2},  {"96", 3},   {"159", 3}, {"160", 4},
                 {"223", 4},   {"224", 5}, {"255", 5}, {"1000", 5}, {"abc", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StarsFromRating(c.rating), c.stars) << (c.rating ? c.rating : "(absent)");
}

// A written value lies inside the band that reads back as the same stars: 4 stars write 196, which
// is within 160 to 223. A change in either direction has to keep this round trip, or reading and
// writing back would alter a rating.
TEST(TagEditorRating, StarsWriteTheTopOfTheirBandAndNoneWritesNothing)
{
    // Indexed by the number of stars. The null at 0 means that there is no rating text at all,
    // which is different from a written "0".
    const char* expected[] = {nullptr, "1", "64", "128", "196", "255"};
    for (int stars = 0; stars <= 5; ++stars) {
        SCOPED_TRACE(stars);
        if (!expected[stars]) {
            EXPECT_EQ(RatingForStars(stars), nullptr);
        } else {
            EXPECT_STREQ(RatingForStars(stars), expected[stars]);
            // What is written reads back as the same stars.
            EXPECT_EQ(StarsFromRating(RatingForStars(stars)), stars);
        }
    }
    // Counts outside 0 to 5 give null as well, so a caller must test the pointer before using it
    // as text.
    EXPECT_EQ(RatingForStars(6), nullptr);
    EXPECT_EQ(RatingForStars(-1), nullptr);
}

// An unusable date makes the fallback moment win outright, and the time is then ignored. An
// unusable time merely sets the clock to midnight and keeps the day. "-201-01-01" can still be
// split into three numbers, so the sign of the year needs its own check.
TEST(TagEditorDate, DatesShowTheirMomentOrNow)
{
    // The present is passed in as a fixed moment, so the expected values do not depend on when the
    // test runs.
    const int64_t now = 1700000000;
    struct Case
    {
        const char* name;
        const char* date;
        const char* time;
        int64_t moment;
    } cases[] = {
        {"date and time", "2019-05-06", "10:20:30", LocalMoment(2019, 5, 6, 10, 20, 30)},
        {"a time that is not three numbers is midnight", "2019-05-06", "10:20",
         LocalMoment(2019, 5, 6, 0, 0, 0)},
        {"no time", "2019-05-06", nullptr, LocalMoment(2019, 5, 6, 0, 0, 0)},
        {"a year alone", "2019", "10:20:30", now},
        {"no date", nullptr, "10:20:30", now},
        {"an empty date", "", "", now},
        {"a negative year", "-201-01-01", "", now},
        {"not a date", "May 6th", "", now},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagDateMoment(c.date, c.time, now), c.moment) << c.name;
}

TEST(TagEditorLists, GenresAreSortedAndCategoriesVerbatim)
{
    const std::vector<std::string>& genres = SortedGenreNames();
    ASSERT_EQ(genres.size(), size_t(kGenreCount));
    // The comparison ignores letter case and has to be strict, below 0 and not equal to it, as the
    // standard algorithm requires of an ordering.
    EXPECT_TRUE(std::is_sorted(genres.begin(), genres.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    // Sorting loses the genre index, so a name is looked up by value; finding each one shows that
    // none was dropped.
    for (int32_t i = 0; i < kGenreCount; ++i)
        EXPECT_NE(std::find(genres.begin(), genres.end(), GenreName(i)), genres.end()) << GenreName(i);

    // Positions matter as well as texts: entry 0 is a single blank, so the named categories begin
    // at 1. Such an entry holds its codes first and the readable name in angle brackets.
    const std::vector<std::string>& categories = TagCategoryEntries();
    ASSERT_EQ(categories.size(), 30u);
    EXPECT_EQ(categories[0], " ");
    EXPECT_EQ(categories[1], "ALL <All>");
    EXPECT_EQ(categories[2], "BED, BEDS <Beds>");
    EXPECT_EQ(categories[20], "PSA <Public service announcements>");
    EXPECT_EQ(categories[29], "TMP, TEMP <Temporary>");
}

TEST_F(TagEditorFields, RemovingTheFirstOfThreePicturesLeavesTheOtherTwoInOrder)
{
    TagSet tags;
    const char* bytes[] = {"first picture", "second picture", "third picture"};
    for (int i = 0; i < 3; ++i) {
        const std::string source = WriteFile("p" + std::to_string(i) + ".jpg", bytes[i]);
        // Types 3, 4 and 5 and the numbered descriptions tell the pictures apart once they have
        // moved.
        ASSERT_TRUE(AddPicture(&tags, source.c_str(), ("desc " + std::to_string(i)).c_str(), uint8_t(3 + i)));
    }
    // "Remove" once shows picture 1.
    std::string path, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(tags, 1, &path, &description, &type));
    // The index tells how many leading pictures go: with 1, picture 0 is dropped and the old 1 and
    // 2 become 0 and 1. The path passed in is that of the stored picture itself, so it is kept and
    // not added again.
    ApplyShownPicture(&tags, 1, path, description, type);
    EXPECT_STREQ(tags.Get("image_count"), "2");
    // The keys of the freed last index have to go too, or stale data would sit behind a count of
    // 2.
    EXPECT_EQ(tags.Get("image_data2"), nullptr);
    EXPECT_EQ(tags.Get("image_desc2"), nullptr);
    EXPECT_EQ(tags.Get("image_type2"), nullptr);
    ASSERT_TRUE(GetPicture(tags, 0, &path, &description, &type));
    EXPECT_EQ(ReadFile(path), "second picture");
    EXPECT_EQ(description, "desc 1");
    EXPECT_EQ(type, 4);
    ASSERT_TRUE(GetPicture(tags, 1, &path, &description, &type));
    EXPECT_EQ(ReadFile(path), "third picture");
    EXPECT_EQ(description, "desc 2");
    EXPECT_EQ(type, 5);
}

TEST_F(TagEditorFields, PastTheLastPictureNoneIsLeftAndABrowsedOneIsAdded)
{
    TagSet tags;
    const std::string a = WriteFile("a.png", "a bytes"), b = WriteFile("b.png", "b bytes");
    ASSERT_TRUE(AddPicture(&tags, a.c_str(), "", 3));
    ASSERT_TRUE(AddPicture(&tags, b.c_str(), "", 3));
    // Index 2 is one past the last of two pictures and the path is empty, so both pictures go and
    // none is added. The count stays as "0", while the other picture keys disappear.
    ApplyShownPicture(&tags, 2, "", "", 3);
    EXPECT_STREQ(tags.Get("image_count"), "0");
    for (const char* key : {"IMAGE", "image_data0", "image_data1", "image_desc0", "image_type1"})
        EXPECT_EQ(tags.Get(key), nullptr) << key;

    const std::string browsed = WriteFile("cover.jpg", "cover bytes");
    // There is no picture 0 to replace in an empty list, so the shown file is added as a new one.
    ApplyShownPicture(&tags, 0, browsed, "", 3);
    EXPECT_STREQ(tags.Get("image_count"), "1");
    std::string path, description;
    uint8_t type = 0;
    ASSERT_TRUE(GetPicture(tags, 0, &path, &description, &type));
    EXPECT_EQ(ReadFile(path), "cover bytes");
    EXPECT_NE(path, browsed) << "the set holds its own copy";
}

TEST_F(TagEditorFields, AShownFileReplacesPictureZeroUnlessItIsThatPicture)
{
    TagSet tags;
    const std::string a = WriteFile("a.png", "a bytes");
    ASSERT_TRUE(AddPicture(&tags, a.c_str(), "front", 3));
    const std::string kept = tags.Get("image_data0");
    // The same path in other letter case is the same picture.
    std::string upper = kept;
    for (char& c : upper)
        c = char(toupper(uint8_t(c)));
    // On a file system that respects letter case the upper-case path names no file, so taking it
    // for a new picture could not work. It has to be matched against the stored path first.
    ApplyShownPicture(&tags, 0, upper, "front", 3);
    EXPECT_EQ(std::string(tags.Get("image_data0")), kept);

    const std::string b = WriteFile("b.jpg", "b bytes");
    // A different file takes the place of picture 0, so the count stays at 1.
    ApplyShownPicture(&tags, 0, b, "new", 3);
    EXPECT_STREQ(tags.Get("image_count"), "1");
    EXPECT_EQ(ReadFile(tags.Get("image_data0")), "b bytes");
    EXPECT_STREQ(tags.Get("image_desc0"), "new");
    EXPECT_STREQ(tags.Get("IMAGE"), tags.Get("image_data0")) << "IMAGE follows the replaced picture";
}

TEST_F(TagEditorFields, CommentRowsReplaceTheListAndTheRestGoes)
{
    TagSet tags;
    AddComment(&tags, "one", "first text");
    AddComment(&tags, "two", "second text");
    AddComment(&tags, "three", "third text");
    // Rows count from 0 and comment keys from 1, so rows[1] is ID3/comment_2. After it is erased,
    // "three" moves from number 3 to number 2, and the old keys of number 3 must be removed as
    // well.
    std::vector<TagCommentRow> rows = ReadCommentRows(tags);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, "two");
    rows.erase(rows.begin() + 1);
    WriteCommentRows(&tags, rows);
    EXPECT_EQ(GetCommentCount(tags), 2);
    EXPECT_STREQ(tags.Get("ID3/comment_1_desc"), "one");
    EXPECT_STREQ(tags.Get("ID3/comment_1_text"), "first text");
    EXPECT_STREQ(tags.Get("ID3/comment_2_desc"), "three");
    EXPECT_STREQ(tags.Get("ID3/comment_2_text"), "third text");
    EXPECT_EQ(tags.Get("ID3/comment_3_desc"), nullptr);
    EXPECT_EQ(tags.Get("ID3/comment_3_text"), nullptr);

    WriteCommentRows(&tags, {});
    EXPECT_EQ(GetCommentCount(tags), 0);
    EXPECT_EQ(tags.Get("ID3/comment_1_desc"), nullptr);
}

TEST(TagEditorLyrics, EmptyLyricsRemoveTheKey)
{
    TagSet tags;
    // A text this long would expose a fixed-size buffer on the way in or out.
    const std::string longText(100000, 'x');
    WriteLyrics(&tags, longText);
    EXPECT_EQ(std::string(tags.Get("LYRICS")), longText) << "any length";
    // Empty lyrics mean that the key is absent, not that it holds an empty value.
    WriteLyrics(&tags, "");
    EXPECT_EQ(tags.Get("LYRICS"), nullptr);
}

} // namespace
