// Under X (xvfb-run): the first run of a fresh installation shows the help
// overlay over the main window and no start screen; a person's left click
// (XTest) on the overlay, away from its button, closes it, and the main
// window then offers its start screen.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/meters/logo_background.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

TEST(HelpOverlayGui, FirstRunShowsTheOverlayAndALeftReleaseClosesItAndOffersTheStartScreen)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-help-overlay-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "1");
    // Tried once per process: earlier windows of this run may have had their turn.
    MainDialogLifeFacet::helpOverlayTried = false;
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    bool shownWithoutStartScreen = false, shot = false, closed = false, startScreen = false;
    bool pictureAsSoftenedInPlace = false;
    int redrawsBefore = -1, redrawsInside = -1, redrawsAfterLeave = -1;
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        GtkWidget* overlay = nullptr;
        ASSERT_TRUE(xtest::Await(
            [&] {
                platform::gtk::Sync();
                overlay = window->furnitureFacet.helpOverlay && window->furnitureFacet.helpOverlay->nsWindow
                              ? platform::gtk::WindowWidget(window->furnitureFacet.helpOverlay->nsWindow.get())
                              : nullptr;
                return overlay && gtk_widget_get_mapped(overlay);
            },
            15000))
            << "no overlay on a first run";
        shownWithoutStartScreen = window->startScreenFacet.startScreenView == nullptr;
        {
            // Softened off the main thread, the picture is the one softened in place.
            LImageBuffer expected;
            ASSERT_TRUE(LoadResourceImageBuffer("2106", expected));
            ASSERT_TRUE(SoftenImageBuffer(expected));
            const LImageBuffer& shown = window->furnitureFacet.helpOverlay->control.picture;
            ASSERT_TRUE(shown.IsUsable());
            ASSERT_EQ(shown.format.width, expected.format.width);
            ASSERT_EQ(shown.format.height, expected.format.height);
            ASSERT_EQ(shown.format.rowStride, expected.format.rowStride);
            pictureAsSoftenedInPlace = std::equal(
                shown.Pixels(), shown.Pixels() + shown.format.rowStride * size_t(shown.format.height),
                expected.Pixels());
        }
        ASSERT_TRUE(xtest::Await([&] { return window->furnitureFacet.helpOverlay->bubbles.size() == 10; }, 5000))
            << "the hint bubbles were not placed";
        int tipsShown = 0;
        for (const auto& bubble : window->furnitureFacet.helpOverlay->bubbles)
            tipsShown += bubble && bubble->tip->isShown() ? 1 : 0;
        EXPECT_EQ(tipsShown, 10) << "hint bubbles on screen";
        int ox = 0, oy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(overlay, &ox, &oy));
        ASSERT_TRUE(xtest::AwaitRedrawn(overlay)) << "the overlay was never drawn";

        // The button redraws on entering and leaving, not on moves within it.
        KRGetStartedControl& control = window->furnitureFacet.helpOverlay->control;
        const LRectangle hot = control.hot;
        ASSERT_GT(hot.Width(), 0);
        // Each move is handled before the count is read or the next goes.
        input.MoveTo(ox + 10, oy + 10);
        ASSERT_TRUE(xtest::AwaitInputHandled());
        ASSERT_TRUE(xtest::Await([&] { return !control.hover; })) << "the pointer is off the button";
        redrawsBefore = control.buttonRedraws;
        input.MoveTo(ox + hot.left + 10, oy + hot.top + 10);
        ASSERT_TRUE(xtest::Await([&] { return control.hover; })) << "the button never saw the pointer come";
        input.MoveTo(ox + hot.left + 30, oy + hot.top + 12);
        // The move within reaches the control (it lies past the entering one) before the count is read.
        ASSERT_TRUE(xtest::AwaitInputHandled());
        redrawsInside = control.buttonRedraws;
        ASSERT_TRUE(xtest::AwaitRedrawn(overlay)) << "the lit button was never drawn";
        shot = platform::gtk::SaveScreenshot(testfonts::SnapshotPath("help_overlay_gui.png").c_str());
        input.MoveTo(ox + 10, oy + 10);
        ASSERT_TRUE(xtest::Await([&] { return !control.hover; })) << "the button never saw the pointer go";
        redrawsAfterLeave = control.buttonRedraws;

        input.Click(ox + 20, oy + 20);
        closed = xtest::Await([&] { return window->furnitureFacet.helpOverlay == nullptr; }, 5000);
        startScreen = xtest::Await([&] { return window->startScreenFacet.startScreenView != nullptr; }, 5000);

        delegate.Quit(false);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();

    EXPECT_TRUE(shownWithoutStartScreen) << "the start screen waits for the overlay";
    EXPECT_TRUE(pictureAsSoftenedInPlace)
        << "the overlay's picture differs from picture 2106 softened in place";
    EXPECT_TRUE(shot);
    EXPECT_EQ(redrawsInside, redrawsBefore + 1);
    EXPECT_EQ(redrawsAfterLeave, redrawsBefore + 2);
    EXPECT_TRUE(closed) << "a left release closes the overlay";
    EXPECT_TRUE(startScreen) << "message 825 offers the start screen";
}
