#include "analysis_cache_fixture.h"
#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/beat_analyzer.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/analysis/type_classifier.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A kick on every beat and a hat between beats, over a little noise; mono.
std::vector<float> KickAndHat(double seconds, double bpm, int32_t rate = 44100)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const size_t frames = static_cast<size_t>(seconds * rate);
    const double period = rate * 60.0 / bpm;
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double inBeat = std::fmod(static_cast<double>(i), period) / rate;
        const double inHalf = std::fmod(static_cast<double>(i) + period / 2, period) / rate;
        const double kick = 0.8 * std::exp(-inBeat / 0.05) * std::sin(2.0 * M_PI * 60.0 * inBeat);
        const double hat = 0.3 * std::exp(-inHalf / 0.01) * noise(random);
        v[i] = static_cast<float>(kick + hat + 0.01 * noise(random));
    }
    return v;
}

} // namespace

TEST(BeatTempoConfidence, TableOfCases)
{
    const double eps = std::ldexp(1.0, -52);
    const struct
    {
        float c;
        double s, a, b;
        float expected;
    } cases[] = {
        {0.5f, 0.0, 120.0, 120.0, 0.5f + 0.9f * 0.5f},          // no spread, same tempo
        {0.5f, eps / 2, 120.0, 120.0, 0.95f},                   // spread within 2^-52 counts as none
        {0.5f, 0.0, 120.0, 121.0, 0.5f - 0.5f * 0.5f},          // no spread, other tempo
        {0.4f, 1.0, 120.0, 120.0, 0.4f + 0.999f * 0.4f},        // r = 0
        {0.4f, 2.0, 120.0, 121.0, 0.4f + 0.5f * 0.4f},          // r = 0.5: k = 1 - r
        {0.8f, 2.0, 120.0, 121.0, 0.8f + 0.5f * 0.2f},          // c above 0.5 uses 1 - c
        {0.5f, 1.0, 120.0, 124.0, 0.5f - 0.2f * 0.5f},          // r = 4: k = -r / 20
        {0.5f, 1.0, 120.0, 130.0, 0.5f - 0.9f * 0.5f},          // r = 10: k = -0.9
        {0.5f, 1.0, 130.0, 120.0, 0.5f - 0.9f * 0.5f},          // the distance is absolute
        {0.5f, 1.0, 120.0, 120.0 + 1e-9, 0.5f + 0.999f * 0.5f}, // r below 2^-23 in float
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AdjustTempoConfidence(c.c, c.s, c.a, c.b), c.expected, 1e-6)
            << c.c << " " << c.s << " " << c.b;
}

TEST(BeatPeaks, LocalMaximaAfterARise)
{
    const float a[] = {1.0f, 0.5f, 0.7f, 0.7f, 0.2f, 0.3f, -0.1f, 0.4f, 0.0f};
    const std::vector<BeatPeak> peaks = FindAutocorrelationPeaks(a, 9);
    // Lag 0 counts as rising from a[-1] = 0; a fall to a value not above 0 records nothing.
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].lag, 0);
    EXPECT_EQ(peaks[1].lag, 3);
    EXPECT_FLOAT_EQ(peaks[1].value, 0.7f);
}

TEST(BeatPeaks, AcceptanceNeedsEightyOnePeaksAndAClearRise)
{
    // Small peaks every 5 lags, one tall one standing clear of its neighbours.
    std::vector<BeatPeak> peaks;
    for (int i = 0; i < 100; ++i)
        peaks.push_back({i * 5, 0.01f});
    peaks[90].value = 0.5f;
    std::vector<BeatPeak> accepted = AcceptBeatPeaks(peaks);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].lag, 450);

    // Too few peaks, or too low, or a rise that is too gentle: none.
    std::vector<BeatPeak> few(peaks.begin() + 20, peaks.end());
    EXPECT_TRUE(AcceptBeatPeaks(few).empty());
    std::vector<BeatPeak> low = peaks;
    low[90].value = 0.039f;
    EXPECT_TRUE(AcceptBeatPeaks(low).empty());
    std::vector<BeatPeak> gentle = peaks;
    gentle[88].value = 0.495f; // 10 lags below: slope 0.0005
    EXPECT_TRUE(AcceptBeatPeaks(gentle).empty());
    // A later peak within 4-19 lags that does not fall steeply enough.
    std::vector<BeatPeak> flat = peaks;
    flat[91].value = 0.497f;
    EXPECT_TRUE(AcceptBeatPeaks(flat).empty());
}

TEST(BeatPeaks, TwinsMergeOneLagEarlier)
{
    const struct
    {
        std::vector<BeatPeak> in;
        std::vector<BeatPeak> out;
    } cases[] = {
        {{{100, 0.5f}, {102, 0.502f}}, {{100, 0.0f}, {101, 0.502f}}},
        {{{100, 0.5f}, {102, 0.504f}}, {{100, 0.5f}, {102, 0.504f}}}, // values too far apart
        {{{100, 0.5f}, {103, 0.5f}}, {{100, 0.5f}, {103, 0.5f}}},     // 3 lags apart
        // The changed lag takes part in the next comparison.
        {{{100, 0.5f}, {102, 0.5f}, {103, 0.5f}}, {{100, 0.0f}, {101, 0.0f}, {102, 0.5f}}},
    };
    for (const auto& c : cases) {
        std::vector<BeatPeak> p = c.in;
        MergeTwinPeaks(&p);
        ASSERT_EQ(p.size(), c.out.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].lag, c.out[i].lag) << i;
            EXPECT_FLOAT_EQ(p[i].value, c.out[i].value) << i;
        }
    }
}

