// The point-list graphs without a display: the growable list (ties after
// equal x, growth keeping the points), the compressor graph's decibel
// mapping on a 200 x 160 graph with margin 20 and a graph too small to plot,
// the gestures (selection below a squared distance of 36, the hand at 35 or
// less, first and last points pinned and never removed, the curve rebuilt on
// release only from two or more points), and the axes painted into a cairo
// surface and read back at pixels from the axes formulas.

#include "effects/framework/graphs/point_list_graph.h"

#include "effects/framework/graphs/curve_graph.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kId = 4096;
constexpr int kW = 200, kH = 160;

using fwtest::Surface;

TEST(KRGraphPointList, InsertsAfterEqualXAndGrowsKeepingItsPoints)
{
    KRGraphPointList list(2, 2);
    EXPECT_EQ(list.Insert({50, 1}), 0u);
    EXPECT_EQ(list.Insert({10, 2}), 0u) << "left of the first: the new first";
    EXPECT_EQ(list.Insert({50, 3}), 2u) << "after the point of equal x";
    EXPECT_EQ(list.Slots(), 4u) << "grown by its step when full";
    EXPECT_EQ(list.Insert({30, 4}), 1u);
    const int ys[] = {2, 4, 1, 3};
    ASSERT_EQ(list.Size(), 4u);
    for (uint64_t i = 0; i < 4; ++i)
        EXPECT_EQ(list[i].y, ys[i]) << i;
    for (int i = 0; i < 300; ++i)
        list.Insert({60 + i, i});
    EXPECT_EQ(list.Size(), 304u);
    EXPECT_EQ(list[303].x, 359);
    EXPECT_EQ(list[0].y, 2);
}

TEST(CompressorGraphMapping, LevelsToPixelsAndBackOnA200By160Graph)
{
    struct Case
    {
        float in, out;
        int x, y;
    } cases[] = {{-60, -60, 20, 140}, {0, 0, 180, 20}, {-30, -30, 100, 80}, {-45, -15, 60, 50}};
    for (const Case& c : cases) {
        const KRPixelPoint p = CompressorLevelToPixel(c.in, c.out, kW, kH, 20);
        EXPECT_EQ(p.x, c.x) << c.in;
        EXPECT_EQ(p.y, c.y) << c.out;
        float in = 1, out = 1;
        ASSERT_TRUE(CompressorPixelToLevel(c.x, c.y, kW, kH, 20, &in, &out));
        EXPECT_FLOAT_EQ(in, c.in);
        EXPECT_FLOAT_EQ(out, c.out);
    }
    // Truncation toward zero: 160 x 0.5/60 = 1.33 -> 1 pixel.
    EXPECT_EQ(CompressorLevelToPixel(-59.5f, -59.5f, kW, kH, 20).x, 21);
    EXPECT_EQ(CompressorLevelToPixel(-59.5f, -59.5f, kW, kH, 20).y, 139);

    // No room to plot: nothing converts (the formulas would divide by 0 or less).
    struct Small
    {
        int w, h;
        bool plots;
    } small[] = {{40, 160, false}, {200, 40, false}, {30, 30, false}, {41, 41, true}};
    for (const Small& s : small) {
        float in = 7, out = 7;
        EXPECT_EQ(CompressorPixelToLevel(20, 20, s.w, s.h, 20, &in, &out), s.plots) << s.w << "x" << s.h;
        if (!s.plots) {
            EXPECT_EQ(in, 7.0f);
        }
    }
}

struct Listener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t x, int64_t y) override { messages.push_back({id, x, y}); }
    int Count(int32_t id) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m[0] == id;
        return n;
    }
    std::vector<std::array<int64_t, 3>> messages;
};

class CompressorGraphTest : public ToolkitUi
{
protected:
    void Open(int w = kW, int h = kH)
    {
        win.Open({100, 100, 400, 300});
        RegisterWindowEventHandler(&win, &listener);
        AddPaintControlHost(&win, kId);
        graph.curve = &effect;
        graph.Attach(&win, kId);
        ASSERT_TRUE(graph.view);
        win.PlaceSubview(graph.view.get(), 10, 10, w, h);
        graph.UpdateSizeFromView();
        graph.OnSize();
    }
    void TearDown() override
    {
        graph.Detach();
        if (win.IsAlive()) {
            UnregisterWindowEventHandler(&win);
            win.DestroyWindow();
        }
        ToolkitUi::TearDown();
    }
    void Paint(Surface& s)
    {
        LPaintContext c;
        c.canvas = s.canvas.get();
        c.baseTransform = s.canvas->GetCTM();
        c.area = {0, 0, double(s.w), double(s.h)};
        graph.Paint(c);
    }
    std::vector<std::pair<float, float>> Curve() const
    {
        std::vector<std::pair<float, float>> v;
        for (const LEQPoint& p : effect.Points())
            v.push_back({p.frequency, p.gain});
        return v;
    }

