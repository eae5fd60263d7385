// The multiband compressor: window, delay, update and glide lengths; bands
// that add up to the input; makeup and compressed gains; absolute and
// relative thresholds; priming and seeking; the settings keys.

#include "audio/stream/test_sources.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/multiband_compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

using MultibandSettings = EffectFiles;

// Turns decibels into an amplitude ratio, the scale the samples are on: 20 dB gives 10, 0 dB gives
// 1 and -20 dB gives 0.1.
double Db(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Gives every band the same values, so a test can change one band and know the rest. Gain and
// threshold are whole decibels narrowed to a signed byte, so callers must keep them within -128 to
// 127.
MultibandCompressorSettings Uniform(int gain, int threshold, double slope, bool absolute = true)
{
    MultibandCompressorSettings s;
    s.absolute = absolute;
    for (auto& b : s.bands)
        b = {LdB<signed char>(static_cast<signed char>(gain)), LdB<signed char>(static_cast<signed char>(threshold)),
             slope};
    return s;
}

// The process ends with this call, and so do the settings where a caller passes a temporary, yet
// the stream is read afterwards. The tests therefore rely on a stream that refers back to neither.
LSoundSource Compress(const MultibandCompressorSettings& s, LSoundSource in, int64_t ms = 80)
{
    MultibandCompressorProcess p(&s, ms);
    LSoundSource out;
    p.CreateStream(out, in);
    return out;
}

// Root mean square of the samples from `from` up to but not including `to`, which must be greater
// than `from`. Starting late leaves out the stretch in which filters and gains still settle.
double Rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

TEST(MultibandCompressor, WindowDelayUpdateAndGlide)
{
    // The delay is half the window, the update interval a 64th and the glide an eighth, rounded
    // down: 3528 gives 1764, 55 and 441. The window is held to 32 to 8192 frames, so 80 ms at 192
    // kHz, 15360 frames, becomes 8192. A 44-frame window would give an interval of 0 and a glide
    // of 5, and the lower limits 4 and 16 apply instead.
    struct Case
    {
        int64_t ms;
        int32_t rate;
        int64_t w, d, u, g;
    } cases[] = {
        {80, 44100, 3528, 1764, 55, 441}, {80, 8000, 640, 320, 10, 80}, {80, 192000, 8192, 4096, 128, 1024},
        {1, 44100, 44, 22, 4, 16},        {0, 44100, 32, 16, 4, 16},    {80, 0, 32, 16, 4, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultibandWindowFrames(c.ms, c.rate), c.w) << c.ms << " ms at " << c.rate;
        // A rate of 0 is tried on the window function alone; no stream is built for it.
        if (c.rate < 1)
            continue;
        MultibandCompressorSettings s = Uniform(0, 0, 0.5);
        MultibandCompressorStream st(LSoundSource(new TestBufferSource(c.rate, 1, {0.0f})), s, c.ms);
        EXPECT_EQ(st.Window(), c.w) << c.rate;
        EXPECT_EQ(st.Delay(), c.d) << c.rate;
        EXPECT_EQ(st.UpdateInterval(), c.u) << c.rate;
        EXPECT_EQ(st.Glide(), c.g) << c.rate;
    }
}

TEST(MultibandCompressor, BelowEveryThresholdTheOutputIsTheInput)
{
    // Gains 0 dB, thresholds 0 dB and noise well below full scale: no band
    // is above its threshold, and the priming takes up the delay.
    for (uint8_t ch : {uint8_t(1), uint8_t(2)}) {
        std::vector<float> x = Noise(size_t(ch) * 30000, 11);
        for (float& v : x)
            v *= 0.25f;
        // Each piece size gets a new stream, so the result may not depend on how reads are cut up.
        // Reading 20000 of 30000 frames keeps the look-ahead of 1764 frames inside the input.
        for (LSoundTime piece : {LSoundTime(1), LSoundTime(777), LSoundTime(8192)}) {
            LSoundSource out = Compress(Uniform(0, 0, 0.5), LSoundSource(new TestBufferSource(44100, ch, x, 1.0f)));
            EXPECT_EQ(out->GetPosition(), 0);
            const std::vector<float> y = ReadFrames(*out, 20000, piece);
            // Input and output are compared at the same index, so a delay left over by even one
            // frame would show as a mismatch.
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR(y[i], x[i], 1e-5) << int(ch) << " channels, piece " << piece << ", sample " << i;
        }
    }
}

TEST(MultibandCompressor, SlopeZeroKeepsTheMakeupGain)
{
    // Ratio 1:1 on every band: the makeup gain whatever the level, even far
    // above the threshold.
    std::vector<float> x = Noise(30000, 3);
    for (float& v : x)
        v *= 0.9f;
    for (int gain : {-6, 0, 6}) {
        LSoundSource out = Compress(Uniform(gain, -40, 0.0), LSoundSource(new TestBufferSource(44100, 1, x, 1.0f)));
        const std::vector<float> y = ReadFrames(*out, 20000, 4096);
        // With slope 0 the compression factor (T / level)^0 is 1 at any level, which leaves the
        // makeup gain alone: 6 dB multiplies each sample by about 1.995. The tolerance grows with
        // that factor.
        const double m = Db(gain);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], m * x[i], 1e-5 * m + 1e-6) << gain << " dB, frame " << i;
    }
}

