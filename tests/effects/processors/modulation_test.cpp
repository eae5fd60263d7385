// Vibrato, Tremolo and Wah-Wah: delay swing, sweeps and gains against their
// formulas, oscillators that run on across seeks, and the objects' parameters,
// presets and chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/modulation.h"
#include "param_rows_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

using ModulationChunks = EffectFiles;

constexpr double kPi = std::numbers::pi;

LSoundSource Input(int32_t rate, uint8_t channels, std::vector<float> x)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(x)));
}

TEST(VibratoStream, SwingFromDepthAndRate)
{
    struct Case
    {
        int32_t rate;
        double frequency, depth;
        int64_t swing;
    } cases[] = {
        {44100, 10.0, 0.19, 13}, // ceil(0.011035 x 1102.5)
        {8000, 15.0, 0.01, 1},
        {44100, 1.0, 0.9, 589}, // the largest the ranges allow at 44.1 kHz
        {48000, 6.0, 0.5, 59},  // ceil(0.029302 x 2000)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VibratoStream::SwingFrames(c.rate, c.frequency, c.depth), c.swing) << c.rate;
        VibratoStream s(Input(c.rate, 2, std::vector<float>(2, 0.0f)), c.frequency, c.depth);
        EXPECT_EQ(s.Swing(), c.swing) << c.rate;
    }
    // A damaged entry with frequency 0 gets the slowest sweep, not an endless line.
    VibratoStream zero(Input(44100, 1, {0.0f}), 0.0, 0.9);
    EXPECT_EQ(zero.Swing(), 589);
}

// The delayed sine x(t - d(t)), d(t) = D sin(2 pi f t / rate) + D. The all-pass
// interpolator's delay differs from the linear one by at most 0.17 frames,
// about 0.006 in amplitude for 500 Hz at 0.5; one frame of D is 0.036.
void ExpectDelayedSine(const std::vector<float>& y, LSoundTime first_counter, LSoundTime first_input,
                       int64_t swing, double f, LSoundTime skip)
{
    const double w = 2 * kPi * 500.0 / 44100.0;
    double worst = 0;
    for (size_t k = size_t(skip); k < y.size(); ++k) {
        const double t = double(first_counter + LSoundTime(k));
        const double d = std::sin(2 * kPi * f * t / 44100.0) * double(swing) + double(swing);
        const double expect = 0.5 * std::sin(w * (double(first_input + LSoundTime(k)) - d));
        worst = std::max(worst, std::fabs(y[k] - expect));
    }
    EXPECT_LT(worst, 0.012);
}

TEST(VibratoStream, DelaysBySweptFractionAndRunsOnAcrossASeek)
{
    const LSoundTime frames = 6000;
    const std::vector<float> x = Sine(500.0, 44100.0, size_t(frames), 0.5f);
    VibratoStream s(Input(44100, 1, x), 10.0, 0.9);
    ASSERT_EQ(s.Swing(), 59);
    const std::vector<float> a = ReadFrames(s, 3000, 333);
    ExpectDelayedSine(a, 0, 0, 59, 10.0, 200);
    // The input goes back to 0; the sweep goes on from frame 3000.
    s.Seek(0);
    const std::vector<float> b = ReadFrames(s, 3000, 4096);
    ExpectDelayedSine(b, 3000, 0, 59, 10.0, 200);
}

double Rms(const std::vector<float>& y, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < y.size(); ++i)
        sum += double(y[i]) * y[i];
    return std::sqrt(sum / double(y.size() - from));
}

// An all-pass interpolator keeps the level at every frequency; straight-line
// interpolation between the two frames would halve a 12 kHz tone at half a frame.
TEST(VibratoStream, KeepsTheLevelOfHighTones)
{
    const std::vector<float> x = Sine(12000.0, 44100.0, 44100, 0.5f);
    VibratoStream s(Input(44100, 1, x), 5.0, 0.5);
    const std::vector<float> y = ReadFrames(s, 44100, 1000);
    EXPECT_NEAR(Rms(y, 4410) / Rms(x, 4410), 1.0, 0.05);
}

TEST(TremoloStream, GainFollowsTheSineOnEveryChannel)
{
    struct Case
    {
        uint16_t depth;
        LSoundTime frame;
        double gain;
    } cases[] = {
        {100, 2205, 2.0}, // a crest at a quarter period of 5 Hz
        {100, 6615, 0.0}, // a trough
        {50, 2205, 1.5},
        {50, 6615, 0.5},
        {0, 2205, 1.0},
    };
    for (const Case& c : cases) {
        TremoloStream s(Input(44100, 2, std::vector<float>(2 * 9000, 0.5f)), 5.0, c.depth);
        const std::vector<float> y = ReadFrames(s, 9000, 1000);
        EXPECT_NEAR(y[size_t(2 * c.frame)], 0.5 * c.gain, 1e-5) << c.depth << " " << c.frame;
        EXPECT_EQ(y[size_t(2 * c.frame)], y[size_t(2 * c.frame + 1)]);
    }
}

