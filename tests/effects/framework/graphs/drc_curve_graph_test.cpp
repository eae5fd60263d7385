// The compressor curve graph without a display: the level-to-pixel mapping
// and back, the hover text, a graph too small to plot, gestures (presses
// outside the plot area ignored, a release storing every point in whole dB,
// a right click removing a point from the stored curve) with the curve in a
// temporary settings store, and the grid, ticks, labels and axes painted
// into a cairo image surface and read back at computed pixels.

#include "effects/framework/graphs/drc_curve_graph.h"

#include "core/settings/settings_store.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a KRDRCCurveGraph and the free mapping functions under it with fixed numbers, and
// compares levels, pixels, settings and messages. The mapping tests need no window. The fixture
// tests share one curve: Open hands its address to the graph, attaches the graph to a recording
// window and fills the curve's screen points, so it has to run before a gesture or a paint.
// Gestures then change the screen points, a release turns them into levels in the sandboxed
// settings, and the message to the owner lands in the listener.
constexpr int kId = 4300;
// The sides differ, so a mapping that mixes up width and height gives other pixels and fails.
constexpr int kW = 200, kH = 160;

using fwtest::Surface;

TEST(DRCCurveMapping, LevelsAndPixelsFollowTheTruncatingFormula)
{
    // m = 24 on 200 x 160: spans 152 across and 112 up.
    struct Case
    {
        double db;
        int x, y;
    } cases[] = {
        {-60, 24, 136}, {-40, 74, 99}, {-20, 125, 62}, {0, 176, 24}, {-13, 143, 49}, {-12.5, 144, 48},
    };
    for (const Case& c : cases) {
        // For -12.5 dB, 152 x 47.5 / 60 = 120.33 is cut to 120, so x = 24 + 120 = 144. Rows count
        // upward from the bottom margin: 112 x 47.5 / 60 = 88.67 is cut to 88, so y = 160 - 24 -
        // 88 = 48.
        EXPECT_EQ(DRCPixelX(c.db, kW, 24), c.x) << c.db;
        EXPECT_EQ(DRCPixelY(c.db, kH, 24), c.y) << c.db;
    }
    // Back: (x - m) / (w - 2m) x 60 - 60 and (h - m - y) / (h - 2m) x 60 - 60.
    EXPECT_NEAR(DRCLevelIn(74, kW, 24), 50.0 / 152 * 60 - 60, 1e-9);
    // Row 99 came from -40 dB but reads back as about -40.18, because the forward mapping cut
    // 37.33 pixels to 37. A round trip through pixels is therefore not exact in general.
    EXPECT_NEAR(DRCLevelOut(99, kH, 24), 37.0 / 112 * 60 - 60, 1e-9);
    EXPECT_DOUBLE_EQ(DRCLevelIn(176, kW, 24), 0.0);
    EXPECT_DOUBLE_EQ(DRCLevelOut(136, kH, 24), -60.0);
    // Pixels beyond the plot are its edge, never a wrapped-around level.
    EXPECT_DOUBLE_EQ(DRCLevelIn(3, kW, 24), -60.0);
    EXPECT_DOUBLE_EQ(DRCLevelOut(150, kH, 24), -60.0);
    EXPECT_DOUBLE_EQ(DRCLevelOut(2, kH, 24), 0.0);

    char text[64];
    // The pixel (100, 80) is the middle of the plot: 76 of 152 across and 56 of 112 up, each half
    // of the 60 dB range.
    DRCHoverText(text, sizeof text, 100, 80, kW, kH, 24);
    EXPECT_STREQ(text, "-30.00 dB In, -30.00 dB Out");
    // Each number is padded to at least five characters, so 0.00 gets a leading space, and two
    // spaces follow the comma.
    DRCHoverText(text, sizeof text, 176, 24, kW, kH, 24);
    EXPECT_STREQ(text, " 0.00 dB In,  0.00 dB Out");
}

