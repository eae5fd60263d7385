#include "app/mainwindow/speech/speech_phrases.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "neural/transcript/transcript_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

struct P
{
    std::string text;
    int64_t start, length;
    bool operator==(const P& o) const { return text == o.text && start == o.start && length == o.length; }
};

std::ostream& operator<<(std::ostream& os, const P& p)
{
    return os << "{" << p.text << " " << p.start << "+" << p.length << "}";
}

void Fill(KRSpeechPhraseList* list, const std::vector<P>& phrases)
{
    list->Clear();
    KRSpeechPhrase** at = &list->first;
    for (const P& p : phrases) {
        *at = NewSpeechPhrase(p.text.c_str(), p.start, p.length);
        at = &(*at)->next;
    }
}

std::vector<P> Chain(const KRSpeechPhrase* p)
{
    std::vector<P> out;
    for (; p; p = p->next)
        out.push_back({p->text.Text(), p->start, p->length});
    return out;
}

std::vector<std::pair<int64_t, int64_t>> Ranges(const transcript::KRTimeRangeList& list)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const transcript::KRTimeRange& r : list.Ranges())
        out.push_back({r.start, r.end});
    return out;
}

// hello (0-1000 ms) and world (1000-2000 ms): "hello world " in 12 bytes.
class SpeechPhraseText : public ::testing::Test
{
protected:
    SpeechPhraseText() { Fill(&list, {{"hello", 0, 1000}, {"world", 1000, 1000}}); }
    KRSpeechPhraseList list;
};

TEST_F(SpeechPhraseText, PositionsMapToPhraseOffsetsAndTimes)
{
    EXPECT_EQ(list.Text(), "hello world ");
    const std::vector<std::tuple<uint64_t, uint32_t, int64_t>> cases = {
        // position, offset in its phrase, time
        {0, 0, 0},
        {2, 2, 400},
        {5, kNoPhraseOffset, 1000}, // the separator ends hello
        {6, 0, 1000},
        {7, 1, 1200},
        {11, kNoPhraseOffset, 2000},
        {12, kNoPhraseOffset, 2200}, // past the text: the last phrase goes on
    };
    for (const auto& [pos, offset, ms] : cases) {
        EXPECT_EQ(PhraseOffsetAt(&list, pos), offset) << pos;
        int64_t t = -1;
        ASSERT_TRUE(PhraseTimeAt(&list, pos, &t));
        EXPECT_EQ(t, ms) << pos;
    }
    KRSpeechPhraseList empty;
    int64_t t = 0;
    EXPECT_FALSE(PhraseTimeAt(&empty, 3, &t));
    EXPECT_EQ(PhraseOffsetAt(&empty, 3), kNoPhraseOffset);
}

TEST(SpeechPhrases, OffsetsAndTimesCountUtf8Bytes)
{
    // "grüße" is 7 bytes and "añejo" 6: the separator of grüße is byte 7.
    KRSpeechPhraseList list;
    Fill(&list, {{"gr\xC3\xBC\xC3\x9F"
                  "e",
                  0, 700},
                 {"a\xC3\xB1"
                  "ejo",
                  700, 600}});
    EXPECT_EQ(PhraseOffsetAt(&list, 3), 3u);
    EXPECT_EQ(PhraseOffsetAt(&list, 7), kNoPhraseOffset);
    EXPECT_EQ(PhraseOffsetAt(&list, 8), 0u);
    EXPECT_EQ(PhraseOffsetAt(&list, 11), 3u);
    int64_t t = 0;
    ASSERT_TRUE(PhraseTimeAt(&list, 5, &t)); // after "grü" and "ß"
    EXPECT_EQ(t, 500);
    ASSERT_TRUE(PhraseTimeAt(&list, 11, &t)); // after "añ": 3 of 6 bytes
    EXPECT_EQ(t, 1000);

    // Splitting after "grü" keeps whole characters on both sides.
    ASSERT_TRUE(SplitPhraseAt(&list, 4));
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"gr\xC3\xBC", 0, 400},
                                                 {"\xC3\x9F"
                                                  "e",
                                                  400, 300},
                                                 {"a\xC3\xB1"
                                                  "ejo",
                                                  700, 600}}));
}

TEST(SpeechPhrases, TimeRoundsHalfAwayFromZero)
{
    KRSpeechPhraseList list;
    Fill(&list, {{"abcd", 0, 10}, {"xy", 100, -5}});
    int64_t t = 0;
    ASSERT_TRUE(PhraseTimeAt(&list, 1, &t)); // 2.5
    EXPECT_EQ(t, 3);
    ASSERT_TRUE(PhraseTimeAt(&list, 6, &t)); // 100 - 2.5
    EXPECT_EQ(t, 97);
}

