// The five level methods on signals whose answers follow from the method's
// definition, and on sox-made files measured against sox's own statistics.

#include "audio/io/open/open_sound_file.h"
#include "audio/stream/loudness_weighting.h"
#include "audio/stream/test_sources.h"
#include "effect_files_helper.h"
#include "effects/processors/level_measure.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using LevelMeasureFiles = EffectFiles;

constexpr int64_t kWindow = 50;

float Db(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

struct Measured
{
    uint32_t status;
    float level;
};

Measured Measure(LSoundSource& s, int method, float percentile = 0.95f, LTaskContext* task = nullptr)
{
    float level = -1.0f;
    const uint32_t status = MeasureStreamLevel(task, &s, &level, method, "Finding Peak", &kWindow, percentile);
    return {status, level};
}

LSoundSource Buffer(uint8_t channels, std::vector<float> x, int32_t rate = 44100)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(x), 1.0f));
}

// Mono frames: `count` 50 ms windows of a constant positive level each.
void AppendWindows(std::vector<float>& x, int count, float value)
{
    x.insert(x.end(), size_t(count) * 2205, value);
}

// The weighting's amplitude gain for a steady sine at hz, measured on the
// weighting stream itself once its start has settled.
double WeightingGain(double hz)
{
    LSoundSource s(new LLoudnessWeightingSource(Buffer(1, Sine(hz, 44100, 88200, 1.0f))));
    const std::vector<float> y = ReadFrames(*s, 88200, 4096);
    double sum = 0.0;
    for (size_t i = 44100; i < y.size(); ++i)
        sum += double(y[i]) * y[i];
    return std::sqrt(sum / 44100.0) * std::sqrt(2.0);
}

TEST(LevelMeasure, EachMethodOnSignalsOfKnownLevel)
{
    std::vector<float> square;
    for (int i = 0; i < 44100; ++i)
        square.push_back((i / 50) % 2 ? -1.0f : 1.0f);
    std::vector<float> percentiles; // 100 windows at -20 dB, 10 at -6 dB
    AppendWindows(percentiles, 100, 0.1f);
    AppendWindows(percentiles, 10, Db(-6));
    std::vector<float> quiet(44100, 0.003f); // below -48 dB
    std::vector<float> negative(44100, -0.5f);

    struct Case
    {
        const char* what;
        std::vector<float> x;
        int method;
        float want;
        float tolerance;
    } cases[] = {
        {"square, peak", square, 0, 1.0f, 0.0f},
        {"square, RMS", square, 1, 1.0f, 0.0f},
        // -6.2 dB rounds to whole -6 dB.
        {"-6.2 dB, RMS", std::vector<float>(44100, Db(-6.2)), 1, Db(-6), 1e-6f},
        {"-6.2 dB, perceived", std::vector<float>(44100, Db(-6.2)), 3, Db(-6), 1e-6f},
        {"all negative, peak", negative, 0, 0.5f, 0.0f},
        {"all negative, RMS", negative, 1, 0.0f, 0.0f},
        {"quiet, RMS", quiet, 1, 0.0f, 0.0f},
        {"quiet, percentile", quiet, 2, 0.0f, 0.0f},
        {"percentile", percentiles, 2, Db(-6), 1e-6f},
        {"percentile as method 5", percentiles, 5, Db(-6), 1e-6f},
        {"percentile as method -1", percentiles, -1, Db(-6), 1e-6f},
        {"empty, RMS", {}, 1, 0.0f, 0.0f},
        {"empty, loudness", {}, 4, 0.0f, 0.0f},
    };
    for (Case& c : cases) {
        LSoundSource s = Buffer(1, c.x);
        const Measured m = Measure(s, c.method);
        EXPECT_EQ(m.status, 0u) << c.what;
        EXPECT_NEAR(m.level, c.want, c.tolerance) << c.what;
    }
}

TEST(LevelMeasure, PeakTakesEveryChannel)
{
    LSoundSource s = Buffer(2, {0.1f, -0.2f, 0.3f, -0.8f, 0.5f, 0.0f});
    EXPECT_EQ(Measure(s, 0).level, 0.8f);
}

TEST(LevelMeasure, LoudnessIsRelativeToMinus23Db)
{
    // A 1 kHz sine whose weighted RMS is -23 dB: 1.0 in mono; stereo adds the
    // channels' powers, so sqrt(2).
    const double a = Db(-23) * std::sqrt(2.0) / WeightingGain(1000);
    const std::vector<float> mono = Sine(1000, 44100, 44100 * 4, float(a));
    std::vector<float> stereo;
    for (float v : mono)
        stereo.insert(stereo.end(), {v, v});
    LSoundSource m = Buffer(1, mono);
    EXPECT_NEAR(Measure(m, 4).level, 1.0f, 2e-3);
    LSoundSource s = Buffer(2, stereo);
    EXPECT_NEAR(Measure(s, 4).level, std::sqrt(2.0), 3e-3);
    // Below -70 dB nothing is counted.
    LSoundSource q = Buffer(1, Sine(1000, 44100, 44100, Db(-80)));
    EXPECT_EQ(Measure(q, 4).level, 0.0f);
}

