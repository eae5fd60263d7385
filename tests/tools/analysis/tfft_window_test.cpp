// The Temporal Frequency Analysis pane: brightness, labels, click zoom and
// grid marks as tables on a bare panel; the pane in a host window that
// records its messages for controls, settings, layout and clicks.

#include "tools/analysis/tfft_window.h"

#include "core/settings/settings_store.h"
#include "image/processing/image_buffer.h"
#include "platform/graphics/image.h"
#include "platform/ui/headless/inject.h"
#include "tests/tools/analysis/analysis_host_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;

TEST(TfftBrightness, OffsetIsTheTruncatedTwoPointFiveFiveSteps)
{
    // The cut comes after the subtraction: 255 - 2.55 x 25 = 191.25 gives 191, while cutting 63.75
    // first would give 192. 100 is treated as 99, so 255 - 252.45 = 2.55 gives 2 for both.
    const struct
    {
        int32_t brightness, offset;
    } rows[] = {{25, 191}, {100, 2}, {99, 2}, {0, 255}, {50, 127}, {1, 252}};
    for (const auto& r : rows)
        EXPECT_EQ(TfftBrightnessOffset(r.brightness), r.offset) << r.brightness;
    // Brighter never gives less gain; 25 is the file panel's normal picture.
    EXPECT_EQ(TfftGainForOffset(191), 128);
    // Neighbours are compared from 1 up, and equality is allowed because 99 and 100 share one
    // offset.
    for (int b = 1; b <= 100; ++b)
        EXPECT_GE(TfftGainForOffset(TfftBrightnessOffset(b)), TfftGainForOffset(TfftBrightnessOffset(b - 1)));
}

TEST(TfftLabels, SecondsMinutesAndBoth)
{
    // A part that is zero is left out, except that 0 seconds still reads 0s. Minutes are not
    // carried into hours, so 3600 stays 60m.
    const struct
    {
        int64_t seconds;
        const char* text;
    } rows[] = {{0, "0s"}, {59, "59s"}, {60, "1m"}, {61, "1m1s"}, {125, "2m5s"}, {3600, "60m"}};
    for (const auto& r : rows)
        EXPECT_EQ(TfftTimeLabel(r.seconds), r.text);
}

// A panel without a window: 44100 Hz, a 2048-point transform (bins 0..1023).
struct BarePanel : TfftPanel
{
    // The fields are set directly, without a window or audio. The order fits the transform length,
    // 2^11 = 2048. The band's upper end is one past its last bin, so 1024 goes with a top bin of
    // 1023.
    BarePanel(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        rate = 44100;
        order = 11;
        binLimit = 1023;
        SetBand(0, 1024, false);
    }
    using TfftPanel::GetBand;
};

TEST(TfftPanelZoom, AClickHalvesTheBandAroundTheClickedFrequency)
{
    // Expected bands worked by hand from the rule: centre bin from the mean
    // of the two edge frequencies, range at least the bin of 100 Hz, at most
    // the top bin, then [centre - range / 4, + range / 2).
    const struct
    {
        // Row one: the centre is bin 506 and the range is held to 1023, so low is 506 - 255 = 251
        // and high is 251 + 511 = 762. Row two: low is held at 0 first and high is counted from
        // there, giving 511. Row three: 100 Hz is bin 4, so the range is 4, and around bin 100
        // that gives 99 to 101.
        uint64_t low, high;
        int y;
        uint64_t wantLow, wantHigh;
    } rows[] = {
        {0, 1024, 100, 251, 762}, // full band, clicked mid-height: 10905 Hz
        {0, 1024, 199, 0, 511},   // at the bottom: not below 0
        {100, 102, 100, 99, 101}, // narrower than 100 Hz: four bins, halved to two
    };
    for (const auto& r : rows) {
        BarePanel panel(400, 200);
        panel.SetBand(r.low, r.high, false);
        // Mode 0 is the one in which a click zooms; the panel does not start in it.
        panel.mouseMode = 0;
        panel.OnClick(10, r.y);
        uint64_t lo = 0, hi = 0;
        // Starts as true so that the check for false proves GetBand wrote the flag.
        bool log = true;
        panel.GetBand(&lo, &hi, &log);
        EXPECT_EQ(lo, r.wantLow) << r.y;
        EXPECT_EQ(hi, r.wantHigh) << r.y;
        EXPECT_FALSE(log);
    }
    // Mode 2 leaves the band alone.
    BarePanel panel(400, 200);
    // The mode is not set here: 2 is what a new panel starts with. In the pane such a click moves
    // the play position instead.
    panel.OnClick(10, 100);
    uint64_t lo = 0, hi = 0;
    bool log = false;
    panel.GetBand(&lo, &hi, &log);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1024u);
}

