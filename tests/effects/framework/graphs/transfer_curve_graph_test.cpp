// The transfer curve graph itself, without a derived graph: what a new
// control holds, a null point list painting nothing, a disabled control
// drawn through its host view (flat grey, no readout, the curve and markers
// at full opacity), the readout's place, a right press on nothing, and the
// move report that comes before the point moves.

#include "effects/framework/graphs/point_list_graph.h"

#include "effects/framework/graphs/curve_graph.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kId = 4096;
constexpr int kW = 200, kH = 160;
using fwtest::Surface;
using Rgb = std::array<int, 3>;

class TransferCurveGraphTest : public ToolkitUi
{
protected:
    void Open()
    {
        win.Open({100, 100, 400, 300});
        RegisterWindowEventHandler(&win, &listener);
        AddPaintControlHost(&win, kId);
        graph.Attach(&win, kId);
        ASSERT_TRUE(graph.view);
        win.PlaceSubview(graph.view.get(), 10, 10, kW, kH);
        graph.UpdateSizeFromView();
        // A flat curve at y = 80 with a point in the middle.
        for (KRPixelPoint p : {KRPixelPoint{20, 80}, KRPixelPoint{100, 80}, KRPixelPoint{180, 80}})
            list.Insert(p);
        graph.points = &list;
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
    // Drawn as the window draws it: through the host view.
    void DrawThroughView(Surface& s)
    {
        auto* host = dynamic_cast<LCocoaPaintControlImpl*>(graph.view.get());
        ASSERT_NE(host, nullptr);
        host->DrawRect({0, 0, double(kW), double(kH)}, s.canvas.get());
    }
    void Paint(Surface& s)
    {
        LPaintContext c;
        c.canvas = s.canvas.get();
        c.baseTransform = s.canvas->GetCTM();
        c.area = {0, 0, double(s.w), double(s.h)};
        graph.Paint(c);
    }

    struct Listener : LWindowEventHandler
    {
        void OnMessage(int32_t id, int64_t x, int64_t y) override
        {
            // Where the middle point is when the report arrives.
            const KRPixelPoint at = list && list->Size() > 1 ? (*list)[1] : KRPixelPoint{-1, -1};
            heard.push_back({id, x, y, at.x, at.y});
        }
        KRGraphPointList* list = nullptr;
        std::vector<std::array<int64_t, 5>> heard;
    };

    RecordingWindow win;
    Listener listener;
    KRGraphPointList list{128, 128};
    KRTransferCurveGraph graph;
};

} // namespace

TEST_F(TransferCurveGraphTest, ANewControlHasTheDefaultsAndWithoutPointsPaintsNothing)
{
    KRTransferCurveGraph fresh;
    EXPECT_EQ(fresh.points, nullptr);
    EXPECT_EQ(fresh.sizeSource, &fresh);
    EXPECT_EQ(fresh.margin, 20);
    EXPECT_EQ(fresh.selected, 0u);
    EXPECT_FALSE(fresh.dragging);
    EXPECT_FALSE(fresh.handOver);
    EXPECT_EQ(fresh.caption[0], '\0');
    const LRGBColor top = LRGBColor::FromBytes(58, 81, 87), bottom = LRGBColor::FromBytes(122, 158, 167);
    EXPECT_TRUE(fresh.gradientTop.red == top.red && fresh.gradientTop.green == top.green &&
                fresh.gradientTop.blue == top.blue);
    EXPECT_TRUE(fresh.gradientBottom.red == bottom.red && fresh.gradientBottom.green == bottom.green &&
                fresh.gradientBottom.blue == bottom.blue);
    EXPECT_FALSE(fresh.curveDashed);
    EXPECT_EQ(fresh.curveColour.red >> 8, 200);
    EXPECT_EQ(fresh.curveWidth, 2);
    EXPECT_EQ(fresh.handleColour.red | fresh.handleColour.green | fresh.handleColour.blue, 0);
    EXPECT_EQ(fresh.handleHalfSize, 3);
    // Dimming is the control's until Create: the graph greys itself.
    EXPECT_TRUE(fresh.dimWhenDisabled);

    Open();
    EXPECT_FALSE(graph.dimWhenDisabled);
    graph.points = nullptr;
    Surface s(kW, kH);
    Paint(s);
    EXPECT_EQ(s.Count({0, 0, 0}), kW * kH);
}

