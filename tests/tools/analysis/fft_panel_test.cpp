// The frequency graph: its axes against hand-worked figures, the paint order
// read back pixel by pixel, and the read-out texts byte for byte.

#include "tools/analysis/fft_panel.h"

#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Spectra = std::vector<std::vector<int8_t>>;

uint32_t g_now = 0;
uint32_t TestClock()
{
    return g_now;
}

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb ColourAt(const BitmapPaint& bitmap, int x, int y)
{
    const auto p = bitmap.At(x, y);
    return {p[0], p[1], p[2]};
}

Rgb Of(LRGBColor c)
{
    return {c.Red8(), c.Green8(), c.Blue8()};
}

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The first column from x on that no vertical grid line crosses.
int ClearColumn(const FftPanel& panel, int x)
{
    std::set<int> lines;
    for (int f = 100; f <= panel.rate / 2 + 1000; f += 100)
        lines.insert(panel.XOfFrequency(f));
    while (lines.count(x))
        ++x;
    return x;
}

Spectra Flat(uint32_t channels, int8_t level)
{
    return Spectra(channels, std::vector<int8_t>(size_t(kFftPanelBins), level));
}

class FftPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 100000;
        SetFftPanelClockForTest(TestClock);
        FftPanelScreenPaintState() = {};
    }
    void TearDown() override { SetFftPanelClockForTest(nullptr); }
    FftPanel panel;
};

struct GeometryCase
{
    int zx, sx, w;
    int expectedSx, virtualWidth, pixelOffset, firstBin;
};

TEST_F(FftPanelTest, HorizontalGeometryFollowsZoomAndScroll)
{
    const GeometryCase cases[] = {
        {0, 40, 800, 0, 800, 0, 0},
        // W = 2 x 800; f = 50 x 20 / 5100; first = 50 x 20 x 2048 / 5100.
        {1, 20, 800, 20, 1600, 313, 401},
        // Clamped at 25 + 26; then half the axis lies left of the view.
        {1, 90, 800, 51, 1600, 800, 1024},
        // Clamped at 50 + 26: f = 75 x 76 / 7600 = 0.75.
        {2, 99, 800, 76, 3200, 2400, 1536},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zx << " scroll " << c.sx);
        FftPanel p;
        p.SetSize(c.w, 200);
        for (int i = 0; i < c.zx; ++i)
            p.ZoomHorizontal(true);
        p.scrollX = c.sx;
        p.Recompute();
        EXPECT_EQ(p.scrollX, c.expectedSx);
        EXPECT_EQ(p.visibleBins, 2048 >> c.zx);
        EXPECT_EQ(p.virtualWidth, c.virtualWidth);
        EXPECT_EQ(p.pixelOffset, c.pixelOffset);
        EXPECT_EQ(p.firstBin, c.firstBin);
        EXPECT_TRUE(p.geometryChanged);
    }
}

TEST_F(FftPanelTest, VerticalScrollClampsAndZoomStopsAtItsEnds)
{
    const int cases[][3] = {{0, 30, 0}, {1, 60, 51}, {1, 40, 40}, {2, 90, 76}};
    for (const auto& c : cases) {
        FftPanel p;
        p.SetSize(100, 100);
        for (int i = 0; i < c[0]; ++i) {
            p.ZoomVertical(true);
        }
        p.scrollY = c[1];
        p.Recompute();
        EXPECT_EQ(p.scrollY, c[2]) << "zoom " << c[0];
    }
    panel.SetSize(100, 100);
    panel.ZoomVertical(false);
    panel.ZoomHorizontal(false);
    EXPECT_EQ(panel.zoomX, 0);
    EXPECT_EQ(panel.zoomY, 0);
    EXPECT_EQ(panel.visibleBins, 2048);
    for (int i = 0; i < 4; ++i) {
        panel.ZoomVertical(true);
        panel.ZoomHorizontal(true);
    }
    EXPECT_EQ(panel.zoomX, 2);
    EXPECT_EQ(panel.zoomY, 2);
    EXPECT_EQ(panel.visibleBins, 512);
    panel.ResetZoom();
    EXPECT_EQ(panel.zoomX, 0);
    EXPECT_EQ(panel.zoomY, 0);
    EXPECT_EQ(panel.visibleBins, 2048);
}

