// Flanger and Chorus: the swept delay read back from a ramp, the fixed-comb
// and zero-delay cases, the ring sizes, parameters, presets, chunks and the
// Flanger's settings-store values.

#include "audio/stream/chorus.h"
#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/flanger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

using ModulatedDelayChunks = EffectFiles;

// A power of two keeps i / 65536 exact in a float, and 30000 / 65536 is about 0.46, so the ramps
// used here stay below full scale.
constexpr double kRampScale = 65536.0;

// Each sample's value names its own frame: multiplied by kRampScale, a delayed sample gives back
// the index it came from. The ramp is straight, so a delay that falls between two frames reads
// back as a fraction.
std::vector<float> Ramp(LSoundTime frames)
{
    std::vector<float> out(static_cast<size_t>(frames));
    for (LSoundTime i = 0; i < frames; ++i)
        out[size_t(i)] = float(double(i) / kRampScale);
    return out;
}

// The samples in x are interleaved, so x needs frames times channels values. The returned
// LSoundSource takes the new buffer, and no test deletes it.
LSoundSource Input(int32_t rate, uint8_t channels, std::vector<float> x)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(x)));
}

// Both sizes are cut to whole frames, first the base and then the depth taken from it. 44100 Hz
// and 5 ms give 220.5, so 220; 70 % of that is 154; the ring is 220 + 154 + 2 = 376. At 48000 Hz,
// 7 ms is 336 and 33 % of it is 110.88, so 110, with a ring of 448.
TEST(FlangerStream, DelayFramesDepthAndRing)
{
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        int32_t delay, depth;
        LSoundTime base;
        double depth_frames;
        LSoundTime ring_frames;
    } cases[] = {
        {44100, 1, 5, 70, 220, 154.0, 376},
        {44100, 2, 5, 70, 220, 154.0, 376},
        {48000, 1, 7, 33, 336, 110.0, 448},
        {44100, 1, 0, 70, 0, 0.0, 2},
        // A stored entry may ask for anything: held within 0..100 ms and %.
        {44100, 10, 100000, 250, 4410, 4410.0, 8822},
        {44100, 1, -4, -9, 0, 0.0, 2},
    };
    for (const Case& c : cases) {
        // One silent frame of input is enough, because the constructor has already worked out the
        // sizes and nothing is read from the stream.
        FlangerStream s(Input(c.rate, c.channels, std::vector<float>(c.channels, 0.0f)), c.delay, 0.5,
                        c.depth, 60);
        EXPECT_EQ(s.BaseDelay(), c.base) << c.delay;
        EXPECT_EQ(s.Depth(), c.depth_frames) << c.delay;
        EXPECT_EQ(s.RingFrames(), c.ring_frames) << c.delay;
        // RingFrames counts frames while RingLength counts interleaved samples, so the ten-channel
        // case expects 8822 x 10 = 88220.
        EXPECT_EQ(s.RingLength(), c.ring_frames * c.channels) << c.delay;
    }
}