TEST(TfftPanelZoom, FrequencyZoomOnAndOff)
{
    BarePanel panel(400, 200);
    // Set away from the starting value 2, otherwise the check after zooming off could not tell a
    // mode that was set from one left alone.
    panel.mouseMode = 0;
    SetTfftFrequencyZoom(panel, true);
    uint64_t lo = 0, hi = 0;
    bool log = false;
    panel.GetBand(&lo, &hi, &log);
    // 1000 Hz is bin 46, 500 Hz 23 bins.
    EXPECT_EQ(lo, 46u);
    EXPECT_EQ(hi, 69u);
    EXPECT_EQ(panel.mouseMode, 0) << "only zooming off sets the click mode";
    SetTfftFrequencyZoom(panel, false);
    panel.GetBand(&lo, &hi, &log);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1024u);
    EXPECT_EQ(panel.mouseMode, 2);
    panel.SetLogarithmic(true);
    panel.GetBand(&lo, &hi, &log);
    EXPECT_TRUE(log);
    EXPECT_EQ(hi, 1023u) << "the full log band stops one bin lower";
}

TEST(TfftPanelGrid, TimeMarksKeepTheirGapAndReadAsTime)
{
    struct Row
    {
        const char* name;
        // All four are in samples, and s is one second of them. The region is the analysed part of
        // the file, the view the part on show.
        int64_t regionStart, regionLength, viewStart, viewLength;
        int width;
        std::vector<std::pair<int, std::string>> marks;
    };
    const int64_t s = 44100;
    const Row rows[] = {
        // 200 pixels a second: every second past the first gap of 160.
        {"wide", 0, 62 * s, 0, 62 * s, 12400, {}},
        // 10 pixels a second: one label every 17 seconds.
        {"narrow", 0, 62 * s, 0, 62 * s, 620, {{170, "17s"}, {340, "34s"}, {510, "51s"}}},
        // A region in the middle of the file: labels in the file's time.
        {"middle", 30 * s, 10 * s, 30 * s, 10 * s, 1000, {{200, "32s"}, {400, "34s"}, {600, "36s"}, {800, "38s"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        BarePanel panel(r.width, 100);
        panel.regionStart = r.regionStart;
        panel.regionLength = r.regionLength;
        panel.visibleStart = r.viewStart;
        panel.visibleLength = r.viewLength;
        // With 8 as the character width, marks lie more than 160 pixels apart, on whole seconds.
        // At 10 pixels a second, 16 s is exactly 160 and not enough, so the step is 17 s. At 100
        // pixels a second it is 2 s, and the first label in the middle region is 30 + 2 = 32s.
        // There is no mark at 0 or at the right edge.
        const auto marks = panel.TimeMarks(r.width, 8);
        // This row has 61 marks and lists none in the table, so it is sampled and must skip the
        // comparison below. Mark i stands for second i + 1: mark 58 is 59 s, at 59 x 200 = 11800.
        if (std::string(r.name) == "wide") {
            ASSERT_EQ(marks.size(), 61u);
            EXPECT_EQ(marks[58].position, 11800);
            EXPECT_EQ(marks[58].label, "59s");
            EXPECT_EQ(marks[59].label, "1m");
            EXPECT_EQ(marks[60].label, "1m1s");
            continue;
        }
        ASSERT_EQ(marks.size(), r.marks.size());
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].position, r.marks[i].first) << i;
            EXPECT_EQ(marks[i].label, r.marks[i].second) << i;
        }
    }
}

