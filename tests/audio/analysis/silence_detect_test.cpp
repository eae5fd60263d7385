/*
 * Checks silence detection from the bottom up: the level table, the threshold and the dropping of
 * trimmed ranges on plain numbers, then whole runs on generated sound, then the two analyzers that
 * store the results. Detect writes samples with known gaps to a cache file and runs one mode over
 * it: 0 lists silences inside the sound, 1 gives a tail and a head. Positions follow blocks of 256
 * frames, so many are compared with a tolerance of a few blocks. The trim analyzer has to run
 * before the middle one, which leaves out silences already trimmed.
 */
#include "analysis_cache_fixture.h"
#include "audio/analysis/silence_analyzers.h"
#include "audio/analysis/silence_detect.h"
#include "audio/storage/cut_list.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Level 260 equals entry 13, so entries 0 to 13 count and the bin is 14. Levels above 260 go to
// bin 0 instead, even 261, which is far below entry 0. The last bin is 25: level 0 stays there
// although entry 25 is 0 as well.
TEST(SilenceLevelTable, BinsCountEntriesAtOrAboveTheLevel)
{
    struct Case
    {
        uint16_t level;
        int bin;
    } cases[] = {{65535, 0}, {261, 0}, {260, 14}, {259, 14}, {185, 15}, {93, 17},
                 {92, 17},   {33, 20}, {2, 24},   {1, 25},   {0, 25}};
    for (const Case& c : cases)
        EXPECT_EQ(SilenceLevelBin(c.level), c.bin) << c.level;
    EXPECT_EQ(kSilenceLevelTable[0], 3685);
    EXPECT_EQ(kSilenceLevelTable[13], 260);
    EXPECT_EQ(kSilenceLevelTable[25], 0);
}

// The climb goes towards lower bin numbers, which are louder levels. With minLevel 33 the counts
// grow 5, 10, 20 over bins 19 to 17 and drop to 3 in bin 16, and the threshold ends at -36 dB,
// above the floor of -42. The upper clamp of -24 holds for floor and threshold alike, while the
// lower one of -60 leaves the floor alone, at -127 for level 0.
TEST(SilenceThreshold, ClimbsTheHistogramAndClamps)
{
    struct Case
    {
        const char* name;
        uint16_t minLevel;
        std::vector<std::pair<int, uint64_t>> bins;
        int floorDb;
        int thresholdDb;
    } cases[] = {
        {"loud floor clamps both to -24", 4000, {{0, 10}}, -24, -24},
        {"digital silence clamps to -60", 0, {{25, 100}, {0, 50}}, -127, -60},
        {"climb stops at the first rise", 33, {{19, 5}, {18, 10}, {17, 20}, {16, 3}}, -42, -36},
        {"level between entries starts one lower", 50, {{18, 4}, {17, 1}}, -38, -39},
        {"no blocks at all", 65535, {}, -24, -24},
    };
    for (const Case& c : cases) {
        SilenceDetectRequest r{};
        r.minLevel = c.minLevel;
        for (auto [bin, count] : c.bins)
            r.histogram[bin] = count;
        ComputeSilenceThreshold(&r);
        EXPECT_EQ(r.floorDb, c.floorDb) << c.name;
        EXPECT_EQ(r.thresholdDb, c.thresholdDb) << c.name;
        EXPECT_FLOAT_EQ(r.threshold, std::pow(10.0f, c.thresholdDb / 20.0f)) << c.name;
    }
}

// 16.0 maps to 65535, so 1.0 is about 4096. For -36 dB, 0.01585 times 4096 is 64.9 and gives 65. A
// tiny threshold above zero still gives 1, so it stays distinct from a threshold of zero.
TEST(SilenceThreshold, IntegerThreshold)
{
    EXPECT_EQ(SilencePeakThreshold(0.0f), 0);
    EXPECT_EQ(SilencePeakThreshold(16.0f), 65535);
    EXPECT_EQ(SilencePeakThreshold(1e-7f), 1);
    EXPECT_EQ(SilencePeakThreshold(std::pow(10.0f, -36.0f / 20.0f)), 65);
}

TEST(SilenceRemoveTrimmed, DropsSilencesTouchingATrimRange)
{
    SilenceDetectRequest r{};
    // {0, 100} starts inside {0, 50}, and {2000, 2100} ends on the first frame of {2100, 3000}, so
    // both go: sharing one boundary frame is enough. The trim ranges need not be sorted.
    r.ranges = {{0, 100, 0}, {500, 600, 0}, {900, 1200, 0}, {2000, 2100, 0}};
    RemoveTrimmedSilences(&r, {{2100, 3000, 0}, {0, 50, 0}, {1000, 1000, 0}});
    ASSERT_EQ(r.ranges.size(), 2u);
    EXPECT_EQ(r.ranges.front().start, 500);
    EXPECT_EQ(r.ranges.back().start, 900); // spans the trim range, touches it with neither end
}