TEST(DRCCurveMapping, AGraphNoLargerThanTwiceItsMarginKeepsTheStoredPoints)
{
    DRCCurve curve;
    curve.PointCount = 3;
    curve.Points[0] = {-60, -60};
    curve.Points[1] = {-20, -30};
    curve.Points[2] = {0, 0};
    // A marker no conversion would produce here, to show below that a refused conversion leaves
    // the screen points as they were.
    curve.ScreenPoints[1] = {7, 9};
    struct Case
    {
        // A side of 48 is exactly twice the margin and leaves a span of 0 to divide by; 49 leaves
        // one pixel, which is enough. One short side is sufficient to refuse.
        int w, h, m;
        bool plots;
    } cases[] = {{48, 160, 24, false}, {200, 48, 24, false}, {40, 40, 24, false}, {49, 49, 24, true}};
    for (const Case& c : cases) {
        // A conversion that succeeds overwrites the levels, so each case works on its own copy.
        DRCCurve copy = curve;
        EXPECT_EQ(DRCPixelsToCurve(copy, c.w, c.h, c.m), c.plots) << c.w << "x" << c.h;
        if (!c.plots) {
            EXPECT_EQ(copy.Points[1].frequency, -20.0f);
            EXPECT_EQ(copy.Points[1].gain, -30.0f);
            EXPECT_FALSE(DRCCurveToPixels(copy, c.w, c.h, c.m));
            EXPECT_EQ(copy.ScreenPoints[1].x, 7);
        }
    }
}

// Keeps the messages in order of arrival as {id, x, y}; the id is widened to 64 bits so that the
// three fit one array.
struct Listener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t x, int64_t y) override { messages.push_back({id, x, y}); }
    std::vector<std::array<int64_t, 3>> messages;
};

class DRCGraph : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("drcgraph"));
    }
    // The order matters: the window and its paint host must exist before Attach makes the view,
    // and the view needs its place before the graph can take its size from it. The graph keeps
    // working on the caller's curve, which must therefore outlive it. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void Open(DRCCurve* curve)
    {
        graph = std::make_unique<KRDRCCurveGraph>(curve);
        win.Open({100, 100, 400, 300});
        RegisterWindowEventHandler(&win, &listener);
        AddPaintControlHost(&win, kId);
        graph->Attach(&win, kId);
        ASSERT_TRUE(graph->view);
        win.PlaceSubview(graph->view.get(), 10, 10, kW, kH);
        graph->UpdateSizeFromView();
        graph->OnSize();
        // Gives both margin fields one value, the same that m takes for the expected pixels.
        graph->margin = graph->plotMargin;
        m = graph->plotMargin;
        ASSERT_TRUE(DRCCurveToPixels(*curve, kW, kH, m));
    }
    // Takes things down in the reverse order of their setup: the graph leaves the window while
    // that still exists, and the settings sandbox closes after both. The checks cover a test that
    // ended before Open had finished.
    void TearDown() override
    {
        if (graph)
            graph->Detach();
        graph.reset();
        if (win.IsAlive()) {
            UnregisterWindowEventHandler(&win);
            win.DestroyWindow();
        }
        config.Leave();
        ToolkitUi::TearDown();
    }
    void Paint(Surface& s)
    {
        LPaintContext c;
        c.canvas = s.canvas.get();
        c.baseTransform = s.canvas->GetCTM();
        c.area = {0, 0, double(s.w), double(s.h)};
        graph->Paint(c);
    }
    // Fills in levels only; the screen points stay unset until Open converts them with the real
    // margin. The list must fit the curve's fixed array of points.
    static DRCCurve Curve(std::vector<std::pair<float, float>> pts)
    {
        DRCCurve c;
        c.PointCount = pts.size();
        for (size_t i = 0; i < pts.size(); ++i)
            c.Points[i] = {pts[i].first, pts[i].second};
        return c;
    }
    std::string Stored(const char* name)
    {
        char text[kSettingTextSize];
        // Reads the section that a release writes and that ReadDRCCurvePoints loads; an entry not
        // there yet comes back as the default given here.
        ReadSettingString(kSettingsCurrentUser, "DRCPoints", name, "", text);
        return text;
    }

    fwtest::ConfigSandbox config;
    RecordingWindow win;
    Listener listener;
    std::unique_ptr<KRDRCCurveGraph> graph;
    DRCCurve c;
    int m = 0;
};

TEST_F(DRCGraph, AttachTakesThreeCharacterWidthsAsTheMargin)
{
    c = Curve({{-60, -60}, {0, 0}});
    Open(&c);
    EXPECT_EQ(m, int(std::lround(3 * win.charWidthPixels)));
    // Rules out a tiny character width, with which the line above would prove little.
    EXPECT_GT(m, 3);
    EXPECT_NE(graph->axisFont.font, nullptr);
}

