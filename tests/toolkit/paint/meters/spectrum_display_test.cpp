#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

constexpr int kId = 9;
// 70 x 90: seven bars share 70 - 18 = 52 pixels; 90 rows over 90 dB, one row per dB.
constexpr int kW = 70, kH = 90;

// Keeps the row spans it was asked to redraw.
struct RecordingDisplay : LSndSpectrumDisplay
{
    using LSndSpectrumDisplay::LSndSpectrumDisplay;
    void InvalidateRows(int y, int rows) override
    {
        spans.push_back({y, rows});
        LSndSpectrumDisplay::InvalidateRows(y, rows);
    }
    std::vector<std::pair<int, int>> spans;
};

class SpectrumDisplay : public ToolkitUiWithSettings
{
protected:
    void Open(uint64_t bands = 7)
    {
        display = std::make_unique<RecordingDisplay>(bands, -90, 0);
        win.Open({100, 100, 400, 300});
        AddPaintControlHost(&win, kId);
        display->Attach(&win, kId);
        ASSERT_TRUE(display->view);
        win.PlaceSubview(display->view.get(), 0, 0, kW, kH);
        display->UpdateSizeFromView();
        display->OnSize();
        ASSERT_EQ(display->width, kW);
        ASSERT_EQ(display->height, kH);
    }
    void TearDown() override
    {
        if (display)
            display->Detach();
        display.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUiWithSettings::TearDown();
    }
    void Set(std::vector<signed char> dbs) { display->SetLevels(dbs.data(), dbs.size()); }
    std::vector<int> Shown() const
    {
        std::vector<int> out;
        for (int i = 0; i < display->levels.count; ++i)
            out.push_back(display->levels.levels[i].value);
        return out;
    }
    void Paint()
    {
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = kW;
        f.height = kH;
        ASSERT_TRUE(shot.Create(f));
        LImageBufferDirectPaintContext paint(&shot);
        paint.area = {0, 0, double(kW), double(kH)};
        display->Paint(paint);
    }
    Rgb At(int x, int y) const
    {
        const uint8_t* p = shot.Pixels() + y * shot.format.rowStride + x * 4;
        return {p[2], p[1], p[0]};
    }

    RecordingWindow win;
    std::unique_ptr<RecordingDisplay> display;
    LImageBuffer shot;
};

void ExpectNear(const Rgb& got, const Rgb& want, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 2) << what << " component " << i;
}

TEST_F(SpectrumDisplay, NeighboursTakeAFifthOfTheirAmplitudeAndTheFloorRulesApply)
{
    Open();
    struct Case
    {
        std::vector<signed char> in;
        std::vector<int> out;
        const char* why;
    } cases[] = {
        // 0.1 - 0.2 x 0.2 = 0.06: 20 log10(0.06) = -24.4; the ends lose one neighbour: 0.08 = -21.9.
        {{-20, -20, -20}, {-22, -24, -22}, "equal neighbours lower a band by about 4.4 dB"},
        {{-20}, {-20}, "a lone band keeps its level"},
        // 1 - 0.2 x 2 = 0.6 at the top of the scale, 6 dB limited to 0 dB first.
        {{6, 6, 6}, {-2, -4, -2}, "levels above the top count as the top"},
        {{0, -127, 0}, {0, -127, 0}, "silent neighbours take nothing; a silent band stays silent"},
        // Middle: 0.1 - 0.2 x 2 x 0.501 < 0, from above the floor: the floor (no bar);
        // ends: 0.501 - 0.02 = 0.481 = -6.4 dB.
        {{-6, -20, -6}, {-6, -90, -6}, "a band its neighbours drown out sits at the floor"},
        // Ends: 10^-4.4 - 0.2 x 10^-4 = 1.98e-5 = -94 dB, under the floor from above it: the floor.
        // Middle: 10^-4 - 0.2 x 2 x 10^-4.4 = 8.4e-5 = -81.5, halves away from zero: -82.
        {{-88, -80, -88}, {-90, -82, -90}, "pushed under the floor from above it: the floor"},
        {{-95, -127, -95}, {-127, -127, -127}, "below the floor already: silence"},
        {{-128, -30}, {-127, -30}, "-128 is silence too"},
    };
    for (const Case& c : cases) {
        Set(c.in);
        EXPECT_EQ(Shown(), c.out) << c.why;
    }
}

