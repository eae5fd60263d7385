// Under X (xvfb-run): a curve graph of three points in a window, dragged by
// its middle point with real pointer events from the X test extension. The
// owner hears message 67 while the point moves and one 102 at the release;
// the point ends between its neighbours. The graph is photographed into the
// build folder before and after.

#include "effects/framework/graphs/curve_graph.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <memory>
#include <vector>

namespace {

constexpr int kGraphId = 4200;
constexpr int kGx = 20, kGy = 20, kGw = 300, kGh = 150;

class CurveGraphGui : public FrameworkGui
{
protected:
    void TearDown() override
    {
        if (graph)
            graph->Detach();
        graph.reset();
        FrameworkGui::TearDown();
    }

    std::unique_ptr<KREnvelopeGraph> graph;
    KRCurvePoints points;
};

TEST_F(CurveGraphGui, DraggingTheMiddlePointSendsMovesAndOneReleaseAndKeepsItBetweenItsNeighbours)
{
    points.width = kGw;
    points.height = kGh;
    points.count = 3;
    points.points[0] = {0, 120};
    points.points[1] = {150, 40};
    points.points[2] = {kGw, 120};

    owner.darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 340, 190, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Envelope");
    RegisterWindowEventHandler(&owner, &owner);
    AddPaintControlHost(&owner, kGraphId);
    graph = std::make_unique<KREnvelopeGraph>(&points);
    snprintf(graph->title, sizeof graph->title, "%s", "Volume");
    graph->Create(&owner, kGraphId);
    ASSERT_TRUE(graph->view);
    owner.PlaceSubview(graph->view.get(), kGx, kGy, kGw, kGh);
    graph->UpdateSizeFromView();
    graph->OnSize();
    ASSERT_EQ(graph->graphWidth, kGw);
    owner.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("curve_graph_gui_before.png").c_str()));

    GtkWidget* area = platform::gtk::ControlWidget(graph->view.get());
    ASSERT_NE(area, nullptr);
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));

    // Press on the middle point, drag in steps far past its right neighbour
    // and below the graph, release there.
    // The pointer is there, hovering, before the press.
    input.MoveTo(ox + 150, oy + 40);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    owner.messages.clear();
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return graph->dragging; }));
    EXPECT_EQ(graph->selected, 1u);
    for (int step = 1; step <= 12; ++step) {
        input.MoveTo(ox + 150 + step * 25, oy + 40 + step * 15);
        ASSERT_TRUE(xtest::AwaitInputHandled()) << "step " << step;
    }
    ASSERT_TRUE(xtest::Await([&] { return owner.Count(kCurveMoveMessage) > 0; }));
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return owner.Count(kCurveReleaseMessage) > 0; }));
    // Whatever the input made has come: a move after the release would be here.
    ASSERT_TRUE(xtest::AwaitInputHandled());

    EXPECT_GE(owner.Count(kCurveMoveMessage), 3);
    EXPECT_EQ(owner.Count(kCurveReleaseMessage), 1);
    EXPECT_EQ(owner.messages.back()[0], kCurveReleaseMessage) << "the release comes last";
    EXPECT_FALSE(graph->dragging);
    ASSERT_EQ(points.count, 3u);
    const KRCurvePoint mid = points.points[1];
    EXPECT_GE(mid.x, points.points[0].x);
    EXPECT_LE(mid.x, points.points[2].x);
    EXPECT_EQ(mid.x, kGw) << "stopped at the right neighbour's x";
    EXPECT_EQ(mid.y, kGh) << "held at the bottom of the graph";
    // Every move message carried the point where it was stored.
    for (const auto& m : owner.messages)
        if (m[0] == kCurveMoveMessage) {
            EXPECT_GE(m[1], 0);
            EXPECT_LE(m[1], kGw);
        }
    EXPECT_EQ(points.points[0].x, 0);
    EXPECT_EQ(points.points[2].x, kGw);

    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the dragged curve was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("curve_graph_gui_after.png").c_str()));
}

} // namespace