TEST(BeatPeaks, DominanceAndCandidateTempo)
{
    const std::vector<BeatPeak> peaks = {{882, 0.6f}, {1000, 0.7f}, {1764, 0.5f}, {2646, 0.4f}};
    const std::vector<BeatPeak> dominant = DominantPeaks(peaks);
    ASSERT_EQ(dominant.size(), 3u); // 882 loses to 1000, 118 lags away
    EXPECT_EQ(dominant[0].lag, 1000);

    // At 44100 Hz lag 882 is 120 BPM; 1764 gives 60 (too slow) and 120;
    // 2646 gives 80 and 120: the cluster at 120 wins, its greatest lag.
    EXPECT_NEAR(TempoFromPeaks({{882, 0.6f}, {1764, 0.5f}, {2646, 0.4f}}, 44100), 120.0, 1e-9);
    // Equal clusters: the one with the greater peak value.
    EXPECT_NEAR(TempoFromPeaks({{882, 0.3f}, {1000, 0.6f}}, 44100), 44100.0 / 25000.0 * 60.0, 1e-9);
    EXPECT_EQ(TempoFromPeaks({}, 44100), 0.0);
    EXPECT_EQ(TempoFromPeaks({{0, 1.0f}, {882, 0.6f}}, 44100), 0.0);
}

TEST(BeatReconcile, SteadySegmentsGiveAGrid)
{
    const int32_t rate = 44100;
    const int64_t length = 30 * rate;
    std::vector<BeatSegment> segments;
    for (int64_t s = 0; s < length; s += 5 * rate)
        segments.push_back({s, s + 10 * rate, s + 300, 120.0, 0.5f});
    BeatResult result;
    ASSERT_TRUE(ReconcileBeatSegments(segments, rate, length, &result));
    EXPECT_EQ(result.quality, 3u);
    EXPECT_EQ(result.grid, 1);
    EXPECT_NEAR(result.tempo, 120.0f, 0.01f);
    ASSERT_GE(result.positions.size(), 2u);
    EXPECT_EQ(result.positions.front(), 300u);
    EXPECT_GE(result.positions.back(), static_cast<uint64_t>(length)); // the last one reaches the end
    EXPECT_LT(result.positions[result.positions.size() - 2], static_cast<uint64_t>(length));

    // A segment off the reference grid adds nothing.
    std::vector<BeatSegment> off = segments;
    off[2].phase += 5000;
    BeatResult second;
    ASSERT_TRUE(ReconcileBeatSegments(off, rate, length, &second));
    EXPECT_EQ(second.positions.front(), 300u);
    EXPECT_EQ(second.quality, 3u);

    BeatResult none;
    EXPECT_FALSE(ReconcileBeatSegments({}, rate, length, &none));
}

class BeatOnCaches : public AnalysisCacheFixture
{
protected:
    uint16_t Cache(const std::vector<float>& frames, uint32_t typeClass)
    {
        const uint16_t id = WriteCache(frames, 1);
        AddSourceRecord(id, MakeSourceFile("source.wav"));
        EXPECT_TRUE(WriteAudioTypeClass(id, typeClass));
        return id;
    }
    LAnalyzerManager manager_;
};

TEST_F(BeatOnCaches, KickAndHatAt120GetsASteadyGrid)
{
    const uint16_t id = Cache(KickAndHat(30.0, 120.0), kAudioTypeMusic);
    LBeatAnalyzer analyzer(&manager_);
    analyzer.Analyze(id);
    EXPECT_TRUE(manager_.Status(id) & kAnalysisBeats);
    BeatInfo info;
    ASSERT_TRUE(ReadBeatInfo(id, &info));
    EXPECT_EQ(info.quality, 3u);
    EXPECT_EQ(info.grid, 1);
    EXPECT_NEAR(info.tempo, 120.0, 1.0);
    ASSERT_GE(info.positions.size(), 55u);
    EXPECT_TRUE(std::is_sorted(info.positions.begin(), info.positions.end()));
    EXPECT_GE(info.positions.back(), 30 * 44100);
    // Every beat keeps one phase against the pattern (the 625 Hz phase
    // search hears the hats, not the kicks).
    const int64_t phase = info.positions.front() % 22050;
    for (int64_t p : info.positions) {
        const int64_t d = std::llabs(p % 22050 - phase);
        EXPECT_LE(std::min<int64_t>(d, 22050 - d), 44100 / 25) << p;
    }
}

TEST_F(BeatOnCaches, OnlyMusicAndPercussionAreAnalysed)
{
    const std::vector<float> sound = KickAndHat(12.0, 120.0);
    const struct
    {
        uint32_t typeClass;
        bool analysed;
    } cases[] = {{kAudioTypeVoice, false}, {3, false}, {4, false}, {kAudioTypePercussion, true}};
    for (const auto& c : cases) {
        const uint16_t id = Cache(sound, c.typeClass);
        LBeatAnalyzer analyzer(&manager_);
        analyzer.Analyze(id);
        EXPECT_EQ((manager_.Status(id) & kAnalysisBeats) != 0, c.analysed) << c.typeClass;
        EXPECT_EQ(!ChunkBody(id, kAudInfoBeats).empty(), c.analysed) << c.typeClass;
    }
}