TEST_F(DRCGraph, PressesOutsideThePlotAreaAreIgnored)
{
    c = Curve({{-60, -60}, {-20, -20}, {0, 0}});
    Open(&c);
    // Presses count up to 3 pixels outside the plot. With a margin of 24, t is 21: x acts from 21
    // to 179 with both ends included, while y acts from 22 to 139, because the row t itself is
    // refused.
    const int t = m - 3;
    struct Case
    {
        int x, y;
        bool acts;
    } cases[] = {
        {t - 1, 80, false}, {t, 80, true},      {kW - t, 80, true},  {kW - t + 1, 80, false},
        {100, t, false},    {100, t + 1, true}, {100, kH - t, true}, {100, kH - t + 1, false},
    };
    for (const Case& k : cases) {
        DRCCurve fresh = c;
        // Points the graph at a copy, so that a point added by one case is not there for the next
        // and the count starts at 3 again.
        graph->curve = &fresh;
        graph->OnLButtonDown(k.x, k.y);
        EXPECT_EQ(graph->dragging, k.acts) << k.x << "," << k.y;
        EXPECT_EQ(fresh.PointCount, k.acts ? 4u : 3u) << k.x << "," << k.y;
        if (k.acts) {
            // The new point sits inside the plot.
            bool inside = true;
            for (uint64_t i = 0; i < fresh.PointCount; ++i)
                inside = inside && fresh.ScreenPoints[i].x >= m && fresh.ScreenPoints[i].x <= kW - m &&
                         fresh.ScreenPoints[i].y >= m && fresh.ScreenPoints[i].y <= kH - m;
            EXPECT_TRUE(inside) << k.x << "," << k.y;
        }
        // Ends the drag by hand, since a real release would also write the settings. The pointer
        // must go back to the fixture's curve before the copy goes out of scope.
        graph->dragging = false;
        graph->curve = &c;
    }
}

TEST_F(DRCGraph, AReleaseStoresEveryPointInWholeDecibelsAndTellsTheOwner)
{
    c = Curve({{-60, -60}, {-40, -40}, {-20, -20}, {0, 0}});
    Open(&c);
    // Drag the -20 dB point up and to the left.
    const int x0 = c.ScreenPoints[2].x, y0 = c.ScreenPoints[2].y;
    graph->OnLButtonDown(x0, y0);
    ASSERT_TRUE(graph->dragging);
    EXPECT_EQ(graph->selected, 2u);
    graph->OnMouseMove(x0 - 10, y0 - 30);
    EXPECT_EQ(Stored("NumPoints"), "") << "nothing stored while dragging";
    graph->OnLButtonUp(x0 - 10, y0 - 30);
    EXPECT_FALSE(graph->dragging);

    ASSERT_EQ(Stored("NumPoints"), "4");
    for (uint64_t i = 0; i < 4; ++i) {
        const int x = c.ScreenPoints[i].x, y = c.ScreenPoints[i].y;
        // The cast keeps the division from being done in integers, and trunc cuts toward zero.
        // With a margin of 24 the dragged point ends at (115, 32): 91 / 152 x 60 - 60 = -24.08 is
        // stored as -24, and 104 / 112 x 60 - 60 = -4.29 as -4.
        const int in = int(std::trunc(double(x - m) / (kW - 2 * m) * 60 - 60));
        const int out = int(std::trunc(double(kH - m - y) / (kH - 2 * m) * 60 - 60));
        char key[32];
        std::snprintf(key, sizeof key, "Point%uDBIn", unsigned(i));
        EXPECT_EQ(Stored(key), std::to_string(in)) << i;
        std::snprintf(key, sizeof key, "Point%uDBOut", unsigned(i));
        EXPECT_EQ(Stored(key), std::to_string(out)) << i;
    }
    // The target lies inside the plot and between the neighbours, so the point must sit exactly
    // under the pointer, and storing whole decibels must not shift it on screen.
    EXPECT_EQ(c.ScreenPoints[2].x, x0 - 10);
    EXPECT_EQ(c.ScreenPoints[2].y, y0 - 30);
    // The stored curve reads back as a valid one: first at -60, last at 0.
    DRCCurve back;
    ReadDRCCurvePoints(back, "DRCPoints");
    ASSERT_EQ(back.PointCount, 4u);
    EXPECT_EQ(back.Points[0].frequency, -60.0f);
    EXPECT_EQ(back.Points[3].frequency, 0.0f);
    EXPECT_GT(back.Points[2].gain, -20.0f) << "moved up";

    ASSERT_FALSE(listener.messages.empty());
    // Only the last message is compared, so messages sent during the drag do not matter.
    EXPECT_EQ(listener.messages.back()[0], kCurveReleaseMessage);
    EXPECT_EQ(listener.messages.back()[1], x0 - 10);
}