TEST(TfftPanelGrid, LinearFrequencyLinesKeepTheirDistance)
{
    // Character height 17: nothing above row 17, lines at least 22 rows apart.
    BarePanel tall(400, 1000);
    // 1000 Hz is bin 46, which is 44 rows up, so row 999 - 44 = 955. 22000 Hz would be bin 1021
    // and row 2, inside the 17 rows kept free at the top, so the list ends at 21000 Hz.
    auto marks = tall.FrequencyMarks(1000, 17);
    // 1000..21000 Hz; bin floor(f x 2048 / 44100), row 999 - bin x 1000 / 1024.
    ASSERT_EQ(marks.size(), 21u);
    EXPECT_EQ(marks[0].position, 955);
    EXPECT_EQ(marks[0].label, "1000Hz");
    EXPECT_EQ(marks[1].position, 910);
    EXPECT_EQ(marks[20].position, 47);
    EXPECT_EQ(marks[20].label, "21000Hz");

    BarePanel low(400, 200);
    // At 200 rows the thousands crowd together. 2000 Hz is only 17 rows above row 199, so the
    // first line is 3000 Hz at 199 - 27 = 172. 5000 Hz at row 154 is 18 rows further up, still
    // under 22, so 6000 Hz at 145 comes next.
    marks = low.FrequencyMarks(200, 17);
    ASSERT_GE(marks.size(), 2u);
    EXPECT_EQ(marks[0].position, 172);
    EXPECT_EQ(marks[0].label, "3000Hz");
    EXPECT_EQ(marks[1].position, 145);
    EXPECT_EQ(marks[1].label, "6000Hz");

    BarePanel slow(400, 1000);
    slow.rate = 2000;
    EXPECT_TRUE(slow.FrequencyMarks(1000, 17).empty()) << "below 2002 Hz no linear lines";
}

TEST(TfftPanelGrid, LogarithmicLinesStepUpFromTheBottom)
{
    BarePanel panel(400, 200);
    panel.SetBand(0, 1023, true);
    const auto marks = panel.FrequencyMarks(200, 17);
    // Lines are placed by row, not by round frequencies, and each label tells the frequency at its
    // row. After row 24 the next would be row 2, above the limit of 17.
    ASSERT_EQ(marks.size(), 9u); // rows 200, 178, ..., 24
    // Starts below zero so that the 0Hz label of the bottom line passes the rising check.
    int64_t last = -1;
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].position, 200 - 22 * int(i));
        if (i + 1 < marks.size()) {
            ASSERT_FALSE(marks[i].label.empty()) << i;
            // stoll reads the leading digits and stops at the unit. An empty label would make it
            // throw, hence the assertion before it.
            const int64_t hz = std::stoll(marks[i].label);
            EXPECT_GT(hz, last);
            last = hz;
        }
    }
    EXPECT_EQ(marks.front().label, "0Hz");
    EXPECT_TRUE(marks.back().label.empty()) << "the top line has no room for its label";
}