// Mono tone (0.5) with given silent stretches [from, to) in frames.
std::vector<float> ToneWithGaps(size_t frames, std::vector<std::pair<size_t, size_t>> gaps)
{
    std::vector<float> v(frames);
    // 441 Hz repeats every 100 frames, so every whole 256-frame block outside the gaps peaks at
    // 0.5.
    for (size_t i = 0; i < frames; ++i)
        v[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / 44100.0));
    for (auto [from, to] : gaps)
        std::fill(v.begin() + from, v.begin() + to, 0.0f);
    return v;
}

class SilenceDetectOnCaches : public AnalysisCacheFixture
{
protected:
    // Returns the status of DetectSilence, 0 on success. The request points at list_, a member, so
    // that pointer stays valid when the caller looks at the request afterwards. The hop is a 25th
    // of a second, 1764 frames at 44.1 kHz, and needs the rate, so the cut list is filled first.
    int Detect(const std::vector<float>& frames, uint8_t mode, SilenceDetectRequest* r)
    {
        const uint16_t id = WriteCache(frames, 1);
        MakeCacheFileCutList(id, &list_);
        r->mode = mode;
        r->sound = &list_;
        r->hop = list_.GetRate() / 25;
        return DetectSilence(r, nullptr);
    }
    LCutListAudio list_;
};

TEST_F(SilenceDetectOnCaches, MiddleSilencesCloserThanThirtyMsMerge)
{
    struct Case
    {
        size_t burst;
        size_t expected;
    } cases[] = {{1000, 1}, {4410, 2}};
    for (const Case& c : cases) {
        // 30 ms are 1323 frames at 44.1 kHz. A burst of 1000 frames is shorter, so the silences on
        // both sides become one; 4410 frames are 100 ms and keep them apart.
        const size_t secondStart = 66150 + c.burst;
        SilenceDetectRequest r{};
        ASSERT_EQ(Detect(ToneWithGaps(132300, {{44100, 66150}, {secondStart, secondStart + 22050}}), 0, &r),
                  0);
        EXPECT_EQ(r.thresholdDb, -60);
        EXPECT_EQ(r.minLevel, 0);
        ASSERT_EQ(r.ranges.size(), c.expected) << c.burst;
        EXPECT_NEAR(static_cast<double>(r.ranges.front().start), 44100.0 + 256.0, 512.0);
        EXPECT_NEAR(static_cast<double>(r.ranges.back().end), secondStart + 22050.0 - 256.0, 512.0);
        // After a merge the front range is also the back one and ends with the second gap, so this
        // end exists only when there are two.
        if (c.expected == 2) {
            EXPECT_NEAR(static_cast<double>(r.ranges.front().end), 66150.0, 512.0);
        }
    }
}

TEST_F(SilenceDetectOnCaches, ShortSilenceIsReplacedAndOpenSilenceKept)
{
    // 20 ms of silence, tone, half a second of silence, tone, then 20 ms of
    // silence running to the end.
    SilenceDetectRequest r{};
    ASSERT_EQ(Detect(ToneWithGaps(111132, {{22050, 22050 + 882}, {66150, 88200}, {110250, 111132}}), 0, &r),
              0);
    // The first and the last gap are both 882 frames long, under the 1323 of 30 ms. The first is
    // dropped because tone follows it; the last is still open when the sound ends, so it stays.
    ASSERT_EQ(r.ranges.size(), 2u);
    EXPECT_NEAR(static_cast<double>(r.ranges.front().start), 66150.0 + 256.0, 512.0);
    EXPECT_NEAR(static_cast<double>(r.ranges.front().end), 88200.0, 512.0);
    EXPECT_NEAR(static_cast<double>(r.ranges.back().start), 110250.0 + 256.0, 512.0);
    // 111132 frames hold 434 whole blocks and 28 frames more. The end is the last frame inside the
    // final whole block, 111103, not the length of the sound.
    EXPECT_EQ(r.ranges.back().end, 434 * 256 - 1); // the last whole block
}

TEST_F(SilenceDetectOnCaches, TrimFindsHeadAndTailTailFirst)
{
    SilenceDetectRequest r{};
    ASSERT_EQ(Detect(ToneWithGaps(176400, {{0, 44100}, {132300, 176400}}), 1, &r), 0);
    ASSERT_EQ(r.ranges.size(), 2u);
    // The tail is at the front of the list and the head at the back, the reverse of their order in
    // time.
    const SilenceRange tail = r.ranges.front();
    const SilenceRange head = r.ranges.back();
    EXPECT_EQ(head.start, 0);
    EXPECT_NEAR(static_cast<double>(head.end), 44100.0, 1024.0);
    EXPECT_LE(head.end, 44100);
    EXPECT_NEAR(static_cast<double>(tail.start), 132300.0, 1024.0);
    EXPECT_GE(tail.start, 132300 - 256);
    // Unlike an open silence in mode 0, the tail runs to the exact length, though 176400 is not a
    // multiple of 256.
    EXPECT_EQ(tail.end, 176400);
}

