// Under X: the program started with a WAV shows it on a tab of the main
// window, and a file dragged from another program onto the main window
// opens on a tab too. Fixtures are made by sox; settings and caches live in
// a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/gtk_drag_source.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// An upper limit in milliseconds, not a delay: a wait ends as soon as its condition holds.
constexpr unsigned kGuardMs = 15000;

bool Await(const std::function<bool()>& condition)
{
    return xtest::Await(condition, kGuardMs);
}

// Prepares only the recordings, the alert recorder and the fonts. Starting GTK and the program is
// left to the test, because the command line has to be built before the launch.
class MainDialogOpenGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-open-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        // The space in the name checks that the path survives as one argument and as one tab
        // title.
        song_ = root_ + "/song one.wav";
        other_ = root_ + "/Other.wav";
        ASSERT_EQ(system(("sox -n -r 44100 -c 2 '" + song_ + "' synth 3 sine 440 sine 660 vol 0.5").c_str()),
                  0);
        // One and a half seconds at 22050 samples a second give the 33075 checked after the drop.
        // Rate and channels differ from the first file, so the two cannot be confused.
        ASSERT_EQ(system(("sox -n -r 22050 -c 1 '" + other_ + "' synth 1.5 square 220 vol 0.3").c_str()), 0);
        // Records each alert and answers it at once with the first button, so an unexpected one
        // shows up in the checks instead of holding up the test. The lambda keeps a pointer to the
        // fixture, so TearDown removes it.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        testfonts::PinDejaVu();
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }

    // Gives the names in tab order, joined by commas, so a single comparison covers order and
    // count.
    static std::string FileNames(KRTabbedFileWindow* container)
    {
        std::string out;
        for (auto& tab : container->tabs)
            out += (out.empty() ? "" : ",") + tab.fileName;
        return out;
    }

    std::string root_, song_, other_;
    std::vector<std::string> alerts_;
};