TEST(TfftPanelGrid, GridColoursReachThePicture)
{
    BarePanel panel(1000, 300);
    // Ten seconds over 1000 pixels is 100 pixels a second, so the first time mark is at 2 s, x
    // 200.
    panel.regionLength = panel.visibleLength = 10 * 44100;
    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = 1000;
    format.height = 300;
    format.ComputeStride();
    LImageBuffer image;
    ASSERT_TRUE(image.Create(format));
    {
        // The surface lives in a block of its own, so it is flushed and gone before the pixels are
        // read.
        LImageBufferPaintContext surface(&image);
        ASSERT_NE(surface.paint.canvas, nullptr);
        panel.DrawGridLabels(surface.paint, 1000, 300);
        surface.Flush();
    }
    auto pixel = [&](int x, int y) {
        // Rows are stepped by the stride, which may be more than 4 x width. The bytes lie as blue,
        // green, red, so they are turned round to compare as red, green, blue.
        const uint8_t* p = image.Pixels() + uint64_t(y) * image.format.rowStride + uint64_t(x) * 4;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // The positions are asked for with a character size of 8 x 17, so DrawGridLabels has to arrive
    // at the same ones on a panel without a window.
    const auto timeMarks = panel.TimeMarks(1000, 8);
    ASSERT_FALSE(timeMarks.empty());
    EXPECT_EQ(pixel(timeMarks[0].position, 150), (std::array<int, 3>{105, 105, 105}));
    const auto frequencyMarks = panel.FrequencyMarks(300, 17);
    ASSERT_FALSE(frequencyMarks.empty());
    // 50 pixels right of a time mark there is no upright line, as marks are over 160 apart, so the
    // colour read is that of the level line.
    EXPECT_EQ(pixel(timeMarks[0].position + 50, frequencyMarks[0].position), (std::array<int, 3>{144, 128, 112}));
}

// The pane ----------------------------------------------------------------------------

class TfftWindowTest : public AnalysisPaneTest<LKRTFFTDlg>
{
protected:
    // The pane gets default audio and a range of zeros: these tests look at controls, settings and
    // messages, not at the picture.
    std::unique_ptr<LKRTFFTDlg> MakePane() override
    {
        return std::make_unique<LKRTFFTDlg>(LCutListAudio(), 0, 0, this);
    }
    // Reads the store itself, not the pane's fields, so a test sees what was written. Numbers come
    // back as text.
    std::string Stored(const char* key)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", key, "", value);
        return value;
    }
    bool Down(int32_t id)
    {
        // A control that is missing or not a button also counts as not pressed; only a true result
        // shows that the button is there.
        auto* b = dynamic_cast<LCocoaButtonImpl*>(Control(id));
        return b && b->state == 1;
    }
    int Image(int32_t id)
    {
        auto* b = dynamic_cast<LCocoaButtonImpl*>(Control(id));
        return b ? b->imageId : -1;
    }
    std::string FrameTitle() { return dialog->frame->nsWindow ? dialog->frame->nsWindow->Title() : ""; }
    // Takes the pane through closing and opening, so whatever a test finds afterwards has to have
    // come through the settings.
    void Reopen()
    {
        Close();
        Open();
    }
};

TEST_F(TfftWindowTest, ControlsImagesAndToolTips)
{
    const struct
    {
        // 0 marks the brightness bar, which has no image. 2018 for control 99 holds for the linear
        // view the pane starts in.
        int32_t id, image;
        const char* tip;
    } rows[] = {
        {107, 327, "Help"},
        {88, 2004, "Zoom In to the 0 - 4000Hz range"},
        {89, 2005, "Zoom Out to see the full graph"},
        {90, 0, "Change the brightness level of the graph"},
        {87, 466, "Reselect this analysis region in the audio waveform"},
        {97, 887, "Toggle the gridlines on or off"},
        {98, 886, "Export the TFFT to a graph"},
        {99, 2018, "Toggle to Linear or Logarithmic View"},
    };
    for (const auto& r : rows) {
        platform::View* v = Control(r.id);
        ASSERT_NE(v, nullptr) << r.id;
        EXPECT_EQ(v->ToolTip(), r.tip) << r.id;
        if (r.image) {
            EXPECT_EQ(Image(r.id), r.image) << r.id;
        }
    }
    EXPECT_EQ(dialog->panel.view.get(), Control(81));
    EXPECT_NE(Control(106), nullptr);
    EXPECT_TRUE(Enabled(98));
    EXPECT_TRUE(Enabled(107));
}

