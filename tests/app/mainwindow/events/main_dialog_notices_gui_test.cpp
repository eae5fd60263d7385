// Under X: the swapped-channel notice posted to the main window shows on the
// message bar with its "Fix" and "Ignore" links; a real click on "Ignore"
// takes it away, after which the withdrawal event finds nothing to hide and a
// wrong-extension notice takes the bar. Photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"

#include <cstdlib>
#include <string>

namespace {

TEST(MainDialogNoticesGui, TheSwappedChannelNoticeShowsAndAClickOnIgnoreTakesItAway)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-notices-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    const std::string wav = sandbox + "/two.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 2 -b 16 '" + wav + "' synth 2 sine 440").c_str()), 0);
    plat::SetAlertPresenter([](plat::Alert& alert) { alert.Respond(plat::kAlertFirstButton); });
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_TRUE(window->OpenFile(wav.c_str()));
        ASSERT_TRUE(xtest::Await([&] { return window->GetActiveFileWindow() != nullptr; }));
        window->messageBar.Hide();
        xtest::RunFor(300);

        SendInterWinMessage(window->view.get(), 148, 0, 0);
        ASSERT_TRUE(xtest::Await([&] { return window->messageBar.IsShown(); }));
        EXPECT_EQ(window->messageBarKind, 23);
        plat::gtk::Sync();
        xtest::RunFor(400);
        plat::gtk::Sync();
        ASSERT_TRUE(
            plat::gtk::SaveScreenshot(testfonts::SnapshotPath("swapped_channels_notice_gui.png").c_str()));
        const LInfoBarButton& ignore = window->messageBar.buttons[1];
        ASSERT_EQ(ignore.text, "Ignore");
        ASSERT_GT(ignore.rect.right, ignore.rect.left) << "the link was never painted";
        GtkWidget* bar = plat::gtk::ControlWidget(window->messageBar.BarView());
        ASSERT_NE(bar, nullptr);
        ASSERT_GT(gtk_widget_get_allocated_height(bar), 0) << "the bar has no room";
        int bx = 0, by = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(bar, &bx, &by));
        const int cx = bx + (ignore.rect.left + ignore.rect.right) / 2;
        const int cy = by + (ignore.rect.top + ignore.rect.bottom) / 2;
        input.MoveTo(cx - 2, cy);
        input.Click(cx, cy);
        ASSERT_TRUE(xtest::Await([&] { return !window->messageBar.IsShown(); }))
            << "the click did not close it";

        // The notice is gone already: the withdrawal leaves the kind.
        SendInterWinMessage(window->view.get(), 149, 0, 0);
        EXPECT_EQ(window->messageBarKind, 23);
        SendInterWinMessage(window->view.get(), 154, int64_t(intptr_t("two.mp3")), int64_t(intptr_t("wav")));
        ASSERT_TRUE(window->messageBar.IsShown());
        EXPECT_EQ(window->messageBarKind, 26);
        plat::gtk::Sync();
        xtest::RunFor(400);
        plat::gtk::Sync();
        ASSERT_TRUE(
            plat::gtk::SaveScreenshot(testfonts::SnapshotPath("wrong_extension_notice_gui.png").c_str()));
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    plat::gtk::Stop();
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
