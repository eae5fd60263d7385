// Under X: the file's inverted-channels check shows its notice; a real click
// on the notice's "Ignore" link makes that file's check quiet from then on.
// A shown quick-action button dismissed by its menu command leaves the
// waveform. Photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <cstdlib>
#include <string>

namespace {

// Starts the program under X, opens a stereo file and feeds its window message 148 to raise the
// notice. The pointer is aimed from the notice's own button rectangle, and the click must set the
// file's ignore flag and hide the bar. Sending 148 again must then show nothing. The second half
// enables and shows the Dereverb button, dismisses it with command 4064 and compares its state
// before and after. Each input or screenshot waits for a redraw first, since the checks depend on
// what is really on screen.
TEST(QuickActionCommandsGui, IgnoreSilencesTheFilesCheckAndADismissedButtonLeaves)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-quick-actions-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    const std::string wav = sandbox + "/two.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 2 -b 16 '" + wav + "' synth 2 sine 440").c_str()), 0);
    // Any alert is answered with its first button, since nobody is there to close it.
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    {
        // The delegate lives in an inner scope, so it is shut down and destroyed before the
        // toolkit is stopped below.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_TRUE(window->filesFacet.OpenFile(wav.c_str()));
        ASSERT_TRUE(xtest::Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; }));
        KRFileWindow* file = window->Documents().GetActiveFileWindow();
        // Hides whatever message the start or the opening left, so that a bar shown later must
        // come from the check.
        window->messageBar.Hide();
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the opened file was never drawn";

        // The file's check reports inverted channels: the notice shows.
        file->OnMessage(148, 0, 0);
        ASSERT_TRUE(xtest::Await([&] { return window->messageBar.IsShown(); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the notice was never drawn";
        // The link is the second button; its text is checked before its rectangle is used, so a
        // changed order fails here and not as a stray click.
        const LInfoBarButton& ignore = window->messageBar.buttons[1];
        ASSERT_EQ(ignore.text, "Ignore");
        GtkWidget* bar = platform::gtk::ControlWidget(window->messageBar.BarView());
        ASSERT_NE(bar, nullptr);
        int bx = 0, by = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(bar, &bx, &by));
        // The rectangle is relative to the bar. Adding the bar's origin on the screen and taking
        // the middle gives the point to click.
        const int cx = bx + (ignore.rect.left + ignore.rect.right) / 2;
        const int cy = by + (ignore.rect.top + ignore.rect.bottom) / 2;
        // Goes to a point two pixels to the left first, so the pointer arrives over the link with
        // a movement before the click.
        input.MoveTo(cx - 2, cy);
        input.Click(cx, cy);
        ASSERT_TRUE(xtest::Await([&] { return file->channelInversionIgnored; })) << "the click sent no 4059";
        ASSERT_TRUE(xtest::Await([&] { return !window->messageBar.IsShown(); }));

        // From now on this file's check says nothing.
        file->OnMessage(148, 0, 0);
        xtest::RunFor(400); // fixed wait: the notice must not come back
        EXPECT_FALSE(window->messageBar.IsShown());

        // The Dereverb suggestion shown over the waveform, then dismissed.
        QuickActionButton& dereverb = file->mainView.quickActions[kQuickDereverb];
        // The button needs its setting on as well as being made visible, so the setting is written
        // first.
        WriteSettingString(kSettingsCurrentUser, "AutoDereverb", "bEnabled", "1");
        file->mainView.SetQuickActionVisible(kQuickDereverb, true);
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the suggestion was never drawn";
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("quick_action_shown_gui.png").c_str()));
        // Kept in a variable and checked at the end, so the dismissal still runs and is
        // photographed if the button did not show.
        const bool shown = dereverb.IsShown();
        window->OnCommand(4064, 0);
        EXPECT_EQ(dereverb.dismissed, 1);
        EXPECT_FALSE(dereverb.IsShown());
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the dismissed suggestion's place was never drawn";
        ASSERT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("quick_action_dismissed_gui.png").c_str()));
        EXPECT_TRUE(shown) << "the button never showed, so its dismissal shows nothing";
        // Quit and then WillTerminate, both while the delegate and its window still exist.
        delegate.Quit(false);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