TEST_F(SpectrumDisplay, OnlyTheRowsThatChangedAreRedrawnAndNoneWhenNothingChanged)
{
    Open(1);
    display->spans.clear();
    Set({-30});
    // Silence to -30 dB: rows from 90 - 90 x 60/90 = 30 down to the bottom.
    EXPECT_EQ(display->spans, (std::vector<std::pair<int, int>>{{30, 60}}));
    display->spans.clear();
    Set({-30});
    EXPECT_TRUE(display->spans.empty()) << "unchanged levels redraw nothing";
    Set({-60});
    EXPECT_EQ(display->spans, (std::vector<std::pair<int, int>>{{30, 30}})) << "rows 30 .. 59 only";

    // With markers on, unchanged levels still redraw the marker's row.
    display->peaksEnabled = true;
    Paint(); // the peak rises to the bar's 30 pixels
    display->spans.clear();
    Set({-60});
    EXPECT_EQ(display->spans, (std::vector<std::pair<int, int>>{{60, 1}}));
}

TEST_F(SpectrumDisplay, BarsShareTheWidthWithThreePixelGapsAndShowTheGradientInSegments)
{
    Open();
    Set({0, -127, -127, -127, -127, -127, -127});
    ASSERT_EQ(Shown()[0], 0);
    Paint();
    // Widths 52/7 = 7, 45/6 = 7, 38/5 = 7, 31/4 = 7, 24/3 = 8, 16/2 = 8, 8.
    const int starts[] = {0, 10, 20, 30, 40, 51, 62};
    const int widths[] = {7, 7, 7, 7, 8, 8, 8};
    const Rgb background{39, 39, 46};
    for (int b = 1; b < 7; ++b) {
        ExpectNear(At(starts[b] + 1, 45), background, "a silent bar");
        ExpectNear(At(starts[b] + widths[b] - (b == 6 ? 2 : 1), 45), background, "its last column");
        const Rgb gap = At(starts[b] - 2, 45);
        EXPECT_GE(gap[2], 55) << "gap before bar " << b;
        EXPECT_LE(gap[2], 64) << "gap before bar " << b;
        EXPECT_NE(gap, background);
    }
    // Bar 0 at 0 dB: 89 pixels high (the last table entry is H - 1), so row 0 is the frame and
    // row 1 the top of the gradient. Row y from the bottom sits at 89 - y; the threshold of
    // 0 dB is row 90, half of it 45.
    // Row 4 from the bottom: t = 4/45.
    ExpectNear(At(3, 85), {27, 116, 0}, "row 4 from the bottom");
    // Row 2 from the bottom: t = 2/45: (7 + 227t, 103 + 152t, 0).
    ExpectNear(At(3, 87), {17, 109, 0}, "row 2 from the bottom");
    // Row 88 from the bottom: t = 43/45 in the second segment: (234 + 6t, 255 - 135t, 0).
    ExpectNear(At(3, 1), {239, 126, 0}, "top row of the bar");
    // Every second row from H - 2 up is a dark segment line.
    for (int y = 88; y >= 2; y -= 2)
        ExpectNear(At(3, y), {52, 52, 52}, "segment line");
    ExpectNear(At(3, 0), {33, 34, 36}, "the frame");
    ExpectNear(At(3, 89), {33, 34, 36}, "the frame's bottom edge");
    ExpectNear(At(69, 45), {33, 34, 36}, "the frame's right edge");
    EXPECT_FALSE(display->DecayArmed()) << "markers off: no timer";
}

