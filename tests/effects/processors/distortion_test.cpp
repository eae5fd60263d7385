// Distortion: the transfer curve from the formulas, the dry and wet mix, the
// parameters, presets and chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/distortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using DistortionChunks = EffectFiles;

// The curve as written down: slope k1 inside +-T1, k2 up to +-T2, k3 beyond.
double Curve(double x, double d, double level)
{
    // The offsets c2 and c3 make neighbouring pieces meet at t1 and t2. With d = 1 and level =
    // 0.5: t1 = 0.125, k1 = 1.66, k2 = 0.78, k3 = 0, c2 = 0.88 x 0.125 = 0.11 and c3 = 0.39 + 0.11
    // = 0.5, so the curve stays flat at 0.5 beyond t2.
    const double t1 = 0.25 * level, t2 = level;
    const double k2 = 1 - 0.22 * d, k1 = 1 + 0.66 * d, k3 = 1 - d;
    const double c2 = (k1 - k2) * t1, c3 = k2 * level + c2 - k3 * level;
    if (-t1 < x && x < t1)
        return k1 * x;
    if (x >= t1)
        return x < t2 ? k2 * x + c2 : k3 * x + c3;
    // Here x <= -t1. The offsets change sign, which makes the curve odd: Curve(-x) = -Curve(x).
    return x > -t2 ? k2 * x - c2 : k3 * x - c3;
}

// Runs a mono signal through the process. degree is a fraction from 0 to 1, level a linear
// amplitude and gain the wet share in percent. Reading 7 frames at a time shows that the result
// doesn't depend on how the reads are cut.
std::vector<float> Distort(double degree, float level, uint32_t gain, const std::vector<float>& x)
{
    DistortionProcess p;
    p.degree = degree;
    p.level = level;
    p.gain = gain;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    return ReadFrames(*out, LSoundTime(x.size()), 7);
}

TEST(DistortionStream, CurveAndMixFollowTheFormulas)
{
    // The input runs from -1.5 to 1.5 in steps of 0.025. It passes full scale so that the outer
    // piece is reached even at level 1.2.
    std::vector<float> x;
    for (int i = -60; i <= 60; ++i)
        x.push_back(i / 40.0f);
    struct Case
    {
        double degree;
        float level;
        uint32_t gain;
    } cases[] = {
        {0.5, 0.1f, 100}, {1.0, 0.5f, 100}, {0.3, 0.125f, 60}, {0.05, 0.3981072f, 100}, {0.8, 1.2f, 25}};
    for (const Case& c : cases) {
        const std::vector<float> y = Distort(c.degree, c.level, c.gain, x);
        for (size_t i = 0; i < x.size(); ++i) {
            // Gain is the wet percentage: at 60 the result is 0.4 x plus 0.6 times the curve.
            const double want =
                x[i] * (100.0 - c.gain) / 100.0 + Curve(x[i], c.degree, c.level) * c.gain / 100.0;
            ASSERT_NEAR(y[i], want, 2e-6) << c.degree << " " << c.level << " at " << x[i];
        }
    }
}