TEST_F(TfftWindowTest, FirstStartIsLinearWithGridLinesAndBrightness25)
{
    EXPECT_EQ(FrameTitle(), "Temporal Frequency Analysis (Linear View)");
    EXPECT_EQ(Image(99), 2018);
    EXPECT_TRUE(Down(97));
    EXPECT_TRUE(dialog->panel.gridLines);
    EXPECT_EQ(dialog->brightness, 25);
    EXPECT_EQ(LTrackBar::GetValue(dialog->view.get(), 90), 25);
    EXPECT_EQ(dialog->panel.BrightnessOffset(), 191);
    // Buttons 88 and 89 work as a pair, one of them down; here the full view is on.
    EXPECT_FALSE(Down(88));
    EXPECT_TRUE(Down(89));
    EXPECT_EQ(dialog->panel.mouseMode, 2);
}

TEST_F(TfftWindowTest, ZoomCursorIsTheMagnifierCentredInTwentyPixels)
{
    // The pointer is compared with the current cursor further down, so the panel has to hand out
    // the same cursor it sets. The hot spot is half of 20, which puts the clicked pixel under the
    // middle of the image.
    platform::CustomCursor* cursor = dialog->panel.ZoomCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->HotSpot().x, 10);
    EXPECT_EQ(cursor->HotSpot().y, 10);
    ASSERT_NE(cursor->GetImage(), nullptr);
    EXPECT_EQ(cursor->GetImage()->GetSize().width, 20);
    EXPECT_EQ(cursor->GetImage()->GetSize().height, 20);
    // Zoom mode shows it; the full view goes back to the arrow.
    dialog->OnCommand(kTfftZoomInId, 0);
    EXPECT_EQ(platform::Cursor::CurrentCustom(), cursor);
    dialog->OnCommand(kTfftFullViewId, 0);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow);
}

TEST_F(TfftWindowTest, TheScaleButtonFlipsTheStoredScale)
{
    dialog->OnCommand(kTfftScaleId, 0);
    EXPECT_EQ(Stored("TFFTWindowDefault"), "1");
    EXPECT_EQ(FrameTitle(), "Temporal Frequency Analysis (Logarithmic View)");
    EXPECT_EQ(Image(99), 2019);
    dialog->OnCommand(kTfftScaleId, 0);
    EXPECT_EQ(Stored("TFFTWindowDefault"), "0");
    EXPECT_EQ(FrameTitle(), "Temporal Frequency Analysis (Linear View)");
    EXPECT_EQ(Image(99), 2018);
    // Written while the open pane is linear. The logarithmic view after Reopen therefore also
    // shows that closing does not write the pane's own scale over the stored one.
    WriteSettingString(kSettingsCurrentUser, "Settings", "TFFTWindowDefault", "1");
    Reopen();
    EXPECT_EQ(FrameTitle(), "Temporal Frequency Analysis (Logarithmic View)");
    EXPECT_TRUE(dialog->logarithmic);
}

