/*
 * Runs the inverted-channel and DC-offset analyzers on caches of generated sound and checks the
 * three results of a run: a one-byte answer chunk in the .audinfo file, a status bit in the
 * manager and an event. Most tests call Analyze directly with a cache id; one starts the threads
 * and wakes them through the manager. Events are observed with probe signals, which have to be
 * registered before the analysis begins.
 */
#include "analysis_cache_fixture.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/channel_analyzers.h"
#include "core/files/sdf_update.h"

#include <cmath>

namespace {

// Stereo frames: left a 441 Hz tone plus offset, right = rightFactor x left.
std::vector<float> Stereo(size_t frames, float rightFactor, float offset = 0.0f)
{
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float left = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / 44100.0)) + offset;
        v[2 * i] = left;
        // The factor applies to the offset too: with offset 0.05 and factor -1, the right channel
        // has a mean of -0.05.
        v[2 * i + 1] = rightFactor * left;
    }
    return v;
}

class ChannelAnalyzersOnCaches : public AnalysisCacheFixture
{
protected:
    void SetUp() override
    {
        AnalysisCacheFixture::SetUp();
        source_ = MakeSourceFile("source.wav");
    }
    void TearDown() override
    {
        for (const LSignalObject* p : probes_)
            manager_.UnregisterWake(p);
        AnalysisCacheFixture::TearDown();
    }

    // The caller owns the returned signal; probes_ keeps just the address, with which TearDown
    // ends the registration.
    std::unique_ptr<LSignalObject> Probe(uint32_t mask)
    {
        auto probe = std::make_unique<LSignalObject>();
        // Drained before it is registered, so a set signal later means that a wake arrived.
        probe->Drain();
        manager_.RegisterWake(probe.get(), mask);
        probes_.push_back(probe.get());
        return probe;
    }

    uint16_t Cache(const std::vector<float>& frames, uint8_t channels)
    {
        const uint16_t id = WriteCache(frames, channels);
        AddSourceRecord(id, source_);
        return id;
    }

    std::string source_;
    LAnalyzerManager manager_;
    std::vector<const LSignalObject*> probes_;
};

struct InvertedCase
{
    const char* name;
    size_t frames;
    float rightFactor;
    uint8_t expected;
};

// Joins the cache fixture with a parameter, so each case runs on its own manager and source file.
class InvertedChannels : public ChannelAnalyzersOnCaches, public ::testing::WithParamInterface<InvertedCase>
{
};

TEST_P(InvertedChannels, AnswersInChunk144)
{
    const InvertedCase& c = GetParam();
    const uint16_t id = Cache(Stereo(c.frames, c.rightFactor), 2);
    auto probe = Probe(kAnalysisEventInverted);
    LInvertedLRChannelAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    const std::vector<uint8_t> body = ChunkBody(id, kAudInfoInverted);
    // Stops the test if the chunk is absent, since body[0] would then read from an empty vector.
    // An answer of 0 is also expected as a written byte, not as a missing chunk.
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0], c.expected);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisInverted);
    EXPECT_TRUE(probe->IsSet());
}

// Equal level is not required: a right channel at -0.2 times the left still counts as inverted,
// while a silent one does not. Length matters: at 199 frames even an exact negation gives 0, at
// 200 it gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, InvertedChannels,
                         ::testing::Values(InvertedCase{"negated", 44100, -1.0f, 1},
                                           InvertedCase{"identical", 44100, 1.0f, 0},
                                           InvertedCase{"quieterNegated", 30000, -0.2f, 1},
                                           InvertedCase{"silentRight", 44100, 0.0f, 0},
                                           InvertedCase{"negatedButShort", 199, -1.0f, 0},
                                           InvertedCase{"negatedAtTheLimit", 200, -1.0f, 1}),
                         [](const auto& info) { return info.param.name; });

