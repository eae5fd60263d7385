/*
 * Writes synthetic sounds to cache files, runs LDereverbAnalyzer on them and reads back the reverb
 * and range values it stored. The sounds go from silence and a steady tone to noise bursts with
 * short and long decays, and a stereo file has to report the result of its stronger channel. The
 * remaining tests pin the two-second minimum, the conversion of power to level steps, the registry
 * entry, and that a stopped analyzer leaves neither a chunk nor a status bit.
 */
#include "analysis_cache_fixture.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/channel_analyzers.h"
#include "audio/analysis/dereverb_analyzer.h"
#include "audio/storage/cache_streams.h"
#include "core/threads/task_context.h"

#include <cmath>
#include <random>

namespace {

// Noise bursts twice a second that die away with time constant tau, over a
// faint noise floor; mono.
std::vector<float> Decays(double seconds, double tau, uint32_t seed = 7)
{
    // The fixed seed repeats the same noise on each call, so two results of equal length differ
    // only through tau.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i) {
        // The time restarts every 22050 frames, half a second. By then a tau of 0.02 has sunk far
        // below the floor, while 0.15 is still at about 0.03.
        const double t = static_cast<double>(i % 22050) / 44100.0;
        v[i] = static_cast<float>(0.8 * std::exp(-t / tau)) * noise(random) + 0.0005f * noise(random);
    }
    return v;
}

std::vector<float> Tone(double seconds, uint8_t channels)
{
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<float> v(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (uint8_t c = 0; c < channels; ++c)
            v[i * channels + c] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
    }
    return v;
}

class DereverbOnCaches : public AnalysisCacheFixture
{
protected:
    void SetUp() override
    {
        AnalysisCacheFixture::SetUp();
        source_ = MakeSourceFile("source.wav");
    }

    uint16_t Cache(const std::vector<float>& frames, uint8_t channels)
    {
        const uint16_t id = WriteCache(frames, channels);
        AddSourceRecord(id, source_);
        return id;
    }

    // Analyses id; false when no chunk 160 was written.
    bool Analyze(uint16_t id, float* reverb, uint32_t* range)
    {
        // Analyze is called directly on the test's thread; no analyzer thread is started.
        LDereverbAnalyzer analyzer(&manager_);
        analyzer.Analyze(id);
        const std::vector<uint8_t> r = ChunkBody(id, kAudInfoReverb, kAudInfoReverb + 1);
        const std::vector<uint8_t> d = ChunkBody(id, kAudInfoReverb, kAudInfoReverb + 2);
        // As needs a body of the right size. On false the outputs keep the caller's values.
        if (r.size() != 4 || d.size() != 4)
            return false;
        *reverb = As<float>(r);
        *range = As<uint32_t>(d);
        return true;
    }

    std::string source_;
    LAnalyzerManager manager_;
};

TEST_F(DereverbOnCaches, SoundsUnderTwoSecondsAreNotAnalysed)
{
    const struct
    {
        double seconds;
        // 1.99999 s truncates to 88199 frames, one short of two seconds at 44100 Hz, so the limit
        // is tested to the frame.
        bool analysed;
    } cases[] = {{1.9, false}, {1.99999, false}, {2.0, true}, {3.0, true}};
    for (const auto& c : cases) {
        const uint16_t id = Cache(Tone(c.seconds, 1), 1);
        float reverb = -1.0f;
        uint32_t range = 999;
        EXPECT_EQ(Analyze(id, &reverb, &range), c.analysed) << c.seconds;
        // The status bit has to agree with the chunk: a sound too short to analyse gets neither.
        EXPECT_EQ((manager_.Status(id) & kAnalysisReverb) != 0, c.analysed) << c.seconds;
    }
}

TEST_F(DereverbOnCaches, SilenceWritesZeroReverbAndRange)
{
    const uint16_t id = Cache(std::vector<float>(44100 * 3, 0.0f), 1);
    // Start values the result must not have, so that outputs left unwritten cannot pass for zeros.
    float reverb = -1.0f;
    uint32_t range = 999;
    ASSERT_TRUE(Analyze(id, &reverb, &range));
    EXPECT_EQ(reverb, 0.0f);
    EXPECT_EQ(range, 0u);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisReverb);
}

TEST_F(DereverbOnCaches, SteadyToneHasNoLevelSpread)
{
    const uint16_t id = Cache(Tone(4.0, 2), 2);
    float reverb = -1.0f;
    uint32_t range = 999;
    ASSERT_TRUE(Analyze(id, &reverb, &range));
    EXPECT_LE(range, 1u);
    EXPECT_EQ(reverb, 0.0f); // no window stands out above the floor: no decay data
}

