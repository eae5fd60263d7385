// Under X (xvfb-run): a window split by a splitter bar between two coloured
// panes; a drag with real pointer events (XTest) moves the bar, the panes
// follow while it moves, and a drag past the bottom keeps the bar at 85 per
// cent of the extent. Photographed into the build folder.

#include "platform/ui/cursor.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "toolkit/paint/meters/splitter_bar.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <memory>

namespace {

constexpr int kBarId = 600, kTopPane = 601, kBottomPane = 602;

// A pane filled with one colour, so the photograph shows where the bar split.
struct ColourPane : LPaintControl
{
    explicit ColourPane(LRGBColor c) : colour(c) {}
    void Paint(LPaintContext& c) override
    {
        c.FillRect(LGuiSolidBrush(LGuiColorAlpha{colour, 255}), 0, 0, float(width), float(height));
    }
    LRGBColor colour;
};

// Two views the bar divides; its layout puts them above and below the bar.
struct SplitWindow : LLayoutWindow
{
    LHorizontalSplitterBar* bar = nullptr;
    int layouts = 0;
    void OnLayout(int, int, int width, int height) override
    {
        ++layouts;
        if (!bar || !view)
            return;
        int t = bar->Thickness();
        if (platform::View* top = LControl::Find(view.get(), kTopPane))
            PlaceSubview(top, 0, 0, width, bar->position);
        if (platform::View* bottom = LControl::Find(view.get(), kBottomPane))
            PlaceSubview(bottom, 0, bar->position + t, width, height - bar->position - t);
    }
    ~SplitWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class SplitterBarGui : public GtkDisplayGui
{
};

TEST_F(SplitterBarGui, ARealDragMovesTheBarAndStopsAtItsLimit)
{
    SplitWindow window;
    window.darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, int(400 * scale), int(400 * scale), platform::kStyleTitled,
                                              false, nullptr));
    window.isOpen = true;
    window.nsWindow->SetTitle("Splitter");
    ColourPane top(LRGBColor::FromBytes(70, 110, 170)), bottom(LRGBColor::FromBytes(90, 150, 90));
    AddPaintControlHost(&window, kTopPane);
    AddPaintControlHost(&window, kBottomPane);
    top.Attach(&window, kTopPane);
    bottom.Attach(&window, kBottomPane);
    AddPaintControlHost(&window, kBarId);
    LHorizontalSplitterBar bar;
    bar.Attach(&window, kBarId);
    window.bar = &bar;
    const int extent = bar.GetExtent();
    ASSERT_GT(extent, 0);
    bar.SetPosition(extent / 2);
    int w = 0, h = 0;
    window.GetSize(&w, &h);
    window.OnLayout(0, 0, w, h);
    window.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(window.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";

    GtkWidget* barWidget = platform::gtk::ControlWidget(bar.view.get());
    ASSERT_NE(barWidget, nullptr);
    int bx = 0, by = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(barWidget, &bx, &by));
    const int start = bar.position;
    const int grabX = bx + 40, grabY = by + 2;
    input.MoveTo(grabX, grabY);
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return bar.HasCapture(); }));
    int layoutsBefore = window.layouts;
    const int step = int(40 * scale);
    input.MoveTo(grabX, grabY + step);
    // The bar follows the pointer's row in the window: grabbed 2 pixels down.
    ASSERT_TRUE(xtest::Await([&] { return bar.position == start + 2 + step; }))
        << bar.position << " from " << start;
    EXPECT_GT(window.layouts, layoutsBefore) << "the panes follow the bar";
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("splitter_bar_gui_drag.png").c_str()));
    input.MoveTo(grabX, grabY + int(600 * scale));
    const int hi = int(extent * 0.85);
    ASSERT_TRUE(xtest::Await([&] { return bar.position == hi; })) << bar.position;
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::ResizeUp);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !bar.HasCapture(); }));
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn after the drag";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("splitter_bar_gui_limit.png").c_str()));
    window.bar = nullptr;
    bar.Detach();
    top.Detach();
    bottom.Detach();
    window.DestroyWindow();
}

} // namespace