TEST_F(TransferCurveGraphTest, ADisabledGraphIsGreyWithoutReadoutButKeepsItsCurveAtFullOpacity)
{
    Open();
    std::snprintf(graph.caption, sizeof graph.caption, "%s", "-12.00 dB In");
    graph.view->SetEnabled(false);
    ASSERT_FALSE(graph.view->IsEnabled());
    Surface s(kW, kH);
    DrawThroughView(s);
    const Rgb grey{100, 100, 100}, curve{200, 200, 200}, black{0, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(s.At(5, 5), grey);
    EXPECT_EQ(s.At(kW - 5, 5), grey); // where the readout would be
    EXPECT_EQ(s.Count(white), 0);
    // The two-pixel line covers rows 79 and 80; the markers are 6 x 6.
    EXPECT_EQ(s.At(60, 79), curve);
    EXPECT_EQ(s.At(60, 80), curve);
    EXPECT_EQ(s.At(140, 80), curve);
    EXPECT_EQ(s.At(98, 78), black);
    EXPECT_EQ(s.At(102, 82), black);
    EXPECT_EQ(s.At(60, 75), grey);

    // Enabled: the gradient, darker at the top, and the readout in white.
    graph.view->SetEnabled(true);
    Surface e(kW, kH);
    DrawThroughView(e);
    EXPECT_NE(e.At(5, 5), grey);
    EXPECT_LT(e.At(5, 5)[2], e.At(5, kH - 5)[2]);
    EXPECT_EQ(e.At(60, 80), curve);
}

TEST_F(TransferCurveGraphTest, TheReadoutEndsHalfACharacterFromTheRightEdgeAtTheTop)
{
    Open();
    std::snprintf(graph.caption, sizeof graph.caption, "%s", "MMMM");
    int32_t tw = 0, th = 0;
    graph.captionFont.MeasureText(graph.caption, -1, &tw, &th);
    ASSERT_GT(tw, 0);
    const int h = int(std::trunc(win.charWidthPixels / 2 + 0.5));
    const int left = kW - tw - h;
    Surface s(kW, kH);
    Paint(s);
    // Every near-white pixel lies in the readout's box.
    int inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb p = s.At(x, y);
            if (p[0] < 230 || p[1] < 230 || p[2] < 230)
                continue;
            const bool in = x >= left - 1 && x <= left + tw && y >= 2 && y <= 2 + th;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(TransferCurveGraphTest, ARightPressOnNothingRemovesNothingAndPicksPointZero)
{
    Open();
    graph.OnLButtonDown(100, 80); // picks the middle point
    graph.OnLButtonUp(100, 80);
    ASSERT_EQ(graph.selected, 1u);
    graph.OnRButtonDown(60, 130);
    EXPECT_EQ(graph.selected, 0u);
    EXPECT_EQ(list.Size(), 3u);
    graph.OnRButtonUp(60, 130);
    // An inner point hit with the right button goes; the ends stay.
    graph.OnRButtonDown(103, 84);
    EXPECT_EQ(list.Size(), 2u);
    graph.OnRButtonUp(103, 84);
    graph.OnRButtonDown(20, 80);
    graph.OnRButtonDown(180, 80);
    EXPECT_EQ(list.Size(), 2u);
}

TEST_F(TransferCurveGraphTest, AMovedPointIsReportedBeforeItMovesAndTheReleaseAfter)
{
    Open();
    listener.list = &list;
    graph.OnLButtonDown(100, 80);
    listener.heard.clear();
    graph.OnMouseMove(110, 50);
    ASSERT_EQ(listener.heard.size(), 1u);
    // 67 with the new place, while the point is still where it was.
    EXPECT_EQ(listener.heard[0], (std::array<int64_t, 5>{67, 110, 50, 100, 80}));
    EXPECT_EQ(list[1].x, 110);
    EXPECT_EQ(list[1].y, 50);
    graph.OnLButtonUp(110, 50);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[1][0], 102);
    EXPECT_FALSE(graph.dragging);
    // Moves outside the plot are limited to it: [20, 180] x [20, 140].
    listener.heard.clear();
    graph.OnMouseMove(2, 159);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0][1], 20);
    EXPECT_EQ(listener.heard[0][2], 140);
}