TEST_F(FftPanelTest, WarpedFrequencyAxis)
{
    panel.SetDimensions(44100, 1, Flat(1, -127));
    panel.SetSize(1000, 200);
    // bin = 2048 x (2^(4t) - 1) / 15: t = 1/4 gives 136.5, t = 1/2 gives 409.6.
    const int bins[][2] = {{0, 0}, {250, 136}, {500, 409}, {999, 2041}, {1000, 2047}, {5000, 2047}, {-30, 0}};
    for (const auto& c : bins)
        EXPECT_EQ(panel.BinAtX(c[0]), c[1]) << "x " << c[0];
    // x = W ln(bin / 2048 x 15 + 1) / ln 16 + 0.5: 441 Hz is bin 40.96, 1000 Hz bin 92.9.
    const double xs[][2] = {{0, 0}, {441, 95}, {1000, 187}, {22050, 1000}, {30000, 1000}};
    for (const auto& c : xs)
        EXPECT_EQ(panel.XOfFrequency(c[0]), int(c[1])) << c[0] << " Hz";

    // 800 wide, zoomed in once and scrolled by 20: the axis starts at bin 401, 313 pixels in.
    panel.SetSize(800, 200);
    panel.ZoomHorizontal(true);
    panel.scrollX = 20;
    panel.Recompute();
    EXPECT_EQ(panel.BinAtX(0), 450);
    EXPECT_EQ(panel.BinAtX(100), 472);
    EXPECT_EQ(panel.BinAtX(1287), 1424);
    EXPECT_EQ(panel.XOfFrequency(1000), -1) << "below the first bin";
    EXPECT_EQ(panel.XOfFrequency(5000), 66);
    EXPECT_EQ(panel.XOfFrequency(22050), 1287);

    FftPanel noRate;
    noRate.SetSize(100, 100);
    EXPECT_EQ(noRate.XOfFrequency(1000), -1);
}

TEST_F(FftPanelTest, LevelAxisShiftsArithmetically)
{
    struct Case
    {
        int h, zy, sy, d, y;
    };
    const Case cases[] = {
        {256, 0, 0, 6, 12},
        {256, 0, 0, 127, 254},
        {256, 0, 0, 0, 0},
        {256, 0, 0, -10, -20},
        // -100 >> 7 is -1, where a division would give 0.
        {100, 0, 0, -1, -1},
        // Zoom 1: 64 dB over the height, less trunc(100 x 1 x (100 / 50 x 20) x 0.01) = 40.
        {100, 1, 20, 10, 15 - 40},
        {100, 1, 0, 10, 15},
        // Zoom 2: 32 dB over the height, never below it.
        {100, 2, 0, 40, 100},
        {100, 2, 0, 16, 50},
        {0, 0, 0, 64, 0},
    };
    for (const Case& c : cases) {
        FftPanel p;
        p.SetSize(100, c.h);
        for (int i = 0; i < c.zy; ++i) {
            p.ZoomVertical(true);
        }
        p.scrollY = c.sy;
        p.Recompute();
        EXPECT_EQ(p.YOfLevel(c.d), c.y) << "h " << c.h << " zoom " << c.zy << " d " << c.d;
    }
}

class FftPanelPaint : public FftPanelTest
{
protected:
    // Paints the whole panel (no owner: no read-out) into a fresh bitmap.
    void PaintAll(BitmapPaint& bitmap)
    {
        bitmap.ctx.area = {0, 0, double(bitmap.width), double(bitmap.height)};
        panel.Paint(bitmap.ctx);
    }
};

