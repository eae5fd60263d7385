// The transfer-curve compressor: the "DRCPoints" curve in the settings store,
// the 256-entry gain table and its lookup, block and per-sample gain
// control, look-ahead, positions and the dialogs' constructor.

#include "audio/stream/test_sources.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/curve_compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using DRCPoints = EffectFiles;

double Db(double db)
{
    return std::pow(10.0, db / 20.0);
}

void Store(const char* name, int v)
{
    WriteSettingInt("DRCPoints", name, v);
}

void StoreCurve(const std::vector<std::pair<int, int>>& points, int count)
{
    Store("NumPoints", count);
    for (size_t i = 0; i < points.size(); ++i) {
        Store(("Point" + std::to_string(i) + "DBIn").c_str(), points[i].first);
        Store(("Point" + std::to_string(i) + "DBOut").c_str(), points[i].second);
    }
}

std::string Stored(const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "DRCPoints", name, "(absent)", text);
    return text;
}

void ExpectDefaultCurve(const LEQCurve& c, const char* what)
{
    ASSERT_EQ(c.PointCount, 2u) << what;
    EXPECT_EQ(c.Points[0].frequency, -60.0f) << what;
    EXPECT_EQ(c.Points[0].gain, -60.0f) << what;
    EXPECT_EQ(c.Points[1].frequency, 0.0f) << what;
    EXPECT_EQ(c.Points[1].gain, 0.0f) << what;
}

TEST_F(DRCPoints, ReadWithFullValidation)
{
    LEQCurve none;
    ReadDRCCurvePoints(none, "DRCPoints");
    ExpectDefaultCurve(none, "nothing stored");

    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> points;
        int count;
        bool valid;
    } cases[] = {
        {"three points, middle in any order", {{-60, -60}, {-20, -40}, {0, -10}}, 3, true},
        {"64 points", {}, 64, true},
        {"65 points", {}, 65, false},
        {"one point", {{-60, -60}}, 1, false},
        {"first at -59", {{-59, -60}, {0, 0}}, 2, false},
        {"last at -1", {{-60, -60}, {-1, 0}}, 2, false},
        {"an output of +1", {{-60, -60}, {-30, 1}, {0, 0}}, 3, false},
        {"an input of -61 between", {{-60, -60}, {-61, -30}, {0, 0}}, 3, false},
        {"a missing point key", {{-60, -60}, {0, 0}}, 3, false},
    };
    for (Case c : cases) {
        if (c.count == 64 || c.count == 65) {
            c.points.clear();
            for (int i = 0; i < c.count; ++i) {
                const int in = i == 0 ? -60 : (i == c.count - 1 ? 0 : -59 + i % 59);
                c.points.push_back({in, -30});
            }
        }
        DeleteSetting("DRCPoints", "Point2DBIn");
        DeleteSetting("DRCPoints", "Point2DBOut");
        StoreCurve(c.points, c.count);
        LEQCurve curve;
        ReadDRCCurvePoints(curve, "DRCPoints");
        if (!c.valid) {
            ExpectDefaultCurve(curve, c.what);
            continue;
        }
        ASSERT_EQ(curve.PointCount, uint64_t(c.count)) << c.what;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(curve.Points[i].frequency, float(c.points[size_t(i)].first)) << c.what;
            EXPECT_EQ(curve.Points[i].gain, float(c.points[size_t(i)].second)) << c.what;
        }
    }

    // Points read before the failure stay past the count.
    StoreCurve({{-60, -50}, {-40, -30}, {-20, -10}, {-5, -5}}, 4);
    LEQCurve kept;
    ReadDRCCurvePoints(kept, "DRCPoints");
    ExpectDefaultCurve(kept, "last point not at 0");
    EXPECT_EQ(kept.Points[2].frequency, -20.0f);
    EXPECT_EQ(kept.Points[2].gain, -10.0f);
}

