#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/level_meter.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Rgb = std::array<int, 3>;

constexpr int kId = 7;
// 312 x 40 pixels: a bar of 300 x 20 from (0, 20), the lamp at x 302..311.
constexpr int kW = 312, kH = 40;

class LevelMeter : public ToolkitUi
{
protected:
    void Open(bool light = false)
    {
        meter = std::make_unique<LDBDisplayHorizontal>(light);
        win.Open({100, 100, 400, 300});
        win.charWidthPixels = 8;
        AddPaintControlHost(&win, kId);
        meter->Attach(&win, kId);
        ASSERT_TRUE(meter->view);
        win.PlaceSubview(meter->view.get(), 0, 0, kW, kH);
        meter->UpdateSizeFromView();
        meter->OnSize();
        ASSERT_EQ(meter->width, kW);
        ASSERT_EQ(meter->height, kH);
    }
    void TearDown() override
    {
        if (meter)
            meter->Detach();
        meter.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void SetLevels(std::initializer_list<int> dbs)
    {
        meter->levels.count = uint8_t(dbs.size());
        int i = 0;
        for (int db : dbs)
            meter->levels.levels[i++] = LdB<signed char>(static_cast<signed char>(db));
    }
    // Paints the whole meter into a fresh buffer.
    void Paint()
    {
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = kW;
        f.height = kH;
        ASSERT_TRUE(shot.Create(f));
        LImageBufferDirectPaintContext paint(&shot);
        paint.area = {0, 0, double(kW), double(kH)};
        meter->Paint(paint);
    }
    Rgb At(int x, int y) const
    {
        const uint8_t* p = shot.Pixels() + y * shot.format.rowStride + x * 4;
        return {p[2], p[1], p[0]};
    }
    void SetEnabled(bool on) { static_cast<LCocoaPaintControlImpl*>(meter->view.get())->SetEnabled(on); }
    std::string Tip() const { return meter->view->ToolTip(); }

    RecordingWindow win;
    std::unique_ptr<LDBDisplayHorizontal> meter;
    LImageBuffer shot;
};

const Rgb kBarArea{39, 39, 46};
const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 20, 37};
const Rgb kLampGood{72, 201, 108};

Rgb ColourOf(const LGuiColor& c)
{
    return {c.rgb.Red8(), c.rgb.Green8(), c.rgb.Blue8()};
}

TEST(LevelMeterScale, TickStepByCharacterWidths)
{
    struct Case
    {
        int barWidth;
        double cw;
        int step;
    } cases[] = {
        {300, 8, 6},  // 360 is not below 300; 186 is
        {361, 8, 3},  // 360 < 361
        {360, 8, 6},  // equal is not enough
        {187, 8, 6},  // R(186.4) = 186 < 187
        {186, 8, 12}, //
        {50, 0, 3},   // without a window every width takes the finest step
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelMeterTickStep(c.barWidth, c.cw), c.step) << c.barWidth << " " << c.cw;
}