TEST_F(SpeechPhraseText, SelectionWidensOverSeparators)
{
    const std::vector<std::tuple<uint64_t, uint64_t, uint64_t, uint64_t, bool>> cases = {
        {6, 11, 5, 12, true},  // world with the separator before it and after it
        {0, 5, 0, 6, true},    // hello with its separator
        {2, 7, 2, 7, false},   // inside two phrases
        {6, 12, 5, 12, true},  // already up to the end of the text
    };
    for (const auto& [a0, b0, a1, b1, changed] : cases) {
        uint64_t a = a0, b = b0;
        EXPECT_EQ(ExtendSelectionToSeparators(&list, 12, &a, &b), changed) << a0 << "-" << b0;
        EXPECT_EQ(a, a1) << a0 << "-" << b0;
        EXPECT_EQ(b, b1) << a0 << "-" << b0;
    }
}

TEST_F(SpeechPhraseText, CutWorldLeavesHelloAndFillsBothClipboards)
{
    uint64_t a = 6, b = 11;
    ExtendSelectionToSeparators(&list, 12, &a, &b);
    EXPECT_EQ(RemovePhraseText(&list, a, b, true), 1000);
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"hello", 0, 1000}}));
    EXPECT_EQ(Chain(list.clipboard), (std::vector<P>{{"world", 1000, 1000}}));

    // Four 500-frame stretches at 1000 Hz, told apart by their offsets.
    LCutListAudio sound;
    sound.SetFormat(1000, 2);
    for (int k = 0; k < 4; ++k) {
        LCutListSegment s;
        s.id = kSilenceCacheId;
        s.length = 500;
        s.offset = 10000 * (k + 1);
        sound.AppendSegment(s);
    }
    LCutListAudio clip;
    ASSERT_TRUE(CopyClipboardAudio(&list, sound, &clip));
    EXPECT_EQ(clip.GetRate(), 1000);
    EXPECT_EQ(clip.GetChannels(), 2);
    ASSERT_EQ(clip.GetLength(), 1000);
    ASSERT_EQ(clip.SegmentCount(), 2u);
    EXPECT_EQ(clip.GetSegments().front().offset, 30000);
    EXPECT_EQ(clip.GetSegments().back().offset, 40000);

    // No audio without a rate, or with nothing on the phrase clipboard.
    LCutListAudio untouched;
    sound.SetFormat(0, 2);
    EXPECT_FALSE(CopyClipboardAudio(&list, sound, &untouched));
    list.ClearClipboard();
    sound.SetFormat(1000, 2);
    EXPECT_FALSE(CopyClipboardAudio(&list, sound, &untouched));
    EXPECT_EQ(untouched.GetLength(), 0);
}

TEST_F(SpeechPhraseText, CopyTakesThePartsOfTheSelectionWithTheirTimes)
{
    CopyPhrasesToClipboard(&list, 7, 2); // either order
    EXPECT_EQ(Chain(list.clipboard), (std::vector<P>{{"llo", 400, 600}, {"w", 1000, 200}}));
    int64_t a = 0, b = 0;
    ASSERT_TRUE(ClipboardSpanMs(&list, &a, &b));
    EXPECT_EQ(a, 400);
    EXPECT_EQ(b, 1200);
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"hello", 0, 1000}, {"world", 1000, 1000}}));

    // A selection that starts on a separator starts at the next phrase.
    CopyPhrasesToClipboard(&list, 5, 8);
    EXPECT_EQ(Chain(list.clipboard), (std::vector<P>{{"wo", 1000, 400}}));
}

TEST(SpeechPhrases, DeleteKeepsEveryPhraseOnItsAudio)
{
    // Removing the audio of the deleted text moves each later phrase back by
    // exactly what was removed before it.
    struct Case
    {
        uint64_t lo, hi;
        int64_t removed;
        std::vector<P> left;
    };
    const std::vector<Case> cases = {
        // "llo w": hello loses its tail, world its head
        {2, 7, 800, {{"he", 0, 400}, {"orld", 400, 800}, {"again", 1200, 500}}},
        // "world " in the middle: again moves back
        {5, 12, 1000, {{"hello", 0, 1000}, {"again", 1000, 500}}},
        // "ll" inside hello: split, the tail and everything after move back
        {2, 4, 400, {{"he", 0, 400}, {"o", 400, 200}, {"world", 600, 1000}, {"again", 1600, 500}}},
        // from the start up to "wor"
        {0, 9, 1600, {{"ld", 0, 400}, {"again", 400, 500}}},
    };
    for (const Case& c : cases) {
        KRSpeechPhraseList list;
        Fill(&list, {{"hello", 0, 1000}, {"world", 1000, 1000}, {"again", 2000, 500}});
        int64_t from = 0, to = 0;
        ASSERT_TRUE(PhraseTimeAt(&list, c.lo, &from));
        ASSERT_TRUE(PhraseTimeAt(&list, c.hi, &to));
        EXPECT_EQ(RemovePhraseText(&list, c.lo, c.hi, false), c.removed) << c.lo << "-" << c.hi;
        EXPECT_EQ(to - from, c.removed) << "the audio the main window deletes";
        EXPECT_EQ(Chain(list.first), c.left) << c.lo << "-" << c.hi;
        EXPECT_EQ(list.clipboard, nullptr);
    }
}

