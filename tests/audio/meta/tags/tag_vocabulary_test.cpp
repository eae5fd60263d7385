/*
 * Checks the fixed lists and conversions behind tag values: genre names and their indices, putting
 * a year into DATE, and the two rating scales. The genre test reads its reference list from the
 * id3v2 tool and compares in both directions, while the others run tables of cases written here.
 * The year test uses a fresh TagSet for each case, so no DATE carries over.
 */
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// id3lib's list (through the id3v2 tool) is the outside oracle; it corrects
// two spellings of the published list that files still carry.
TEST(TagVocabulary, GenreListMatchesThePublishedList)
{
    // popen succeeds even when the tool is missing, because the shell itself starts. The map then
    // stays empty and the size assertion below fails.
    FILE* p = popen("id3v2 -L 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    std::map<int, std::string> oracle;
    char line[256];
    while (fgets(line, sizeof line, p)) {
        int index = -1;
        char name[200] = {0};
        // Lines without a number, a colon and a name give fewer than 2 fields and are skipped. The
        // limit of 199 leaves room for the NUL in the 200-byte buffer.
        if (sscanf(line, " %d: %199[^\n]", &index, name) == 2) {
            std::string n = name;
            while (!n.empty() && n.back() == ' ')
                n.pop_back();
            oracle[index] = n;
        }
    }
    pclose(p);
    ASSERT_EQ(oracle.size(), size_t(kGenreCount)) << "id3v2 -L";
    const std::map<int, std::string> published = {{67, "Psychadelic"}, {132, "BritPop"}};
    for (const auto& [index, name] : oracle) {
        const auto spelled = published.find(index);
        const std::string expected = spelled == published.end() ? name : spelled->second;
        ASSERT_NE(GenreName(index), nullptr) << index;
        EXPECT_EQ(GenreName(index), expected) << index;
        EXPECT_EQ(GenreIndex(expected.c_str()), index) << expected;
    }
    EXPECT_STREQ(GenreName(40), "AlternRock");
    EXPECT_STREQ(GenreName(147), "Synthpop");
    // Index 147 is the last one. Outside the list a name is null and an index is -1; the lookup
    // ignores letter case but not a trailing blank.
    EXPECT_EQ(GenreName(148), nullptr);
    EXPECT_EQ(GenreName(-1), nullptr);
    EXPECT_EQ(GenreIndex("rOcK"), 17);
    EXPECT_EQ(GenreIndex("psychadelic"), 67);
    EXPECT_EQ(GenreIndex("Rock "), -1);
    EXPECT_EQ(GenreIndex(""), -1);
}

TEST(TagVocabulary, YearsGoIntoTheDate)
{
    struct Case
    {
        const char* date; // null: no DATE
        const char* year;
        const char* expected;
    } cases[] = {
        {"2001-05-06", "1999", "1999-05-06"},
        {"", "1999", "1999"},
        {nullptr, "1999", "1999"},
        {"2001-05-06", "19991231", "1999-05-06"},  // only four characters are the year
        {"2001-05-06T10:00", "1999", "1999-05-06"}, // cut to ten characters
        {"not a date", "2004", "2004"},
    };
    for (const Case& c : cases) {
        TagSet tags;
        if (c.date)
            tags.Set("DATE", c.date);
        // "2001-05-06T10:00" is first cut to "2001-05-06", then 1999 takes the place of 2001. "not
        // a date" is also ten characters long but lacks the form of a date, so the year replaces
        // it whole.
        SetDateYear(&tags, c.year);
        EXPECT_STREQ(tags.Get("DATE"), c.expected) << (c.date ? c.date : "(none)") << " + " << c.year;
    }
}

TEST(TagVocabulary, XtraRatingsMapBothWays)
{
    const int64_t table[][2] = {{0, 0}, {1, 1}, {25, 64}, {50, 128}, {75, 196}, {99, 255}};
    for (const auto& row : table) {
        EXPECT_EQ(XtraRatingToRating(row[0]), row[1]);
        EXPECT_EQ(RatingToXtraRating(row[1]), row[0]);
    }
    EXPECT_EQ(RatingToXtraRating(100), 100);
    EXPECT_EQ(XtraRatingToRating(100), 100);
    // Numbers outside the table pass through unchanged and need not survive a round trip: 64 stays
    // 64 here, but RatingToXtraRating(64) gives 25.
    EXPECT_EQ(XtraRatingToRating(64), 64);
}

} // namespace
