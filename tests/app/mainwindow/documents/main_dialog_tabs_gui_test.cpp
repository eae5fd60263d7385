// Under X: three WAVs given on the command line open on three tabs of the
// dark main window's document container, and a real click on the second
// tab's close cross closes that file. Fixtures are made by sox.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Upper limit of 15 seconds for each wait, so a condition that never comes true fails the test and
// does not hang it.
constexpr unsigned kGuardMs = 15000;

// Prepares a sandbox with three generated WAV files and answers every alert with its first button,
// keeping the text so the test can require that none appeared.
class MainDialogTabsGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once and leaves root_ empty. TearDown still runs after
        // a skip and tests for that before it deletes the folder.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-tabs-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        const char* names[] = {"first take.wav", "second take.wav", "third take.wav"};
        // File i lasts 1 + i seconds at 220 * (i + 1) Hz: 1 s at 220, 2 s at 440 and 3 s at 660.
        // The names contain spaces, hence the quotes around the path in the command.
        for (int i = 0; i < 3; ++i) {
            files_.push_back(root_ + "/" + names[i]);
            const std::string sox = "sox -n -r 44100 -c 1 '" + files_.back() + "' synth " +
                                    std::to_string(1 + i) + " sine " + std::to_string(220 * (i + 1)) +
                                    " vol 0.5";
            ASSERT_EQ(system(sox.c_str()), 0);
        }
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    // Follows the strip's linked list from its head and joins the titles with commas, so one
    // comparison covers the number of tabs, their names and their order.
    static std::string Titles(const DocumentTabStrip& strip)
    {
        std::string out;
        for (const DocumentTab* t = strip.tabs; t; t = t->next)
            out += (out.empty() ? "" : ",") + std::string(t->title);
        return out;
    }

    std::string root_;
    std::vector<std::string> files_;
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogTabsGui, ThreeFilesOnTabsAndAClickOnTheSecondCrossClosesIt)
{
    std::string program = "klangor";
    std::vector<char*> argv = {program.data()};
    for (std::string& f : files_)
        argv.push_back(f.data());
    // argv points into program and files_, which must stay unchanged while it is in use. The null
    // ends the list and is not part of the count of 4 passed on.
    argv.push_back(nullptr);
    ASSERT_TRUE(StartGuiProgram(4, argv.data()));
    xtest::Input pointer;
    ASSERT_TRUE(pointer.Usable()) << "libXtst is missing";
    {
        // The block makes the delegate go out of scope before the GTK backend is stopped at the
        // end of the test.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        auto await = [](const std::function<bool()>& c) { return xtest::Await(c, kGuardMs); };
        ASSERT_TRUE(await([&] { return window->creationFacet.GetOpenFileCount() == 3; })) << alerts_.size();
        ASSERT_EQ(window->creationFacet.containerList.size(), 1u);
        KRTabbedFileWindow* container = window->creationFacet.containerList[0];
        DocumentTabStrip& strip = container->tabStrip;
        ASSERT_TRUE(strip.view);
        EXPECT_TRUE(strip.window->darkTheme);
        EXPECT_EQ(Titles(strip), "first take.wav,second take.wav,third take.wav");
        // Two steps from the head of the list is the third tab.
        EXPECT_EQ(strip.selected, strip.tabs->next->next) << "the last opened is current";
        // A tab is 25 average character widths wide, rounded to whole pixels.
        EXPECT_EQ(strip.fixedTabWidth, int(std::lround(25 * container->charWidthPixels)));
        // These passes let pending layout and drawing run before the picture is taken.
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_three_tabs_gui.png").c_str()));

        // The pointer onto the second tab's cross, then a click there.
        const platform::Rect screen = platform::Screen::All()[0].Frame();
        DocumentTab* second = strip.tabs->next;
        const LRectangle cross = second->closeRect;
        // The centre of the cross is computed in doubles and taken from the view to the window and
        // then to the screen.
        const platform::Point inWindow = strip.view->ConvertPointToWindow(
            {(cross.left + cross.right) / 2.0, (cross.top + cross.bottom) / 2.0});
        const platform::Point onScreen = window->nsWindow->ConvertPointToScreen(inWindow);
        // The toolkit measures y upwards from the bottom of the screen and X measures it downwards
        // from the top. On a screen 1080 high, a y of 1000 becomes 80.
        pointer.MoveTo(int(onScreen.x), int(screen.height - onScreen.y));
        // Waiting for the hover shows that the pointer really reached the second tab's cross
        // before the button is pressed.
        EXPECT_TRUE(await([&] { return strip.closeHovered == second; }));
        for (int i = 0; i < 20; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_tab_cross_gui.png").c_str()));
        pointer.Button(1, true);
        pointer.Button(1, false);
        ASSERT_TRUE(await([&] { return window->creationFacet.GetOpenFileCount() == 2; })) << Titles(strip);
        EXPECT_EQ(Titles(strip), "first take.wav,third take.wav");
        EXPECT_EQ(container->TabCount(), 2u);
        // Titles alone could match by chance of naming, so the paths of the remaining documents
        // are checked against the closed file as well.
        for (KRTabbedFileWindow::TabRecord& tab : container->tabs)
            EXPECT_NE(tab.window->Document()->path, files_[1]);
        // The message after << is evaluated only when the check fails, and then alerts_ has an
        // element 0.
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
}

} // namespace