// A steady tone has no silent head or tail, whether its block peaks are all
// equal (441 Hz repeats every 100 frames) or vary a little (1 kHz), and
// whether it starts at frame 0 or after a silence: the head is the silence
// and the tone is never cut.
TEST_F(SilenceDetectOnCaches, TrimKeepsASteadyToneWholeAndFindsOnlyItsLeadingSilence)
{
    const float minus6dB = std::pow(10.0f, -6.0f / 20.0f);
    auto tone = [&](double hz, size_t silentFrames, size_t frames) {
        std::vector<float> v(frames, 0.0f);
        // The phase counts from the start of the tone, so the tone begins at zero and rises
        // without a jump after the silence.
        for (size_t i = silentFrames; i < frames; ++i)
            v[i] = minus6dB * static_cast<float>(std::sin(2.0 * M_PI * hz * (i - silentFrames) / 44100.0));
        return v;
    };
    struct Case
    {
        const char* what;
        double hz;
        size_t silence;
    } cases[] = {
        {"441 Hz, equal block peaks", 441.0, 0},
        {"1 kHz, varying block peaks", 1000.0, 0},
        {"441 Hz after a second of silence", 441.0, 44100},
        {"1 kHz after a second of silence", 1000.0, 44100},
    };
    const int64_t total = 132300;
    for (const Case& c : cases) {
        SilenceDetectRequest r{};
        ASSERT_EQ(Detect(tone(c.hz, c.silence, size_t(total)), 1, &r), 0) << c.what;
        // Trim mode delivers both ranges even when there is nothing to cut; an empty tail then
        // starts and ends at the total length.
        ASSERT_EQ(r.ranges.size(), 2u) << c.what;
        const SilenceRange tail = r.ranges.front();
        const SilenceRange head = r.ranges.back();
        EXPECT_EQ(tail.start, total) << c.what;
        EXPECT_EQ(tail.end, total) << c.what;
        EXPECT_EQ(head.start, 0) << c.what;
        // The head ends at most a block before the block where the tone
        // starts, never after the start.
        EXPECT_LE(head.end, int64_t(c.silence)) << c.what;
        // Frame 44100 lies in the block that starts at 44032. A head ending one block earlier, at
        // 43776, is 324 frames short of the tone and still within the 512 allowed.
        EXPECT_GE(head.end, int64_t(c.silence) - 512) << c.what;
    }
}

TEST_F(SilenceDetectOnCaches, TrimTailStartsAfterTheLastSoundingBlock)
{
    // Tone to 132300, silence to the end: the tail never takes any of the tone.
    SilenceDetectRequest r{};
    ASSERT_EQ(Detect(ToneWithGaps(176400, {{132300, 176400}}), 1, &r), 0);
    const SilenceRange tail = r.ranges.front();
    EXPECT_GE(tail.start, 132300);
    // Frame 132300 falls inside the block from 132096 to 132352, which still holds some tone. The
    // next block starts 52 frames after the tone ends, well within one block.
    EXPECT_LE(tail.start, 132300 + 256);
    EXPECT_EQ(tail.end, 176400);
}

TEST_F(SilenceDetectOnCaches, TrimOfSilenceCoversTheWholeSound)
{
    SilenceDetectRequest r{};
    ASSERT_EQ(Detect(std::vector<float>(44100, 0.0f), 1, &r), 0);
    ASSERT_EQ(r.ranges.size(), 2u);
    // The head takes everything and the tail is empty, so the two ranges do not overlap and no
    // frame is cut twice.
    EXPECT_EQ(r.ranges.front().start, 44100); // empty tail
    EXPECT_EQ(r.ranges.front().end, 44100);
    EXPECT_EQ(r.ranges.back().start, 0);
    EXPECT_EQ(r.ranges.back().end, 44100);
}

TEST_F(SilenceDetectOnCaches, DecayingEndStaysWithTheSound)
{
    // A tone whose last second decays exponentially, then digital silence.
    std::vector<float> v = ToneWithGaps(132300, {{110250, 132300}});
    // The factor falls from 1 to e^-6 over the second, so the peak sinks from 0.5 to about 0.0012,
    // or -58 dB. That is still above -60 dB, the lowest threshold.
    for (size_t i = 66150; i < 110250; ++i)
        v[i] *= static_cast<float>(std::exp(-6.0 * (i - 66150) / 44100.0));
    SilenceDetectRequest r{};
    ASSERT_EQ(Detect(v, 1, &r), 0);
    const SilenceRange tail = r.ranges.front();
    EXPECT_GT(tail.start, 66150 + 4410); // the decay is kept
    EXPECT_LE(tail.start, r.tailFloorStart);
}