TEST_F(DRCPoints, WriterTruncatesAndSkipsOversizedCurves)
{
    LEQCurve c;
    c.PointCount = 3;
    c.Points[0] = {-60.0f, -60.0f};
    c.Points[1] = {-12.7f, -20.9f};
    c.Points[2] = {0.0f, -0.5f};
    WriteDRCCurvePoints(c);
    EXPECT_EQ(Stored("NumPoints"), "3");
    EXPECT_EQ(Stored("Point1DBIn"), "-12");
    EXPECT_EQ(Stored("Point1DBOut"), "-20");
    EXPECT_EQ(Stored("Point2DBOut"), "0");
    LEQCurve back;
    ReadDRCCurvePoints(back, "DRCPoints");
    ASSERT_EQ(back.PointCount, 3u);
    EXPECT_EQ(back.Points[1].frequency, -12.0f);

    LEQCurve big;
    big.PointCount = 65;
    WriteDRCCurvePoints(big);
    EXPECT_EQ(Stored("NumPoints"), "3");
}

// The curve's output at input x, by straight lines between the points.
double CurveAt(const std::vector<LEQPoint>& p, double x)
{
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (x >= p[i].frequency && x <= p[i + 1].frequency && p[i + 1].frequency > p[i].frequency)
            return p[i].gain + (x - p[i].frequency) * (p[i + 1].gain - p[i].gain) / (p[i + 1].frequency - p[i].frequency);
    return x;
}

TEST(CurveGainTable, EntriesFollowTheCurve)
{
    struct Case
    {
        const char* what;
        std::vector<LEQPoint> points;
        double slope; // steepest dB of gain per dB of input
    } cases[] = {
        {"straight line", {{-60, -60}, {0, 0}}, 0.0},
        {"3:1 above -20", {{-60, -60}, {-20, -20}, {0, -13.333333f}}, 2.0 / 3},
        {"held at -12", {{-60, -60}, {-12, -12}, {0, -12}}, 1.0},
        {"expander", {{-60, -60}, {-44, -60}, {-40, -40}, {0, 0}}, 4.0},
    };
    for (const Case& c : cases) {
        float table[kCurveTableSize];
        FillCurveGainTable(c.points.data(), c.points.size(), table);
        for (int k = 0; k < kCurveTableSize; ++k) {
            // An entry holds the gain at a level up to one step (0.234 dB)
            // above its nominal one: pairs start at truncated entries.
            const double x = k * 0.234375 - 60.0;
            const double want = CurveAt(c.points, x) - x;
            ASSERT_NEAR(20 * std::log10(table[k]), want, c.slope * 0.234375 + 1e-3) << c.what << " entry " << k;
        }
    }
    float line[kCurveTableSize];
    const LEQPoint straight[2] = {{-60, -60}, {0, 0}};
    FillCurveGainTable(straight, 2, line);
    for (float g : line)
        ASSERT_FLOAT_EQ(g, 1.0f);
}

TEST(CurveGainTable, IncompleteCurvesStillGiveAFullTable)
{
    // Three points between -30 and -10 dB: every entry finite, the ends taken
    // from the nearest set entry.
    const LEQPoint middle[3] = {{-30, -30}, {-20, -26}, {-10, -10}};
    float t[kCurveTableSize];
    FillCurveGainTable(middle, 3, t);
    for (int k = 0; k < kCurveTableSize; ++k)
        ASSERT_TRUE(std::isfinite(t[k]) && t[k] > 0.0f) << k;
    // Pairs cover entries 128 (-30 dB) to 212 (just below -10 dB).
    const std::vector<LEQPoint> pts(middle, middle + 3);
    for (int k = 128; k <= 212; ++k) {
        const double x = k * 0.234375 - 60.0;
        ASSERT_NEAR(20 * std::log10(t[k]), CurveAt(pts, x) - x, 0.6 * 0.234375 + 1e-3) << k;
    }
    EXPECT_EQ(t[128], 1.0f);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(t[k], t[128]) << k;
    for (int k = 213; k < kCurveTableSize; ++k)
        ASSERT_EQ(t[k], t[212]) << k;
    // Inputs above 0 dB are held at 0; fewer than two points give 1.0.
    const LEQPoint beyond[2] = {{-60, -60}, {12, 12}};
    FillCurveGainTable(beyond, 2, t);
    for (int k = 0; k < kCurveTableSize; ++k)
        ASSERT_TRUE(std::isfinite(t[k])) << k;
    const LEQPoint one[1] = {{-30, -10}};
    FillCurveGainTable(one, 1, t);
    for (float g : t)
        ASSERT_EQ(g, 1.0f);
    const LEQPoint same[2] = {{-30, -10}, {-30, -20}};
    FillCurveGainTable(same, 2, t);
    for (float g : t)
        ASSERT_EQ(g, 1.0f);
}