TEST_F(FftPanelPaint, GridAt44100AtZoom0)
{
    const int w = 2000, h = 256;
    panel.SetDimensions(44100, 0, {});
    panel.SetSize(w, h);
    BitmapPaint bitmap(w, h);
    PaintAll(bitmap);

    const Rgb minor = Of(kFftMinorGrid), major = Of(kFftMajorGrid), background = Of(kFftBackground);
    const int row = 5; // between the top and the first 6 dB line (row 12)
    std::set<int> minorColumns, majorColumns;
    for (int f = 100; f <= 21900; f += 100) {
        if (f % 1000 == 0)
            continue;
        minorColumns.insert(panel.XOfFrequency(f));
        EXPECT_EQ(ColourAt(bitmap, panel.XOfFrequency(f), row), minor) << f << " Hz";
    }
    for (int f = 1000; f <= 22000; f += 1000) {
        majorColumns.insert(panel.XOfFrequency(f));
        EXPECT_EQ(ColourAt(bitmap, panel.XOfFrequency(f), row), major) << f << " Hz";
    }
    // The next multiple, 23000 Hz, is the end of the axis.
    EXPECT_EQ(panel.XOfFrequency(23000), w);
    // Every other column of the row is background: no line drawn twice or elsewhere.
    for (int x = 0; x < w; ++x) {
        if (!minorColumns.count(x) && !majorColumns.count(x)) {
            EXPECT_EQ(ColourAt(bitmap, x, row), background) << "x " << x;
        }
    }
    // Every 6 dB: rows (d x 256) >> 7 = 2d, at a column without a vertical line.
    const int column = 2; // left of 100 Hz (x 47)
    for (int d = 6; d <= 126; d += 6)
        EXPECT_EQ(ColourAt(bitmap, column, 2 * d), minor) << d << " dB";
    EXPECT_EQ(ColourAt(bitmap, column, 13), background);
}

TEST_F(FftPanelPaint, LowRatesDrawNoVerticalOrNoMajorGrid)
{
    const Rgb minor = Of(kFftMinorGrid), major = Of(kFftMajorGrid);
    struct Case
    {
        int rate;
        bool minorVertical, majorVertical;
    };
    for (const Case c : {Case{200, false, false}, Case{2000, true, false}, Case{2001, true, false}, Case{2100, true, true}}) {
        FftPanel p;
        p.SetDimensions(c.rate, 0, {});
        p.SetSize(600, 100);
        BitmapPaint bitmap(600, 100);
        bitmap.ctx.area = {0, 0, 600, 100};
        FftPaintState state;
        p.PaintWith(bitmap.ctx, state, true, false);
        bool sawMinor = false, sawMajor = false;
        for (int x = 0; x < 600; ++x) {
            sawMinor |= ColourAt(bitmap, x, 2) == minor;
            sawMajor |= ColourAt(bitmap, x, 2) == major;
        }
        EXPECT_EQ(sawMinor, c.minorVertical) << c.rate;
        EXPECT_EQ(sawMajor, c.majorVertical) << c.rate;
        // The level lines are there at any rate: (6 x 100) >> 7 = 4.
        EXPECT_EQ(ColourAt(bitmap, 1, 4), minor) << c.rate;
    }
}

TEST_F(FftPanelPaint, CurvesTakeOnePointPerBinAndTheFloorSitsOnTheBottom)
{
    const int w = 400, h = 256;
    Spectra spectra = Flat(1, -60);
    // Silence on the floor, whatever the zoom.
    for (int b = 1000; b < 2048; ++b)
        spectra[0][size_t(b)] = int8_t(b % 2 ? -127 : -128);
    spectra[0][0] = 0;
    panel.SetDimensions(44100, 1, spectra);
    panel.SetSize(w, h);
    BitmapPaint bitmap(w, h);
    PaintAll(bitmap);

    const FftPanel::Polyline& line = panel.polylines[0];
    std::set<int> distinct;
    for (int x = 1; x < w; ++x)
        distinct.insert(panel.BinAtX(x));
    ASSERT_EQ(line.count, distinct.size());
    int previousBin = -1;
    for (uint32_t i = 0; i < line.count; ++i) {
        const LPoint p = line.points[i];
        const int bin = panel.BinAtX(p.x);
        EXPECT_NE(bin, previousBin);
        EXPECT_EQ(panel.BinAtX(p.x - 1) != bin || p.x == 1, true) << "the first pixel of its bin";
        previousBin = bin;
        const int expected = bin >= 1000 ? h : (bin == 0 ? 0 : (60 * h) >> 7);
        EXPECT_EQ(p.y, expected) << "x " << p.x;
    }
    // -60 dB is row 120, in the first channel's colour.
    const int x = line.points[line.count / 8].x;
    EXPECT_EQ(ColourAt(bitmap, x, 120), Of(FftCurveColour(0)));

    for (int zoom = 1; zoom <= 2; ++zoom) {
        panel.ZoomVertical(true);
        panel.ZoomHorizontal(true);
        panel.scrollX = 40;
        panel.Recompute();
        PaintAll(bitmap);
        for (uint32_t i = 0; i < panel.polylines[0].count; ++i) {
            if (panel.BinAtX(panel.polylines[0].points[i].x) >= 1000) {
                EXPECT_EQ(panel.polylines[0].points[i].y, h) << "zoom " << zoom;
            }
        }
    }
}