TEST(FlangerStream, SweepFollowsTheSineAroundTheBaseDelay)
{
    // Mono ramp: y - x = g (x - x[-d]) reads the delay d back frame by frame.
    const int32_t rate = 44100;
    // One sweep lasts 44100 / 3 = 14700 frames, so the 30000 frames hold two whole sweeps and the
    // delay reaches both of its extremes.
    const double f = 3.0;
    const LSoundTime n = 30000;
    FlangerProcess p;
    p.delay_ms = 5;
    p.frequency = f;
    p.depth_percent = 70;
    p.gain_percent = 50;
    LSoundSource out;
    p.CreateStream(out, Input(rate, 1, Ramp(n)));
    // Reading in blocks of 1000 makes the sweep and the ring carry over 29 block joins. A phase
    // restarted per block would miss the sine below.
    const std::vector<float> y = ReadFrames(*out, n, 1000);
    double lo = 1e9, hi = -1e9;
    // The longest delay is 220 + 154 = 374 frames. Starting at 400 keeps every look back inside
    // the ramp; earlier frames could reach before its start, where there is no ramp value to
    // decode.
    for (LSoundTime i = 400; i < n; ++i) {
        const double x = double(i);
        // y = x + 0.5 (x - d) on the ramp's scale: d frames looked back.
        const double delay = x - (y[size_t(i)] * kRampScale - x) / 0.5;
        // Float rounding of y is worth at most about 0.004 frames after the scaling, so a
        // tolerance of 0.05 leaves room for it and still catches a delay rounded to whole frames.
        ASSERT_NEAR(delay, 220.0 + 154.0 * std::sin(2.0 * std::numbers::pi * f * x / rate), 0.05) << i;
        lo = std::min(lo, delay);
        hi = std::max(hi, delay);
    }
    // The ends of the sweep are 220 - 154 and 220 + 154. The sine check alone would not say that
    // the run had got to them.
    EXPECT_NEAR(lo, 66.0, 0.5);
    EXPECT_NEAR(hi, 374.0, 0.5);
}

TEST(FlangerStream, FixedCombAndZeroDelay)
{
    const std::vector<float> x = Noise(3000 * 2, 11);
    // Frequency 0, depth 0 (the Phaser's use): y = x + g x[-D0], per channel.
    FlangerStream comb(Input(8000, 2, x), 5, 0.0, 0, 60);
    // The ring here is 40 + 0 + 2 = 42 frames. Neither 42 nor 3000 is a multiple of 333, so block
    // ends fall at changing places in the ring and the last block is only 3 frames long.
    const std::vector<float> y = ReadFrames(comb, 3000, 333);
    for (size_t i = 0; i < x.size(); ++i) {
        const double past = i >= 80 ? x[i - 80] : 0.0; // 40 frames of two channels
        ASSERT_NEAR(y[i], x[i] + 0.6 * past, 1e-6) << i;
    }
    // Delay 0: the tap reads the sample just stored, y = x (1 + g).
    FlangerStream zero(Input(44100, 2, x), 0, 2.0, 70, 60);
    // Depth is a share of the base delay, so with a base of 0 the 70 % depth is 0 frames too and
    // the 2 Hz sweep moves nothing. The input must be stored before the tap is read, or the output
    // would mix in an older sample.
    const std::vector<float> z = ReadFrames(zero, 3000, 500);
    // The comparison is exact: the expected value is formed in double and rounded to float once,
    // so doing the sum in float could already fail it.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(z[i], float(x[i] + double(x[i]) * 0.6)) << i;
}

// Seek has two separate effects on the state: the stored samples go, the sweep phase stays. The
// first half uses a constant signal with no sweep, the second a ramp with one, so each effect is
// seen by itself.
TEST(FlangerStream, SeekClearsTheRingAndKeepsThePhase)
{
    const int32_t rate = 8000;
    std::vector<float> half(2000, 0.5f);
    FlangerStream s(Input(rate, 1, half), 10, 0.0, 0, 100);
    // 300 frames fill the whole ring, which is 80 + 0 + 2 frames long. Without the clearing in
    // Seek, the first 80 frames read afterwards would be 1.0 instead of 0.5.
    ReadFrames(s, 300, 100);
    s.Seek(0);
    const std::vector<float> y = ReadFrames(s, 200, 64);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(y[size_t(i)], 0.5f) << i; // no old copies
    for (int i = 80; i < 200; ++i)
        ASSERT_EQ(y[size_t(i)], 1.0f) << i;

    // With a sweep, the sweep after a seek goes on from where it was.
    const double f = 2.0;
    const LSoundTime n = 6000;
    // At 8000 Hz, 20 ms is 160 frames and 50 % of it is 80, so the delay moves between 80 and 240.
    FlangerStream swept(Input(rate, 1, Ramp(n)), 20, f, 50, 100);
    ReadFrames(swept, 1000, 250);
    swept.Seek(3000);
    const std::vector<float> after = ReadFrames(swept, 1000, 250);
    // The ring is empty after the seek, so the check waits until the longest delay of 240 frames
    // looks back only at frames read since then.
    for (LSoundTime j = 300; j < 1000; ++j) {
        const double x = double(3000 + j);
        const double delay = x - (after[size_t(j)] * kRampScale - x);
        // The phase counts frames produced, 1000 + j, and not the position 3000 + j. A 2 Hz sweep
        // lasts 4000 frames here, so a phase tied to the position would be half a sweep off and
        // have the opposite sign, and a restarted one a quarter off.
        ASSERT_NEAR(delay, 160.0 + 80.0 * std::sin(2.0 * std::numbers::pi * f * double(1000 + j) / rate),
                    0.05)
            << j;
    }
}

