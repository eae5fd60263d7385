// The equaliser point graph without a display: the quarter axis, the grid,
// ticks, labels and shading read back from a cairo surface at pixels computed
// from the axis rule, and the gesture rules (inside the plot or over a point,
// conversion on the primary release and after a deletion only).

#include "effects/framework/equaliser/eq_curve_graph.h"

#include "effects/processors/eq_curve.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kId = 9116;
constexpr int kW = 400, kH = 240;

using Rgb = std::array<int, 3>;

struct Message
{
    int32_t id;
    int64_t x, y;
    bool operator==(const Message&) const = default;
};

struct Listener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        if (id == 102)
            messages.push_back({id, p1, p2});
    }
    std::vector<Message> messages;
};

using fwtest::Surface;

class EQGraph : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 500, 400});
        RegisterWindowEventHandler(&win, &listener);
        curve.LogFrequencyScale = 1;
        graph = std::make_unique<EQCurveGraph>(&curve);
        AddPaintControlHost(&win, kId);
        graph->Attach(&win, kId);
        win.PlaceSubview(graph->view.get(), 10, 10, kW, kH);
        graph->UpdateSizeFromView();
        graph->OnSize();
        graph->margin = graph->plotMargin;
    }
    void TearDown() override
    {
        graph->Detach();
        graph.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void SetPoints(std::vector<std::pair<float, float>> pts)
    {
        curve.PointCount = pts.size();
        for (size_t i = 0; i < pts.size(); ++i) {
            curve.Points[i] = {pts[i].first, pts[i].second};
            int32_t x = 0, y = 0;
            CurveToScreen(pts[i].first, pts[i].second, curve.LogFrequencyScale, kW, kH, graph->plotMargin, &x,
                          &y);
            curve.ScreenPoints[i] = {uint16_t(x), uint16_t(y)};
        }
    }
    void Paint()
    {
        surface = std::make_unique<Surface>(kW, kH);
        LPaintContext c;
        c.canvas = surface->canvas.get();
        c.baseTransform = surface->canvas->GetCTM();
        c.area = {0, 0, double(kW), double(kH)};
        graph->Paint(c);
    }

    RecordingWindow win;
    Listener listener;
    LEQCurve curve;
    std::unique_ptr<EQCurveGraph> graph;
    std::unique_ptr<Surface> surface;
};

TEST_F(EQGraph, MarginAndQuarterAxis)
{
    const int m = int(2.5 * win.charWidthPixels + 0.5);
    EXPECT_EQ(graph->plotMargin, m);
    const int span = kW - 2 * m;
    // Log: the 10000 Hz line and the 11000 Hz tick share the three-quarter x.
    EXPECT_EQ(graph->XOf(10000), m + int(0.75 * span));
    EXPECT_EQ(graph->XOf(11000), graph->XOf(10000));
    EXPECT_EQ(graph->XOf(10), m);
    EXPECT_EQ(graph->XOf(5), m);
    EXPECT_EQ(graph->XOf(20000), m + span);
    EXPECT_EQ(graph->XOf(100), m + int(0.25 * span));
    EXPECT_EQ(graph->XOf(500), m + int((1 + 1 - std::log10(2.0)) / 4 * span));
    curve.LogFrequencyScale = 0;
    EXPECT_EQ(graph->XOf(11000), m + int((3 + 0.1) / 4 * span));
    EXPECT_EQ(graph->YOf(20), m);
    EXPECT_EQ(graph->YOf(-60), kH - m);
    EXPECT_EQ(graph->YOf(0), m + int((kH - 2 * m) * 0.25));

    std::vector<int32_t> minor;
    for (int i = 0; i < kEQMinorFrequencyCount; ++i)
        minor.push_back(EQMinorFrequency(i));
    EXPECT_EQ(minor.front(), 10);
    EXPECT_EQ(minor[9], 100);
    EXPECT_EQ(minor[10], 200);
    EXPECT_EQ(minor[18], 1000);
    EXPECT_EQ(minor[19], 2000);
    EXPECT_EQ(minor[27], 10000);
    EXPECT_EQ(minor[28], 11000);
    EXPECT_EQ(minor.back(), 20000);
}

