// Doppler: the speed ratio and the distance envelope against their formulas,
// a tone that rises before the pass and falls after it, the guards against a
// damaged entry, and the object's parameters, presets, chunks and settings.

#include "audio/stream/silence_source.h"
#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/doppler.h"
#include "effects/processors/sound_process_multi.h"
#include "param_rows_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using DopplerFiles = EffectFiles;

// 100 km/h in metres per second, about 27.78, the unit in which the process holds its velocity.
constexpr double kKmh100 = 100.0 * 5.0 / 18.0;

// A created stream together with a typed view of it. stream points into the object that out holds
// and is valid only while out keeps that object.
struct Built
{
    LSoundSource out;
    DopplerStream* stream = nullptr;
};

// Creates the stream over input. The cast leaves stream null if the process returned some other
// kind of source, so a test should check it before use.
Built Build(DopplerProcess& p, const LSoundSource& input)
{
    Built b;
    p.CreateStream(b.out, input);
    b.stream = dynamic_cast<DopplerStream*>(b.out.Get());
    return b;
}

// Sets the four values directly, past the parameter conversion: velocity in m/s, horizontal as a
// percentage of the sound's length, vertical in metres, envelope as a flag.
void Set(DopplerProcess& p, double velocity, uint16_t horizontal, uint16_t vertical, uint8_t envelope)
{
    p.velocity = velocity;
    p.horizontal = horizontal;
    p.vertical = vertical;
    p.envelope = envelope;
}

// SpeedAt is static and receives the stream as an argument, so the ratio at frame t can be asked
// for without reading audio first.
double Speed(const Built& b, int64_t t)
{
    return DopplerProcess::SpeedAt(0, b.stream, double(t));
}