TEST(FlangerStream, WideInputAndHugeDelayStayInsideTheRing)
{
    // Ten channels asking for 100000 ms: the ring is 10 x (4410 + 4410 + 2).
    FlangerProcess p;
    // The process keeps the 100000 as it is; the stream holds it to 100 ms. At full depth the
    // delay then runs from 0 to 8820 frames, the widest swing the ring of 8822 has to serve.
    p.delay_ms = 100000;
    p.depth_percent = 100;
    p.frequency = 10.0;
    p.gain_percent = 100;
    const std::vector<float> x = Noise(20000 * 10, 5);
    LSoundSource out;
    p.CreateStream(out, Input(44100, 10, x));
    // The cast is unchecked and relies on FlangerProcess::CreateStream putting a FlangerStream in
    // out.
    const auto& s = static_cast<FlangerStream&>(*out);
    EXPECT_EQ(s.RingLength(), 88220);
    // 20000 frames go round the 8822-frame ring more than twice and cover about four and a half
    // sweeps, so the tap crosses the wrap point at many different delays.
    const std::vector<float> y = ReadFrames(*out, 20000, 4096);
    // At 100 % gain the output is the sum of two input samples, so noise within full scale cannot
    // pass 2.0, while a tap outside the ring could bring in anything.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_LE(std::fabs(y[i]), 2.0f) << i;
}

// The bounds come in as double for both kinds, which holds every 32-bit integer exactly. kReal
// parameters are compared as 8-byte doubles and all others as 4-byte integers; the size is checked
// along with them.
void ExpectInfo(const LSoundProcess& p, int32_t index, int32_t kind, const char* name, const char* unit,
                double lo, double hi, double current)
{
    LSoundProcessParamInfo info;
    p.GetParamInfo(index, info);
    EXPECT_EQ(info.kind, kind) << name;
    EXPECT_STREQ(info.name, name);
    EXPECT_STREQ(info.unit, unit);
    if (kind == LSoundProcessParamInfo::kReal) {
        EXPECT_EQ(info.size, 8u) << name;
        EXPECT_EQ(info.minimum.As<double>(), lo) << name;
        EXPECT_EQ(info.maximum.As<double>(), hi) << name;
        EXPECT_EQ(info.current.As<double>(), current) << name;
    } else {
        EXPECT_EQ(info.size, 4u) << name;
        EXPECT_EQ(info.minimum.As<int32_t>(), int32_t(lo)) << name;
        EXPECT_EQ(info.maximum.As<int32_t>(), int32_t(hi)) << name;
        EXPECT_EQ(info.current.As<int32_t>(), int32_t(current)) << name;
    }
}