TEST_F(FftPanelPaint, BinsNoPixelHitsAreSkippedNotMaximised)
{
    const int w = 100, h = 128;
    // At 100 pixels the last ones step over bins: 98 is bin 1930, 99 bin 1988.
    ASSERT_EQ(FftPanel().BinAtX(0), 0);
    Spectra spectra = Flat(1, -127);
    panel.SetSize(w, h);
    panel.SetDimensions(44100, 1, spectra);
    const int skipped = panel.BinAtX(98) + 1;
    ASSERT_LT(skipped, panel.BinAtX(99));
    spectra[0][size_t(skipped)] = 0;
    panel.SetDimensions(44100, 1, spectra);
    BitmapPaint bitmap(w, h);
    PaintAll(bitmap);
    for (uint32_t i = 0; i < panel.polylines[0].count; ++i)
        EXPECT_EQ(panel.polylines[0].points[i].y, h);
}

TEST_F(FftPanelPaint, ChannelZeroEndsOnTopInTheColourTable)
{
    const Rgb expected[] = {{255, 130, 130}, {120, 185, 255}, {255, 122, 253}, {185, 122, 255},
                            {255, 161, 61},  {122, 253, 255}, {253, 255, 122}, {122, 255, 125}};
    for (uint32_t c = 0; c < 10; ++c)
        EXPECT_EQ(Of(FftCurveColour(c)), expected[c % 8]) << c;
    const int w = 300, h = 128;
    panel.SetDimensions(44100, 3, Flat(3, -32));
    panel.SetSize(w, h);
    BitmapPaint bitmap(w, h);
    PaintAll(bitmap);
    EXPECT_EQ(ColourAt(bitmap, 150, 32), expected[0]);
    // With the first channel on the floor, the second shows.
    Spectra two = Flat(3, -32);
    two[0].assign(2048, -127);
    panel.SetDimensions(44100, 3, two);
    g_now += 1000;
    PaintAll(bitmap);
    EXPECT_EQ(ColourAt(bitmap, 150, 32), expected[1]);
}

TEST_F(FftPanelPaint, QuickRepaintsCountAndLeaveAGhostFromTheFifth)
{
    const int w = 200, h = 128;
    panel.SetSize(w, h);
    BitmapPaint bitmap(w, h);
    FftPaintState& state = FftPanelScreenPaintState();
    const Rgb ghost = Of(kFftGhost), background = Of(kFftBackground);
    // Each paint moves the curve between -20 dB (row 20) and -40 dB (row 40).
    panel.SetDimensions(44100, 1, Flat(1, -20));
    const int x = ClearColumn(panel, 100);
    auto paintAt = [&](uint32_t t, int8_t level) {
        g_now = t;
        panel.SetDimensions(44100, 1, Flat(1, level));
        PaintAll(bitmap);
    };
    paintAt(1000, -20);
    EXPECT_EQ(state.quickRepaints, 0u) << "the geometry had changed";
    uint32_t t = 1000;
    for (uint32_t n = 1; n <= 4; ++n) {
        t += 199;
        paintAt(t, n % 2 ? -40 : -20);
        EXPECT_EQ(state.quickRepaints, n);
        EXPECT_EQ(ColourAt(bitmap, x, n % 2 ? 20 : 40), background) << "no ghost at " << n;
    }
    t += 150;
    paintAt(t, -40); // the fifth: the curve at row 20 stays as a ghost
    EXPECT_EQ(state.quickRepaints, 5u);
    EXPECT_EQ(ColourAt(bitmap, x, 20), ghost);
    EXPECT_EQ(ColourAt(bitmap, x, 40), Of(FftCurveColour(0)));

    t += 200; // too slow
    paintAt(t, -20);
    EXPECT_EQ(state.quickRepaints, 0u);
    EXPECT_EQ(ColourAt(bitmap, x, 40), background);

    t += 10;
    paintAt(t, -20);
    EXPECT_EQ(state.quickRepaints, 1u);
    panel.ZoomVertical(true); // a geometry change
    t += 10;
    paintAt(t, -20);
    EXPECT_EQ(state.quickRepaints, 0u);

    // A partial repaint is no quick one; an empty one is.
    t += 10;
    paintAt(t, -20);
    EXPECT_EQ(state.quickRepaints, 1u);
    g_now = t += 10;
    bitmap.ctx.area = {0, 0, 50, double(h)};
    panel.Paint(bitmap.ctx);
    EXPECT_EQ(state.quickRepaints, 0u);

    // The clock wraps: 4294967290 to 5 is 11 ms.
    FftPaintState own{4294967290u, 2};
    g_now = 5;
    bitmap.ctx.area = {0, 0, double(w), double(h)};
    panel.PaintWith(bitmap.ctx, own, false, false);
    EXPECT_EQ(own.quickRepaints, 3u);
    EXPECT_EQ(own.lastPaintMs, 5u);
}

