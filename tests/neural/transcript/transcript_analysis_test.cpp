/*
 * Checks how a position inside a recognized word entry becomes a time, and how the searches for
 * filler words, repeated phrases and long silences report their finds as time ranges. Word lists
 * with chosen times go in, a KRTimeRangeList comes out, and Pairs flattens it for comparison with
 * literal pairs. Many texts give each character 100 ms, so the expected ranges can be read off
 * character positions; where that does not suit, At computes them. At is itself compared with the
 * function under test in the first case, and the later tests lean on it.
 */
#include "neural/transcript/transcript_analysis.h"

#include "tests/neural/transcript/transcript_test_helper.h"

#include <gtest/gtest.h>

#include <utility>

using namespace transcript;

namespace {

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

Ranges Pairs(const KRTimeRangeList& list)
{
    Ranges out;
    for (const KRTimeRange& r : list.Ranges())
        out.emplace_back(r.start, r.end);
    return out;
}

// The interpolation with half rounding, written out for the expectations.
int64_t At(int64_t x, int64_t n, int64_t s, int64_t e)
{
    // The difference e - s may be negative, which makes t negative too; the half is then
    // subtracted, because the cast cuts towards zero. For x=1, n=2, s=1, e=0, t is -0.5, becomes
    // -1 and gives 0.
    const double t = double(x) * double(e - s) / double(n);
    return s + int64_t(t < 0 ? t - 0.5 : t + 0.5);
}

} // namespace

TEST(TranscriptAnalysis, PositionsMapToTimesWithHalfRounding)
{
    struct Case
    {
        uint64_t x, n;
        int64_t s, e, want;
    } cases[] = {
        {6, 12, 0, 1200, 600},  {1, 3, 0, 100, 33},   {2, 3, 0, 100, 67},  {1, 2, 0, 1, 1},
        {1, 2, 1, 0, 0},        {1, 3, 100, 0, 67},   {0, 5, 40, 90, 40},  {5, 5, 40, 90, 90},
        {3, 7, 1000, 2000, 1429},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "/" << c.n << " of " << c.s << "-" << c.e);
        // The literal is checked first, so At cannot hide an error it might share with the
        // function. For 3/7 of 1000-2000: 428.57 rounds to 429, giving 1429.
        EXPECT_EQ(TranscriptPositionTime(c.x, c.n, c.s, c.e), c.want);
        EXPECT_EQ(TranscriptPositionTime(c.x, c.n, c.s, c.e), At(int64_t(c.x), int64_t(c.n), c.s, c.e));
    }
}

TEST(TranscriptAnalysis, RangeListsStayOrderedAndMergeUntilNothingOverlaps)
{
    KRTimeRangeList list;
    InsertTimeRange(&list, 150, 300);
    InsertTimeRange(&list, 0, 100);
    InsertTimeRange(&list, 50, 200);
    InsertTimeRange(&list, 70, 70); // empty: ignored
    InsertTimeRange(&list, 90, 80); // reversed: ignored
    EXPECT_EQ(Pairs(list), (Ranges{{0, 100}, {50, 200}, {150, 300}}));
    // Inserting only sorts by start; joining is this separate step. 0-100 and 50-200 first give
    // 0-200, which then reaches into 150-300.
    MergeTimeRanges(&list);
    // Three chained overlaps become one range, not 0-200 and 150-300.
    EXPECT_EQ(Pairs(list), (Ranges{{0, 300}}));

    KRTimeRangeList more;
    for (auto [s, e] : Ranges{{500, 600}, {0, 100}, {100, 150}, {140, 145}, {700, 800}, {500, 550}})
        InsertTimeRange(&more, s, e);
    // Equal starts keep their arrival order.
    EXPECT_EQ(Pairs(more), (Ranges{{0, 100}, {100, 150}, {140, 145}, {500, 600}, {500, 550}, {700, 800}}));
    // Ranges that merely touch are joined as well: 0-100 and 100-150 become 0-150. The contained
    // 140-145 and 500-550 must not shorten the range they fall into.
    MergeTimeRanges(&more);
    EXPECT_EQ(Pairs(more), (Ranges{{0, 150}, {500, 600}, {700, 800}}));

    KRTimeRangeList longOnes;
    // The minimum is inclusive: 1999 ms fails and 2000 ms passes. The third call meets its minimum
    // of 0 but is empty, so it adds nothing.
    AddRangeIfLong(0, 1999, 2000, &longOnes);
    AddRangeIfLong(3000, 5000, 2000, &longOnes);
    AddRangeIfLong(6000, 6000, 0, &longOnes);
    EXPECT_EQ(Pairs(longOnes), (Ranges{{3000, 5000}}));
}