TEST(DopplerStream, SpeedRatioAroundThePass)
{
    // 60 s of silence at 44.1 kHz; the pass at 50 %, 30 s in.
    DopplerProcess p;
    Set(p, kKmh100, 50, 10, 1);
    const Built b = Build(p, LSoundSource(new LSilenceSource(44100, 1, 60 * 44100)));
    ASSERT_NE(b.stream, nullptr);
    EXPECT_EQ(b.stream->Closest(), 30 * 44100);
    const int64_t P = b.stream->Closest();
    // The ratio is 1 - v / 343.3125 * x / sqrt(x^2 + h^2), with x the signed distance past the
    // pass and h the vertical distance. Far away the root term nears 1 and the shift is 27.78 /
    // 343.3125 = 0.0809; at the pass x is 0 and the ratio exactly 1, hence the zero tolerance.
    struct Case
    {
        int64_t t;
        double ratio, tolerance;
    } cases[] = {
        {0, 1.0 + kKmh100 / 343.3125, 1e-4},              // 833 m away: 1.0809
        {P - 1, 1.0, 1e-4},                               // a frame before the pass
        {P, 1.0, 0.0},                                    // exactly 1 at the pass
        {60 * 44100 - 1, 1.0 - kKmh100 / 343.3125, 1e-4}, // 0.9191
        // 10 s after: x = 277.8 m, x / sqrt(100 + x^2) = 0.999353.
        {P + 441000, 1.0 - 0.999353 * kKmh100 / 343.3125, 1e-5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Speed(b, c.t), c.ratio, c.tolerance) << c.t;
}

TEST(DopplerStream, EnvelopeFollowsTheDistanceOnEveryChannel)
{
    const LSoundTime frames = 20 * 44100;
    // Each channel holds a constant, so the output level shows the envelope directly whatever the
    // pitch does. Different values and signs would reveal channels that were swapped or mixed.
    std::vector<float> x(size_t(2 * frames));
    for (LSoundTime i = 0; i < frames; ++i) {
        x[size_t(2 * i)] = 0.5f;
        x[size_t(2 * i + 1)] = -0.25f;
    }
    DopplerProcess p;
    Set(p, kKmh100, 50, 10, 1);
    const Built b = Build(p, LSoundSource(new TestBufferSource(44100, 2, x)));
    ASSERT_NE(b.stream, nullptr);
    const int64_t P = b.stream->Closest();
    EXPECT_EQ(P, 10 * 44100);
    EXPECT_EQ(b.stream->EnvelopeAt(P), 1.0);
    // 441000 frames are 277.8 m away, which gives 10 / sqrt(277.8^2 + 10^2) = 0.036.
    EXPECT_NEAR(b.stream->EnvelopeAt(P - 441000), 0.036, 0.0005); // 10 s away
    EXPECT_NEAR(b.stream->EnvelopeAt(P + 441000), 0.036, 0.0005);

    // The level of each frame is h / sqrt(distance^2 + h^2) at the inner position.
    const std::vector<float> y = ReadFrames(*b.out, 3000, 1000);
    for (LSoundTime j = 4; j < 3000; ++j) {
        // Frames before the pass become seconds and then metres. At the start that is 10 s x 27.78
        // = 277.8 m, so g is 0.036 and the left channel about 0.018.
        const double along = double(std::llabs(P - j)) / 44100.0 * kKmh100;
        const double g = 10.0 / std::sqrt(along * along + 100.0);
        ASSERT_NEAR(y[size_t(2 * j)], 0.5 * g, 1e-6) << j;
        ASSERT_NEAR(y[size_t(2 * j + 1)], -0.25 * g, 1e-6) << j;
    }

    // Envelope off: only the pitch moves, a constant stays what it was.
    DopplerProcess off;
    Set(off, kKmh100, 50, 10, 0);
    const Built c = Build(off, LSoundSource(new TestBufferSource(44100, 2, x)));
    const std::vector<float> z = ReadFrames(*c.out, 3000, 1000);
    EXPECT_NEAR(z[2 * 2000], 0.5f, 1e-6);
    EXPECT_NEAR(z[2 * 2000 + 1], -0.25f, 1e-6);
}

TEST(DopplerStream, DamagedValuesStayFiniteAndPositive)
{
    // The source can be shared by the streams below because they are asked for speed and envelope
    // by position and no audio is read.
    const LSoundSource silence(new LSilenceSource(44100, 1, 20 * 44100));
    // Horizontal 0: the whole sound recedes.
    DopplerProcess first;
    Set(first, kKmh100, 0, 10, 1);
    const Built a = Build(first, silence);
    EXPECT_EQ(a.stream->Closest(), 0);
    EXPECT_EQ(Speed(a, 0), 1.0);
    EXPECT_LT(Speed(a, 44100), 1.0);

    // Vertical 0 counts as 1 m: no 0 / 0 at the pass.
    DopplerProcess flat;
    Set(flat, kKmh100, 50, 0, 1);
    const Built f = Build(flat, silence);
    const int64_t P = f.stream->Closest();
    EXPECT_EQ(Speed(f, P), 1.0);
    EXPECT_EQ(f.stream->EnvelopeAt(P), 1.0);
    // One second after the pass the distance is 27.78 m, so with h taken as 1 the envelope is 1 /
    // sqrt(771.6 + 1), about 0.036.
    EXPECT_NEAR(f.stream->EnvelopeAt(P + 44100), 1.0 / std::sqrt(kKmh100 * kKmh100 + 1.0), 1e-9);

    // 2000 m/s is held at 1000 km/h: the ratio after the pass stays above 0.
    for (double v : {2000.0, -2000.0}) {
        DopplerProcess fast;
    Set(fast, v, 0, 10, 1);
        const Built q = Build(fast, silence);
        // Unlimited, 2000 / 343.3125 would push the ratio to about -4.8. Held at 277.8 m/s it is 1
        // - 0.809 = 0.191, and a negative velocity gives the same. Horizontal 0 and frame 19 s put
        // the point far behind the pass, where the root term is practically 1.
        EXPECT_NEAR(Speed(q, 19 * 44100), 1.0 - (1000.0 / 3.6) / 343.3125, 1e-3) << v;
    }
}

// Frequency of a sine from its rising zero crossings between two frames.
double ZeroCrossingHz(const std::vector<float>& y, size_t from, size_t to)
{
    size_t first = 0, last = 0, count = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    // count crossings enclose count - 1 periods. 100 crossings spread over 4366 frames give 99 x
    // 44100 / 4366, about 1000 Hz. With fewer than two crossings there is no period to measure and
    // the result is 0. The rate is fixed at 44100.
    return count < 2 ? 0.0 : double(count - 1) * 44100.0 / double(last - first);
}

TEST_F(DopplerFiles, AToneRisesBeforeThePassAndFallsAfter)
{
    using namespace sdf;
    // A chain entry: 100 km/h, the pass half way, 10 m away.
    Put("d.ecf", File(Entry(21, Header() + Float(8193, float(kKmh100)) + UInt32(8194, 50) + UInt32(8195, 10) +
                                    Byte(8196, 0))));
    // Loading through the chain also checks that type 21 in a file creates this effect. The
    // velocity chunk is in m/s, not in the km/h that the parameter uses.
    KRSoundProcessMulti chain;
    Read("d.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 1u);
    ASSERT_EQ(chain.First()->GetTypeId(), 21);
    const std::vector<float> x = Sine(1000.0, 44100.0, 4 * 44100, 0.5f);
    LSoundSource out;
    chain.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    const std::vector<float> y = ReadFrames(*out, 4 * 44100, 4096);
    // Input 0.2 to 0.75 s: 35 to 50 m before the pass, ratio 1.076 to 1.079.
    const double before = ZeroCrossingHz(y, 8820, 30870);
    // Input about 3.1 to 3.6 s: 30 to 45 m after, ratio 0.921 to 0.924.
    const double after = ZeroCrossingHz(y, 3 * 44100, 3 * 44100 + 22050);
    // The limits leave some room around 1000 Hz times the expected ratios, that is 1076 to 1079 Hz
    // before the pass and 921 to 924 Hz after it.
    EXPECT_GT(before, 1070.0);
    EXPECT_LT(before, 1081.0);
    EXPECT_GT(after, 915.0);
    EXPECT_LT(after, 930.0);
}

TEST(DopplerEffect, ParametersPresetsAndDefaults)
{
    using K = LSoundProcessParamInfo;
    DopplerProcess p;
    char name[64];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Doppler");
    EXPECT_EQ(p.GetTypeId(), 21);
    ExpectParamRows(p, {{0, K::kReal, "Velocity (Km/h)", "", 1.0, 1000.0},
                        {1, K::kUInt16, "Listener Horz Pos (%)", "", 0, 100},
                        {2, K::kUInt16, "Listener Vert Pos (m)", "", 1, 100},
                        {3, K::kBool, "Envelope Change", "", 0, 1}});
    EXPECT_DOUBLE_EQ(p.velocity, 27.77777777777778);
    EXPECT_EQ(p.horizontal, 10);
    EXPECT_EQ(p.vertical, 10);
    EXPECT_EQ(p.envelope, 1);

    // The parameter works in km/h and the member in m/s: 36 x 5 / 18 = 10, and GetParamInfo
    // converts back to 36.
    const double kmh = 36.0;
    p.SetParam(0, &kmh);
    EXPECT_DOUBLE_EQ(p.velocity, 10.0);
    LSoundProcessParamInfo info;
    p.GetParamInfo(0, info);
    EXPECT_DOUBLE_EQ(info.current.As<double>(), 36.0);
    // The position takes two bytes and the flag one. The 0xFF bytes behind them must be ignored;
    // read as a wider number they would spoil the 75 and turn the flag on.
    const unsigned char h[4] = {75, 0, 0xFF, 0xFF};
    p.SetParam(1, h);
    EXPECT_EQ(p.horizontal, 75);
    const unsigned char off[4] = {0, 0xFF, 0xFF, 0xFF};
    p.SetParam(3, off);
    EXPECT_EQ(p.envelope, 0);

    EXPECT_EQ(PresetNames(p), (std::vector<std::string>{"Strong", "Medium", "Soft"}));
    p.ApplyPreset(0);
    EXPECT_DOUBLE_EQ(p.velocity, 1000.0 * 5 / 18);
    EXPECT_EQ(p.horizontal, 50);
    EXPECT_EQ(p.vertical, 100);
    EXPECT_EQ(p.envelope, 1); // a preset turns the envelope on
    // Preset 2 stands at 50 km/h and 50 m. A deviation of 0.009 km/h still matches and 0.02 does
    // not. Horizontal 50 and the envelope are still set from preset 0.
    p.velocity = (50.0 + 0.009) * 5 / 18;
    p.vertical = 50;
    EXPECT_EQ(p.FindMatchingPreset(), 2);
    p.velocity = (50.0 + 0.02) * 5 / 18;
    EXPECT_EQ(p.FindMatchingPreset(), kNoMatchingPreset);

    // Clone carries the settings over but not the bypass state, so the copy starts with 0.
    p.bypass = 1;
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    const auto& c = static_cast<const DopplerProcess&>(*copy);
    EXPECT_EQ(c.velocity, p.velocity);
    EXPECT_EQ(c.vertical, 50);
    EXPECT_EQ(c.bypass, 0);
    p.SetDefaults();
    EXPECT_DOUBLE_EQ(p.velocity, kKmh100);
    EXPECT_EQ(p.horizontal, 10);
}

TEST_F(DopplerFiles, ChunksAndLegacyRuns)
{
    using namespace sdf;
    DopplerProcess p;
    Set(p, 20.0, 30, 40, 0);
    Write("d", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // The two positions are 16-bit members but are written as 32-bit chunks, and the velocity is
    // narrowed to a 32-bit float.
    EXPECT_EQ(Bytes("d"), File(Header() + Float(8193, 20.0f) + UInt32(8194, 30) + UInt32(8195, 40) +
                               Byte(8196, 0)));

    // Positions keep their low 16 bits, so 0x00020007 reads as 7, and any nonzero flag byte, such
    // as 7, is stored as 1. Truncated numbers become 0 instead of keeping the old value. In the
    // legacy rows all ids are 1, so the order alone tells the values apart.
    struct Case
    {
        const char* what;
        std::string body;
        bool legacy;
        double velocity;
        uint16_t horizontal, vertical;
        uint8_t envelope;
    } cases[] = {
        {"every value", Float(8193, 5.0f) + UInt32(8194, 0x00020007) + UInt32(8195, 9) + Byte(8196, 7), false,
         5.0, 7, 9, 1},
        {"short values are 0, a missing byte leaves the flag",
         Raw(8193, "\x01") + Raw(8194, "") + Raw(8195, "\x01\x02") + Raw(8196, ""), false, 0.0, 0, 0, 0},
        {"legacy: four in a row", Float(1, 6.0f) + UInt32(1, 20) + UInt32(1, 0x00010003) + Byte(1, 1), true, 6.0,
         20, 3, 1},
        {"legacy: the flag is missing", Float(1, 6.0f) + UInt32(1, 20) + UInt32(1, 3), true, 6.0, 20, 3, 0},
    };
    for (const Case& c : cases) {
        DopplerProcess q;
    // Start values of 1 make a number that was reset to 0 distinguishable from one that was left
    // alone.
    Set(q, 1.0, 1, 1, 0);
        if (c.legacy) {
            Put("b", File(c.body));
            Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { q.ReadSettingsPositional(r, it); });
        } else {
            Put("b", File(Container(4096, c.body)));
            Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { q.ReadSettings(r, it.Current()); });
        }
        EXPECT_EQ(q.velocity, c.velocity) << c.what;
        EXPECT_EQ(q.horizontal, c.horizontal) << c.what;
        EXPECT_EQ(q.vertical, c.vertical) << c.what;
        EXPECT_EQ(q.envelope, c.envelope) << c.what;
    }
}

TEST_F(DopplerFiles, SettingsStoreValues)
{
    // A missing entry gives the default, on. Of the stored texts, "07" reads as off just like "0",
    // and "yes" reads as on.
    struct Case
    {
        const char* envelope; // null: not stored
        uint8_t expect;
    } cases[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"07", 0}, {"yes", 1}};
    for (const Case& c : cases) {
        // Clears what the previous row stored, so that each row sees its own value or none at all.
        RemoveSettingValue(kSettingsCurrentUser, "Doppler", "DopplerEnvChange");
        if (c.envelope)
            WriteSettingString(kSettingsCurrentUser, "Doppler", "DopplerEnvChange", c.envelope);
        DopplerProcess p;
    // Values unlike the defaults show that loading sets all four members even when nothing is
    // stored for them.
    Set(p, 1.0, 1, 1, 7);
        LoadDopplerSettings(p);
        EXPECT_EQ(p.envelope, c.expect) << (c.envelope ? c.envelope : "none");
        EXPECT_DOUBLE_EQ(p.velocity, kKmh100);
        EXPECT_EQ(p.horizontal, 10);
        EXPECT_EQ(p.vertical, 10);
    }
    // The velocity is stored as text in km/h, so 180 loads as 50 m/s; the two positions are stored
    // as integers.
    WriteSettingString(kSettingsCurrentUser, "Doppler", "DopplerRelVelocity", "180");
    WriteSettingInt("Doppler", "DopplerRelListHorzPos", 25);
    WriteSettingInt("Doppler", "DopplerRelListVertPos", 60);
    DopplerProcess p;
    LoadDopplerSettings(p);
    EXPECT_DOUBLE_EQ(p.velocity, 50.0);
    EXPECT_EQ(p.horizontal, 25);
    EXPECT_EQ(p.vertical, 60);
}

} // namespace