TEST(FftTimeLabel, FramesBecomeMilliseconds)
{
    struct Case
    {
        int64_t position;
        int32_t rate;
        const char* text;
    };
    const Case cases[] = {
        {44100 * 61 + 22050, 44100, "Time: 0:01:01.500"},
        {0, 44100, "Time: 0:00:00.000"},
        {12345, 0, "Time: 0:00:00.000"},
        // 2 h at 48 kHz and 47999 frames: 999 ms, not rounded up.
        {int64_t(48000) * 7200 + 47999, 48000, "Time: 2:00:00.999"},
        // Beyond 32 bits of frames.
        {int64_t(96000) * 90061, 96000, "Time: 25:01:01.000"},
    };
    for (const Case& c : cases) {
        FftPanel p;
        SetFftTimeLabel(&p, c.position, c.rate);
        EXPECT_STREQ(p.timeLabel, c.text);
    }
}

// The read-out and the text-only repaint need an owner window for the character units.
class FftPanelOwned : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        g_now = 5000;
        SetFftPanelClockForTest(TestClock);
        FftPanelScreenPaintState() = {};
        win.Open({100, 100, 900, 500});
        win.charWidthPixels = 8;
        win.charHeightPixels = 16;
        AddPaintControlHost(&win, 130);
        panel.Attach(&win, 130);
        ASSERT_TRUE(panel.view);
        win.PlaceSubview(panel.view.get(), 0, 0, 800, 256);
        ASSERT_EQ(panel.width, 800);
        ASSERT_EQ(panel.height, 256);
        panel.SetDimensions(44100, 1, Flat(1, -20));
    }
    void TearDown() override
    {
        SetFftPanelClockForTest(nullptr);
        panel.Detach();
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // The read-out at a pixel of a panel as wide as asked (a wide one hits any frequency closely).
    void ReadAt(int x, int y, int w = 0)
    {
        if (w)
            panel.SetSize(w, panel.height);
        panel.OnMouseMove(x, y);
    }
    // x of a frequency on the unwarped axis: inverse of the warp.
    static int XOf(double hz, int w) { return int(std::lround(std::log2(hz * 4096 / 44100 / 2048 * 15 + 1) / 4 * w)); }
    RecordingWindow win;
    FftPanel panel;
};

TEST_F(FftPanelOwned, ReadOutTexts)
{
    struct Case
    {
        double hz;
        const char* frequency;
        const char* note;
    };
    const Case cases[] = {
        {440, "Frequency: 440 Hz (440.0 Hz + 0.0Hz)", "Nearest Note: A4 (440.0 Hz)"},
        // 12 log2(277 / 440) = -8.01: C#4 at 440 x 2^(-8/12) = 277.18 Hz.
        {277, "Frequency: 277 Hz (277.2 Hz - 0.2Hz)", "Nearest Note: C#4/Db4 (277.2 Hz)"},
        // 12 log2(1000 / 440) = 14.21: B5 at 987.77 Hz.
        {1000, "Frequency: 1000 Hz (987.8 Hz + 12.2Hz)", "Nearest Note: B5 (987.8 Hz)"},
        // 12 log2(20000 / 440) = 66.07: note 135 is D#10 at 19912.13 Hz.
        {20000, "Frequency: 20000 Hz (19912.1 Hz + 87.9Hz)", "Nearest Note: D#10/Eb10 (19912.1 Hz)"},
    };
    const int w = 100000;
    for (const Case& c : cases) {
        ReadAt(XOf(c.hz, w), 10, w);
        EXPECT_STREQ(panel.frequencyText, c.frequency);
        EXPECT_STREQ(panel.noteText, c.note);
    }
    // The left edge with the first bin 0 is 0 Hz, whose nearest note is the lowest one.
    ReadAt(0, 10, 800);
    EXPECT_STREQ(panel.frequencyText, "Frequency: 0 Hz (8.2 Hz - 8.2Hz)");
    EXPECT_STREQ(panel.noteText, "Nearest Note: C-1 (8.2 Hz)");
}

