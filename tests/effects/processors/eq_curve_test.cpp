// The equaliser curve: its response in points and in bands, the graph axis
// both ways, and the "EQPoints" settings.

#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/frequency_response.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using EQPointsSettings = EffectFiles;

double Db(double pct)
{
    return 20.0 * std::log10(pct / 100.0);
}

LEQCurve Points(std::initializer_list<std::pair<float, float>> points)
{
    LEQCurve c;
    for (const auto& p : points)
        c.Points[c.PointCount++] = {p.first, p.second};
    return c;
}

using Gains = std::array<double, kResponseBins>;

Gains Filled(const LEQCurve& c, double rate)
{
    LFrequencyResponseProcess r;
    r.gains.fill(-1.0); // every bin must be written
    c.FillFrequencyResponse(r, rate);
    return r.gains;
}

TEST(EQCurveResponse, PointMode)
{
    Gains flat = Filled(Points({{10, 0}, {20000, 0}}), 44100);
    for (int k = 0; k < kResponseBins; ++k)
        ASSERT_NEAR(flat[k], 100.0, 1e-4) << k;
    const std::vector<float> kernel = DesignResponseKernel(flat.data());
    for (int j = 0; j < kResponseTaps; ++j)
        ASSERT_NEAR(kernel[j], j == 2047 ? 1.0f : 0.0f, 1e-6) << j;

    Gains single = Filled(Points({{500, -6}}), 44100);
    for (int k = 0; k < kResponseBins; ++k)
        ASSERT_NEAR(single[k], 50.118723, 1e-4) << k;

    // bin(1000) = 92 ends the first segment at bin 91, start(1000) = 91
    // begins the second there, and the second write wins.
    Gains overlap = Filled(Points({{10, 0}, {1000, -20}, {20000, 0}}), 44100);
    EXPECT_NEAR(overlap[0], 100.0, 1e-4);
    EXPECT_NEAR(overlap[90], 100.0 + 90 * (10.0 - 100.0) / 92, 1e-4);
    EXPECT_NEAR(overlap[91], 10.0, 1e-4);
    const double slope = (100.0 - 10.0) / (1858 - 91); // to bin(20000) = 1858
    EXPECT_NEAR(overlap[92], 10.0 + slope, 1e-4);
    EXPECT_NEAR(overlap[1857], 10.0 + 1766 * slope, 1e-3);
    EXPECT_NEAR(overlap[1858], 100.0, 1e-4);
    EXPECT_NEAR(overlap[2048], 100.0, 1e-4);

    // A first point above 10 Hz holds its gain below it.
    Gains lead = Filled(Points({{1000, -20}, {2000, -20}}), 44100);
    EXPECT_NEAR(lead[0], 10.0, 1e-4);
    EXPECT_NEAR(lead[90], 10.0, 1e-4);
    EXPECT_NEAR(lead[2048], 10.0, 1e-4);

    // Rate 0 is 44100.
    const LEQCurve c = Points({{10, -3}, {700, 6}, {5000, -12}, {20000, 0}});
    EXPECT_EQ(Filled(c, 0), Filled(c, 44100));
    EXPECT_EQ(Filled(c, -5), Filled(c, 44100));

    // Out of order points write nothing of their own, yet every bin is covered.
    Gains disorder = Filled(Points({{10, 0}, {5000, -6}, {100, -12}}), 44100);
    for (int k = 0; k < kResponseBins; ++k)
        ASSERT_GE(disorder[k], 0.0) << k;
}

LEQCurve Bands(std::initializer_list<LEQBand> bands)
{
    LEQCurve c = Points({{10, -20}, {20000, -20}});
    c.BandMode = 1;
    for (const LEQBand& b : bands)
        c.Bands[c.BandCount++] = b;
    return c;
}

TEST(EQCurveResponse, BandMode)
{
    // Two bands are not enough: the points decide.
    Gains two = Filled(Bands({{1000, 12, 1.0f}, {5000, 6, 2.0f}}), 44100);
    EXPECT_NEAR(two[500], 10.0, 1e-4);

    Gains zero = Filled(Bands({{100, 0, 1.0f}, {1000, 0, 1.0f}, {9000, 0, 3.0f}}), 44100);
    for (int k = 0; k < kResponseBins; ++k)
        ASSERT_NEAR(zero[k], 100.0, 1e-9) << k;

    // A Gaussian in frequency whose full width at half its dB height is c / Q.
    Gains one = Filled(Bands({{100, 0, 1.0f}, {1000, 12, 1.0f}, {9000, 0, 3.0f}}), 44100);
    EXPECT_NEAR(Db(one[93]), 12.0, 0.01); // 1000.8 Hz
    // 500 Hz lies between bins 46 (495 Hz) and 47 (505.8 Hz), 1500 Hz between 139 and 140.
    EXPECT_LT(Db(one[46]), 6.0);
    EXPECT_GT(Db(one[47]), 6.0);
    EXPECT_GT(Db(one[139]), 6.0);
    EXPECT_LT(Db(one[140]), 6.0);
    const double x = 46 / 4098.0 * 44100 - 1000;
    EXPECT_NEAR(Db(one[46]), 12.0 * std::exp(-x * x * 4 * std::log(2.0) / 1e6), 1e-6);

    // A band of no width adds nothing instead of NaN.
    Gains narrow = Filled(Bands({{0, 12, 1.0f}, {1000, 0, 1.0f}, {2000, 0, 1.0f}}), 44100);
    for (int k = 0; k < kResponseBins; ++k)
        ASSERT_NEAR(narrow[k], 100.0, 1e-9) << k;
}