TEST_F(SilenceDetectOnCaches, FailsWithoutRateOrChannels)
{
    LCutListAudio list;
    list.SetFormat(0, 1);
    SilenceDetectRequest r{};
    r.sound = &list;
    // Mode and hop are left unset here, so the refusal has to come from the format. The first call
    // lacks the rate and the second the channels; either alone gives 2.
    EXPECT_EQ(DetectSilence(&r, nullptr), 2);
    list.SetFormat(44100, 0);
    EXPECT_EQ(DetectSilence(&r, nullptr), 2);
}

class SilenceAnalyzersOnCaches : public AnalysisCacheFixture
{
protected:
    void TearDown() override
    {
        for (const LSignalObject* p : probes_)
            manager_.UnregisterWake(p);
        AnalysisCacheFixture::TearDown();
    }
    std::unique_ptr<LSignalObject> Probe(uint32_t mask)
    {
        auto probe = std::make_unique<LSignalObject>();
        // Anything pending is drained before registration, so IsSet later tells only of wakes that
        // came after this point.
        probe->Drain();
        manager_.RegisterWake(probe.get(), mask);
        probes_.push_back(probe.get());
        return probe;
    }
    uint16_t Cache(const std::vector<float>& frames)
    {
        const uint16_t id = WriteCache(frames, 1);
        AddSourceRecord(id, MakeSourceFile("source.wav"));
        return id;
    }
    LAnalyzerManager manager_;
    std::vector<const LSignalObject*> probes_;
};

TEST_F(SilenceAnalyzersOnCaches, TrimWritesTailBeforeHeadAndMiddleSkipsTrimmedSilences)
{
    // Leading and trailing silence, and two silences inside 30 ms apart.
    const uint16_t id =
        Cache(ToneWithGaps(220500, {{0, 44100}, {88200, 99225}, {100225, 110250}, {176400, 220500}}));
    auto trimProbe = Probe(kAnalysisEventTrimKnown);
    LTrimAnalyzer trim(&manager_);
    trim.Analyze(id);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisTrim);
    EXPECT_TRUE(trimProbe->IsSet());
    SilenceRangeList ranges;
    ASSERT_TRUE(ReadTrimRanges(id, &ranges));
    ASSERT_EQ(ranges.size(), 2u);
    // Read back by prepending: the head (written last) comes first.
    EXPECT_EQ(ranges.front().start, 0);
    EXPECT_NEAR(static_cast<double>(ranges.front().end), 44100.0, 1024.0);
    EXPECT_NEAR(static_cast<double>(ranges.back().start), 176400.0, 1024.0);
    EXPECT_EQ(ranges.back().end, 220500);

    auto middleProbe = Probe(kAnalysisEventMiddleSilence);
    // Runs after the trim analyzer because it needs the stored trim ranges: without them the
    // silences at both ends would be listed too. The two inner gaps are 1000 frames apart, under
    // 30 ms, and count as one.
    LMiddleSilenceAnalyzer middle(&manager_);
    middle.Analyze(id);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisMiddleSilence);
    EXPECT_TRUE(middleProbe->IsSet());
    // Only the merged inner silence remains: one chunk 209.
    const std::vector<uint8_t> body = ChunkBody(id, kAudInfoMiddleSilence);
    ASSERT_FALSE(body.empty());
    const std::vector<uint8_t> start = ChunkBody(id, kAudInfoMiddleSilence, 209);
    ASSERT_FALSE(start.empty());
    // Two silences would need two chunks 209, and the body would then be at least twice the size
    // of one.
    EXPECT_LT(body.size(), 2 * start.size()) << "one silence only";
}

TEST_F(SilenceAnalyzersOnCaches, ExistingChunkSetsTheBitWithoutAnEvent)
{
    const uint16_t id = Cache(ToneWithGaps(44100, {{0, 11025}}));
    // {5, 6} cannot come from detecting an 11025-frame gap, so reading 5 back shows that the
    // stored range was neither replaced nor joined by a new one.
    ASSERT_TRUE(WriteTrimRanges(id, {{5, 6, 0}}));
    auto probe = Probe(kAnalysisEventTrimKnown);
    LTrimAnalyzer trim(&manager_);
    trim.Analyze(id);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisTrim);
    EXPECT_FALSE(probe->IsSet());
    SilenceRangeList ranges;
    ASSERT_TRUE(ReadTrimRanges(id, &ranges));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges.front().start, 5);
}

} // namespace
