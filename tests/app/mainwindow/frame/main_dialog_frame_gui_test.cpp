// Under X: the main window's background painter lies behind the other views
// and draws the player band and its top line where the rule puts them.
// Photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

// Reads one pixel of a screenshot and drops its fourth byte. A file that can't be loaded, or that
// holds no representation, gives -1 three times. No uint8_t can produce that, so the colour
// comparisons below fail instead of dereferencing nothing.
std::array<int, 3> PixelOf(const std::string& png, int x, int y)
{
    auto image = platform::Image::FromFile(png);
    if (!image || image->Representations().empty())
        return {-1, -1, -1};
    uint8_t px[4];
    image->Representations()[0].raster->ReadPixel(x, y, px);
    return {px[0], px[1], px[2]};
}

TEST(MainDialogFrameGui, BackgroundBandAndLineShowBehindThePlayerPanel)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-frame-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    ASSERT_TRUE(StartGuiProgram());
    {
        // The inner block ends the delegate's life before platform::gtk::Stop() runs.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        // The screenshot below shows what is on screen at that moment, so the posted work has to
        // be done and the window redrawn first.
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the main window was never drawn";
        platform::View* host = LControl::Find(window->view.get(), 11098);
        ASSERT_NE(host, nullptr) << "no background painter";
        EXPECT_EQ(window->view->Subviews().front().get(), host) << "not behind the other views";
        const std::string shot = testfonts::SnapshotPath("main_window_background_gui.png");
        ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        GtkWidget* widget = platform::gtk::ControlWidget(host);
        ASSERT_NE(widget, nullptr);
        int x = 0, y = 0;
        // The widget's origin turns positions inside the painter into positions in the screenshot,
        // hence x + w / 2 and y + top below.
        ASSERT_TRUE(xtest::WidgetOrigin(widget, &x, &y));
        const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
        ASSERT_GT(w, 400);
        // The rule at scale 1: band 52 high, raised by 30 with the status bar
        // and by round(2.375 ch) with the message bar.
        int top = h - 52;
        // With h = 700 and the status bar, top is 700 - 52 - 30 = 618. A message bar at a
        // character height of 16 takes another int(38.5) = 38, which leaves 580.
        if (window->statusBar.Exists())
            top -= 30;
        if (window->messageBar.IsShown())
            top -= int(2.375 * window->charHeightPixels + 0.5);
        const int cx = x + w / 2;
        // The line is one pixel high: the row at top has its colour, and the band's colour starts
        // on the next row.
        EXPECT_EQ(PixelOf(shot, cx, y + top), (std::array<int, 3>{33, 34, 36})) << "the line";
        EXPECT_EQ(PixelOf(shot, cx, y + top + 1), (std::array<int, 3>{65, 67, 76})) << "the band";
        EXPECT_EQ(PixelOf(shot, cx, y + top + 3), (std::array<int, 3>{65, 67, 76})) << "the band";
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