TEST(LevelMeasure, ReadsFromTheStartAndSeeksBackOnlyWhenMeasured)
{
    std::vector<float> x(10000, 0.1f);
    x[10] = 0.9f; // before the position the caller left it at
    auto* buffer = new TestBufferSource(44100, 1, x, 1.0f);
    LSoundSource s(buffer);
    s->Seek(5000);
    TestCancelContext task;
    float level = 0.0f;
    ASSERT_EQ(MeasureStreamLevel(&task, &s, &level, 0, "Finding Peak for Normalization", &kWindow, 0.95f), 0u);
    EXPECT_EQ(level, 0.9f);
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(task.status0, "Finding Peak for Normalization");

    // Cancelled: status 1, level 0, and the stream is left where the render stopped.
    std::vector<float> longer(200000, 0.25f);
    auto* big = new TestBufferSource(44100, 1, longer, 1.0f);
    LSoundSource t(big);
    TestCancelContext cancel(3);
    level = 5.0f;
    EXPECT_EQ(MeasureStreamLevel(&cancel, &t, &level, 1, "x", &kWindow, 0.95f), 1u);
    EXPECT_EQ(level, 0.0f);
    EXPECT_GT(t->GetPosition(), 0);

    // No stream at all: status 2.
    LSoundSource none;
    none.Release();
    level = 5.0f;
    EXPECT_EQ(MeasureStreamLevel(nullptr, &none, &level, 0, "x", &kWindow, 0.95f), 2u);
    EXPECT_EQ(level, 0.0f);
    auto* failing = new TestBufferSource(44100, 1, longer, 1.0f);
    failing->FailWith(kStreamCannotOpen);
    LSoundSource f(failing);
    EXPECT_EQ(MeasureStreamLevel(nullptr, &f, &level, 4, "x", &kWindow, 0.95f), 2u);
}

TEST(LevelMeasure, MethodNames)
{
    EXPECT_STREQ(LevelMethodName(0), "Simple Peak Level");
    EXPECT_STREQ(LevelMethodName(1), "Average Loudness (RMS)");
    EXPECT_STREQ(LevelMethodName(2), "Peak Loudness (RMS)");
    EXPECT_STREQ(LevelMethodName(3), "Perceived Loudness (dBA)");
    EXPECT_STREQ(LevelMethodName(4), "Integrated Loudness (EBU Method)");
    EXPECT_EQ(LevelMethodName(5), nullptr);
}

LSoundSource Open(const std::string& path)
{
    LNullTaskContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, true, nullptr), kOpenDone) << path;
    return s;
}

TEST_F(LevelMeasureFiles, SoxSineMeasuresAsSoxReportsIt)
{
    const std::string wav = Path("s.wav");
    ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -e floating-point -b 32 \"" + wav + "\" synth 5 sine 1000 vol 0.5"));
    LSoundSource s = Open(wav);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    const Measured peak = Measure(s, 0);
    EXPECT_EQ(peak.status, 0u);
    EXPECT_NEAR(peak.level, SoxStat(wav, "Max level"), 1e-6);
    EXPECT_NEAR(peak.level, 0.5, 1e-4);
    // The gate keeps the positive halves, whose RMS is the sine's.
    const Measured rms = Measure(s, 1);
    EXPECT_NEAR(rms.level, Db(std::round(SoxStat(wav, "RMS lev dB"))), 1e-6);
    EXPECT_NEAR(rms.level, Db(-9), 1e-4);
}

TEST_F(LevelMeasureFiles, PerceivedLoudnessWeighsLikeSoxsEqualizers)
{
    // A 500 Hz sine sits in the -3 dB band of the weighting; sox filters the
    // same file through the five bands and reports the RMS.
    const std::string wav = Path("t.wav");
    const std::string weighted = Path("w.wav");
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 \"" + wav + "\" synth 3 sine 500 vol 0.5"));
    ASSERT_TRUE(RunSox("\"" + wav + "\" \"" + weighted +
                       "\" equalizer 500 5q -3 equalizer 1000 5q 0 equalizer 2000 5q 0 equalizer 4000 5q 0 "
                       "equalizer 8000 5q -1"));
    const double want_db = std::round(SoxStat(weighted, "RMS lev dB"));
    EXPECT_EQ(want_db, -12.0);
    LSoundSource s = Open(wav);
    const Measured m = Measure(s, 3);
    EXPECT_EQ(m.status, 0u);
    EXPECT_NEAR(m.level, Db(want_db), 1e-6);
    // Unweighted it is 3 dB louder.
    EXPECT_NEAR(Measure(s, 1).level, Db(want_db + 3), 1e-6);
}

} // namespace