TEST(EQCurveGraph, ScreenToCurve)
{
    // A plot of 400 x 160 pixels inside a margin of 10: x 10..410, y 10 (+20 dB) .. 170 (-60 dB).
    struct Case
    {
        uint16_t x, y;
        bool log;
        double frequency;
        float gain;
    } cases[] = {
        {10, 10, false, 10.036, 20}, // the left edge is never exactly 10 Hz
        {10, 10, true, 10.009211, 20},
        {5, 250, false, 10.036, -100}, // left of the plot; far below it
        {410, 170, false, 20000, -60},
        {410, 170, true, 20000, -60},
        {900, 9, false, 20000, 21}, // past the right edge; 80.5 rounds up
        {110, 90, false, 100, -20}, // a quarter across, half way down
        {110, 90, true, 100, -20},
        {210, 89, false, 1000, -19}, // 40.5 rounds away from zero
        {211, 91, false, 1090, -20}, // 39.5 too
        {211, 91, true, 1023.293, -20},
        {311, 171, true, 11023.293, -61}, // just right of three quarters; -0.5 rounds to -1
        {311, 171, false, 10100, -61},
        {290, 306, false, 8200, -127}, // -128 is not a level
    };
    for (const Case& c : cases) {
        LEQCurve curve;
        curve.PointCount = 1;
        curve.LogFrequencyScale = c.log;
        curve.ScreenPoints[0] = {c.x, c.y};
        curve.ScreenToCurve(420, 180, 10);
        EXPECT_NEAR(curve.Points[0].frequency, c.frequency, c.frequency * 1e-5)
            << c.x << "," << c.y << " " << c.log;
        EXPECT_EQ(curve.Points[0].gain, c.gain) << c.x << "," << c.y;
    }

    // Only the counted points change, and a plot without room changes nothing.
    LEQCurve curve;
    curve.PointCount = 0;
    curve.Points[0] = {123.0f, 4.0f};
    curve.ScreenToCurve(420, 180, 10);
    EXPECT_EQ(curve.Points[0].frequency, 123.0f);
    curve.PointCount = 1;
    curve.ScreenToCurve(20, 180, 10);
    curve.ScreenToCurve(420, 19, 10);
    EXPECT_EQ(curve.Points[0].frequency, 123.0f);
    EXPECT_EQ(curve.Points[0].gain, 4.0f);
}

TEST(EQCurveGraph, CurveToScreen)
{
    struct Case
    {
        double f, d;
        bool log;
        int32_t x, y;
    } cases[] = {
        {10, 20, false, 10, 10},    {5, -60, false, 10, 170},     {100, 0, false, 110, 50},
        {100, 0, true, 110, 50},    {1000, -30, false, 210, 110}, {55, -20, false, 60, 90},
        {10000, 0, false, 310, 50}, {15000, 0, false, 360, 50},   {20000, 0, true, 410, 50},
        {99999, 0, false, 410, 50}, {10500, 0, true, 310, 50},    {11000, 0, true, 310, 50},
        {31.63, 0, true, 60, 50},
    };
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        CurveToScreen(c.f, c.d, c.log, 420, 180, 10, &x, &y);
        EXPECT_EQ(x, c.x) << c.f << " " << c.log;
        EXPECT_EQ(y, c.y) << c.d;
    }
    // Screen to curve and back lands on the same pixel for points inside the plot.
    for (bool log : {false, true})
        for (uint16_t px = 12; px <= 410; px += 7) {
            LEQCurve curve;
            curve.PointCount = 1;
            curve.LogFrequencyScale = log;
            curve.ScreenPoints[0] = {px, 50};
            curve.ScreenToCurve(420, 180, 10);
            int32_t x = 0, y = 0;
            CurveToScreen(curve.Points[0].frequency, curve.Points[0].gain, log, 420, 180, 10, &x, &y);
            EXPECT_NEAR(x, px, 1) << px << " " << log;
            EXPECT_EQ(y, 50);
        }
}

TEST_F(EQPointsSettings, WritesTruncatedPointsAndNothingFor65)
{
    LEQCurve curve = Points({{10.9f, -0.5f}, {1234.99f, -5.7f}, {20000.0f, 12.3f}});
    WriteSettingInt("EQPoints", "Point5Freq", 777);
    WriteEQPointsSettings(curve);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", -1), 3);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point0Freq", -1), 10);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point0Amp", -1), 0);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Freq", -1), 1234);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Amp", -1), -5);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point2Freq", -1), 20000);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point2Amp", -1), 12);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point5Freq", -1), 777);

    LEQCurve many;
    many.PointCount = 65;
    WriteEQPointsSettings(many);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", -1), 3);
    many.PointCount = 64;
    WriteEQPointsSettings(many);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", -1), 64);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point63Amp", -1), 0);
}

} // namespace