// SetParam takes an untyped pointer, so the variable behind it must have the width that the index
// calls for: a double for the frequency, 32 bits for the rest. The frequency is index 1 in the
// flanger but 2 in the chorus, whose gain comes first. The values all differ within an effect, so
// a swapped index shows.
TEST(ModulatedDelayObjects, ParametersInEachEffectsOrder)
{
    FlangerProcess flanger;
    EXPECT_EQ(flanger.GetParamCount(), 4);
    const uint32_t delay = 9, depth = 40, gain = 80;
    const double frequency = 7.25;
    flanger.SetParam(0, &delay);
    flanger.SetParam(1, &frequency);
    flanger.SetParam(2, &depth);
    flanger.SetParam(3, &gain);
    ExpectInfo(flanger, 0, 0, "Delay", "ms", 0, 100, 9);
    ExpectInfo(flanger, 1, 3, "Modulation Frequency", "Hz", 0.0, 10.0, 7.25);
    ExpectInfo(flanger, 2, 0, "Modulation Depth", "%", 0, 100, 40);
    ExpectInfo(flanger, 3, 0, "Gain", "%", 0, 100, 80);

    ChorusProcess chorus;
    EXPECT_EQ(chorus.GetParamCount(), 4);
    const uint32_t c_gain = 90, c_delay = 25, c_depth = 12;
    const double c_frequency = 1.5;
    chorus.SetParam(0, &c_gain);
    chorus.SetParam(1, &c_delay);
    chorus.SetParam(2, &c_frequency);
    chorus.SetParam(3, &c_depth);
    EXPECT_EQ(chorus.gain_percent, 90);
    EXPECT_EQ(chorus.delay_ms, 25);
    EXPECT_EQ(chorus.frequency, 1.5);
    EXPECT_EQ(chorus.depth_percent, 12);
    ExpectInfo(chorus, 0, 0, "Gain Percentage", "%", 1, 100, 90);
    ExpectInfo(chorus, 1, 0, "Delay Time", "ms", 10, 100, 25);
    ExpectInfo(chorus, 2, 3, "Modulation Frequency", "Hz", 0.0, 2.0, 1.5);
    ExpectInfo(chorus, 3, 0, "Modulation Depth", "%", 0, 30, 12);
    char name[260];
    flanger.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Flanger");
    EXPECT_EQ(flanger.GetTypeId(), 7);
}

// Both effects run through the same loop by way of their common base, so preset lookup, matching
// and rejection of bad indices are held to one behaviour.
TEST(ModulatedDelayObjects, PresetsDefaultsAndClones)
{
    struct Row
    {
        const char* name;
        int32_t delay;
        double frequency;
        int32_t depth, gain;
    };
    const Row flangers[] = {
        {"Strong", 5, 0.5, 70, 100}, {"Medium", 5, 0.5, 70, 90}, {"Soft", 5, 0.5, 70, 50}};
    const Row choruses[] = {{"Strong", 40, 0.5, 5, 80}, {"Medium", 65, 0.5, 5, 80}, {"Soft", 40, 0.5, 5, 50}};
    FlangerProcess flanger;
    ChorusProcess chorus;
    struct Effect
    {
        LModulatedDelayProcess& p;
        const Row* rows;
    } effects[] = {{flanger, flangers}, {chorus, choruses}};
    for (const Effect& e : effects) {
        ASSERT_EQ(e.p.GetPresetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            char name[kPresetNameSize] = {};
            e.p.GetPresetName(i, name);
            EXPECT_STREQ(name, e.rows[i].name);
            e.p.ApplyPreset(i);
            EXPECT_EQ(e.p.delay_ms, e.rows[i].delay);
            EXPECT_EQ(e.p.frequency, e.rows[i].frequency);
            EXPECT_EQ(e.p.depth_percent, e.rows[i].depth);
            EXPECT_EQ(e.p.gain_percent, e.rows[i].gain);
            EXPECT_EQ(e.p.FindMatchingPreset(), i);
            // Matching allows a small frequency error: 0.509 is 0.009 away from 0.5 and still
            // matches, 0.489 is 0.011 away and does not.
            e.p.frequency = 0.509;
            EXPECT_EQ(e.p.FindMatchingPreset(), i);
            e.p.frequency = 0.489;
            EXPECT_EQ(e.p.FindMatchingPreset(), kNoMatchingPreset);
            // The frequency goes back to its exact value first, so that the depth alone, one step
            // off, causes the next mismatch.
            e.p.frequency = 0.5;
            ++e.p.depth_percent;
            EXPECT_EQ(e.p.FindMatchingPreset(), kNoMatchingPreset);
        }
        // Indices outside 0..2 must change nothing. The depth still carries the last increment of
        // the loop, 71 for the flanger and 6 for the chorus, and any preset applied by mistake
        // would overwrite it.
        e.p.ApplyPreset(3);
        e.p.ApplyPreset(-1);
        EXPECT_EQ(e.p.depth_percent, e.rows[2].depth + 1);
    }

    // The defaults match no preset: the flanger's gain of 60 lies between Soft and Medium, the
    // chorus's 70 between Soft and the other two.
    flanger.SetDefaults();
    EXPECT_EQ(flanger.delay_ms, 5);
    EXPECT_EQ(flanger.frequency, 0.5);
    EXPECT_EQ(flanger.depth_percent, 70);
    EXPECT_EQ(flanger.gain_percent, 60);
    chorus.SetDefaults();
    EXPECT_EQ(chorus.delay_ms, 40);
    EXPECT_EQ(chorus.frequency, 0.5);
    EXPECT_EQ(chorus.depth_percent, 5);
    EXPECT_EQ(chorus.gain_percent, 70);

    // Clones copy the values as they are, out of range or not.
    flanger.delay_ms = 500;
    flanger.bypass = 1;
    chorus.depth_percent = 99;
    // Clone hands back a new object that the caller must delete. Bypass is the exception to the
    // copying: it is set on the flanger, yet the clone starts with 0.
    std::unique_ptr<FlangerProcess> f(static_cast<FlangerProcess*>(flanger.Clone()));
    std::unique_ptr<ChorusProcess> c(static_cast<ChorusProcess*>(chorus.Clone()));
    EXPECT_EQ(f->delay_ms, 500);
    EXPECT_EQ(f->gain_percent, 60);
    EXPECT_EQ(f->bypass, 0);
    EXPECT_EQ(c->depth_percent, 99);
    EXPECT_EQ(c->delay_ms, 40);
    EXPECT_EQ(c->GetPresetCount(), 3);
}