TEST_F(EQGraph, GridTicksLabelsAndAxes)
{
    SetPoints({{10, 0}, {20000, 0}}); // flat: no shaded area
    Paint();
    const int m = graph->plotMargin;
    const Rgb grid{126, 143, 177}, tick{211, 226, 255};
    const int ymid = graph->YOf(-30);
    EXPECT_EQ(surface->At(graph->XOf(500), ymid), grid);
    EXPECT_EQ(surface->At(graph->XOf(50), 3), grid); // lines run to the top
    EXPECT_EQ(surface->At(graph->XOf(200), kH - m - 4), tick);
    EXPECT_NE(surface->At(graph->XOf(200), kH - m - 14), tick);
    EXPECT_NE(surface->At(graph->XOf(200), kH - m - 14), grid);
    EXPECT_EQ(surface->At(graph->XOf(300) + 2, graph->YOf(-20)), grid);
    EXPECT_EQ(surface->At(m + 3, graph->YOf(-25)), tick);
    EXPECT_EQ(surface->At(m + 8, graph->YOf(-25))[0] < 100, true);
    EXPECT_EQ(surface->At(m, ymid), grid);
    EXPECT_EQ(surface->At(m - 1, ymid), grid);
    EXPECT_EQ(surface->At(graph->XOf(300) + 2, kH - m), grid);
    // Labels in white: "20000Hz" right of the last line's centre, "+20" in the left margin.
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) {
                Rgb p = surface->At(x, y);
                n += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return n;
    };
    const int label = int(0.53 * win.charHeightPixels + 0.5);
    EXPECT_GT(whiteIn(graph->XOf(1000) - 20, kH - label - 4, graph->XOf(1000) + 20, kH), 3);
    EXPECT_GT(whiteIn(0, graph->YOf(20) - 4, m, graph->YOf(20) + label + 4), 3);
    EXPECT_GT(whiteIn(0, graph->YOf(0) - 4, m, graph->YOf(0) + label + 4), 3);
    EXPECT_EQ(whiteIn(0, graph->YOf(-50) - 2, m - 2, graph->YOf(-50) + 2), 0);
}

TEST_F(EQGraph, ShadingBetweenCurveAndZeroDecibels)
{
    SetPoints({{10, 0}, {1000, 20}, {20000, 0}});
    Paint();
    const int m = graph->plotMargin;
    const int y0 = m + int((kH - 2 * m) - 0.75 * (kH - 2 * m));
    // A row just above 0 dB: inside the triangle the gradient's colour on
    // that row over the background at alpha 64; right of it the background.
    const int y = y0 - 8;
    const int xin = graph->XOf(1000) + 7, xout = kW - m - 8;
    const Rgb out = surface->At(xout, y), in = surface->At(xin, y);
    auto lerp = [](double a, double b, double u) { return a + (b - a) * u; };
    const double t = double(y) / kH, u = double(y) / y0;
    const std::array<double, 3> bg = {lerp(40, 45, t), lerp(41, 47, t), lerp(47, 55, t)};
    const std::array<double, 3> g = {lerp(156, 130, u), lerp(156, 174, u), lerp(255, 254, u)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(out[k], bg[k], 1.5) << k;
        EXPECT_NEAR(in[k], bg[k] + (g[k] - bg[k]) * 64 / 255.0, 2.0) << k;
    }
    // The curve is drawn in its colour near the peak.
    const Rgb peak = surface->At(graph->XOf(1000) + 3, m + 12);
    EXPECT_NE(peak, out);
}

TEST_F(EQGraph, GesturesCountInsideThePlotOrOverAPoint)
{
    SetPoints({{10, 0}, {20000, 0}});
    const int m = graph->plotMargin;
    // Outside the plot and away from the points: nothing.
    graph->OnLButtonDown(kW - 3, kH - 3);
    EXPECT_EQ(curve.PointCount, 2u);
    EXPECT_FALSE(graph->HasCapture());
    graph->OnLButtonUp(kW - 3, kH - 3);
    EXPECT_TRUE(listener.messages.empty());

    // Inside: a new point, captured; converted only when released.
    const int x = graph->XOf(1000), y = graph->YOf(-20);
    graph->OnLButtonDown(x, y);
    ASSERT_EQ(curve.PointCount, 3u);
    EXPECT_TRUE(graph->HasCapture());
    EXPECT_EQ(curve.ScreenPoints[1].x, x);
    graph->OnMouseMove(x, graph->YOf(-40));
    EXPECT_EQ(curve.ScreenPoints[1].y, graph->YOf(-40));
    EXPECT_EQ(curve.Points[1].frequency, 20000.0f); // not converted during the drag
    // Released outside the plot: still converted (the press set the over-point flag).
    graph->OnLButtonUp(x, kH - 1);
    EXPECT_FALSE(graph->HasCapture());
    EXPECT_EQ(listener.messages, (std::vector<Message>{{102, x, kH - 1}}));
    EXPECT_NEAR(curve.Points[1].frequency, 1000.0f, 30.0f);
    EXPECT_EQ(curve.Points[1].gain, -40.0f);
    EXPECT_EQ(curve.Points[2].frequency, 20000.0f);

    // A secondary release outside the plot sends nothing; inside it sends 102.
    listener.messages.clear();
    graph->hovering = false;
    graph->OnRButtonUp(2, 2);
    EXPECT_TRUE(listener.messages.empty());
    graph->OnRButtonUp(m + 5, m + 5);
    EXPECT_EQ(listener.messages.size(), 1u);

    // A secondary press on the middle point deletes it and converts at once.
    graph->OnRButtonDown(curve.ScreenPoints[1].x, curve.ScreenPoints[1].y);
    ASSERT_EQ(curve.PointCount, 2u);
    EXPECT_EQ(curve.Points[1].frequency, 20000.0f);
    EXPECT_EQ(curve.Points[1].gain, 0.0f);
    graph->OnRButtonUp(m + 5, m + 5);
}

} // namespace