    RecordingWindow win;
    Listener listener;
    GraphicCompressorProcess effect;
    KRCompressorGraph graph;
};

TEST_F(CompressorGraphTest, TheDefaultCurveLiesOnTheCornersOfThePlot)
{
    Open();
    ASSERT_EQ(graph.pixelPoints.Size(), 2u);
    EXPECT_EQ(graph.pixelPoints[0].x, 20);
    EXPECT_EQ(graph.pixelPoints[0].y, 140);
    EXPECT_EQ(graph.pixelPoints[1].x, 180);
    EXPECT_EQ(graph.pixelPoints[1].y, 20);
    EXPECT_NE(graph.captionFont.font, nullptr);

    // A graph too small to plot keeps what it had.
    graph.pixelPoints.Insert({5, 5});
    win.PlaceSubview(graph.view.get(), 10, 10, 40, 160);
    graph.UpdateSizeFromView();
    graph.OnSize();
    EXPECT_EQ(graph.pixelPoints.Size(), 3u);
    graph.OnLButtonUp(100, 80);
    EXPECT_EQ(effect.Points().size(), 2u) << "no point converted";
}

TEST_F(CompressorGraphTest, SelectionHoverAndInsertionFollowTheSquaredDistances)
{
    Open();
    // (100, 80) is a new point in the middle, then the hits around it.
    graph.OnLButtonDown(100, 80);
    ASSERT_TRUE(graph.dragging);
    EXPECT_EQ(graph.selected, 1u);
    graph.OnLButtonUp(100, 80);
    ASSERT_EQ(graph.pixelPoints.Size(), 3u);
    ASSERT_EQ(effect.Points().size(), 3u);
    EXPECT_FLOAT_EQ(effect.Points()[1].frequency, -30.0f);
    EXPECT_FLOAT_EQ(effect.Points()[1].gain, -30.0f);

    struct Case
    {
        int dx, dy;
        bool hand, selects;
    } cases[] = {{5, 3, true, true},   {3, 5, true, true}, {6, 0, false, false},
                 {0, 6, false, false}, {4, 4, true, true}, {5, 4, false, false}};
    for (const Case& c : cases) {
        graph.handOver = false;
        graph.OnMouseMove(100 + c.dx, 80 + c.dy);
        EXPECT_EQ(graph.handOver, c.hand) << c.dx << "," << c.dy;
        KRGraphPointList before = graph.pixelPoints;
        graph.handOver = false;
        graph.OnLButtonDown(100 + c.dx, 80 + c.dy);
        EXPECT_EQ(graph.pixelPoints.Size(), c.selects ? 3u : 4u) << c.dx << "," << c.dy;
        graph.dragging = false;
        graph.pixelPoints = before;
    }

    // Two points may share an x: the new one goes after.
    graph.OnLButtonDown(100, 120);
    EXPECT_EQ(graph.selected, 2u);
    EXPECT_EQ(graph.pixelPoints[2].y, 120);
    graph.OnLButtonUp(100, 120);
    ASSERT_EQ(effect.Points().size(), 4u);
    EXPECT_FLOAT_EQ(effect.Points()[2].gain, -60.0f * 100 / 120);
}