TEST_F(SpectrumDisplay, MarkersHoldFourTicksThenFallFasterAndTheTimerGoesIdle)
{
    Open(1);
    display->peaksEnabled = true;
    Set({-30});
    Paint();
    ASSERT_EQ(display->peak[0], 60);
    EXPECT_EQ(display->maxPeak[0], 60);
    EXPECT_EQ(display->overallPeak.value, -30);
    EXPECT_TRUE(display->DecayArmed());
    Set({-127});
    for (int tick = 0; tick < 4; ++tick) {
        LSndSpectrumDisplayBase::DecayTick(display.get());
        EXPECT_EQ(display->peak[0], 60) << "held at tick " << tick;
    }
    // Falls of 1, 2, 3 ... until a fall would reach or pass zero.
    const int expected[] = {59, 57, 54, 50, 45, 39, 32, 24, 15, 5};
    for (int want : expected) {
        LSndSpectrumDisplayBase::DecayTick(display.get());
        EXPECT_EQ(display->peak[0], want);
        EXPECT_TRUE(display->DecayArmed());
    }
    Paint();
    ExpectNear(At(30, kH - 5), {255, 255, 255}, "the falling marker");
    ExpectNear(At(30, kH - 60), {255, 20, 37}, "the held maximum");
    LSndSpectrumDisplayBase::DecayTick(display.get());
    EXPECT_EQ(display->peak[0], 0);
    EXPECT_FALSE(display->DecayArmed()) << "nothing moves: the timer idles";

    display->Reset();
    EXPECT_EQ(display->maxPeak[0], 0);
    EXPECT_EQ(display->overallPeak.value, -127);
    EXPECT_EQ(Shown(), std::vector<int>{-127});
}

TEST_F(SpectrumDisplay, EveryClickSendsTheControlId)
{
    Open();
    win.log.clear();
    display->OnLButtonDown(5, 5);
    display->OnRButtonDown(5, 5);
    display->OnLButtonDblClk(5, 5);
    int commands = 0;
    for (const std::string& line : win.log)
        commands += line == "command " + std::to_string(kId);
    EXPECT_EQ(commands, 3);
}

std::vector<float> StereoSine(double hz, double amplitude, int64_t frames)
{
    std::vector<float> out(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i)
        out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / 44100));
    return out;
}

TEST_F(SpectrumDisplay, AnalysersFeedTheDisplayAndTheShowSettingTurnsThemOff)
{
    Open();
    LSoundSink written(new TestVectorSink(44100, 2));
    LSoundSink sink = display->CreateSink(written);
    LSoundSource input(new TestBufferSource(44100, 2, StereoSine(1252, 0.5, 44100)));
    LSoundSource played = display->CreateSource(input);
    ASSERT_TRUE(display->sink());
    ASSERT_TRUE(display->source());

    // Recording: the display shows the sink's levels, band 4 the loudest.
    const std::vector<float> tone = StereoSine(1252, 0.5, 8192);
    sink->Write(tone.data(), 8192);
    display->UpdateFromSink();
    std::vector<int> shown = Shown();
    ASSERT_EQ(shown.size(), 7u);
    for (int b = 0; b < 7; ++b) {
        if (b == 4)
            continue;
        EXPECT_LT(shown[size_t(b)], shown[4]) << b;
    }

    // Playback: the newest window of each band reaches the display.
    display->Reset();
    std::vector<float> block(size_t(8192) * 2);
    for (int i = 0; i < 4; ++i)
        played->Read(block.data(), 8192);
    display->UpdateFromSource();
    shown = Shown();
    ASSERT_EQ(shown.size(), 7u);
    for (int b = 0; b < 7; ++b) {
        if (b == 4)
            continue;
        EXPECT_LT(shown[size_t(b)], shown[4]) << b;
    }
    EXPECT_EQ(display->source()->Available(4), 0u) << "the rings were drained";

    EXPECT_TRUE(LSndSpectrumDisplay::ShowSetting()) << "shown unless stored otherwise";
    display->SetShowSetting(false);
    EXPECT_FALSE(LSndSpectrumDisplay::ShowSetting());
    EXPECT_FALSE(display->sink()->IsEnabled());
    EXPECT_FALSE(display->source()->IsEnabled());
    EXPECT_EQ(Shown(), std::vector<int>(7, -127)) << "switching clears the display";
    played->Read(block.data(), 8192);
    EXPECT_EQ(display->source()->Available(4), 0u) << "off: nothing measured";

    ASSERT_TRUE(WriteSettingInt("FreqSpectrum", "Show", 1));
    display->EnableFromSetting();
    EXPECT_TRUE(display->sink()->IsEnabled());
    EXPECT_TRUE(display->source()->IsEnabled());
}

} // namespace