TEST(ModulatedDelayObjects, ChorusStreamFromTheFactoryValues)
{
    LSoundSource out;
    // The temporary process is destroyed at the end of this statement, so the stream has to live
    // on its own copies of the values. 40 ms at 44100 Hz is 1764 frames, and 5 % of that is 88.2,
    // cut to 88.
    ChorusProcess().CreateStream(out, Input(44100, 2, std::vector<float>(2, 0.0f)));
    const auto& s = static_cast<ChorusStream&>(*out);
    EXPECT_EQ(s.BaseDelay(), 1764);
    EXPECT_EQ(s.Depth(), 88.0);
    EXPECT_EQ(s.RingFrames(), 1764 + 88 + 2);
}

TEST_F(ModulatedDelayChunks, WrittenAndReadBack)
{
    FlangerProcess flanger;
    flanger.delay_ms = 7;
    flanger.frequency = 0.25;
    flanger.depth_percent = 30;
    flanger.gain_percent = 90;
    Write("f", [&](LSDFWriter& w) { flanger.WriteSettings(w); });
    // Comparing bytes fixes the chunk order and widths as well as the values. The frequency is a
    // double in memory but a 32-bit float in the file; 0.25 survives that exactly.
    EXPECT_EQ(Bytes("f"), sdf::File(sdf::Header() + sdf::UInt32(8192, 7) + sdf::Float(8193, 0.25f) +
                                    sdf::UInt32(8194, 30) + sdf::UInt32(8195, 90)));

    struct Case
    {
        const char* what;
        std::string body;
        int32_t delay;
        double frequency;
        int32_t depth, gain;
    } cases[] = {
        {"every value",
         sdf::Header(1) + sdf::UInt32(8192, 9) + sdf::Float(8193, 1.5f) + sdf::UInt32(8194, 20) +
             sdf::UInt32(8195, 44),
         9, 1.5, 20, 44},
        {"an empty frequency is 0", sdf::Raw(8193, ""), 1, 0.0, 3, 4},
        {"short integers leave their fields", sdf::Raw(8192, "\x09") + sdf::Raw(8194, "\x01\x02\x03"), 1, 2.0,
         3, 4},
        {"unknown chunks are skipped", sdf::UInt32(8196, 5) + sdf::UInt32(8195, 66), 1, 2.0, 3, 66},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(4096, c.body)));
        FlangerProcess f;
        // The constructor takes delay, frequency, depth, gain, unlike the chorus's SetParam order.
        // Both objects start at 1, 2.0, 3, 4, so a field that the body did not set shows its own
        // number.
        ChorusProcess ch(1, 2.0, 3, 4);
        f.delay_ms = 1;
        f.frequency = 2.0;
        f.depth_percent = 3;
        f.gain_percent = 4;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { f.ReadSettings(r, it.Current()); });
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { ch.ReadSettings(r, it.Current()); });
        for (const LModulatedDelayProcess* p :
             {static_cast<LModulatedDelayProcess*>(&f), static_cast<LModulatedDelayProcess*>(&ch)}) {
            EXPECT_EQ(p->delay_ms, c.delay) << c.what;
            EXPECT_EQ(p->frequency, c.frequency) << c.what;
            EXPECT_EQ(p->depth_percent, c.depth) << c.what;
            EXPECT_EQ(p->gain_percent, c.gain) << c.what;
        }
    }
}