TEST_F(DereverbOnCaches, LongerDecaysMeasureMoreReverb)
{
    float shortReverb = 0, longReverb = 0;
    uint32_t shortRange = 0, longRange = 0;
    ASSERT_TRUE(Analyze(Cache(Decays(20.0, 0.02), 1), &shortReverb, &shortRange));
    ASSERT_TRUE(Analyze(Cache(Decays(20.0, 0.15), 1), &longReverb, &longRange));
    EXPECT_NE(shortReverb, 0.0f);
    // Both sounds share their noise, so the difference comes from the decay alone.
    EXPECT_GT(longReverb, shortReverb + 0.1f);
    EXPECT_GT(shortRange, 20u);
    EXPECT_GT(longRange, 20u);
}

TEST_F(DereverbOnCaches, MultichannelReportsItsLargestChannel)
{
    const std::vector<float> decays = Decays(20.0, 0.15);
    std::vector<float> stereo(decays.size() * 2);
    for (size_t i = 0; i < decays.size(); ++i) {
        // A steady tone measures zero reverb by itself, so the decays in the right channel have to
        // supply both values. An average over the channels would fall short of the mono result.
        stereo[2 * i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
        stereo[2 * i + 1] = decays[i];
    }
    float monoReverb = 0, stereoReverb = 0;
    uint32_t monoRange = 0, stereoRange = 0;
    ASSERT_TRUE(Analyze(Cache(decays, 1), &monoReverb, &monoRange));
    ASSERT_TRUE(Analyze(Cache(stereo, 2), &stereoReverb, &stereoRange));
    EXPECT_EQ(stereoRange, monoRange);
    EXPECT_FLOAT_EQ(stereoReverb, monoReverb);
}

TEST(ReverbWindowLevelCases, HalfDecibelStepsOfPower)
{
    // Power 0.5 is level 0 and each step is half a decibel: 0.05 is a tenth of it, 10 dB down,
    // which gives -20. Results are held within -127 and 127; 1e9 would otherwise reach about 186.
    // Zero and negative power have no logarithm and get the lowest level.
    EXPECT_EQ(ReverbWindowLevel(0.0f), -127);
    EXPECT_EQ(ReverbWindowLevel(-1.0f), -127);
    EXPECT_EQ(ReverbWindowLevel(0.5f), 0); // a full-scale sine
    EXPECT_EQ(ReverbWindowLevel(0.05f), -20);
    EXPECT_EQ(ReverbWindowLevel(1e-30f), -127);
    EXPECT_EQ(ReverbWindowLevel(1e9f), 127);
}

TEST(DereverbRegistry, IsRegistered)
{
    EXPECT_NE(GetAnalyzerFactory("LDereverbAnalyzer"), nullptr);
}

} // namespace

namespace {

// A stopped analyzer thread reports cancellation: each analysis ends without
// a trace and leaves its bit clear, so the next wake repeats it.
TEST_F(DereverbOnCaches, CancelledAnalysesWriteNothing)
{
    // Three seconds are above the two-second minimum, so a missing reverb chunk comes from the
    // cancellation and not from the length.
    const std::vector<float> frames = Decays(3.0, 0.1);
    std::vector<float> stereo(frames.size() * 2);
    for (size_t i = 0; i < frames.size(); ++i) {
        // The right channel is the left one inverted, and the left also carries an offset of 0.05.
        stereo[2 * i] = frames[i] + 0.05f;
        stereo[2 * i + 1] = -frames[i];
    }
    const uint16_t id = Cache(stereo, 2);
    LDereverbAnalyzer dereverb(&manager_);
    LInvertedLRChannelAnalyzer inverted(&manager_);
    LDCOffsetAnalyzer offset(&manager_);
    const struct
    {
        LAnalyzerThread* analyzer;
        uint16_t chunk;
        uint32_t bit;
    } cases[] = {{&dereverb, kAudInfoReverb, kAnalysisReverb},
                 {&inverted, kAudInfoInverted, kAnalysisInverted},
                 {&offset, kAudInfoDCOffset, kAnalysisDCOffset}};
    for (const auto& c : cases) {
        // Stop comes before Analyze, which has to notice the request although no thread is
        // running.
        c.analyzer->Stop();
        c.analyzer->Analyze(id);
        EXPECT_TRUE(ChunkBody(id, c.chunk).empty()) << c.chunk;
        EXPECT_FALSE(manager_.Status(id) & c.bit) << c.chunk;
    }
}

} // namespace