TEST_F(SpeechPhraseText, PasteAtACaretInsideAPhraseSplitsItAndRetimes)
{
    CopyPhrasesToClipboard(&list, 6, 11);
    ASSERT_TRUE(SplitPhraseAt(&list, 2));
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"he", 0, 400}, {"llo", 400, 600}, {"world", 1000, 1000}}));
    // The window puts a separator at the caret; the paste goes after it.
    KRSpeechPhrase* copies = nullptr;
    KRSpeechPhrase** at = &copies;
    for (KRSpeechPhrase* p = list.clipboard; p; p = p->next, at = &(*at)->next)
        *at = NewSpeechPhrase(p->text.Text(), p->start, p->length);
    InsertPhrasesAt(&list, 3, copies);
    EXPECT_EQ(Chain(list.first), (std::vector<P>{
                                     {"he", 0, 400}, {"world", 400, 1000}, {"llo", 1400, 600}, {"world", 2000, 1000}}));

    // Neither at a phrase's start nor on a separator is there a split.
    EXPECT_FALSE(SplitPhraseAt(&list, 0));
    EXPECT_FALSE(SplitPhraseAt(&list, 2));
    EXPECT_FALSE(SplitPhraseAt(&list, 100));
}

TEST(SpeechPhrases, InsertAtTheStartOrIntoNothingTimesFromZero)
{
    KRSpeechPhraseList list;
    InsertPhrasesAt(&list, 4, NewSpeechPhrase("new", 900, 300));
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"new", 0, 300}}));
    InsertPhrasesAt(&list, 0, NewSpeechPhrase("first", 5000, 200));
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"first", 0, 200}, {"new", 200, 300}}));
    // A position past the text goes after the last phrase.
    InsertPhrasesAt(&list, 99, NewSpeechPhrase("last", 0, 100));
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"first", 0, 200}, {"new", 200, 300}, {"last", 500, 100}}));
}

TEST(SpeechPhrases, GapPhrasesCoverTheSilences)
{
    KRSpeechPhraseList list;
    list.InsertByStart(NewSpeechPhrase("later", 4000, 1000));
    EXPECT_FALSE(list.InsertByStart(NewSpeechPhrase("first", 1000, 1500)));
    EXPECT_TRUE(AddGapPhrases(&list, 6000));
    EXPECT_EQ(Chain(list.first), (std::vector<P>{{"--", 0, 999},
                                                 {"first", 1000, 1500},
                                                 {"--", 2500, 1500},
                                                 {"later", 4000, 1000},
                                                 {"--", 5000, 1000}}));
    EXPECT_EQ(list.Text(), "-- first -- later -- ");

    KRSpeechPhraseList atZero;
    Fill(&atZero, {{"a", 0, 500}, {"b", 400, 600}}); // overlapping: no gap
    EXPECT_FALSE(AddGapPhrases(&atZero, 1000));
    EXPECT_EQ(atZero.Count(), 2u);
}

TEST(SpeechPhrases, LongSilencesBetweenPhrases)
{
    KRSpeechPhraseList list;
    Fill(&list, {{"one", 2000, 1000}, {"--", 3000, 3000}, {"two", 6000, 1000}, {"(Silence)", 7000, 3000}});
    const std::vector<std::tuple<int64_t, std::vector<std::pair<int64_t, int64_t>>>> cases = {
        {1000, {{0, 2000}, {3000, 6000}, {7000, 10000}}},
        {2500, {{3000, 6000}, {7000, 10000}}},
        {999, {}},
    };
    for (const auto& [minMs, expected] : cases) {
        transcript::KRTimeRangeList ranges;
        FindPhraseSilenceRanges(&list, 10000, minMs, &ranges);
        EXPECT_EQ(Ranges(ranges), expected) << minMs;
    }
}

TEST(SpeechPhrases, FillerWordsOfEachPhraseMerge)
{
    KRSpeechPhraseList list;
    // "um" is bytes 3-5 of 13: 300-500 ms; "uh" fills all of its phrase.
    Fill(&list, {{"so um I think", 0, 1300}, {"uh", 1300, 200}, {"--", 1500, 100}});
    transcript::KRTimeRangeList ranges;
    FindPhraseFillerRanges(&list, &ranges);
    EXPECT_EQ(Ranges(ranges), (std::vector<std::pair<int64_t, int64_t>>{{300, 500}, {1300, 1500}}));
}

} // namespace