TEST_F(ModulatedDelayChunks, AFrequencyThatIsNotANumberLeavesTheDelayStill)
{
    // A damaged file's frequency: the sweep stops at the base delay, so both
    // effects become the fixed comb y = x + g x[-D] (the chorus's two voices
    // at D add g1 + g2 = 0.6 + 0.3) instead of NaN delays.
    const std::vector<float> x = Noise(2000 * 2, 5);
    // The patterns are a positive and a negative NaN, then plus and minus infinity. They are
    // copied bit for bit, since a conversion by value would not keep them.
    for (uint32_t bits : {0x7FC00000u, 0xFFC00001u, 0x7F800000u, 0xFF800000u}) {
        float frequency;
        std::memcpy(&frequency, &bits, sizeof frequency);
        // 5 ms and 50 % lie outside the 10..100 ms and 0..30 % that the chorus reports for its
        // parameters, but reading does not apply those limits: both effects get 40 frames of
        // delay. A sweep still running would move by up to 20 frames and miss the comb.
        Put("n", sdf::File(sdf::Container(4096, sdf::Header() + sdf::UInt32(8192, 5) +
                                                    sdf::Float(8193, frequency) + sdf::UInt32(8194, 50) +
                                                    sdf::UInt32(8195, 60))));
        FlangerProcess f;
        ChorusProcess ch;
        Read("n", [&](LSDFReader& r, LSDFChunkIterator& it) { f.ReadSettings(r, it.Current()); });
        Read("n", [&](LSDFReader& r, LSDFChunkIterator& it) { ch.ReadSettings(r, it.Current()); });
        struct Effect
        {
            LModulatedDelayProcess& p;
            double gain;
        } effects[] = {{f, 0.6}, {ch, 0.6 + 0.3}};
        for (const Effect& e : effects) {
            SCOPED_TRACE(testing::Message() << std::hex << bits << (&e.p == &f ? " flanger" : " chorus"));
            LSoundSource out;
            e.p.CreateStream(out, Input(8000, 2, x));
            const std::vector<float> y = ReadFrames(*out, 2000, 300);
            for (size_t i = 0; i < x.size(); ++i) {
                const double past = i >= 80 ? x[i - 80] : 0.0; // 5 ms at 8000 Hz, two channels
                ASSERT_NEAR(y[i], x[i] + e.gain * past, 1e-6) << i;
            }
        }
    }
}