TEST(TremoloStream, SeekDoesNotRestartTheSweep)
{
    TremoloStream s(Input(44100, 1, std::vector<float>(9000, 0.5f)), 5.0, 100);
    ReadFrames(s, 2205, 2205);
    s.Seek(0);
    const std::vector<float> y = ReadFrames(s, 1, 1);
    // Frame 2205 of the sweep, a crest; a restarted sweep would give 0.5.
    EXPECT_NEAR(y[0], 1.0, 1e-5);
}

TEST(WahWahStream, TriangleSweepAndQ)
{
    WahWahStream s(Input(44100, 1, {0.0f}), 80, 100, 500, 5.0);
    EXPECT_EQ(s.HalfSweep(), 4410.0);
    EXPECT_EQ(s.Lowest(), 0.0);
    EXPECT_EQ(s.Highest(), 1000.0);
    EXPECT_NEAR(s.Q(), 0.42, 1e-12);
    struct Case
    {
        uint64_t t;
        double centre;
    } cases[] = {
        {0, 0.0}, {2205, 500.0}, {4409, 1000.0 * 4409 / 4410}, {4410, 1000.0},
        {6615, 500.0}, {8819, 1000.0 / 4410}, {8820, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(s.CentreAt(c.t), c.centre, 1e-9) << c.t;

    struct QCase
    {
        uint16_t resonance;
        double q;
    } qs[] = {{1, 2.0}, {100, 0.02}, {50, 1.02}};
    for (const QCase& c : qs)
        EXPECT_NEAR(WahWahStream(Input(44100, 1, {0.0f}), c.resonance, 50, 500, 5.0).Q(), c.q, 1e-12);
    // A sweep rate of 0 from a damaged entry stays finite.
    WahWahStream zero(Input(44100, 1, {0.0f}), 80, 100, 500, 0.0);
    EXPECT_TRUE(std::isfinite(zero.CentreAt(1000)));
}

// A band-pass of the state-variable kind passes its centre with gain 1 / q
// and little of a decade above it (|j r / (1 - r^2 + j q r)| = 0.1 at r = 10).
TEST(WahWahStream, PassesTheCentreAndDropsADecadeAbove)
{
    struct Case
    {
        double hz;
        double gain;
        double tolerance;
    } cases[] = {
        {500.0, 1.0 / 0.42, 0.05},
        {5000.0, 0.101, 0.03},
    };
    for (const Case& c : cases) {
        const std::vector<float> x = Sine(c.hz, 44100.0, 44100, 0.1f);
        WahWahStream s(Input(44100, 1, x), 80, 1, 500, 5.0); // depth 1 %: almost fixed
        const std::vector<float> y = ReadFrames(s, 44100, 8192);
        EXPECT_NEAR(Rms(y, 4410) / Rms(x, 4410), c.gain, c.gain * c.tolerance + 0.005) << c.hz;
    }
}

// Each channel has its own filter state: noise on the left leaves a silent
// right channel silent, and a copy of the left on a third channel matches it.
TEST(WahWahStream, ChannelsAreFilteredApart)
{
    const std::vector<float> noise = Noise(20000, 7);
    std::vector<float> x(3 * noise.size(), 0.0f);
    for (size_t i = 0; i < noise.size(); ++i) {
        x[3 * i] = noise[i];
        x[3 * i + 2] = noise[i];
    }
    WahWahStream s(Input(44100, 3, x), 80, 100, 500, 5.0);
    const std::vector<float> y = ReadFrames(s, 20000, 777);
    double left = 0;
    for (size_t i = 0; i < noise.size(); ++i) {
        ASSERT_EQ(y[3 * i + 1], 0.0f) << i;
        ASSERT_EQ(y[3 * i + 2], y[3 * i]) << i;
        left += std::fabs(y[3 * i]);
    }
    EXPECT_GT(left, 0.0);
}

// Values beyond the parameter ranges (a damaged entry) are held to them: a
// resonance above 100 % would make q negative and the filter grow without end.
TEST(WahWahStream, DamagedValuesStayBounded)
{
    const std::vector<float> noise = Noise(44100, 3);
    WahWahStream s(Input(44100, 1, noise), 65535, 65535, 65535, 5.0);
    EXPECT_NEAR(s.Q(), 0.02, 1e-12);
    EXPECT_EQ(s.Lowest(), 0.0);
    EXPECT_EQ(s.Highest(), 10000.0);
    const std::vector<float> y = ReadFrames(s, 44100, 4096);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1000.0f);
}

TEST(ModulationEffects, NamesParametersAndDefaults)
{
    using K = LSoundProcessParamInfo;
    VibratoProcess v;
    ExpectParamRows(v, {{0, K::kReal, "Frequency (Hz)", "", 1.0, 15.0},
                        {1, K::kReal, "Depth (Semitone)", "", 0.01, 0.9}});
    TremoloProcess t;
    ExpectParamRows(t, {{0, K::kReal, "Frequency", "Hz", 1.0, 15.0}, {1, K::kUInt16, "Depth", "%", 0, 100}});
    WahWahProcess w;
    ExpectParamRows(w, {{0, K::kUInt16, "Resonance", "%", 1, 100},
                        {1, K::kUInt16, "Depth", "%", 1, 100},
                        {2, K::kUInt16, "Center Frequency", "Hz", 1, 5000},
                        {3, K::kReal, "Wah Frequency", "Hz", 0.001, 10.0}});

    // SetParam reads 16 bits for the 16-bit values: the bytes after them are not theirs.
    const unsigned char depth[4] = {77, 0, 0xFF, 0xFF};
    t.SetParam(1, depth);
    EXPECT_EQ(t.depth, 77);
    const unsigned char centre[4] = {0x10, 0x27, 0xFF, 0xFF}; // 10000
    w.SetParam(2, centre);
    EXPECT_EQ(w.centre, 10000);
    const double hz = 7.5;
    v.SetParam(0, &hz);
    w.SetParam(3, &hz);
    EXPECT_EQ(v.frequency, 7.5);
    EXPECT_EQ(w.wah_frequency, 7.5);
    LSoundProcessParamInfo info;
    w.GetParamInfo(2, info);
    EXPECT_EQ(info.current.As<uint32_t>(), 10000u);

    v.SetDefaults();
    t.SetDefaults();
    w.SetDefaults();
    EXPECT_EQ(v.frequency, 10.0);
    EXPECT_EQ(v.depth, 0.19);
    EXPECT_EQ(t.frequency, 5.0);
    EXPECT_EQ(t.depth, 50);
    EXPECT_EQ(w.resonance, 80);
    EXPECT_EQ(w.depth, 100);
    EXPECT_EQ(w.centre, 500);
    EXPECT_EQ(w.wah_frequency, 5.0);

    w.bypass = 1;
    w.value = 9;
    w.resonance = 3;
    std::unique_ptr<LSoundProcess> copy(w.Clone());
    auto& wc = static_cast<WahWahProcess&>(*copy);
    EXPECT_EQ(wc.resonance, 3);
    EXPECT_EQ(wc.bypass, 0);
    EXPECT_EQ(wc.value, 0u);
}

TEST(ModulationEffects, PresetsAndTheirMatching)
{
    const std::vector<std::string> names = {"Strong", "Medium", "Soft"};
    VibratoProcess v;
    TremoloProcess t;
    WahWahProcess w;
    EXPECT_EQ(PresetNames(v), names);
    EXPECT_EQ(PresetNames(t), names);
    EXPECT_EQ(PresetNames(w), names);

    v.ApplyPreset(1);
    EXPECT_EQ(v.frequency, 6.0);
    EXPECT_EQ(v.depth, 0.5);
    v.depth = 0.509; // within 0.01
    EXPECT_EQ(v.FindMatchingPreset(), 1);
    v.depth = 0.52;
    EXPECT_EQ(v.FindMatchingPreset(), kNoMatchingPreset);

    t.ApplyPreset(0);
    EXPECT_EQ(t.frequency, 12.0);
    EXPECT_EQ(t.depth, 100);
    t.frequency = 12.005;
    EXPECT_EQ(t.FindMatchingPreset(), 0);
    t.depth = 99; // integers must be equal
    EXPECT_EQ(t.FindMatchingPreset(), kNoMatchingPreset);

    w.ApplyPreset(2);
    EXPECT_EQ(w.resonance, 50);
    EXPECT_EQ(w.depth, 70);
    EXPECT_EQ(w.centre, 400);
    EXPECT_EQ(w.wah_frequency, 4.0);
    EXPECT_EQ(w.FindMatchingPreset(), 2);
    w.ApplyPreset(3); // out of range: ignored
    EXPECT_EQ(w.centre, 400);
    w.SetDefaults(); // resonance 80 is no preset
    EXPECT_EQ(w.FindMatchingPreset(), kNoMatchingPreset);
}

TEST_F(ModulationChunks, WrittenAsTabledAndReadWithTheShortChunkRules)
{
    using namespace sdf;
    VibratoProcess v;
    v.frequency = 3.5;
    v.depth = 0.25;
    TremoloProcess t;
    t.frequency = 9.0;
    t.depth = 65;
    WahWahProcess w;
    w.resonance = 61;
    w.depth = 42;
    w.centre = 1234;
    w.wah_frequency = 0.5;
    Write("v", [&](LSDFWriter& wr) { v.WriteSettings(wr); });
    Write("t", [&](LSDFWriter& wr) { t.WriteSettings(wr); });
    Write("w", [&](LSDFWriter& wr) { w.WriteSettings(wr); });
    EXPECT_EQ(Bytes("v"), File(Header() + Float(8193, 3.5f) + Float(8194, 0.25f)));
    EXPECT_EQ(Bytes("t"), File(Header() + Float(8193, 9.0f) + UInt32(8194, 65)));
    EXPECT_EQ(Bytes("w"), File(Header() + UInt32(8193, 61) + UInt32(8194, 42) + UInt32(8195, 1234) +
                               Float(8196, 0.5f)));

    // Short chunks give 0; the u32 values keep their low 16 bits.
    Put("v2", File(Container(4096, Raw(8193, "\x01\x02") + Float(8194, 0.75f) + UInt32(8199, 5))));
    VibratoProcess v2;
    Read("v2", [&](LSDFReader& r, LSDFChunkIterator& it) { v2.ReadSettings(r, it.Current()); });
    EXPECT_EQ(v2.frequency, 0.0);
    EXPECT_EQ(v2.depth, 0.75);

    Put("t2", File(Container(4096, Float(8193, 2.0f) + UInt32(8194, 0x00030046))));
    TremoloProcess t2;
    Read("t2", [&](LSDFReader& r, LSDFChunkIterator& it) { t2.ReadSettings(r, it.Current()); });
    EXPECT_EQ(t2.frequency, 2.0);
    EXPECT_EQ(t2.depth, 0x46);

    Put("w2", File(Container(4096, Container(4096, Byte(8192, 1)) + Raw(8193, "\x05") +
                                       UInt32(8194, 0xFFFF0010) + UInt32(8195, 700) + Raw(8196, ""))));
    WahWahProcess w2;
    Read("w2", [&](LSDFReader& r, LSDFChunkIterator& it) { w2.ReadSettings(r, it.Current()); });
    EXPECT_EQ(w2.bypass, 1);
    EXPECT_EQ(w2.resonance, 0);
    EXPECT_EQ(w2.depth, 0x10);
    EXPECT_EQ(w2.centre, 700);
    EXPECT_EQ(w2.wah_frequency, 0.0);
}

TEST_F(ModulationChunks, LegacyRunsInTableOrder)
{
    using namespace sdf;
    // Ids do not matter in a legacy run, only the order.
    Put("v", File(Float(1, 4.0f) + Float(9, 0.3f)));
    Put("t", File(Float(1, 11.0f) + UInt32(9, 0x00010020)));
    Put("w", File(UInt32(1, 10) + UInt32(2, 20) + Raw(3, "\x01") + Float(4, 2.5f)));
    Put("short", File(Float(1, 4.0f)));
    VibratoProcess v;
    TremoloProcess t;
    WahWahProcess w;
    Read("v", [&](LSDFReader& r, LSDFChunkIterator& it) { v.ReadSettingsPositional(r, it); });
    Read("t", [&](LSDFReader& r, LSDFChunkIterator& it) { t.ReadSettingsPositional(r, it); });
    Read("w", [&](LSDFReader& r, LSDFChunkIterator& it) { w.ReadSettingsPositional(r, it); });
    EXPECT_EQ(v.frequency, 4.0);
    EXPECT_FLOAT_EQ(float(v.depth), 0.3f);
    EXPECT_EQ(t.frequency, 11.0);
    EXPECT_EQ(t.depth, 0x20);
    EXPECT_EQ(w.resonance, 10);
    EXPECT_EQ(w.depth, 20);
    EXPECT_EQ(w.centre, 0); // too short
    EXPECT_EQ(w.wah_frequency, 2.5);
    // A run that ends early: what is missing is 0.
    TremoloProcess t2;
    Read("short", [&](LSDFReader& r, LSDFChunkIterator& it) { t2.ReadSettingsPositional(r, it); });
    EXPECT_EQ(t2.frequency, 4.0);
    EXPECT_EQ(t2.depth, 0);
}

} // namespace
