// Normalisation: the settings record, the measured gain and the stream it
// builds, the dB variant, the fixed compressor, and a sox file normalised and
// rendered into a new cache.

#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/level_sinks.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/test_sources.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/compressor.h"
#include "effects/processors/level_measure.h"
#include "effects/processors/normalize.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using Normalize = EffectFiles;

// Linear factor for a level in dB. Db(-6) is 0.5012 and not 0.5, so expected gains are written
// with this function.
float Db(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// Fixed at 44100 Hz, which the tests rely on when they count windows: 50 ms is 2205 frames.
LSoundSource Buffer(uint8_t channels, std::vector<float> x)
{
    return LSoundSource(new TestBufferSource(44100, channels, std::move(x), 1.0f));
}

// Keeps every line-0 status text.
class LineContext : public TestCancelContext
{
public:
    using TestCancelContext::TestCancelContext;
    void SetStatusText(const char* text, int line) override
    {
        // A null text is kept as an empty string, because building a std::string from a null
        // pointer is undefined.
        if (line == 0)
            lines.push_back(text ? text : "");
        // The base class still gets every call, so recording the text does not replace what it
        // does with it.
        TestCancelContext::SetStatusText(text, line);
    }
    std::vector<std::string> lines;
};

TEST_F(Normalize, SettingsRecordReadsItsFourValues)
{
    NormalizeSettings d;
    // Nothing is stored under this name, so each field takes its default.
    d.Read("Nothing");
    EXPECT_EQ(d.target, 1.0f);
    EXPECT_EQ(d.method, 0);
    EXPECT_EQ(d.preset, 0);
    EXPECT_EQ(d.percentile, 95.0f);

    WriteSettingString(kSettingsCurrentUser, "Cmd 4", "NormalizePreset", "3");
    WriteSettingString(kSettingsCurrentUser, "Cmd 4", "NormalizeTargetPeak", "0.5");
    WriteSettingString(kSettingsCurrentUser, "Cmd 4", "NormalizeMethod", "2");
    WriteSettingString(kSettingsCurrentUser, "Cmd 4", "NormalizePercentile", "90.5");
    NormalizeSettings s;
    s.Read("Cmd 4");
    EXPECT_EQ(s.preset, 3);
    EXPECT_EQ(s.target, 0.5f);
    EXPECT_EQ(s.method, 2);
    EXPECT_EQ(s.percentile, 90.5f);

    // Text that is no number reads as 0.0. It neither falls back to the default of 1.0 nor keeps
    // the 0.5 that this same object read before.
    WriteSettingString(kSettingsCurrentUser, "Cmd 4", "NormalizeTargetPeak", "abc");
    s.Read("Cmd 4");
    EXPECT_EQ(s.target, 0.0f);
}

TEST(NormalizeStream, GainIsTargetOverMeasured)
{
    std::vector<float> peak_half = {0.1f, -0.5f, 0.25f, 0.5f, -0.2f};
    // The filler of 0.3 stays below the 0.5 set above, so it lengthens the buffer without changing
    // the peak.
    peak_half.resize(4410, 0.3f);
    std::vector<float> quarter(44100, 0.25f); // -12.04 dB, RMS measures -12 dB
    struct Case
    {
        const char* what;
        std::vector<float> x;
        int method;
        float target;
        // 0 means done and 2 means the target was refused. A refused job leaves measured at 0 and
        // gain at 1.
        uint32_t status;
        float measured;
        float gain;
        // Whether a new stream took the place of the input. A gain of 1, from a peak already on
        // target or from silence, leaves the source as it was, which also avoids dividing by a
        // peak of 0.
        bool replaced;
        const char* text;
    } cases[] = {
        {"peak 0.5 to 1.0", peak_half, 0, 1.0f, 0, 0.5f, 2.0f, true, "Finding Peak for Normalization"},
        {"peak 0.5 to 0.5: unchanged", peak_half, 0, 0.5f, 0, 0.5f, 1.0f, false, "Finding Peak for Normalization"},
        {"silence", std::vector<float>(4410, 0.0f), 0, 1.0f, 0, 0.0f, 1.0f, false,
         "Finding Peak for Normalization"},
        {"RMS -12 dB to -6 dB", quarter, 1, Db(-6), 0, Db(-12), Db(-6) / Db(-12), true,
         "Finding Average Volume (RMS) for Normalization"},
        // A damaged target (stored text that is no number reads 0.0) changes nothing.
        {"target 0", peak_half, 0, 0.0f, 2, 0.0f, 1.0f, false, nullptr},
        {"target not a number", peak_half, 0, NAN, 2, 0.0f, 1.0f, false, nullptr},
        {"negative target", peak_half, 0, -1.0f, 2, 0.0f, 1.0f, false, nullptr},
    };
    for (Case& c : cases) {
        LSoundSource s = Buffer(1, c.x);
        // Kept for comparing addresses only; it must not be used to read, as the stream behind it
        // may have been replaced.
        LSoundSourceBase* before = s.Get();
        NormalizeJob job;
        job.stream = &s;
        job.method = c.method;
        job.target = c.target;
        LineContext task;
        EXPECT_EQ(NormalizeStream(&task, &job), c.status) << c.what;
        EXPECT_NEAR(job.measured, c.measured, 1e-6) << c.what;
        EXPECT_NEAR(job.gain, c.gain, 1e-6) << c.what;
        EXPECT_EQ(s.Get() != before, c.replaced) << c.what;
        // A null text means that the status line is not checked for this case.
        if (c.text) {
            ASSERT_FALSE(task.lines.empty()) << c.what;
            EXPECT_EQ(task.lines.front(), c.text) << c.what;
        }
        if (c.replaced) {
            // Linked gain on every sample, read from the start.
            EXPECT_EQ(s->GetPosition(), 0);
            const std::vector<float> y = ReadFrames(*s, LSoundTime(c.x.size()), 1000);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_FLOAT_EQ(y[i], c.x[i] * job.gain) << c.what << " " << i;
        }
    }
}

TEST(NormalizeStream, LoudnessEndsWithTheMinusOneDecibelLimiter)
{
    // One target lies above and one below full scale, and the limiter has to be the outermost
    // stream for both.
    for (float target : {4.0f, 0.25f}) {
        const std::vector<float> x = Sine(1000, 44100, 44100 * 2, 0.5f);
        LSoundSource s = Buffer(1, x);
        NormalizeJob job;
        job.stream = &s;
        job.method = 4;
        job.target = target;
        ASSERT_EQ(NormalizeStream(nullptr, &job), 0u);
        EXPECT_GT(job.measured, 0.0f);
        EXPECT_FLOAT_EQ(job.gain, target / job.measured);
        EXPECT_NE(dynamic_cast<LPeakLimiterSource*>(s.Get()), nullptr) << target;
        float peak = 0.0f;
        for (float v : ReadFrames(*s, 44100 * 2, 4096))
            peak = std::max(peak, std::fabs(v));
        // The bound is 10^(-1/20), the linear form of -1 dB.
        EXPECT_LE(peak, 0.8912509f) << target;
    }
    // Other methods add no limiter.
    LSoundSource s = Buffer(1, std::vector<float>(44100, 0.25f));
    NormalizeJob job;
    job.stream = &s;
    job.method = 1;
    job.target = 1.0f;
    // RMS reads -12 dB here, so the gain is about 3.98 and a new stream is certainly built, but
    // without a limiter on the outside.
    ASSERT_EQ(NormalizeStream(nullptr, &job), 0u);
    EXPECT_EQ(dynamic_cast<LPeakLimiterSource*>(s.Get()), nullptr);
}

TEST(NormalizeStream, PercentileReachesTheMeasurementAsAFraction)
{
    // 100 windows of 50 ms at -20 dB and 10 at -6 dB: at 95 % the loudest
    // 5 % (-6 dB) answer, at 80 % the quieter ones (-20 dB).
    std::vector<float> x(size_t(100) * 2205, 0.1f);
    // The loud part is 10 of 110 windows, about 9 %. The 95 % mark falls near window 104 in order
    // of loudness, among the loud ones; the 80 % mark falls at 88, among the quiet ones.
    x.insert(x.end(), size_t(10) * 2205, Db(-6));
    struct Case
    {
        float percentile;
        float measured;
    } cases[] = {{95.0f, Db(-6)}, {80.0f, Db(-20)}};
    for (const Case& c : cases) {
        LSoundSource s = Buffer(1, x);
        NormalizeJob job;
        job.stream = &s;
        job.method = 2;
        job.target = 1.0f;
        // The job holds percent, while MeasureStreamLevel takes a fraction such as 0.95, so
        // NormalizeStream has to convert between them.
        job.percentile = c.percentile;
        ASSERT_EQ(NormalizeStream(nullptr, &job), 0u);
        EXPECT_NEAR(job.measured, c.measured, 1e-6) << c.percentile;
    }
}

TEST(NormalizeStream, CancelLeavesTheStream)
{
    LSoundSource s = Buffer(1, std::vector<float>(400000, 0.25f));
    LSoundSourceBase* before = s.Get();
    NormalizeJob job;
    job.stream = &s;
    TestCancelContext task(2);
    // A cancelled job returns 1. The caller's source stays in place, and the job's results keep
    // their starting values, so no partial measurement gets out.
    EXPECT_EQ(NormalizeStream(&task, &job), 1u);
    EXPECT_EQ(s.Get(), before);
    EXPECT_EQ(job.measured, 0.0f);
    EXPECT_EQ(job.gain, 1.0f);
}

TEST_F(Normalize, ToDecibels)
{
    // Method 0 to -6 dB: gain 10^(-6/20) / 0.5.
    std::vector<float> x(4410, 0.2f);
    // The peak is negative and sits on a single sample, so it is found only if magnitudes are
    // compared. The gain is 0.5012 / 0.5, about 1.0024, and the sign is kept.
    x[7] = -0.5f;
    LSoundSource s = Buffer(1, x);
    LineContext task;
    const signed char minus6 = -6;
    ASSERT_EQ(NormalizeToDb(&task, 0, &minus6, &s), 0u);
    ASSERT_FALSE(task.lines.empty());
    // The dB variant shows one general text, not the one that names the measuring method.
    EXPECT_EQ(task.lines.front(), "Normalizing");
    std::vector<float> y = ReadFrames(*s, 4410, 4410);
    EXPECT_FLOAT_EQ(y[7], -Db(-6));

    // Method 4 to -16 dB: the target is 10^(-16/20) / 10^(-23/20) = 2.2387,
    // so the measured loudness times the gain comes to it.
    const std::vector<float> sine = Sine(1000, 44100, 44100 * 2, 0.05f);
    LSoundSource t = Buffer(1, sine);
    float before = 0.0f;
    const int64_t window = 50;
    // The stream is measured and then given straight to NormalizeToDb, with no seek in between.
    ASSERT_EQ(MeasureStreamLevel(nullptr, &t, &before, 4, "x", &window, 0.95f), 0u);
    const signed char minus16 = -16;
    ASSERT_EQ(NormalizeToDb(nullptr, 4, &minus16, &t), 0u);
    EXPECT_NE(dynamic_cast<LPeakLimiterSource*>(t.Get()), nullptr);
    // The limiter holds peaks at -1 dB; the sine stays below it.
    float after = 0.0f;
    // This measures the replaced stream, gain and limiter included, and so checks the result by
    // the same yardstick that set the gain.
    ASSERT_EQ(MeasureStreamLevel(nullptr, &t, &after, 4, "x", &window, 0.95f), 0u);
    EXPECT_NEAR(after, 2.2387f, 2e-3);
    EXPECT_NEAR(Db(-16) / LGatedLoudnessSink::kReference, 2.2387, 1e-4);
}

TEST(MakeCompressorStream, HalfADecibelPerDecibelAboveTheThreshold)
{
    // The factor is 10^(-0.5/20): each dB above the threshold lowers the gain by half a dB.
    EXPECT_EQ(CompressorProcess::FactorOfRatio(0.5), 0.9440608762859234);
    LSoundSource in = Buffer(1, std::vector<float>(1000, 0.1f));
    LSoundSource out;
    MakeCompressorStream(&out, &in, -6);
    auto* c = dynamic_cast<CompressorStream*>(out.Get());
    ASSERT_NE(c, nullptr);
    // Below the threshold +3 dB (0.5 x 6 dB); at -2 dB +1 dB; 1.0 at 0 dB.
    const float* t = c->GainTable();
    EXPECT_NEAR(20 * std::log10(t[-20 + 128]), 3.0, 1e-4);
    EXPECT_NEAR(20 * std::log10(t[-2 + 128]), 1.0, 1e-4);
    EXPECT_NEAR(t[128], 1.0, 1e-6);
    EXPECT_EQ(c->AttackMs(), 20);
    EXPECT_EQ(c->ReleaseMs(), 500);
}

TEST_F(Normalize, SoxFileNormalisedAndRenderedIntoANewCache)
{
    setenv("XDG_CACHE_HOME", Path("xdg").c_str(), 1);
    // Both cache locations point into the test's own folder before a file is opened, so nothing
    // lands in the user's cache.
    SetCacheFolder(Path("soundcache").c_str());
    const std::string wav = Path("s.wav");
    ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -e floating-point -b 32 \"" + wav + "\" synth 5 sine 1000 vol 0.5"));
    LNullTaskContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, wav.c_str(), &ctx, true, nullptr), kOpenDone);
    const int64_t window = 50;
    float level = 0.0f;
    ASSERT_EQ(MeasureStreamLevel(nullptr, &s, &level, 0, "Finding Peak", &window, 0.95f), 0u);
    EXPECT_NEAR(level, 0.5, 1e-4);
    ASSERT_EQ(MeasureStreamLevel(nullptr, &s, &level, 1, "Finding Peak", &window, 0.95f), 0u);
    // A sine with peak 0.5 has an RMS of 0.354, or -9.03 dB, and the measurement answers in whole
    // dB.
    EXPECT_NEAR(level, Db(-9), 1e-4);

    NormalizeJob job;
    job.stream = &s;
    job.method = 0;
    job.target = 1.0f;
    ASSERT_EQ(NormalizeStream(nullptr, &job), 0u);
    EXPECT_NEAR(job.gain, 2.0, 1e-4);

    LCutListAudio target;
    // Rendering takes a plain pointer, so s has to stay alive until the call returns. It now holds
    // the stream with the gain applied, not the opened file.
    ASSERT_EQ(RenderStreamToNewCache(nullptr, s.Get(), &target), 0);
    ASSERT_EQ(target.SegmentCount(), 1u);
    EXPECT_EQ(target.GetRate(), 44100);
    EXPECT_EQ(target.GetChannels(), 2);
    const std::string path = GetCacheFilePath(target.GetSegments().front().id, ".aud");
    const std::vector<float> aud = ReadRawFloats(path);
    // Five seconds are 220500 frames of two 4-byte floats, 8 bytes a frame. The raw file holds
    // samples and nothing else.
    EXPECT_EQ(aud.size() * 4, 8u * 220500u);
    float peak = 0.0f;
    for (float v : aud)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 1.0, 1e-4);
    // An independent check: the peak sox finds in the source file, times the gain, must equal the
    // peak in the rendered cache.
    EXPECT_NEAR(SoxStat(wav, "Max level") * job.gain, peak, 1e-4);
    // Cleared while the cache folder is still the one the segment was written to.
    target.Clear();
    SetCacheFolder("");
}

} // namespace
