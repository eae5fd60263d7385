// Under X: the main window with a stereo and a 5.1 file (sox-made) in two
// document windows shows rate and channels of the active one in its status
// bar and the window tab bar with one tab per document window; a real click
// on the first tab makes its file the active one. Screenshots in the build
// folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Longest time, in milliseconds, that a single wait may take. Each use of await below starts its
// own count.
constexpr unsigned kGuardMs = 15000;

// SetUp makes two files that differ in both rate and channels, so either status text alone tells
// which of them is active. TearDown also runs after a skipped or failed SetUp and therefore has to
// cope with a half-built fixture.
class MainDialogStatusGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty DISPLAY counts as none. The skip leaves root_ empty, which TearDown checks
        // before it removes anything.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-status-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        stereo_ = root_ + "/stereo take.wav";
        surround_ = root_ + "/surround mix.wav";
        // The single quotes keep the blank in the file name from splitting it into two shell
        // arguments.
        ASSERT_EQ(system(("sox -n -r 48000 -c 2 '" + stereo_ + "' synth 2 sine 330 vol 0.5").c_str()), 0);
        ASSERT_EQ(system(("sox -n -r 22050 -c 6 '" + surround_ + "' synth 1 sine 220 vol 0.5").c_str()), 0);
        // Answers alerts with their first button, so that no question waits for a user during the
        // run.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    std::string root_, stereo_, surround_;
};

TEST_F(MainDialogStatusGui, StatusPartsAndTheWindowTabBarOfTwoDocumentWindows)
{
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input pointer;
    ASSERT_TRUE(pointer.Usable()) << "libXtst is missing";
    {
        // The inner block ends the delegate's life before platform::gtk::Stop() is called below
        // it.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        auto await = [](const std::function<bool()>& c) { return xtest::Await(c, kGuardMs); };
        // Runs a fixed 50 steps rather than stepping until idle, so a loop that keeps finding work
        // cannot hold the test here.
        auto settle = [&] {
            for (int i = 0; i < 50; ++i)
                platform::RunLoop::Step(false);
            platform::gtk::Sync();
        };
        ASSERT_TRUE(window->filesFacet.OpenFile(stereo_.c_str(), false, true));
        // Opened last, so this file is the active one and the texts below are its 22050 and 5.1.
        ASSERT_TRUE(window->filesFacet.OpenFile(surround_.c_str(), false, true));
        ASSERT_TRUE(await([&] { return window->creationFacet.GetOpenFileCount() == 2; }));
        settle();
        ASSERT_NE(window->statusBar.GetText(1), nullptr);
        EXPECT_STREQ(window->statusBar.GetText(1), "Sample Rate: 22050");
        EXPECT_STREQ(window->statusBar.GetText(2), "5.1");
        EXPECT_STREQ(window->statusBar.GetText(4), "BPM:");
        EXPECT_TRUE(window->windowTabsFacet.tabBarShown);
        // Control ids of the window tabs count up from 400 in the order the files were opened.
        platform::View* first = LControl::Find(window->view.get(), 400);
        platform::View* second = LControl::Find(window->view.get(), 401);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(first->IsHiddenOrHasHiddenAncestor());
        EXPECT_FALSE(second->IsHiddenOrHasHiddenAncestor());
        // 320 is the widest a tab gets. The four-tab check further down depends on staying below
        // it.
        EXPECT_EQ(int(first->Frame().width), 320) << "two tabs in a wide bar take the cap";
        EXPECT_EQ(window->windowTabsFacet.windowTabTitles[400], "stereo take.wav");
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_status_tabs_gui.png").c_str()));

        // A real click on the first tab.
        const platform::Rect screen = platform::Screen::All()[0].Frame();
        const platform::Rect f = first->Frame();
        // A view's frame is in its superview's coordinates, so the tab's centre is converted from
        // there and not from the tab itself.
        const platform::Point inWindow =
            first->Superview()->ConvertPointToWindow({f.x + f.width / 2, f.y + f.height / 2});
        const platform::Point onScreen = window->nsWindow->ConvertPointToScreen(inWindow);
        // The window side counts y upwards from the bottom, the X pointer downwards from the top.
        // On a screen 1080 high, a y of 1000 becomes 80.
        pointer.MoveTo(int(onScreen.x), int(screen.height - onScreen.y));
        // Lets the program take in the pointer's move before the button goes down.
        settle();
        pointer.Button(1, true);
        pointer.Button(1, false);
        // The click comes back through the X server some time later, so the active document is
        // polled instead of being read once.
        ASSERT_TRUE(await([&] {
            KRFileWindow* w = window->Documents().GetActiveFileWindow();
            return w && w->Document() && w->Document()->path == stereo_;
        }));
        // Refreshes directly, so the texts checked next do not depend on when the window would do
        // it by itself.
        window->UpdateFileDependentViews(false);
        settle();
        EXPECT_STREQ(window->statusBar.GetText(1), "Sample Rate: 48000");
        EXPECT_STREQ(window->statusBar.GetText(2), "Stereo");
        EXPECT_TRUE(platform::gtk::SaveScreenshot(
            testfonts::SnapshotPath("main_window_status_first_tab_gui.png").c_str()));

        // Four tabs in a narrower window share the file area's new width.
        for (const char* name : {"third.wav", "fourth.wav"}) {
            const std::string path = root_ + "/" + name;
            ASSERT_EQ(system(("sox -n -r 44100 -c 1 '" + path + "' synth 1 sine 440 vol 0.5").c_str()), 0);
            ASSERT_TRUE(window->filesFacet.OpenFile(path.c_str(), false, true));
        }
        ASSERT_TRUE(await([&] { return window->creationFacet.GetOpenFileCount() == 4; }));
        const platform::Rect frame = window->nsWindow->Frame();
        // Only the width changes; position and height are passed back as they were.
        window->nsWindow->SetFrame({frame.x, frame.y, 900, frame.height}, true);
        settle();
        const double scale = GetBackingScaleFactor(window->view.get());
        // The cast comes before the division, so both steps drop fractions: a scaled width of
        // 850.6 gives 850 and then 212.
        const int quarter = int(window->documentArea.width * scale) / 4;
        // With a quarter of 320 or more the cap would decide the tab width, and the comparison
        // below would say nothing about sharing.
        ASSERT_LT(quarter, 320) << "the window kept its width";
        EXPECT_TRUE(await([&] { return int(first->Frame().width) == quarter; }))
            << int(first->Frame().width) << " for " << quarter;
        // The tabs adjoin without a gap, so the second starts one tab width after the first.
        EXPECT_EQ(int(second->Frame().x), int(first->Frame().x) + quarter);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(
            testfonts::SnapshotPath("main_window_status_four_tabs_gui.png").c_str()));

        // Quitting comes before WillTerminate, and both need the delegate that goes away at the
        // end of this block.
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
}

} // namespace