// An integer that cannot be read is handled differently: the flanger repeats the integer before
// it, starting from 0, while the chorus keeps the field's old value. With a delay of 8 and nothing
// after it, the flanger ends at 8, 8, 8 and the chorus at 8, 33, 44. A short or absent frequency
// becomes 0 in both.
TEST_F(ModulatedDelayChunks, LegacyFormsDifferPerEffect)
{
    struct Case
    {
        const char* what;
        std::string chunks;
        int32_t flanger[3]; // delay, depth, gain
        double flanger_frequency;
        int32_t chorus[3];
        double chorus_frequency;
    } cases[] = {
        {"all four",
         sdf::UInt32(1, 8) + sdf::Float(2, 1.25f) + sdf::UInt32(3, 60) + sdf::UInt32(4, 70),
         {8, 60, 70},
         1.25,
         {8, 60, 70},
         1.25},
        {"short depth and gain",
         sdf::UInt32(1, 8) + sdf::Float(2, 1.25f) + sdf::Raw(3, "") + sdf::Raw(4, "\x01"),
         {8, 8, 8},
         1.25,
         {8, 33, 44},
         1.25},
        {"short delay and frequency",
         sdf::Raw(1, "") + sdf::Raw(2, "\x01") + sdf::UInt32(3, 60) + sdf::Raw(4, ""),
         {0, 60, 60},
         0.0,
         {11, 60, 44},
         0.0},
        {"only the delay", sdf::UInt32(1, 8), {8, 8, 8}, 0.0, {8, 33, 44}, 0.0},
    };
    for (const Case& c : cases) {
        Put("p", sdf::File(c.chunks));
        FlangerProcess f;
        ChorusProcess ch(11, 2.0, 33, 44);
        // The positional form is handed the iterator itself, because its values are spread over
        // sibling chunks instead of lying inside one container.
        Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { f.ReadSettingsPositional(r, it); });
        Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { ch.ReadSettingsPositional(r, it); });
        EXPECT_EQ(f.delay_ms, c.flanger[0]) << c.what;
        EXPECT_EQ(f.frequency, c.flanger_frequency) << c.what;
        EXPECT_EQ(f.depth_percent, c.flanger[1]) << c.what;
        EXPECT_EQ(f.gain_percent, c.flanger[2]) << c.what;
        EXPECT_EQ(ch.delay_ms, c.chorus[0]) << c.what;
        EXPECT_EQ(ch.frequency, c.chorus_frequency) << c.what;
        EXPECT_EQ(ch.depth_percent, c.chorus[1]) << c.what;
        EXPECT_EQ(ch.gain_percent, c.chorus[2]) << c.what;
    }
}

TEST_F(ModulatedDelayChunks, FlangerValuesInTheSettingsStore)
{
    FlangerProcess p;
    p.delay_ms = 12;
    p.frequency = 0.5;
    p.depth_percent = 45;
    p.gain_percent = 100;
    SaveFlangerSettings(p, "FlangerDialog");
    struct Key
    {
        const char* name;
        const char* text;
    } keys[] = {{"FlangerDelayMS", "12"},
                {"FlangerModulation", "0.5000000000000000"},
                {"FlangerDepth", "45"},
                {"FlangerGainPercent", "100"}};
    for (const Key& k : keys) {
        char text[kSettingTextSize] = {};
        // Reading the raw text pins the stored format, fixed decimals for the frequency and plain
        // digits for the integers, which a numeric read would not notice.
        ReadSettingString(kSettingsCurrentUser, "FlangerDialog", k.name, "", text);
        EXPECT_STREQ(text, k.text) << k.name;
    }
    p.frequency = 0.1;
    SaveFlangerSettings(p, "Other");
    // 0.1 has no exact binary form, so this shows that the text keeps enough digits to restore it.
    // The fallback of 9.0 makes a missing key fail.
    EXPECT_DOUBLE_EQ(ReadSettingDouble("Other", "FlangerModulation", 9.0), 0.1);
}

} // namespace