TEST_F(DRCGraph, ARightClickRemovesAnInnerPointFromTheStoredCurveButNeverAnEnd)
{
    c = Curve({{-60, -60}, {-30, -30}, {0, 0}});
    Open(&c);
    const int x1 = c.ScreenPoints[1].x, y1 = c.ScreenPoints[1].y;
    graph->OnRButtonDown(x1, y1);
    graph->OnRButtonUp(x1, y1);
    EXPECT_EQ(c.PointCount, 2u);
    EXPECT_EQ(Stored("NumPoints"), "2");
    // The old last point has moved from index 2 to 1, so its 0 dB now stands under this key.
    EXPECT_EQ(Stored("Point1DBIn"), "0");
    EXPECT_EQ(listener.messages.back()[0], kCurveReleaseMessage);

    // Read again after the removal: index 1 is now the end of the curve, with another pixel
    // position.
    const int xe = c.ScreenPoints[1].x, ye = c.ScreenPoints[1].y;
    graph->OnRButtonDown(xe, ye);
    graph->OnRButtonUp(xe, ye);
    EXPECT_EQ(c.PointCount, 2u) << "the last point stays";
}

TEST_F(DRCGraph, PaintsGridTicksLabelsAndAxesWhereTheFormulaPutsThem)
{
    c = Curve({{-60, -60}, {0, 0}});
    Open(&c);
    Surface s(kW, kH);
    Paint(s);
    using Rgb = std::array<int, 3>;
    const Rgb grid{125, 160, 170}, tick{211, 226, 255}, black{0, 0, 0};
    auto near = [](Rgb a, Rgb b) {
        return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
    };
    // Counts bright pixels in a half-open box clipped to the surface, so a box may reach past an
    // edge. The grid colour does not count, its red being 125, but the tick colour does.
    auto light = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) {
                const Rgb p = s.At(x, y);
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return n;
    };
    const int span = kH - 2 * m;
    // Counts down from the top of the plot, unlike DRCPixelY. With a margin of 24 the span is 112
    // and the rows are 24 + 37 = 61 and 24 + 74 = 98, where DRCPixelY would give 62 and 99 for the
    // same pair of lines.
    auto rowOf = [&](int v) { return m + int(std::trunc((v + 60) / 60.0 * span)); };

    struct Case
    {
        const char* what;
        int x, y;
        Rgb colour;
    } cases[] = {
        {"vertical grid at -40 dB in", DRCPixelX(-40, kW, m), 5, grid},
        {"vertical grid at -20 dB in", DRCPixelX(-20, kW, m), 5, grid},
        {"horizontal line of -40", kW - 3, rowOf(-40), tick},
        {"horizontal line of -20", kW - 3, rowOf(-20), tick},
        {"tick at -55 dB in", DRCPixelX(-55, kW, m), kH - m - 4, tick},
        {"tick at -5 dB in", DRCPixelX(-5, kW, m), kH - m - 4, tick},
        {"vertical axis", m - 1, 30, black},
        {"horizontal axis", kW - 4, kH - m, black},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(near(s.At(k.x, k.y), k.colour))
            << k.what << " at " << k.x << "," << k.y << ": " << s.At(k.x, k.y)[0] << " " << s.At(k.x, k.y)[1]
            << " " << s.At(k.x, k.y)[2];
    // No tick halfway between two.
    EXPECT_FALSE(near(s.At(DRCPixelX(-57.5, kW, m), kH - m - 4), tick));
    // A vertical grid line stops at the horizontal axis's row band only at its foot.
    EXPECT_FALSE(near(s.At(DRCPixelX(-30, kW, m), 5), grid));

    // Labels: along the bottom under each vertical line; at the left 0 dB at
    // the top and nothing for -60.
    int32_t tw = 0, th = 0;
    graph->axisFont.MeasureText("-20 dB", -1, &tw, &th);
    // With a height of 0 the label boxes would be empty, and the check for a missing label at the
    // end would pass without looking at anything.
    ASSERT_GT(th, 0);
    for (int v : {-60, -40, -20, 0}) {
        const int x = DRCPixelX(v, kW, m);
        EXPECT_GT(light(x - tw / 2, x + tw / 2, kH - th, kH), 3) << v << " dB along the bottom";
    }
    EXPECT_GT(light(0, m - 2, 10, 10 + th), 3) << "0 dB at the top left";
    // With a margin of 24 this box starts at row 112 - 37 + 10 = 85. A label for -60 would start
    // at row 112 + 10 = 122, which the last check finds empty.
    EXPECT_GT(light(0, m - 2, span - int(std::trunc(20 / 60.0 * span)) + 10,
                    span - int(std::trunc(20 / 60.0 * span)) + 10 + th),
              3)
        << "-40 dB lowest at the left";
    EXPECT_EQ(light(0, m - 4, span + 10, span + 10 + th), 0) << "no -60 dB at the left";
}

} // namespace