TEST(LevelMeterScale, ColumnColoursOfTheTwoSegmentsAndTheThreshold)
{
    const uint8_t colours[12] = {7, 234, 103, 255, 0, 0, 234, 240, 255, 120, 0, 0};
    struct Case
    {
        int x, thr, low, high, red;
        Rgb rgb;
    } cases[] = {
        {0, 300, -48, 0, 0, {7, 103, 0}},      // segment 1 start
        {75, 300, -48, 0, 0, {120, 179, 0}},   // t 0.5: 7 + 113.5, 103 + 76
        {150, 300, -48, 0, 0, {234, 255, 0}},  // the middle is segment 1's end
        {225, 300, -48, 0, 0, {237, 187, 0}},  // segment 2 at t 0.5: 234 + 3, 255 - 67.5
        {299, 300, -48, 0, 0, {239, 120, 0}},  // t 149/150, truncated
        {262, 262, -48, 0, -6, {0, 0, 0}},     // the threshold column is black
        {263, 262, -48, 0, -6, {255, 20, 37}}, // past it red
        {0, 1, -48, 0, -47, {0, 0, 0}},     // a threshold of at most 1 pixel: black...
        {1, 1, -48, 0, -47, {0, 0, 0}},
        {2, 1, -48, 0, -47, {255, 20, 37}}, // ...and red past it
        // The scale ends at -12 below a threshold of 0: positions stretch by 36/48.
        {200, 300, -48, -12, 0, {234, 255, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourOf(LevelMeterColumnColour(c.x, c.thr, c.low, c.high, c.red, colours)), c.rgb)
            << c.x << " thr " << c.thr;
}

TEST_F(LevelMeter, DefaultScaleTableAndItsGradientAndGrid)
{
    Open();
    SetLevels({0});
    Paint();
    EXPECT_EQ(meter->tickStep.value, 6) << "300-pixel bar, character width 8";
    ASSERT_EQ(meter->pixelOfDb.size(), 49u);
    EXPECT_EQ(meter->pixelOfDb[0], 0);
    EXPECT_EQ(meter->pixelOfDb[24], 150);
    EXPECT_EQ(meter->pixelOfDb[47], 293); // 47/48 x 300 = 293.75
    EXPECT_EQ(meter->pixelOfDb[48], 299); // the last entry stays inside
    // A full bar: column x of the gradient at x + 1, rows 21..38 (stripe 18 high).
    for (int x : {0, 75, 140, 225, 290})
        for (int y : {21, 30, 38})
            EXPECT_EQ(At(x + 1, y), ColourOf(meter->columnColour[size_t(x)])) << x << "," << y;
    // Beneath the bar's last row: the separator line at the bar area's bottom edge.
    EXPECT_EQ(At(100, 39), (Rgb{125, 125, 125}));
    // Scale ticks every 6 dB above the bar (y 18..19), none in between.
    EXPECT_EQ(At(150, 18), (Rgb{160, 160, 160})) << "-24 dB";
    EXPECT_EQ(At(262, 19), (Rgb{160, 160, 160})) << "-6 dB";
    EXPECT_NE(At(243, 18), (Rgb{160, 160, 160})) << "-9 dB is not a tick at this width";
    // The lamp, not clipped.
    EXPECT_EQ(At(305, 30), kLampGood);
}

TEST_F(LevelMeter, BarsMarkersAndStripesPerChannel)
{
    Open();
    SetLevels({-24});
    Paint();
    // -24 dB: 150 pixels of bar; the peak marker on column 150 over the stripe.
    EXPECT_EQ(At(76, 30), ColourOf(meter->columnColour[75]));
    EXPECT_EQ(At(161, 30), kBarArea) << "past the bar";
    EXPECT_EQ(At(150, 22), kWhite);
    EXPECT_EQ(At(150, 38), kWhite);
    EXPECT_EQ(meter->overallPeak.value, -24);
    EXPECT_TRUE(meter->DecayArmed()) << "a peak rose";

    // A lower level shortens the bar; the marker holds at 150.
    SetLevels({-36});
    Paint();
    EXPECT_EQ(At(76, 30), kBarArea) << "-36 dB is 75 pixels: the bar ends at 75";
    EXPECT_EQ(At(75, 30), ColourOf(meter->columnColour[74]));
    EXPECT_EQ(At(150, 30), kWhite);
    EXPECT_EQ(meter->overallPeak.value, -24);

    // After the hold and three falls (1, 2, 3) the marker is at 144; the held maximum stays red at 150.
    for (int i = 0; i < 8 + 3; ++i)
        LDBDisplayBase::DecayTick(meter.get());
    Paint();
    EXPECT_EQ(meter->peakBar[0], 144);
    EXPECT_EQ(At(144, 30), kWhite);
    EXPECT_EQ(At(150, 30), kRed);

    // Two channels: stripes of (20 - 3) / 2 = 8 rows, 10 apart.
    meter->Reset();
    SetLevels({-24, -36});
    Paint();
    EXPECT_EQ(At(100, 21), ColourOf(meter->columnColour[99]));
    EXPECT_EQ(At(100, 28), ColourOf(meter->columnColour[99]));
    EXPECT_EQ(At(100, 32), kBarArea) << "channel 1 ends at 75";
    EXPECT_EQ(At(50, 32), ColourOf(meter->columnColour[49]));
    EXPECT_EQ(At(50, 38), ColourOf(meter->columnColour[49]));
    EXPECT_EQ(At(75, 35), kWhite) << "channel 1's marker";
    EXPECT_EQ(At(150, 25), kWhite) << "channel 0's marker";
}

TEST_F(LevelMeter, LevelsAtTheFloorAndNoChannelsDrawNoBarAndStartNoTimer)
{
    Open();
    for (int db : {-48, -60, -127}) {
        meter->Reset();
        SetLevels({db});
        Paint();
        EXPECT_EQ(At(2, 30), kBarArea) << db;
        EXPECT_EQ(meter->peakBar[0], 0) << db;
        EXPECT_FALSE(meter->DecayArmed()) << db;
        EXPECT_EQ(meter->overallPeak.value, -127) << db;
    }
    // A fresh meter given two channels before the second's first level: only one bar.
    meter = std::make_unique<LDBDisplayHorizontal>(false);
    meter->Attach(&win, kId);
    meter->UpdateSizeFromView();
    meter->levels.count = 2;
    meter->levels.levels[0] = LdB<signed char>(-24);
    Paint();
    EXPECT_EQ(At(100, 25), ColourOf(meter->columnColour[99]));
    EXPECT_EQ(At(100, 35), kBarArea) << "channel 1 is silent";
    EXPECT_EQ(meter->peakBar[1], 0);

    meter->Reset();
    meter->levels.count = 0;
    meter->levels.levels[0] = LdB<signed char>(0);
    Paint();
    EXPECT_FALSE(meter->DecayArmed());
    EXPECT_EQ(At(100, 30), kBarArea);
    EXPECT_EQ(At(150, 18), (Rgb{160, 160, 160})) << "the scale";
    EXPECT_EQ(At(305, 30), kLampGood);
}

TEST_F(LevelMeter, MarkersHoldEightTicksThenFallFasterUntilTheTimerGoesIdle)
{
    Open();
    SetLevels({-24});
    Paint();
    ASSERT_EQ(meter->peakBar[0], 150);
    // 8 ticks of hold, then falls of 1, 2, ..., 16 (150 - 136 = 14); the 17th step would pass 0.
    int expected = 150;
    for (int tick = 1; tick <= 24; ++tick) {
        LDBDisplayBase::DecayTick(meter.get());
        if (tick > 8)
            expected -= tick - 8;
        EXPECT_EQ(meter->peakBar[0], expected) << tick;
        EXPECT_TRUE(meter->DecayArmed()) << tick;
    }
    EXPECT_EQ(expected, 14);
    LDBDisplayBase::DecayTick(meter.get());
    EXPECT_EQ(meter->peakBar[0], 0);
    EXPECT_FALSE(meter->DecayArmed()) << "nothing moved: idle";

    // The same on the real timer of the main loop.
    SetLevels({-6});
    Paint();
    ASSERT_TRUE(meter->DecayArmed());
    for (int guard = 0; guard < 2000 && meter->DecayArmed(); ++guard)
        platform::RunLoop::Step(true);
    EXPECT_FALSE(meter->DecayArmed());
    EXPECT_EQ(meter->peakBar[0], 0);
    EXPECT_EQ(meter->holdTicks[0], 8);
}

TEST_F(LevelMeter, ClickResetAndToolTips)
{
    Open();
    meter->OnMouseHover(100, 30);
    EXPECT_EQ(Tip(), "Peak level: -127dB") << "before any level";
    SetLevels({-10});
    Paint();
    meter->OnMouseHover(100, 30);
    EXPECT_EQ(Tip(), "Peak level: -10dB");
    meter->OnMouseHover(kW - 10, 30);
    EXPECT_EQ(Tip(), "Peak limiter: The audio output level is good");
    meter->clipped = true;
    meter->OnMouseHover(kW - 1, 39);
    EXPECT_EQ(Tip(), "Peak limiter: The audio output level has exceeded its peak and has been clipped. "
                     "Click to reset warning.");
    meter->OnMouseHover(100, 10);
    EXPECT_EQ(Tip(), "") << "over the scale";
    Paint();
    EXPECT_EQ(At(305, 30), kRed) << "the lamp";

    // A click: lamp and held maxima go at once, the falling marker stays.
    const int marker = meter->peakBar[0];
    ASSERT_GT(marker, 0);
    meter->OnLButtonDown(5, 30);
    EXPECT_FALSE(meter->clipped);
    EXPECT_EQ(meter->maxPeak[0], 0);
    EXPECT_EQ(meter->peakBar[0], marker);
    meter->OnMouseHover(100, 30);
    EXPECT_EQ(Tip(), "Peak level: -127dB");
    SetLevels({-127});
    Paint();
    EXPECT_EQ(At(305, 30), kLampGood);
    EXPECT_EQ(At(marker, 30), kWhite);

    // Reset keeps a red lamp but drops the markers and the timer.
    meter->clipped = true;
    SetLevels({-3});
    Paint();
    ASSERT_TRUE(meter->DecayArmed());
    meter->Reset();
    EXPECT_TRUE(meter->clipped);
    EXPECT_FALSE(meter->DecayArmed());
    EXPECT_EQ(meter->peakBar[0], 0);
    EXPECT_EQ(meter->levels.levels[0].value, -127);
    Paint();
    EXPECT_EQ(At(305, 30), kRed);
}

TEST_F(LevelMeter, DisabledViewShowsNoBarsAndAGreyLamp)
{
    Open();
    SetEnabled(false);
    SetLevels({0});
    for (bool light : {false, true}) {
        meter->lightBackground = light;
        Paint();
        const Rgb grey = light ? Rgb{128, 128, 128} : Rgb{55, 56, 64};
        EXPECT_EQ(At(100, 30), grey) << light;
        EXPECT_EQ(At(305, 30), grey) << light;
        EXPECT_FALSE(meter->DecayArmed());
    }
}

} // namespace
