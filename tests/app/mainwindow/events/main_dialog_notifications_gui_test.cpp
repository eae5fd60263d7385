// Under X: a take's too-loud reports put the warning in the main window's
// message bar (photographed into the build folder), and a real click on the
// bar's close cross takes it away.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <cstdlib>
#include <string>

namespace {

// The loud value sits in the second channel beside a quiet first one, so the warning has to look
// at the loudest channel and not just at the first.
LRecorderLevels Loud(float db)
{
    LRecorderLevels levels;
    levels.count = 2;
    levels.levels[0] = -20.0f;
    levels.levels[1] = db;
    return levels;
}

// The level reports are handed straight to the facet with no recorder running, while the click and
// timer 11 go through the real input and the main loop.
TEST(MainDialogNotificationsGui, SecondClippedReportShowsTheWarningAndTheCrossClosesIt)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-notify-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        xtest::Input input;
        ASSERT_TRUE(input.Usable());
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the main window was never drawn";
        // Switched on by hand, so the outcome does not hang on what the settings hold.
        window->notificationsFacet.tooLoudWarning = true;
        // Both reports are above 0 dB, 1.5 and then 0.5, and the bar must stay away until the
        // second in a row.
        window->notificationsFacet.OnRecordingLevels(Loud(1.5f));
        EXPECT_FALSE(window->messageBar.IsShown()) << "one clipped report may be a click";
        window->notificationsFacet.OnRecordingLevels(Loud(0.5f));
        ASSERT_TRUE(window->messageBar.IsShown());
        EXPECT_EQ(
            window->messageBar.Text(),
            "Warning: The recording was too loud with samples above 0dB. It may be distorted when saved to "
            "file. To fix this, adjust the input volume.");
        EXPECT_EQ(window->messageBar.buttons[0].text, "Record Options");
        EXPECT_EQ(window->messageBar.buttons[1].text, "Don't Show Again");
        EXPECT_EQ(window->messageBar.buttons[1].command, 11021);
        // Kind 0 is a real kind, that of the too-loud warning, and does not mean that the bar is
        // empty.
        EXPECT_EQ(window->notificationsFacet.messageBarKind, 0);
        // The layout is run at once to give the bar its room in the window before the redraw, the
        // picture and the reading of the cross's position.
        window->UpdateFileWindowLayout();
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the warning was never drawn";
        const std::string shot = testfonts::SnapshotPath("main_window_too_loud_gui.png");
        ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        GtkWidget* bar = platform::gtk::ControlWidget(window->messageBar.BarView());
        ASSERT_NE(bar, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(bar, &x, &y));
        // The rectangle is relative to the bar and has no width until the cross has been painted,
        // hence the width check before the click is worked out from it.
        const LRectangle& cross = window->messageBar.closeButton.rect;
        ASSERT_GT(cross.right, cross.left) << "the cross was painted";
        input.Click(x + (cross.left + cross.right) / 2, y + (cross.top + cross.bottom) / 2);
        EXPECT_TRUE(xtest::Await([&] { return !window->messageBar.IsShown(); }));
        // Timer 11 on the main loop: the busy window while the last audio is
        // written, its Cancel disabled.
        window->notificationsFacet.busyWindowRequested = true;
        // The request flag has to be set before the timer runs, because timer 11 without it shows
        // no window. A delay of 0 lets it fire as soon as the loop turns, so the test need not sit
        // through a real interval.
        window->notificationsFacet.timers.SetTimer(11, 0);
        ASSERT_TRUE(xtest::Await([&] { return window->notificationsFacet.busyWindow != nullptr; }));
        ASSERT_NE(window->notificationsFacet.busyWindow->nsWindow, nullptr);
        EXPECT_EQ(window->notificationsFacet.busyWindow->nsWindow->Title(), "Recorder is Busy");
        // Cancel is looked up by its command number, so the check does not depend on its caption
        // or place.
        platform::View* cancel =
            LControl::Find(window->notificationsFacet.busyWindow->view.get(), kCmdCancel);
        ASSERT_NE(cancel, nullptr);
        EXPECT_FALSE(cancel->IsEnabled());
        // The window must have settled and been redrawn before the picture is taken, or the file
        // could show a half-built window.
        ASSERT_TRUE(xtest::AwaitWindowSettled(input, window->notificationsFacet.busyWindow->nsWindow.get()) &&
                    xtest::AwaitRedrawn(
                        platform::gtk::WindowWidget(window->notificationsFacet.busyWindow->nsWindow.get())))
            << "the busy window was never drawn";
        ASSERT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_recorder_busy_gui.png").c_str()));
        // The facet owns the busy window, so resetting the pointer destroys it, and the program
        // then quits with the main window alone.
        window->notificationsFacet.busyWindow.reset();
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
