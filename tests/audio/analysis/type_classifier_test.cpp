#include "audio/analysis/type_classifier.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class TypeLevelFile : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/type_levels_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    // entries: per record, per channel {positive, negative} encoded values.
    std::string WriteGrf(const std::vector<std::vector<std::pair<uint16_t, uint16_t>>>& records,
                         size_t extra = 0)
    {
        std::string path = folder_ + "/1.grf";
        FILE* f = fopen(path.c_str(), "wb");
        for (const auto& record : records)
            for (auto [pos, neg] : record) {
                const uint8_t b[4] = {uint8_t(pos), uint8_t(pos >> 8), uint8_t(neg), uint8_t(neg >> 8)};
                fwrite(b, 1, 4, f);
            }
        for (size_t i = 0; i < extra; ++i)
            fputc(0x7F, f);
        fclose(f);
        return path;
    }
    std::string folder_;
};

TEST_F(TypeLevelFile, LevelsSkipLeadingSilenceAndTakeTheLoudestChannel)
{
    const std::string path = WriteGrf({{{0, 0}, {0, 0}},
                                       {{0, 0}, {0, 0}},
                                       {{100, 0}, {0, 2067}}, // 2067 / 4134.916 * 255 = 127.47
                                       {{0, 0}, {0, 0}},      // inner silence is kept
                                       {{65535, 0}, {0, 0}}}, // above full scale
                                      3);                     // a partial record is not a record
    std::vector<uint8_t> levels;
    ASSERT_TRUE(ReadTypeLevels(path.c_str(), 2, &levels));
    EXPECT_EQ(levels, (std::vector<uint8_t>{127, 0, 255}));

    EXPECT_FALSE(ReadTypeLevels((folder_ + "/missing.grf").c_str(), 2, &levels));
    EXPECT_FALSE(ReadTypeLevels(path.c_str(), 0, &levels)); // no record size without channels
}

TEST_F(TypeLevelFile, OnlyZeroLevelsGiveNoClass)
{
    const std::string path = WriteGrf(std::vector<std::vector<std::pair<uint16_t, uint16_t>>>(50, {{0, 0}}));
    std::vector<uint8_t> levels;
    ASSERT_TRUE(ReadTypeLevels(path.c_str(), 1, &levels));
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(ClassifyTypeLevels(levels, 44100), kAudioTypeNone);
}

struct VoteCase
{
    LTypeVotes votes;
    uint32_t type;
    float confidence;
};

TEST(TypeVotes, DecisionTable)
{
    const VoteCase cases[] = {
        {{2, 0, 2, 0, 0}, kAudioTypeMusic, 1.0f},     {{0, 3, 0, 3, 0}, kAudioTypeVoice, 1.0f},
        {{0, 2, 2, 0, 0}, kAudioTypeVoice, 1.0f},     // equal votes, more pausing
        {{2, 0, 0, 2, 0}, kAudioTypeMusic, 1.0f},     // equal votes, more continuous
        {{1, 1, 1, 1, 1}, kAudioTypeMusic, 2.0f / 6}, // all equal: music
        {{2, 0, 2, 0, 2}, kAudioTypeMusic, 0.5f},     // silent windows count twice
        {{0, 0, 0, 0, 0}, kAudioTypeNone, 0.0f},
    };
    for (const VoteCase& c : cases) {
        float confidence = -1;
        EXPECT_EQ(DecideTypeFromVotes(c.votes, &confidence), c.type);
        EXPECT_FLOAT_EQ(confidence, c.confidence);
    }
}

