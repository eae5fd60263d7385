// Under X: the swapped-channel notice posted to the main window shows on the
// message bar with its "Fix" and "Ignore" links; a real click on "Ignore"
// takes it away, after which the withdrawal event finds nothing to hide and a
// wrong-extension notice takes the bar. A FLAC file that changes format part
// way says so on the bar, with no box to answer. Photographed into the build
// folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/startup/open_stages.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/audio/io/flac/flac_table_rows.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The three events go in through SendInterWinMessage on the window's view, and the outcome is read
// from two places: messageBar.IsShown() says whether a notice is up, messageBarKind which one was
// put up last. The kind stays 23 after the click has closed the bar, so it must not be read as a
// sign of visibility.
TEST(MainDialogNoticesGui, TheSwappedChannelNoticeShowsAndAClickOnIgnoreTakesItAway)
{
    // getenv may return null, so the pointer is tested before its first character. An empty
    // DISPLAY counts as no display, and skipping here leaves no sandbox behind.
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-notices-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    const std::string wav = sandbox + "/two.wav";
    // sox must be on the path; without it the shell returns a non-zero status and the test ends
    // here. The single quotes keep the sandbox path one word for the shell.
    ASSERT_EQ(system(("sox -n -r 8000 -c 2 -b 16 '" + wav + "' synth 2 sine 440").c_str()), 0);
    // Nobody is there to press a button, so an alert raised during the run is answered at once
    // with its first one.
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    {
        // The inner block ends the delegate's life before platform::gtk::Stop() is called below.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_TRUE(window->filesFacet.OpenFile(wav.c_str()));
        ASSERT_TRUE(xtest::Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; }));
        // Whatever the opening put on the bar is taken down, so the wait after message 148 can be
        // met by the new notice alone.
        window->messageBar.Hide();
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the opened file was never drawn";

        SendInterWinMessage(window->view.get(), 148, 0, 0);
        ASSERT_TRUE(xtest::Await([&] { return window->messageBar.IsShown(); }));
        EXPECT_EQ(window->notificationsFacet.messageBarKind, 23);
        // Painting has to come first: the link's rectangle read below is empty until the bar has
        // been drawn.
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the notice was never drawn";
        ASSERT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("swapped_channels_notice_gui.png").c_str()));
        const LInfoBarButton& ignore = window->messageBar.buttons[1];
        ASSERT_EQ(ignore.text, "Ignore");
        ASSERT_GT(ignore.rect.right, ignore.rect.left) << "the link was never painted";
        GtkWidget* bar = platform::gtk::ControlWidget(window->messageBar.BarView());
        ASSERT_NE(bar, nullptr);
        ASSERT_GT(gtk_widget_get_allocated_height(bar), 0) << "the bar has no room";
        int bx = 0, by = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(bar, &bx, &by));
        // The link's rectangle counts from the bar's corner and the click needs screen
        // coordinates, so the bar's origin is added to the middle. With the bar at 100 and a link
        // from 40 to 80, cx is 100 + 60 = 160.
        const int cx = bx + (ignore.rect.left + ignore.rect.right) / 2;
        const int cy = by + (ignore.rect.top + ignore.rect.bottom) / 2;
        // The pointer first lands two pixels to the left, so the click point is reached by a
        // further small move.
        input.MoveTo(cx - 2, cy);
        input.Click(cx, cy);
        ASSERT_TRUE(xtest::Await([&] { return !window->messageBar.IsShown(); }))
            << "the click did not close it";

        // The notice is gone already: the withdrawal leaves the kind.
        SendInterWinMessage(window->view.get(), 149, 0, 0);
        EXPECT_EQ(window->notificationsFacet.messageBarKind, 23);
        // The two texts travel as pointers packed into integers. String literals live as long as
        // the program, so the pointers stay valid whenever the receiver reads them.
        SendInterWinMessage(window->view.get(), 154, int64_t(intptr_t("two.mp3")), int64_t(intptr_t("wav")));
        // There is no Await here, so the notice must be up by the time SendInterWinMessage
        // returns.
        ASSERT_TRUE(window->messageBar.IsShown());
        EXPECT_EQ(window->notificationsFacet.messageBarKind, 26);
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the notice was never drawn";
        ASSERT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("wrong_extension_notice_gui.png").c_str()));
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

// The expected wording comes from made.notice, delivered with the generated files, so the test
// holds no second copy of it. The document's length is checked as well, since a notice with the
// wrong amount of audio behind it would also be a failure.
TEST(MainDialogNoticesGui, AFlacFileThatChangesFormatSaysSoOnTheBarWithNoBox)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-flac-change-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    const FlacTableRow* row = nullptr;
    // Being static, the rows outlive the loop, and the pointer kept in row stays valid for
    // MakeFlacTableFiles.
    static const std::vector<FlacTableRow> rows = FlacTableRows();
    for (const FlacTableRow& r : rows)
        if (std::string(r.name) == "rate channels change")
            row = &r;
    ASSERT_NE(row, nullptr);
    const std::string dir = sandbox + "/change";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const FlacTableFiles made = MakeFlacTableFiles(dir, *row);
    ASSERT_TRUE(made.ok) << made.error;
    const std::string path = sandbox + "/joined.flac";
    // The generated file is moved out of its folder under a new name, so from here on path is the
    // name to open and made.test no longer exists.
    ASSERT_EQ(rename(made.test.c_str(), path.c_str()), 0);
    // The presenter below holds this list by reference, so it is taken back at the end of the test
    // before the list goes.
    std::vector<std::string> boxes;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        boxes.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    // The program's own FLAC reader, as its start-up installs it.
    InstallOpenStages();
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_TRUE(AwaitStartupSteps());
        // Hidden before the file is opened, the other way round from the first test: here the
        // opening itself raises the notice, and hiding the bar afterwards would take it away.
        window->messageBar.Hide();
        ASSERT_TRUE(window->filesFacet.OpenFile(path.c_str()));
        // The exact text is part of the condition, so another notice on the bar does not end the
        // wait. On a timeout the message prints what the bar said and the first box, if there was
        // one.
        ASSERT_TRUE(xtest::Await([&] {
            return window->Documents().GetActiveFileWindow() != nullptr && window->messageBar.IsShown() &&
                   window->dispatchFacet.lastMessageBarText == made.notice;
        })) << "bar shown "
            << window->messageBar.IsShown() << " text \"" << window->dispatchFacet.lastMessageBarText
            << "\" window " << (window->Documents().GetActiveFileWindow() != nullptr) << " boxes " << boxes.size()
            << (boxes.empty() ? "" : boxes.front());
        EXPECT_EQ(window->Documents().GetActiveFileWindow()->Document()->sound.GetLength(), 264600);
        ASSERT_TRUE(xtest::Await([&] {
            GtkWidget* bar = platform::gtk::ControlWidget(window->messageBar.BarView());
            return bar && gtk_widget_get_allocated_height(bar) > 0;
        })) << "the bar is not on screen";
        // Boxes about other matters are let through; a box fails the test if its text speaks of
        // the format change. An empty list passes.
        for (const std::string& box : boxes)
            EXPECT_EQ(box.find("changes from"), std::string::npos) << box;
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::ControlWidget(window->messageBar.BarView())))
            << "the bar was not drawn";
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("flac_change_notice_gui.png").c_str()));
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::SetAlertPresenter(nullptr);
    platform::gtk::Stop();
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