TEST_F(TfftWindowTest, BrightnessGridAndZoomAreStoredAndComeBack)
{
    // Belongs to the pane opened first, so it is not used after Reopen.
    platform::View* v = dialog->view.get();
    LTrackBar::SetValue(v, 90, 100);
    dialog->OnCommand(kTfftBrightnessId, 0);
    EXPECT_EQ(dialog->brightness, 100);
    EXPECT_EQ(dialog->panel.BrightnessOffset(), 2) << "100 is used as 99";
    EXPECT_EQ(LTrackBar::GetValue(v, 90), 100) << "the bar still shows 100";
    dialog->OnCommand(kTfftGridId, 0);
    EXPECT_FALSE(dialog->panel.gridLines);
    EXPECT_FALSE(Down(97));
    dialog->OnCommand(kTfftZoomInId, 0);
    EXPECT_TRUE(Down(88));
    EXPECT_FALSE(Down(89));
    EXPECT_EQ(dialog->panel.mouseMode, 0);

    Reopen();
    // The store is read only after Reopen, so this does not tell whether a value was written at
    // the change or on closing. TFFTVScroll is the key that holds the brightness.
    EXPECT_EQ(Stored("TFFTFullZoomOn"), "1");
    EXPECT_EQ(Stored("TFFTVScroll"), "100");
    EXPECT_EQ(Stored("GridToggle"), "0");
    EXPECT_EQ(dialog->brightness, 100);
    EXPECT_FALSE(dialog->panel.gridLines);
    EXPECT_TRUE(Down(88));
    // The pressed button comes back but the click mode does not, so here button 88 is down while
    // the mode is 2.
    EXPECT_EQ(dialog->panel.mouseMode, 2) << "clicks place the play position until 88 or 89 is pressed";
    dialog->OnCommand(kTfftFullViewId, 0);
    EXPECT_FALSE(Down(88));
    EXPECT_TRUE(Down(89));
    EXPECT_EQ(dialog->panel.mouseMode, 2);
}

TEST_F(TfftWindowTest, LayoutDownTheRightEdge)
{
    int W = 0, H = 0;
    dialog->GetSize(&W, &H);
    // The side of the square buttons: a character height of 17 gives 21.93, rounded to 22. The
    // status bar's height is taken off before the column is divided.
    const int u = int(std::lround(1.29 * dialog->charHeightPixels));
    const int h = H - LStatusBar::HeightPixels(dialog->view.get());
    const int x = W - u;
    // Three squares above the brightness bar and four below leave it h - 7u, so the column fills h
    // exactly. A change to one height has to be made good in the bar's.
    const struct
    {
        int32_t id;
        std::array<int, 4> rect;
    } rows[] = {
        {81, {0, 0, W - u, h}},    {107, {x, 0, u, u}},         {88, {x, u, u, u}},
        {89, {x, 2 * u, u, u}},    {90, {x, 3 * u, u, h - 7 * u}}, {87, {x, h - 4 * u, u, u}},
        {97, {x, h - 3 * u, u, u}}, {98, {x, h - 2 * u, u, u}},    {99, {x, h - u, u, u}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Rect(r.id), r.rect) << r.id; // left, top, width, height
    }
}

TEST_F(TfftWindowTest, ClicksAndButtonsReachTheHost)
{
    TfftPanel& panel = dialog->panel;
    // Keeps x 60 inside the panel and the division below away from zero.
    ASSERT_GT(panel.width, 100);
    // A start and a length, not an end: the view runs from 1 s to 3 s. On a panel 400 pixels wide,
    // x 60 would be 44100 + 60 x 88200 / 400 = 57330.
    panel.SetVisibleRange(44100, 88200);
    // A real click in mode 2: position start + round(x x length / width).
    const int x = 60;
    hl::Press(host.nsWindow.get(), hl::PixelPoint(panel.view.get(), x, 20));
    hl::Release(host.nsWindow.get(), hl::PixelPoint(panel.view.get(), x, 20));
    Drain();
    const int64_t want = 44100 + std::llround(double(x) * 88200 / double(panel.width));
    EXPECT_TRUE(host.Received(kTfftMoveCursor)) << "the panel's 48 goes on as 51";
    // Every such message has to carry the position in its third value. The loop alone would pass
    // with no message at all, which is why Received is checked first.
    for (const AnalysisMessage& m : host.messages) {
        if (m[0] == kTfftMoveCursor) {
            EXPECT_EQ(m[2], want);
        }
    }
    dialog->OnCommand(kTfftReselectId, 0);
    Drain();
    EXPECT_TRUE(host.Received(kTfftReselect));
    dialog->RequestClose();
    Drain();
    EXPECT_TRUE(host.Received(kTfftClosed));
}

} // namespace