TEST(TypeVotes, WindowsVoteOnQuietFractionAndSkewness)
{
    // 8 levels at 44100 Hz: windows of 2 levels.
    const std::vector<uint8_t> levels = {200, 200, 0, 0, 5, 200, 200, 200};
    const LTypeVotes v = CountTypeVotes(levels.data(), levels.size(), 44100);
    EXPECT_EQ(v.silent, 1u);
    EXPECT_EQ(v.continuous, 2u);
    EXPECT_EQ(v.pausing, 1u);
    EXPECT_EQ(v.symmetric, 3u);
    EXPECT_EQ(v.skewed, 0u);

    // A long, spiky window is skewed.
    std::vector<uint8_t> spiky(400, 20);
    for (size_t i = 0; i < spiky.size(); i += 40)
        spiky[i] = 250;
    const LTypeVotes s = CountTypeVotes(spiky.data(), spiky.size(), 44100);
    EXPECT_EQ(s.skewed, 4u); // n/4 = 100 levels per window
    EXPECT_EQ(s.continuous, 4u);
}

TEST(TypeClassify, ShortOrUnsureSoundsAndFlatEnvelopes)
{
    // Levels on the common step (22,050 Hz records). Fewer than four blocks: no windows.
    EXPECT_EQ(ClassifyTypeLevels({100, 100, 100}, 22050), kAudioTypeNone);
    EXPECT_EQ(ClassifyTypeLevels({100}, 22050), kAudioTypeNone);
    // Votes say music at 0.625; the size-8 periodicity check finds no peak
    // and re-classifies it as voice.
    EXPECT_EQ(ClassifyTypeLevels({200, 200, 0, 0, 5, 200, 200, 200}, 22050), kAudioTypeVoice);
    // The envelope differences are all 0: no verdict.
    const std::vector<uint8_t> flat = {9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    EXPECT_EQ(TypeFromPeriodicity(flat.data(), flat.size()), kAudioTypeNone);
    // Trailing silence is dropped before anything is counted.
    EXPECT_EQ(ClassifyTypeLevels({100, 100, 0, 0, 0, 0, 0, 0}, 22050), kAudioTypeNone);
}

TEST(TypeClassify, RegularPulsesReadAsMusic)
{
    // A beat every 90 blocks (about half a second): the envelope repeats
    // beyond the 25-lag neighbourhood of each correlation peak.
    std::vector<uint8_t> pulses(1200);
    for (size_t i = 0; i < pulses.size(); ++i)
        pulses[i] = (i % 90) < 4 ? 220 : 30;
    EXPECT_EQ(TypeFromPeriodicity(pulses.data(), pulses.size()), kAudioTypeMusic);
    // One lone burst has no repeating envelope.
    std::vector<uint8_t> burst(1200, 30);
    for (size_t i = 500; i < 520; ++i)
        burst[i] = 220;
    EXPECT_EQ(TypeFromPeriodicity(burst.data(), burst.size()), kAudioTypeVoice);
}

// Records of other rates are read on the step of 256 frames at 22,050 Hz.
TEST(TypeClassify, LevelsAreReadOnOneTimeStep)
{
    const std::vector<uint8_t> records = {10, 90, 20, 30, 200, 0, 0, 50, 60};
    struct Case
    {
        uint32_t rate;
        std::vector<uint8_t> steps;
    };
    const Case cases[] = {
        {22050, records},
        {44100, {90, 30, 200, 50, 60}},          // two records a step
        {48000, {90, 200, 200, 60, 60}},         // 2.18 records a step: every record a step overlaps
        {11025, {10, 10, 90, 90, 20, 20, 30, 30, 200, 200, 0, 0, 0, 0, 50, 50, 60, 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelsOnCommonStep(records, c.rate), c.steps) << c.rate;
    // The decision follows the time, not the record count: the same envelope
    // at twice the rate is the same class.
    std::vector<uint8_t> speech, twice;
    for (int i = 0; i < 2000; ++i) {
        const uint8_t level = (i % 120) < 50 ? uint8_t(40 + (i * 37) % 150) : 0;
        speech.push_back(level);
        twice.push_back(level);
        twice.push_back(level);
    }
    EXPECT_EQ(ClassifyTypeLevels(twice, 44100), ClassifyTypeLevels(speech, 22050));
}

} // namespace