// The crossover's response at f Hz: the high pass with Q 1/1.414 as the
// bilinear design gives it, H(z) = b0 (1 + z^-2) + b1 z^-1 over 1 + a1 z^-1 + a2 z^-2.
std::complex<double> HighPassAt(double corner, double f, double rate)
{
    const double w0 = 2 * M_PI * corner / rate, alpha = std::sin(w0) / 1.414, c = std::cos(w0);
    const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0,
                 a2 = (1 - alpha) / a0;
    // z^-1 on the unit circle at f. The numerator cancels at 0 Hz, giving gain 0, and the gain
    // reaches 1 at half the sample rate.
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / rate), z2 = z1 * z1;
    return (b0 * (1.0 + z2) + b1 * z1) / (1.0 + a1 * z1 + a2 * z2);
}

TEST(MultibandCompressor, LoudBandIsCompressedBySlope)
{
    // A 10 kHz sine: band 0 (high pass at 5 kHz) carries H x, the lower
    // bands the rest. Only band 0 has a threshold it exceeds (-20 dB); its
    // gain goes to (T / level)^s, so the output is |1 - (1 - g) H| x.
    const double amp = 0.9, f = 10000.0;
    // H stays complex because the compressed band is added back to the rest: its phase shift
    // affects the sum, and magnitudes alone would give a wrong level.
    const std::complex<double> h = HighPassAt(5000.0, f, 44100.0);
    const std::vector<float> x = Sine(f, 44100.0, 40000, float(amp));
    for (double slope : {0.0, 0.333333, 0.5, 0.857142}) {
        // The 0 dB thresholds keep the lower bands out of it, as even the whole sine has an RMS of
        // only about 0.636.
        MultibandCompressorSettings s = Uniform(0, 0, slope);
        s.bands[0].threshold = LdB<signed char>(-20);
        LSoundSource out = Compress(s, LSoundSource(new TestBufferSource(44100, 1, x, 1.0f)));
        const std::vector<float> y = ReadFrames(*out, 30000, 4096);
        // The level is an RMS value, hence the division by the root of 2: |H| is about 0.983 here,
        // so the level is about 0.626. With slope 0.5 the gain is then the root of 0.1 / 0.626,
        // about 0.40.
        const double level = std::abs(h) * amp / std::sqrt(2.0);
        const double g = std::pow(Db(-20) / level, slope);
        const double want = std::abs(1.0 - (1.0 - g) * h) * amp / std::sqrt(2.0);
        EXPECT_NEAR(Rms(y, 10000, 30000), want, 0.01 * want) << slope;
    }
}