TEST(CurveGainTable, LookupHoldsTheIndexAndInterpolates)
{
    float t[kCurveTableSize];
    for (int k = 0; k < kCurveTableSize; ++k)
        t[k] = float(k + 1) / 256.0f;
    struct Case
    {
        float level;
        double gain; // linear
    } cases[] = {
        {-127.0f, 1.0 / 256},                  // p held at 1: entry 0
        {-60.0f, 1.0 / 256},                   // p = 0
        {-30.0f, 128.0 / 256},                 // p = 128: entry 127
        {-60.0f + 100.5f * 60 / 256, 100.5 / 256}, // halfway between 99 and 100
        {0.0f, 255.0 / 256},                   // p held at 255: entry 254
        {20.0f, 255.0 / 256},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CurveGainDb(t, c.level), 20 * std::log10(c.gain), 1e-4) << c.level;
    t[0] = 0.0f;
    EXPECT_EQ(CurveGainDb(t, -100.0f), -127.0f);
}

LSoundSource In(std::vector<float> x, uint8_t ch = 1, int32_t rate = 44100)
{
    return LSoundSource(new TestBufferSource(rate, ch, std::move(x), 1.0f));
}

CurveCompressorStream* Make(LSoundSource& out, LSoundSource in, const std::vector<LEQPoint>& points,
                            const CurveCompressorSettings& s)
{
    float table[kCurveTableSize];
    FillCurveGainTable(points.data(), points.size(), table);
    auto* stream = new CurveCompressorStream(in, table, s);
    out = LSoundSource(stream);
    return stream;
}

TEST(CurveCompressorStream, BlockLengthFromTheWindow)
{
    struct Case
    {
        int32_t window, rate;
        LSoundTime block;
    } cases[] = {{20, 44100, 882}, {200, 44100, 4096}, {20, 48000, 960}, {0, 44100, 1}, {1, 8000, 8}};
    for (const Case& c : cases) {
        CurveCompressorSettings s;
        s.window = c.window;
        LSoundSource out;
        CurveCompressorStream* st = Make(out, In({0.0f}, 1, c.rate), {{-60, -60}, {0, 0}}, s);
        EXPECT_EQ(st->BlockFrames(), c.block) << c.window << " ms";
        EXPECT_EQ(st->GetPeakBound(), 4194303.0f);
    }
}

TEST(CurveCompressorStream, StraightLinePassesTheInputInBothModes)
{
    const std::vector<float> x = Noise(2 * 10000, 5);
    for (bool block : {true, false}) {
        for (LSoundTime piece : {LSoundTime(1000), LSoundTime(4096)}) {
            CurveCompressorSettings s;
            s.block_mode = block;
            LSoundSource out;
            Make(out, In(x, 2), {{-60, -60}, {0, 0}}, s);
            const std::vector<float> y = ReadFrames(*out, 8000, piece);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR(y[i], x[i], 1e-6) << (block ? "block " : "sample ") << i;
        }
    }
}