TEST(TranscriptAnalysis, FillerWordsInOneEntry)
{
    // Times are spread evenly over the entry's characters, and a run of neighbouring fillers gives
    // one range from the first one's start to the last one's end. Matching ignores case and takes
    // whole tokens: "umbrella" does not count for its "um", while "Uh's" counts including its
    // suffix. An entry of no duration yields nothing.
    struct Case
    {
        const char* text;
        int64_t start, end;
        Ranges want;
    } cases[] = {
        // The run covers "Um, uh" (characters 0 to 6 of 12).
        {"Um, uh, well", 0, 1200, {{0, 600}}},
        {"I'm", 0, 300, {}},
        {"Uh's", 0, 400, {{0, 400}}},
        {"--", 0, 200, {}},
        {"um", 500, 500, {}},
        {"so UMM then hmmm erm", 0, 2000, {{At(3, 20, 0, 2000), At(6, 20, 0, 2000)}, {At(12, 20, 0, 2000), 2000}}},
        // A hyphen is no token, so it does not break the run.
        {"mm-hm", 100, 600, {{100, 600}}},
        {"umbrella humm er'", 0, 1700, {{At(14, 17, 0, 1700), 1700}}},
        {"", 0, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KRTimeRangeList out;
        FindFillerWordsInText(c.text, strlen(c.text), c.start, c.end, &out);
        EXPECT_EQ(Pairs(out), c.want);
    }
}

TEST(TranscriptAnalysis, FillerWordsOverAWordListSkipUnusableEntriesAndMerge)
{
    // "er" has no duration and "ah" ends before it starts, so both are passed over. "uh" and "um"
    // touch at 300 and come out as one range.
    TestWordList words{{"uh", 0, 300}, {"um", 300, 500}, {"hello", 500, 900}, {"er", 1000, 1000},
                       {"ah", 1200, 1100}, {"hmm", 2000, 2400}};
    words.Add("uh", 2600, 2800)->textOffset = words.text.Length() + 5; // beyond the buffer
    KRTimeRangeList out;
    InsertTimeRange(&out, 9000, 9100); // the list is emptied first
    FindFillerWordRanges(words.first, words.text, &out);
    EXPECT_EQ(Pairs(out), (Ranges{{0, 500}, {2000, 2400}}));

    // A slice running past the buffer's end is cut there.
    TestWordList cut{{"well um", 0, 700}};
    // The character count must shrink with the cut: "um" starts at character 5 of 7, so at 500 ms.
    // Dividing by the claimed length of 100 would put it at 35 ms.
    cut.first->textLength = 100;
    FindFillerWordRanges(cut.first, cut.text, &out);
    EXPECT_EQ(Pairs(out), (Ranges{{500, 700}}));
}

TEST(TranscriptAnalysis, RepeatedPhrasesKeepTheLastCopy)
{
    // A range covers the copies before the last and stops where the last of those ends, leaving
    // out the space behind it. In "the the the cat" two copies end at character 7 of 15, so 0-700.
    // Positions count bytes: the two-byte letter makes the first word of the umlaut case 5 of 17,
    // so 0-500.
    struct Case
    {
        const char* text;
        int64_t start, end;
        Ranges want;
    } cases[] = {
        {"the the the cat", 0, 1500, {{0, 700}}},
        {"we can we can go", 0, 1600, {{0, 600}}},
        {"The THE end", 0, 1100, {{0, 300}}},
        {"the then", 0, 800, {}},
        {"one", 0, 300, {}},
        {"a b a b a b c", 0, 1300, {{0, 700}}},
        // The largest repeat from a position wins over a shorter one.
        {"go go now go go now", 0, 1900, {{0, 900}}},
        {"\xc3\xbc" "ber \xc3\xbc" "ber alles", 0, 1700, {{0, 500}}},
        {"so it's it's fine and and", 0, 2500,
         {{At(3, 25, 0, 2500), At(7, 25, 0, 2500)}, {At(18, 25, 0, 2500), At(21, 25, 0, 2500)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestWordList words{{c.text, c.start, c.end}};
        KRTimeRangeList out;
        FindRepeatedPhraseRanges(words.first, words.text, &out);
        EXPECT_EQ(Pairs(out), c.want);
    }
}

TEST(TranscriptAnalysis, RepeatsAreFoundWithinOneEntryOnly)
{
    // The two "hello" entries adjoin in time and have equal text, yet give no range. "yes yes"
    // does: its first copy ends at character 3 of 7, 300 ms after 1000.
    TestWordList words{{"hello", 0, 500}, {"hello", 500, 1000}, {"yes yes", 1000, 1700}};
    KRTimeRangeList out;
    FindRepeatedPhraseRanges(words.first, words.text, &out);
    EXPECT_EQ(Pairs(out), (Ranges{{1000, 1300}}));
}

TEST(TranscriptAnalysis, LongSilences)
{
    // Here total is the length of the audio, which bounds the trailing pause, and minimum is the
    // shortest pause to report. A minimum of 999 reports nothing, even for a pause of 2500 ms.
    struct Case
    {
        const char* name;
        std::vector<TestWordSpec> words;
        int64_t total, minimum;
        Ranges want;
    } cases[] = {
        {"a 1,999 ms pause is below 2,000", {{"a", 0, 1000}, {"b", 2999, 4000}}, 4000, 2000, {}},
        {"a 2,000 ms pause is reported", {{"a", 0, 1000}, {"b", 3000, 4000}}, 4000, 2000, {{1000, 3000}}},
        {"leading and trailing pauses", {{"a", 1500, 2000}}, 4000, 1000, {{0, 1500}, {2000, 4000}}},
        {"silence entries are no speech",
         {{"a", 0, 500}, {"(Silence)", 500, 2500}, {"b", 2500, 3000}},
         3000, 1000, {{500, 2500}}},
        {"only silence entries", {{"(Silence)", 0, 3000}}, 3000, 1000, {}},
        {"a minimum below a second", {{"a", 0, 500}, {"b", 3000, 3500}}, 3500, 999, {}},
        {"no length", {{"a", 0, 500}}, 0, 1000, {}},
        {"overlapping words keep the cursor", {{"a", 0, 3000}, {"b", 1000, 1500}, {"c", 4000, 4500}}, 4500, 1000,
         {{3000, 4000}}},
        {"words past the end are clipped or skipped", {{"a", -500, 500}, {"b", 2000, 9000}, {"c", 9000, 9500}},
         5000, 1000, {{500, 2000}}},
        {"empty words do not count", {{"a", 0, 500}, {"b", 2000, 2000}}, 3000, 1000, {{500, 3000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWordList words;
        for (const TestWordSpec& w : c.words)
            words.Add(w.text, w.start, w.end);
        KRTimeRangeList out;
        FindLongSilenceRanges(words.text, words.first, c.total, c.minimum, &out);
        EXPECT_EQ(Pairs(out), c.want);
    }

    // A word whose text lies beyond the buffer is skipped entirely.
    TestWordList lost{{"a", 0, 500}, {"b", 4000, 4500}};
    // With "b" out of play, the pause after "a" runs on to the total of 4500 instead of stopping
    // at 4000.
    lost.first->next->textOffset = 100;
    KRTimeRangeList out;
    FindLongSilenceRanges(lost.text, lost.first, 4500, 1000, &out);
    EXPECT_EQ(Pairs(out), (Ranges{{500, 4500}}));
}
