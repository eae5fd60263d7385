/*
 * Checks the comparator and the sort for a linked list of transcript words. The comparator is
 * tried on bare pairs of starts, the sort on whole lists built with TestWordList. Sorting changes
 * which word comes first, so the tests hand over the address of the list's head and read the list
 * again from there.
 */
#include "neural/transcript/transcript_words.h"

#include "tests/neural/transcript/transcript_test_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace transcript {
namespace {

int Compare(int64_t a, int64_t b)
{
    KRTranscriptWord x, y;
    x.start = a;
    y.start = b;
    // The comparator takes the address of a word pointer, as qsort passes the elements of a
    // pointer array, hence one more level than the words need.
    const KRTranscriptWord* pa = &x;
    const KRTranscriptWord* pb = &y;
    return CompareSegmentStart(&pa, &pb);
}

TEST(CompareSegmentStart, SignedStartsOrderedBothWays)
{
    const struct
    {
        int64_t a, b;
        int expected;
    } rows[] = {
        {500, 250, 1},
        {250, 500, -1},
        {250, 250, 0},
        {-1, 0, -1},
        {0, -1, 1},
        {INT64_MIN, INT64_MAX, -1}, // no subtraction that could wrap
        {INT64_MAX, INT64_MIN, 1},
        {int64_t(1) << 40, 1, 1}, // the high half counts, not a truncated int
    };
    for (const auto& r : rows)
        EXPECT_EQ(Compare(r.a, r.b), r.expected) << r.a << " vs " << r.b;
}

std::vector<int64_t> Starts(const KRTranscriptWord* w)
{
    std::vector<int64_t> out;
    for (; w; w = w->next)
        out.push_back(w->start);
    return out;
}

TEST(SortTranscriptWordsByStart, RelinksTheListInStartOrder)
{
    const struct
    {
        std::vector<int64_t> starts;
        std::vector<int64_t> expected;
    } rows[] = {
        {{0, 500, 250}, {0, 250, 500}},
        {{300, -20, 0, -400}, {-400, -20, 0, 300}},
        {{70, 70}, {70, 70}},
        {{900, 10, 900, 5, 10}, {5, 10, 10, 900, 900}},
        {{42}, {42}},
        {{}, {}},
    };
    for (const auto& r : rows) {
        TestWordList list;
        for (int64_t s : r.starts)
            list.Add("w", s, s + 10);
        const KRTranscriptWord* onlyBefore = list.first;
        // The list's destructor frees from first, so the sort has to leave the new head there; an
        // old head would skip the words now in front of it.
        SortTranscriptWordsByStart(&list.first);
        EXPECT_EQ(Starts(list.first), r.expected);
        EXPECT_EQ(CountTranscriptWords(list.first), r.starts.size()); // equal starts both kept
        if (r.starts.size() < 2)
            EXPECT_EQ(list.first, onlyBefore);
        // The last word ends the list: the words' own ends travel with them.
        for (const KRTranscriptWord* w = list.first; w; w = w->next)
            EXPECT_EQ(w->end, w->start + 10);
    }
}

TEST(SortTranscriptWordsByStart, KeepsEachWordWithItsText)
{
    TestWordList list{{"three", 900, 950}, {"one", 0, 40}, {"two", 500, 600}};
    SortTranscriptWordsByStart(&list.first);
    using W = std::tuple<std::string, int64_t, int64_t>;
    // The texts stay in the order they were added, "three" at offset 0, "one" at 5, "two" at 8, so
    // each word must keep its own offset when it moves.
    EXPECT_EQ(DescribeWords(list.first, list.text),
              (std::vector<W>{W{"one", 0, 40}, W{"two", 500, 600}, W{"three", 900, 950}}));
}

} // namespace
} // namespace transcript