// The gain in dB at each frame of a run where the input is a constant c.
std::vector<double> GainsDb(const std::vector<float>& y, float c)
{
    std::vector<double> g(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        g[i] = 20 * std::log10(std::fabs(y[i] / c));
    return g;
}

TEST(CurveCompressorStream, BlockGainFallsAndRisesNoFasterThanAttackAndRelease)
{
    // Held at -40 dB above -40 dB in: a full-scale sine wants -40 dB of gain;
    // a sine at 0.001 measures -60 dB, where the curve keeps the gain at 0 dB.
    const std::vector<LEQPoint> curve = {{-60, -60}, {-40, -40}, {0, -40}};
    const size_t b = 882;
    const std::vector<float> loud = Sine(1000.0, 44100.0, b * 12, 1.0f);
    const std::vector<float> quiet = Sine(1000.0, 44100.0, b * 40, 0.001f);
    std::vector<float> x = quiet;
    x.resize(b * 4);
    x.insert(x.end(), loud.begin(), loud.end());
    x.insert(x.end(), quiet.begin(), quiet.end());
    struct Case
    {
        uint32_t attack, release;
        double fall, rise; // at most, dB per block
    } cases[] = {{20, 500, 10.0, 0.4}, {40, 100, 5.0, 2.0}};
    for (const Case& c : cases) {
        CurveCompressorSettings s;
        s.attack = c.attack;
        s.release = c.release;
        LSoundSource out;
        Make(out, In(x), curve, s);
        const std::vector<float> y = ReadFrames(*out, LSoundTime(x.size()), 1000);
        // The gain near a block start, from the first sample at least half
        // the sine's amplitude.
        auto gain_at = [&](size_t block) {
            const float amp = block >= 4 && block < 16 ? 1.0f : 0.001f;
            size_t j = block * b;
            while (std::fabs(x[j]) < 0.5f * amp)
                ++j;
            return 20 * std::log10(std::fabs(y[j] / x[j]));
        };
        double previous = gain_at(3);
        EXPECT_NEAR(previous, 0.0, 0.1) << c.attack;
        for (size_t k = 4; k < 16; ++k) {
            const double g = gain_at(k);
            EXPECT_GE(g, previous - c.fall - 1e-3) << c.attack << " block " << k;
            previous = g;
        }
        EXPECT_NEAR(previous, -40.0, 0.5) << c.attack;
        for (size_t k = 16; k < 55; ++k) {
            const double g = gain_at(k);
            EXPECT_LE(g, previous + c.rise + 1e-3) << c.release << " block " << k;
            previous = g;
        }
        EXPECT_GT(previous, -40.0 + 5 * c.rise) << c.release;
    }
}

TEST(CurveCompressorStream, PerSampleGainMovesInDecibelStepsPerFrame)
{
    // A flat side chain equals the input, so a constant input gives a
    // constant curve gain: -30 dB for 0.5 in with the curve held at -36.
    const std::vector<LEQPoint> curve = {{-60, -60}, {-36, -36}, {0, -36}};
    const float level = 0.5f;
    const double want = -36.0 - 20 * std::log10(level);
    struct Case
    {
        uint32_t attack;
        double step; // dB per frame
    } cases[] = {{20, 10.0 / 20 * 1000 / 44100}, {100, 10.0 / 100 * 1000 / 44100}, {0, 1e9}};
    for (const Case& c : cases) {
        CurveCompressorSettings s;
        s.block_mode = false;
        s.attack = c.attack;
        LSoundSource out;
        Make(out, In(std::vector<float>(30000, level)), curve, s);
        const std::vector<double> g = GainsDb(ReadFrames(*out, 20000, 2048), level);
        for (size_t i = 0; i < 20000; ++i) {
            // While falling: exactly the attack's step per frame; then the
            // curve's gain, whose table entries sit up to 0.23 dB off their
            // nominal levels (a slope of 1 dB of gain per dB here).
            const double falling = -c.step * double(i + 1);
            if (falling > want + 0.3) {
                ASSERT_NEAR(g[i], falling, 0.01) << c.attack << " frame " << i;
            }
            ASSERT_GE(g[i], falling - 0.01) << c.attack << " frame " << i;
            ASSERT_NEAR(g[i], std::max(want, falling), 0.3) << c.attack << " frame " << i;
        }
    }
}

TEST(CurveCompressorStream, SideChainLooksAhead)
{
    // A quiet bed with a loud burst; the curve takes loud levels down by 38 dB.
    // Per sample, attack and release 0: the gain drops exactly look-ahead
    // frames before the burst, and the burst itself passes untouched.
    const std::vector<LEQPoint> curve = {{-60, -60}, {-20, -20}, {0, -40}};
    std::vector<float> x(20000, 0.001f);
    const size_t f = 12000;
    for (size_t i = f; i < f + 100; ++i)
        x[i] = 0.9f;
    CurveCompressorSettings s;
    s.block_mode = false;
    s.attack = 0;
    s.release = 0;
    s.lookahead = 10; // 441 frames
    LSoundSource out;
    CurveCompressorStream* st = Make(out, In(x), curve, s);
    EXPECT_EQ(st->LookaheadFrames(), 441);
    const std::vector<float> y = ReadFrames(*out, 20000, 1024);
    const double loud_gain = Db(-20 + (20 * std::log10(0.9) + 20) * -1.0 - 20 * std::log10(0.9));
    for (size_t i = 0; i < 20000; ++i) {
        const bool ducked = i >= f - 441 && i < f + 100 - 441;
        const double want = ducked ? 0.001 * loud_gain : x[i];
        // The table's entries sit up to a step (0.23 dB) off their nominal
        // levels, and the curve's slope there is -2 dB of gain per dB.
        ASSERT_NEAR(y[i], want, (ducked ? 0.06 : 1e-6) * std::fabs(want)) << i;
    }
}

TEST(CurveCompressorStream, PositionSeekAndGrowingLength)
{
    const std::vector<float> x = Noise(50000, 9);
    auto* src = new TestBufferSource(44100, 1, x, 1.0f);
    LSoundSource in(src);
    CurveCompressorSettings s;
    LSoundSource out;
    Make(out, in, {{-60, -60}, {0, 0}}, s);
    EXPECT_EQ(out->GetPosition(), 0);
    std::vector<float> y(1000);
    out->Read(y.data(), 1000);
    EXPECT_EQ(out->GetPosition(), 1000);
    out->Read(y.data(), 900);
    EXPECT_EQ(out->GetPosition(), 1900);
    out->Seek(30000);
    EXPECT_EQ(out->GetPosition(), 30000);
    out->Read(y.data(), 1000);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(y[i], x[30000 + i], 1e-6) << i;
    EXPECT_EQ(out->GetPosition(), 31000);
    EXPECT_EQ(out->GetLength(), 50000);
    src->growing = true;
    EXPECT_EQ(out->GetLength(), 50000 - 2 * 882);
}

TEST(CurveCompressorStream, DialogConstructorWithOutputAttenuation)
{
    LEQCurve c;
    c.PointCount = 2;
    c.Points[0] = {-60, -60};
    c.Points[1] = {0, 0};
    const LdB<signed char> zero(0);
    const float att = 6.0f;
    const std::vector<float> x = Noise(5000, 3);
    CurveCompressorStream s(In(x), &c, 0, 20, 500, 0, 20, &zero, &zero, &zero, 1, &att);
    EXPECT_NEAR(s.OutputGain(), 1.0 / Db(6.0), 1e-7);
    std::vector<float> y(2000);
    s.Read(y.data(), 2000);
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_NEAR(y[i], x[i] / Db(6.0), 1e-6) << i;

    // More than 64 points: a table of 1.0; without input: silence, status 2.
    c.PointCount = 65;
    CurveCompressorStream big(In(x), &c, 1, 20, 500, 0, 20, &zero, &zero, &zero, 0, &att);
    for (int k = 0; k < kCurveTableSize; ++k)
        ASSERT_EQ(big.GainTable()[k], 1.0f);
    EXPECT_EQ(big.OutputGain(), 1.0f);
    CurveCompressorStream none(LSoundSource(), &c, 1, 20, 500, 0, 20, &zero, &zero, &zero, 0, &att);
    EXPECT_NE(none.GetStatus(), kStreamOk);
    y.assign(10, 1.0f);
    none.Read(y.data(), 10);
    EXPECT_EQ(y, std::vector<float>(10, 0.0f));
}

} // namespace