// Two instruments panned hard apart are no inverted channel: 60 files of
// independent tones or noise per channel, none flagged (a "Fix" would invert
// a correct channel).
TEST_F(ChannelAnalyzersOnCaches, IndependentChannelsAreNotInverted)
{
    // A fixed seed makes the noise the same in each run. The lambda holds it by reference, so the
    // sequence continues across channels and files instead of repeating.
    uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 lie from 0 to just under 2, and subtracting 1 centres
        // them: 8388608 becomes 0, and 0 becomes -1.
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    LInvertedLRChannelAnalyzer analyzer(&manager_);
    int flagged = 0;
    for (int i = 0; i < 60; ++i) {
        const size_t frames = 44100;
        std::vector<float> v(frames * 2);
        // The two tones never share a frequency, since they are 63 + 16 * i Hz apart: 110 and 173
        // Hz for file 0, 2256 and 3247 Hz for file 58, the last one with tones.
        const double fl = 110.0 + 37.0 * i, fr = 173.0 + 53.0 * i, phase = 0.7 * i;
        for (size_t f = 0; f < frames; ++f) {
            if (i % 2 == 0) {
                v[2 * f] = 0.4f * static_cast<float>(std::sin(2.0 * M_PI * fl * f / 44100.0));
                v[2 * f + 1] = 0.4f * static_cast<float>(std::sin(2.0 * M_PI * fr * f / 44100.0 + phase));
            } else {
                v[2 * f] = 0.3f * noise();
                v[2 * f + 1] = 0.3f * noise();
            }
        }
        const uint16_t id = Cache(v, 2);
        analyzer.Analyze(id);
        const std::vector<uint8_t> body = ChunkBody(id, kAudInfoInverted);
        ASSERT_EQ(body.size(), 1u) << "file " << i;
        // Each answer is 0 or 1, so the sum is the number of files flagged.
        flagged += body[0];
    }
    EXPECT_EQ(flagged, 0);
}

TEST_F(ChannelAnalyzersOnCaches, InvertedOnMonoIsDoneWithoutAnAnswer)
{
    std::vector<float> mono(5000, 0.25f);
    const uint16_t id = Cache(mono, 1);
    auto probe = Probe(kAnalysisEventInverted);
    LInvertedLRChannelAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisInverted);
    EXPECT_TRUE(probe->IsSet());
    // The bit and the event come even though nothing is written, so a set bit does not promise
    // that the chunk exists.
    EXPECT_TRUE(ChunkBody(id, kAudInfoInverted).empty());
}

struct OffsetCase
{
    const char* name;
    uint8_t channels;
    float offset;      // of the first second, on the last channel
    float laterOffset; // after the first second
    uint8_t expected;
};

class DCOffset : public ChannelAnalyzersOnCaches, public ::testing::WithParamInterface<OffsetCase>
{
};

TEST_P(DCOffset, AnswersInChunk176)
{
    const OffsetCase& c = GetParam();
    const size_t frames = 44100 * 2;
    std::vector<float> v(frames * c.channels);
    for (size_t i = 0; i < frames; ++i) {
        // At 441 Hz a period is exactly 100 frames, so the first second holds 441 whole periods.
        // Their mean is zero apart from rounding, and the added offset alone decides the answer.
        const float tone = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / 44100.0));
        for (uint8_t ch = 0; ch < c.channels; ++ch) {
            // The last channel is the only one in mono and the right one in stereo, so the stereo
            // case fails if just the left channel is measured.
            const bool offsetChannel = ch + 1 == c.channels;
            v[i * c.channels + ch] = tone + (offsetChannel ? (i < 44100 ? c.offset : c.laterOffset) : 0.0f);
        }
    }
    const uint16_t id = Cache(v, c.channels);
    auto probe = Probe(kAnalysisEventDCOffset);
    LDCOffsetAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    const std::vector<uint8_t> body = ChunkBody(id, kAudInfoDCOffset);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0], c.expected);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisDCOffset);
    EXPECT_TRUE(probe->IsSet());
}