TEST(DistortionStream, DerivedValuesAndEdgeSettings)
{
    // The derived values are fixed by the constructor, so an empty source is enough as long as
    // nothing is read from the stream.
    DistortionStream s(LSoundSource(), 1.0, 0.5f, 100);
    EXPECT_FLOAT_EQ(s.t1, 0.125f);
    EXPECT_FLOAT_EQ(s.t2, 0.5f);
    EXPECT_FLOAT_EQ(s.k1, 1.66f);
    EXPECT_FLOAT_EQ(s.k2, 0.78f);
    EXPECT_FLOAT_EQ(s.k3, 0.0f);
    EXPECT_FLOAT_EQ(s.c2, 0.11f);
    EXPECT_FLOAT_EQ(s.c3, 0.5f);

    const std::vector<float> x = Noise(200, 4);
    // With degree 0 all three slopes are 1 and both offsets 0, so the samples must come back bit
    // for bit.
    EXPECT_EQ(Distort(0.0, 1.0f, 100, x), x); // identity
    EXPECT_EQ(Distort(0.7, 0.2f, 0, x), x);   // dry only
    // Level 0 puts both thresholds and both offsets at 0, which leaves the outer slope 1 - 0.25 =
    // 0.75 for every sample.
    const std::vector<float> outer = Distort(0.25, 0.0f, 100, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(outer[i], 0.75f * x[i]);
    // A stored gain above 100 % subtracts the dry signal rather than wrapping around.
    const std::vector<float> over = Distort(0.0, 1.0f, 300, x);
    // Gain 300 weighs the dry signal by -2 and the wet by 3. With the identity curve they add up
    // to x again, whereas 100 - 300 in unsigned arithmetic would give a huge dry weight.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(over[i], x[i], 1e-6);
}

TEST(DistortionProcess, Parameters)
{
    DistortionProcess p;
    EXPECT_EQ(p.GetParamCount(), 2);
    LSoundProcessParamInfo info;
    p.GetParamInfo(0, info);
    EXPECT_EQ(info.kind, LSoundProcessParamInfo::kReal);
    EXPECT_EQ(info.size, 8u);
    EXPECT_STREQ(info.name, "Degree");
    EXPECT_STREQ(info.unit, "%");
    EXPECT_EQ(info.minimum.As<double>(), 0.0);
    EXPECT_EQ(info.maximum.As<double>(), 100.0);
    EXPECT_EQ(info.current.As<double>(), 50.0);
    p.GetParamInfo(1, info);
    EXPECT_EQ(info.kind, LSoundProcessParamInfo::kDecibel);
    EXPECT_EQ(info.size, 4u);
    EXPECT_STREQ(info.name, "Level");
    EXPECT_STREQ(info.unit, "dB");
    EXPECT_EQ(info.minimum.As<int32_t>(), -32);
    EXPECT_EQ(info.maximum.As<int32_t>(), 0);
    EXPECT_EQ(info.current.As<int32_t>(), -20);

    // The parameter is in percent while the member is a fraction, so 30 is stored as 0.3.
    const double percent = 30.0;
    p.SetParam(0, &percent);
    EXPECT_DOUBLE_EQ(p.degree, 0.3);
    // A single signed byte is handed over although the parameter info gives a size of 4, so
    // SetParam must not read past the first byte. -6 dB becomes 10^(-6 / 20) = 0.50118723.
    const signed char db = -6;
    p.SetParam(1, &db);
    EXPECT_FLOAT_EQ(p.level, 0.50118723f);
    p.GetParamInfo(1, info);
    EXPECT_EQ(info.current.As<int32_t>(), -6);
    // The shown value goes straight back in: the low byte of the 32-bit -6 comes first on a
    // little-endian machine and is the signed char -6.
    p.SetParam(1, info.current.bytes);
    EXPECT_FLOAT_EQ(p.level, 0.50118723f);

    // Levels are rounded to whole decibels, 0.5 being -6.02 dB. Zero and negative levels have no
    // logarithm and show -127; 1e-7 (-140 dB) and 3e6 (about 129.5 dB) are held at the ends of the
    // range.
    struct Shown
    {
        float level;
        int32_t db;
    } shown[] = {{1.0f, 0}, {0.5f, -6}, {0.1f, -20}, {0.0f, -127}, {-1.0f, -127}, {1e-7f, -127}, {3e6f, 127}};
    for (const Shown& s : shown) {
        p.level = s.level;
        EXPECT_EQ(p.ShownLevel(), s.db) << s.level;
    }
}

TEST(DistortionProcess, PresetsMatchWithinTheirTolerances)
{
    DistortionProcess p;
    EXPECT_EQ(p.GetPresetCount(), 4);
    const char* names[] = {"Clip", "Heavy", "Medium", "Light"};
    const double degrees[] = {1.0, 0.6, 0.3, 0.1};
    const int dbs[] = {-32, -24, -18, -12};
    // The gain is no part of a preset: it must stay 55 through ApplyPreset and must not keep a
    // preset from matching.
    p.gain = 55;
    for (int i = 0; i < 4; ++i) {
        char name[kPresetNameSize] = {};
        p.GetPresetName(i, name);
        EXPECT_STREQ(name, names[i]);
        p.ApplyPreset(i);
        EXPECT_EQ(p.degree, degrees[i]);
        EXPECT_FLOAT_EQ(p.level, float(std::pow(10.0, dbs[i] / 20.0)));
        EXPECT_EQ(p.gain, 55u);
        EXPECT_EQ(p.FindMatchingPreset(), i);
    }
    // A difference of 0.005 in degree together with 1 dB still matches, while 0.02 in degree or 2
    // dB alone does not. The last row holds the default values, which belong to no preset.
    struct Near
    {
        double degree;
        int db;
        int32_t preset;
    } near[] = {{0.605, -23, 1}, {0.595, -25, 1}, {0.62, -24, -1},
                {0.6, -22, -1},  {0.6, -26, -1},  {0.5, -20, -1}};
    for (const Near& n : near) {
        p.degree = n.degree;
        p.level = float(std::pow(10.0, n.db / 20.0));
        EXPECT_EQ(p.FindMatchingPreset(), n.preset) << n.degree << " " << n.db;
    }
    p.ApplyPreset(7);
    EXPECT_EQ(p.degree, 0.5);
    p.SetDefaults();
    EXPECT_EQ(p.degree, 0.5);
    EXPECT_EQ(p.level, 0.1f);
    EXPECT_EQ(p.gain, 100u);
    p.gain = 12;
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    EXPECT_EQ(static_cast<DistortionProcess&>(*copy).gain, 12u);
}

TEST_F(DistortionChunks, WrittenInTheChunkLayoutAndReadInAnyForm)
{
    DistortionProcess p;
    p.degree = 0.3;
    p.level = 0.25f;
    p.gain = 80;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // Degree and level are stored as 32-bit floats after the header container. The gain of 80 has
    // no chunk, so it is lost on a round trip.
    EXPECT_EQ(Bytes("a"), sdf::File(sdf::Header() + sdf::Float(8192, 0.3f) + sdf::Float(8194, 0.25f)));

    // Clears the two low mantissa bytes of the default level: 0x3DCCCCCD becomes 0x3DCC0000, or
    // 0.099609375. A two-byte level chunk is expected to have this effect.
    float partly = 0.1f;
    std::memcpy(&partly, "\x00\x00", 2);
    // The forms differ when data is short: a short degree or fixed-point level reads as 0, but a
    // short float level overwrites just the bytes it has. Values without a chunk keep the defaults
    // 0.5 and 0.1, and the chunk with id 7 is passed over.
    struct Case
    {
        const char* what;
        std::string body;
        double degree;
        float level;
    } cases[] = {
        {"any order", sdf::Float(8194, 0.25f) + sdf::UInt32(7, 1) + sdf::Header(1) + sdf::Float(8192, 0.3f),
         double(0.3f), 0.25f},
        {"the older fixed-point level", sdf::UInt32(8193, 32768), 0.5, 0.25f},
        {"a short fixed-point level", sdf::Raw(8193, "\x01"), 0.5, 0.0f},
        {"a short degree", sdf::Raw(8192, std::string("\x00\x00", 2)), 0.0, 0.1f},
        {"a short level replaces its leading bytes", sdf::Raw(8194, std::string("\x00\x00", 2)), 0.5, partly},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(4096, c.body)));
        DistortionProcess back;
        // A value other than the default 100 shows that reading leaves the gain alone.
        back.gain = 33;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.degree, c.degree) << c.what;
        EXPECT_EQ(back.level, c.level) << c.what;
        EXPECT_EQ(back.gain, 33u) << c.what;
    }

    // The positional form goes by order and not by id: the ids 1 and 99 still fill degree first
    // and level second.
    Put("c", sdf::File(sdf::Float(1, 0.75f) + sdf::Float(99, 0.5f)));
    DistortionProcess positional;
    Read("c", [&](LSDFReader& r, LSDFChunkIterator& it) { positional.ReadSettingsPositional(r, it); });
    EXPECT_EQ(positional.degree, 0.75);
    EXPECT_EQ(positional.level, 0.5f);
}

} // namespace