// One long run through a single program: launch with a file, drop a second, switch tabs, close
// one. Each stage relies on the state the previous one left, so the order cannot be changed.
TEST_F(MainDialogOpenGui, AWavOnTheCommandLineOpensOnATabAndADroppedFileOpensAnother)
{
    std::string program = "klangor";
    // The arguments must be writable characters, hence the pointers into named strings, which
    // outlive the launch. The closing null is not part of the count of 2.
    char* argv[] = {program.data(), song_.data(), nullptr};
    BuildProgramArgs(2, argv);
    ASSERT_TRUE(platform::gtk::Start());
    platform::gtk::UseDisplayScreens();
    xtest::Input pointer;
    ASSERT_TRUE(pointer.Usable()) << "libXtst is missing";
    {
        // The inner block makes the delegate go away before GTK is stopped at the end.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";

        // The start-up command opens the program's own file argument.
        ASSERT_TRUE(Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; })) << alerts_.size();
        ASSERT_EQ(window->creationFacet.containerList.size(), 1u);
        KRTabbedFileWindow* container = window->creationFacet.containerList[0];
        EXPECT_EQ(FileNames(container), "song one.wav");
        KRFileWindow* file = window->Documents().GetActiveFileWindow();
        ASSERT_NE(file->OuterView(), nullptr);
        EXPECT_EQ(file->Document()->path, song_);
        EXPECT_EQ(file->Length(), 3 * 44100); // what sox wrote
        EXPECT_EQ(file->Document()->sound.GetChannels(), 2);
        EXPECT_EQ(file->Document()->modified, 0);
        EXPECT_EQ(window->filesFacet.project.Count(), 1u);
        // The message is evaluated only when the check fails, so alerts_[0] is not read from an
        // empty list.
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        // The tab bar sits above the file window.
        int width = 0, height = 0, fileWidth = 0, fileHeight = 0;
        container->GetContentSize(&width, &height);
        file->GetContentSize(&fileWidth, &fileHeight);
        // The file window fills the container's full width and whatever height the tab bar leaves.
        EXPECT_EQ(fileWidth, width);
        EXPECT_EQ(fileHeight, height - container->TabBarHeight());
        EXPECT_TRUE(container->stripAttached);
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_opened_wav_gui.png").c_str()));

        // A GTK drag source offering Other.wav, dropped over the file window.
        GtkUriDragSource source;
        source.uris = {"file://" + other_};
        // Near the screen's bottom-right corner, whatever size the X server has.
        const platform::Rect screen = platform::Screen::All()[0].Frame();
        // On a screen of 1280 by 1024 this gives 1060 and 844, which leaves room for a small
        // window at the corner.
        const int sourceX = int(screen.width) - 220, sourceY = int(screen.height) - 180;
        source.Show(sourceX, sourceY);
        ASSERT_TRUE(Await([&] { return source.mapped; }));

        pointer.MoveTo(sourceX + 50, sourceY + 50);
        pointer.Button(1, true);
        // GTK begins a drag only after the pointer has moved some distance with the button held,
        // so it is pressed at 50 and pulled 30 pixels to the left.
        pointer.MoveTo(sourceX + 20, sourceY + 50);
        ASSERT_TRUE(Await([&] { return source.began; })) << "GTK started no drag";
        // Over the middle of the main window (its file window).
        const platform::Rect frame = window->nsWindow->Frame();
        const int x = int(frame.x + frame.width / 2);
        // Window frames count upwards from the bottom of the screen, the pointer downwards from
        // the top. With a screen height of 1000 and a frame at 100 that is 600 high, the middle is
        // at 400 and the pointer goes to 600.
        const int y = int(screen.height - (frame.y + frame.height / 2));
        // Six positions, 35 pixels apart in all, with loop turns between them, so source and
        // target can exchange their drag messages before the button is released.
        for (int step = 0; step < 6; ++step) {
            pointer.MoveTo(x + step * 7, y);
            for (int i = 0; i < 20; ++i)
                platform::RunLoop::Step(false);
        }
        pointer.Button(1, false);
        EXPECT_TRUE(Await([&] { return source.ended; }));
        // The end of the drag does not mean the file is open yet, so the second tab gets a wait of
        // its own.
        ASSERT_TRUE(Await([&] { return container->TabCount() == 2; })) << FileNames(container);
        EXPECT_EQ(FileNames(container), "song one.wav,Other.wav");
        KRFileWindow* dropped = window->Documents().GetActiveFileWindow();
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(dropped->Document()->path, other_);
        EXPECT_EQ(dropped->Length(), 33075);
        EXPECT_EQ(dropped->Document()->sound.GetRate(), 22050);
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        gtk_widget_destroy(source.window);
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_dropped_file_gui.png").c_str()));

        // Real clicks on the tab bar: the first tab, then the second tab's close box.
        DocumentTabStrip& strip = container->tabStrip;
        ASSERT_TRUE(strip.view);
        // The tabs form a linked list. Both the first and the second entry are used below, so both
        // must exist.
        ASSERT_TRUE(strip.tabs && strip.tabs->next);
        // Goes from the view to the window to the screen, then flips the height for the pointer.
        // The loop turns let the program notice the pointer before the press.
        auto click = [&](int x, int y) {
            const platform::Point inWindow = strip.view->ConvertPointToWindow({double(x), double(y)});
            const platform::Point onScreen = window->nsWindow->ConvertPointToScreen(inWindow);
            pointer.MoveTo(int(onScreen.x), int(screen.height - onScreen.y));
            for (int i = 0; i < 10; ++i)
                platform::RunLoop::Step(false);
            pointer.Button(1, true);
            pointer.Button(1, false);
        };
        const LRectangle first = strip.tabs->tabRect;
        click((first.left + first.right) / 2, (first.top + first.bottom) / 2);
        EXPECT_TRUE(Await([&] { return window->Documents().GetActiveFileWindow() == file; }));
        // Read after the switch of tabs, so the click uses the close box's position in the current
        // layout.
        const LRectangle cross = strip.tabs->next->closeRect;
        click((cross.left + cross.right) / 2, (cross.top + cross.bottom) / 2);
        EXPECT_TRUE(Await([&] { return container->TabCount() == 1; })) << FileNames(container);
        EXPECT_EQ(FileNames(container), "song one.wav");
        // Closing the tab in the background leaves the first file active, and the project drops
        // the closed one.
        EXPECT_EQ(window->Documents().GetActiveFileWindow(), file);
        EXPECT_EQ(window->filesFacet.project.Count(), 1u);
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_tab_closed_gui.png").c_str()));

        // Unsaved changes are dropped first, so that ending the program cannot stop to ask about
        // them.
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
}

} // namespace