INSTANTIATE_TEST_SUITE_P(Cases, DCOffset,
                         ::testing::Values(OffsetCase{"fiftyThousandths", 1, 0.05f, 0.0f, 1},
                                           OffsetCase{"hundredth", 1, 0.01f, 0.0f, 0},
                                           OffsetCase{"negativeOnRight", 2, -0.05f, 0.0f, 1},
                                           OffsetCase{"roundsToMinus29", 1, 0.034f, 0.0f, 1},  // -29.37 dB
                                           OffsetCase{"roundsToMinus30", 1, 0.0317f, 0.0f, 0}, // -29.98 dB
                                           OffsetCase{"onlyLater", 1, 0.0f, 0.2f, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ChannelAnalyzersOnCaches, StaleSourceAndExistingAnswerPreconditions)
{
    const uint16_t stale = WriteCache(Stereo(1000, -1.0f, 0.1f), 2);
    AddSourceRecord(stale, source_, 0, -5); // the file changed since
    LInvertedLRChannelAnalyzer inverted(&manager_);
    LDCOffsetAnalyzer offset(&manager_);
    inverted.Analyze(stale);
    EXPECT_EQ(manager_.Status(stale), kAnalysisNotAnalysable);
    // Cleared in between, so the second check sees what the offset analyzer sets and not what the
    // first analyzer left.
    manager_.SetStatus(stale, 0);
    offset.Analyze(stale);
    EXPECT_EQ(manager_.Status(stale), kAnalysisNotAnalysable);
    EXPECT_TRUE(ChunkBody(stale, kAudInfoInverted).empty());
    EXPECT_TRUE(ChunkBody(stale, kAudInfoDCOffset).empty());

    // Answers already present are kept: the bit is set without an event.
    const uint16_t done = Cache(Stereo(1000, -1.0f, 0.1f), 2);
    const std::string path = GetCacheFilePath(done, ".audinfo");
    // The sound has an exactly negated right channel, so a new analysis would answer 1 for the
    // inversion; a 0 that survives shows that the stored answer was kept.
    const uint8_t zero = 0;
    ASSERT_TRUE(SDFPutChunk(path.c_str(), kAudInfoInverted, kSDFByte, &zero, 1));
    ASSERT_TRUE(SDFPutChunk(path.c_str(), kAudInfoDCOffset, kSDFByte, &zero, 1));
    // One probe for both events is enough, since neither may be raised.
    auto probe = Probe(kAnalysisEventInverted | kAnalysisEventDCOffset);
    inverted.Analyze(done);
    offset.Analyze(done);
    EXPECT_TRUE(manager_.Status(done) & kAnalysisInverted);
    EXPECT_TRUE(manager_.Status(done) & kAnalysisDCOffset);
    EXPECT_FALSE(probe->IsSet());
    EXPECT_EQ(ChunkBody(done, kAudInfoInverted), std::vector<uint8_t>{0});
    EXPECT_EQ(ChunkBody(done, kAudInfoDCOffset), std::vector<uint8_t>{0});
}

TEST_F(ChannelAnalyzersOnCaches, ThreadsWokenByAudioReadyAnswerBoth)
{
    const uint16_t id = Cache(Stereo(44100, -1.0f, 0.05f), 2);
    // Both probes exist before the threads start, so an early answer cannot be missed.
    auto invertedProbe = Probe(kAnalysisEventInverted);
    auto offsetProbe = Probe(kAnalysisEventDCOffset);
    LInvertedLRChannelAnalyzer inverted(&manager_);
    LDCOffsetAnalyzer offset(&manager_);
    inverted.Start(kThreadPriorityBackground);
    offset.Start(kThreadPriorityBackground);
    manager_.Wake(kAnalysisEventAudioReady);
    // Both answers are awaited before either thread is told to stop; stopping earlier could end a
    // thread before it has written its chunk.
    AwaitSignal(*invertedProbe);
    AwaitSignal(*offsetProbe);
    inverted.StopAndWait();
    offset.StopAndWait();
    EXPECT_EQ(ChunkBody(id, kAudInfoInverted), std::vector<uint8_t>{1});
    // Left is tone + 0.05, right its negation: both means have size 0.05.
    EXPECT_EQ(ChunkBody(id, kAudInfoDCOffset), std::vector<uint8_t>{1});
    // The one remaining use is the test's own, so the analyzers have given back whatever hold they
    // took on the cache.
    EXPECT_EQ(GetCacheUseCount(id), 1);
}

TEST(ChannelAnalyzerRegistry, BothAreRegistered)
{
    // The factories are looked up by text, which the compiler does not compare with the class
    // names, so a name that drifted apart shows up here.
    EXPECT_NE(GetAnalyzerFactory("LInvertedLRChannelAnalyzer"), nullptr);
    EXPECT_NE(GetAnalyzerFactory("LDCOffsetAnalyzer"), nullptr);
}

} // namespace