TEST(MultibandCompressor, RelativeThresholdsFollowTheChannelLevel)
{
    // The same noise at two levels 20 dB apart: relative thresholds scale
    // with the channel's level, so the output scales with the input.
    std::vector<float> x = Noise(50000, 12);
    // The copy must be taken before x is scaled. Then 0.5 against 0.05 is exactly the factor 10
    // undone in the comparison below.
    std::vector<float> quiet = x;
    for (float& v : quiet)
        v *= 0.05f;
    for (float& v : x)
        v *= 0.5f;
    const MultibandCompressorSettings rel = DefaultMultibandCompressorSettings(false);
    LSoundSource a = Compress(rel, LSoundSource(new TestBufferSource(44100, 1, x, 1.0f)));
    LSoundSource b = Compress(rel, LSoundSource(new TestBufferSource(44100, 1, quiet, 1.0f)));
    const std::vector<float> ya = ReadFrames(*a, 40000, 4096);
    const std::vector<float> yb = ReadFrames(*b, 40000, 4096);
    for (size_t i = 10000; i < 40000; ++i)
        ASSERT_NEAR(yb[i] * 10.0f, ya[i], 1e-3) << i;
    // Absolute thresholds do not: the quiet one is below them, the loud one not.
    const MultibandCompressorSettings abs = DefaultMultibandCompressorSettings(true);
    LSoundSource c = Compress(abs, LSoundSource(new TestBufferSource(44100, 1, x, 1.0f)));
    LSoundSource d = Compress(abs, LSoundSource(new TestBufferSource(44100, 1, quiet, 1.0f)));
    const std::vector<float> yc = ReadFrames(*c, 40000, 4096);
    const std::vector<float> yd = ReadFrames(*d, 40000, 4096);
    // Without compression the ratio would be 10, as for the inputs. A value below 9 shows that the
    // loud signal was turned down more than the quiet one.
    EXPECT_LT(Rms(yc, 10000, 40000) / Rms(yd, 10000, 40000), 9.0);
}

TEST(MultibandCompressor, SeekPrimesFromTheAudioBefore)
{
    const std::vector<float> x = Noise(40000, 5);
    // The raw pointer is kept to watch how far the input has been read; the source itself is held
    // through the stream.
    auto* src = new TestBufferSource(44100, 1, x, 1.0f);
    LSoundSource out = Compress(Uniform(0, 0, 0.5), LSoundSource(src));
    EXPECT_EQ(src->position, 1764); // D frames read on creation
    struct Case
    {
        // After a seek the input stands one delay beyond the target. At 100 there are only 100
        // earlier frames to prime from, and a target of -50 leaves the input at 1714 while the
        // reported position is 0.
        LSoundTime to, input_after;
    } cases[] = {{0, 1764}, {100, 100 + 1764}, {20000, 20000 + 1764}, {-50, -50 + 1764}};
    for (const Case& c : cases) {
        out->Seek(c.to);
        EXPECT_EQ(src->position, c.input_after) << c.to;
        EXPECT_EQ(out->GetPosition(), std::max<LSoundTime>(0, c.to)) << c.to;
        // A negative target has no matching input frame: the index into x would wrap round to a
        // huge value.
        if (c.to < 0)
            continue;
        std::vector<float> y(500);
        out->Read(y.data(), 500);
        // Filters and windows filled from up to D frames before: frame `to` on.
        for (size_t i = 0; i < 500; ++i)
            ASSERT_NEAR(y[i], x[size_t(c.to) + i], 1e-5) << c.to << " + " << i;
    }
}

TEST(MultibandCompressor, EffectObject)
{
    MultibandCompressorSettings s = Uniform(0, 0, 0.5, false);
    MultibandCompressorProcess p(&s);
    // Starts non-empty, so a GetName that left the buffer untouched would be noticed.
    char name[8] = "x";
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(p.GetTypeId(), 42);
    EXPECT_EQ(p.window_ms, 80);
    EXPECT_EQ(p.Clone(), nullptr);
    LSoundSource in(new TestBufferSource(44100, 1, {0.1f}, 1.0f));
    LSoundSource out;
    p.CreateStream(out, in);
    EXPECT_NE(dynamic_cast<RelativeMultibandCompressorStream*>(out.Get()), nullptr);
    // The process reads the flag through its pointer when a stream is created, so this change
    // takes effect without a new process. The settings must therefore outlive it.
    s.absolute = true;
    p.CreateStream(out, in);
    EXPECT_EQ(dynamic_cast<RelativeMultibandCompressorStream*>(out.Get()), nullptr);
    EXPECT_NE(dynamic_cast<MultibandCompressorStream*>(out.Get()), nullptr);
    EXPECT_NE(out.Get(), in.Get());
}