TEST_F(CompressorGraphTest, FirstAndLastPointsArePinnedAndNeverRemoved)
{
    Open();
    graph.OnLButtonDown(100, 80);
    graph.OnLButtonUp(100, 80);
    ASSERT_EQ(graph.pixelPoints.Size(), 3u);

    // Dragging the ends moves them only up and down.
    graph.OnLButtonDown(20, 140);
    ASSERT_EQ(graph.selected, 0u);
    graph.OnMouseMove(70, 100);
    EXPECT_EQ(graph.pixelPoints[0].x, 20);
    EXPECT_EQ(graph.pixelPoints[0].y, 100);
    graph.OnLButtonUp(70, 100);
    graph.OnLButtonDown(180, 20);
    ASSERT_EQ(graph.selected, 2u);
    graph.OnMouseMove(60, 40);
    EXPECT_EQ(graph.pixelPoints[2].x, 180);
    // A middle point stays between its neighbours.
    graph.OnLButtonUp(60, 40);
    graph.OnLButtonDown(100, 80);
    graph.OnMouseMove(190, 80);
    EXPECT_EQ(graph.pixelPoints[1].x, 180);
    graph.OnLButtonUp(190, 80);

    for (auto [x, y] : {std::pair{20, 100}, std::pair{180, 40}}) {
        graph.OnRButtonDown(x, y);
        EXPECT_EQ(graph.pixelPoints.Size(), 3u) << x;
        graph.OnRButtonUp(x, y);
    }
    ASSERT_EQ(effect.Points().size(), 3u);
    graph.OnRButtonDown(180, 80);
    EXPECT_EQ(graph.pixelPoints.Size(), 2u) << "the inner point goes";
    graph.OnRButtonUp(180, 80);
    EXPECT_EQ(effect.Points().size(), 2u) << "and leaves the effect's curve";
    EXPECT_EQ(listener.Count(kCurveReleaseMessage), 7);
}

TEST_F(CompressorGraphTest, AReleaseWithASinglePixelPointLeavesTheCurve)
{
    Open();
    graph.pixelPoints.Clear();
    graph.pixelPoints.Insert({100, 80});
    graph.OnLButtonUp(100, 80);
    EXPECT_EQ(Curve(), (std::vector<std::pair<float, float>>{{-60, -60}, {0, 0}}));
    EXPECT_EQ(listener.Count(kCurveReleaseMessage), 1);
}

TEST_F(CompressorGraphTest, ANewPointLeftOfTheFirstBecomesTheFirstAndIsPinnedWhenDragged)
{
    Open();
    graph.handOver = true; // presses outside the plot count over a point
    graph.OnLButtonDown(5, 100);
    EXPECT_EQ(graph.selected, 0u);
    EXPECT_EQ(graph.pixelPoints[0].x, 5);
    graph.OnMouseMove(8, 90);
    EXPECT_EQ(graph.pixelPoints[0].x, 20);
    graph.OnLButtonUp(8, 90);
    ASSERT_EQ(effect.Points().size(), 3u);
    EXPECT_FLOAT_EQ(effect.Points()[0].frequency, -60.0f);

    // Outside the plot without the hand nothing happens.
    graph.handOver = false;
    graph.OnLButtonDown(5, 100);
    EXPECT_FALSE(graph.dragging);
    EXPECT_EQ(graph.pixelPoints.Size(), 3u);
}

TEST_F(CompressorGraphTest, TheAxesAreDrawnWhereTheScaleAndMarginPutThem)
{
    Open();
    Surface s(kW, kH);
    Paint(s);
    const std::array<int, 3> grid{125, 160, 170}, black{0, 0, 0};
    // Vertical grid lines at -40 and -20: x = 20 + 160 x 20/60 and x 40/60.
    EXPECT_EQ(graph.axes.MajorX(-40), 73);
    EXPECT_EQ(graph.axes.MajorX(-20), 126);
    EXPECT_EQ(s.At(73, 10), grid);
    EXPECT_EQ(s.At(126, 10), grid);
    // Horizontal lines at -20 and -40: y = 20 + 120 x 20/60 and x 40/60.
    EXPECT_EQ(graph.axes.MajorY(-20), 60);
    EXPECT_EQ(graph.axes.MajorY(-40), 100);
    EXPECT_EQ(s.At(190, 60), grid);
    EXPECT_EQ(s.At(190, 100), grid);
    // The axes, black and two pixels wide.
    EXPECT_EQ(s.At(20, 5), black);
    EXPECT_EQ(s.At(19, 5), black);
    EXPECT_EQ(s.At(195, 139), black);
    EXPECT_EQ(s.At(195, 140), black);
    // A gradient pixel away from every line keeps the background.
    const std::array<int, 3> between = s.At(150, 30);
    EXPECT_NE(between, grid);
    EXPECT_NE(between, black);
}

} // namespace