TEST_F(FftPanelOwned, GainRoundsHalfAwayFromZero)
{
    struct Case
    {
        int zy, sy, y;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 128, "Gain: -64 dB"},
        {0, 0, 1, "Gain: -1 dB"},  // -0.5
        {0, 0, 3, "Gain: -2 dB"},  // -1.5
        {0, 0, 0, "Gain: 0 dB"},
        {0, 0, 900, "Gain: -127 dB"}, // limited to the height: -128, then to -127
        // Zoom 1, scroll 20: offset trunc(256 x (100 / 50 x 20) x 0.01) = 102; (32 + 102) x 64 / 256 = 33.5.
        {1, 20, 32, "Gain: -34 dB"},
    };
    for (const Case& c : cases) {
        panel.ResetZoom();
        for (int i = 0; i < c.zy; ++i)
            panel.ZoomVertical(true);
        panel.scrollY = c.sy;
        panel.Recompute();
        ReadAt(300, c.y);
        EXPECT_STREQ(panel.gainText, c.text) << "y " << c.y;
    }
}

TEST_F(FftPanelOwned, MouseMoveInvalidatesOnlyTheTextBlock)
{
    panel.view->SetNeedsDisplay(false);
    panel.OnMouseMove(200, 100);
    // x = round(1.25 x 8), y = round(0.1 x 16), width 400 + 10, height 3 x 24.
    EXPECT_EQ(panel.view->DirtyRect(), (platform::Rect{10, 2, 410, 72}));
}

TEST_F(FftPanelOwned, TextOnlyRepaintSkipsTheCurves)
{
    const int inText = ClearColumn(panel, 200), outside = ClearColumn(panel, 450);
    BitmapPaint bitmap(800, 256);
    bitmap.ctx.area = {0, 0, 800, 256};
    panel.Paint(bitmap.ctx);
    ASSERT_EQ(ColourAt(bitmap, outside, 40), Of(FftCurveColour(0)));
    // A rectangle as wide as the text block (round(50 x 8) = 400): filled dark, no curve.
    g_now += 1000;
    bitmap.ctx.area = {100, 0, 400, 256};
    panel.Paint(bitmap.ctx);
    EXPECT_EQ(ColourAt(bitmap, inText, 65), Of(kFftGhost));
    EXPECT_EQ(ColourAt(bitmap, outside, 40), Of(kFftGhost)) << "the curve is not drawn";
    EXPECT_EQ(FftPanelScreenPaintState().lastPaintMs, g_now);
    // After a geometry change the same rectangle is a full paint.
    panel.Recompute();
    g_now += 1000;
    panel.Paint(bitmap.ctx);
    EXPECT_EQ(ColourAt(bitmap, inText, 65), Of(kFftBackground));
    EXPECT_EQ(ColourAt(bitmap, outside, 40), Of(FftCurveColour(0)));
}

TEST_F(FftPanelOwned, ReadOutLinesAreDrawnInWhite)
{
    std::snprintf(panel.timeLabel, sizeof panel.timeLabel, "Time: 0:00:01.000");
    panel.OnMouseMove(400, 128);
    BitmapPaint bitmap(800, 256);
    bitmap.ctx.area = {0, 0, 800, 256};
    panel.Paint(bitmap.ctx);
    // Four lines of text from (10, 2), each 19 pixels lower: white pixels in each band.
    for (int line = 0; line < 4; ++line) {
        int white = 0;
        for (int y = 2 + 19 * line; y < 2 + 19 * (line + 1); ++y)
            for (int x = 10; x < 410; ++x)
                white += ColourAt(bitmap, x, y) == Rgb{255, 255, 255};
        EXPECT_GT(white, 10) << "line " << line;
    }
    int whiteLeft = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 9; ++x)
            whiteLeft += ColourAt(bitmap, x, y) == Rgb{255, 255, 255};
    EXPECT_EQ(whiteLeft, 0) << "nothing left of round(1.25 cw)";
}

} // namespace