// The fallback text tells a key that was never written from one with a stored value.
std::string Stored(const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "(absent)", text);
    return text;
}

void ExpectBands(const MultibandCompressorSettings& s, const int want[4][2], const double slopes[4], const char* what)
{
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.bands[k].gain.value, want[k][0]) << what << " band " << k;
        EXPECT_EQ(s.bands[k].threshold.value, want[k][1]) << what << " band " << k;
        EXPECT_DOUBLE_EQ(s.bands[k].slope, slopes[k]) << what << " band " << k;
    }
}

TEST_F(MultibandSettings, DefaultsFollowTheFlagReadFirst)
{
    MultibandCompressorSettings s;
    ReadMultibandCompressorSettings(s, "Settings");
    EXPECT_TRUE(s.absolute);
    const int abs[4][2] = {{0, -17}, {0, -12}, {4, -8}, {3, -3}};
    // A slope s leaves 1 - s of each decibel above the threshold: 0.5 is a ratio of 2:1, 0.857142
    // about 7:1 and 0.333333 about 1.5:1.
    const double abs_slopes[4] = {0.5, 0.5, 0.5, 0.857142};
    ExpectBands(s, abs, abs_slopes, "nothing stored");

    // No band key is stored yet, so this one flag switches all the gains, thresholds and slopes to
    // the relative defaults.
    WriteSettingString(kSettingsCurrentUser, "Settings", "MultibandCompressor_bUseAbsoluteThreshold", "0");
    ReadMultibandCompressorSettings(s, "Settings");
    EXPECT_FALSE(s.absolute);
    const int rel[4][2] = {{4, -12}, {4, -9}, {8, -6}, {6, -3}};
    const double rel_slopes[4] = {0.5, 0.5, 0.333333, 0.857142};
    ExpectBands(s, rel, rel_slopes, "only the flag, 0");

    // Only the first character counts: "01x" reads as false, "yes" as true.
    for (const char* flag : {"1", "yes", "", "01x"}) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "MultibandCompressor_bUseAbsoluteThreshold", flag);
        ReadMultibandCompressorSettings(s, "Settings");
        EXPECT_EQ(s.absolute, flag[0] != '0') << flag;
    }
}

TEST_F(MultibandSettings, WrittenAndReadBack)
{
    // The values differ from both sets of defaults, so a key that was not read back would show.
    MultibandCompressorSettings s = Uniform(2, -10, 2.0 / 3.0, false);
    s.bands[3].gain = LdB<signed char>(-127);
    WriteMultibandCompressorSettings(s, "Settings");
    EXPECT_EQ(Stored("MultibandCompressor_bUseAbsoluteThreshold"), "0");
    EXPECT_EQ(Stored("MultibandCompressor_dbGain0"), "2");
    EXPECT_EQ(Stored("MultibandCompressor_dbThreshold2"), "-10");
    EXPECT_EQ(Stored("MultibandCompressor_dRatio1"), "0.6666666666666666");
    MultibandCompressorSettings back;
    ReadMultibandCompressorSettings(back, "Settings");
    EXPECT_FALSE(back.absolute);
    EXPECT_EQ(back.bands[3].gain.value, -127);
    EXPECT_EQ(back.bands[1].threshold.value, -10);
    EXPECT_NEAR(back.bands[2].slope, 2.0 / 3.0, 1e-15);

    // Gains and thresholds are clamped into the signed dB byte.
    struct Case
    {
        // Without the clamp, narrowing to a byte would turn 200 into -56 and -300 into -44. The
        // lower limit is -127, one above the smallest value a signed byte holds.
        const char* text;
        int value;
    } cases[] = {{"200", 127}, {"127", 127}, {"-126", -126}, {"-127", -127}, {"-300", -127}};
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "MultibandCompressor_dbGain1", c.text);
        ReadMultibandCompressorSettings(back, "Settings");
        EXPECT_EQ(back.bands[1].gain.value, c.value) << c.text;
    }
}

} // namespace
