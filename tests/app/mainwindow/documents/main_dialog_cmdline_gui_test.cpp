// Under X: "-window" resizes the real main window only with both values, a
// folder dragged from another program opens its audio files on tabs, and a
// recent entry opens and is counted. Fixtures are made by sox; settings and
// caches live in a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/gtk_drag_source.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Takes one real main window through three ways of being driven: command-line words, a folder
// dragged in with the pointer, and a recent path. The steps share that window, so their order
// matters: the drop brings the open files to two and the recent entry makes them three. Await is
// used where a state is expected to arrive, Settle where the program just needs time to handle
// what is pending. Alerts are recorded and answered at once, so none holds up the run, and the
// test then requires that there were none.
bool Await(const std::function<bool()>& condition)
{
    return xtest::Await(condition, 15000);
}

// A fixed 50 turns of the run loop, for cases with no condition to wait on, such as showing that a
// lone "-window" value changes nothing.
void Settle()
{
    for (int i = 0; i < 50; ++i)
        platform::RunLoop::Step(false);
    platform::gtk::Sync();
}

class MainDialogCommandLineGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-cmdline-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        // The presenter captures this fixture, so TearDown has to remove it before the fixture
        // goes.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    // Runs after a skipped SetUp as well, when root_ is still empty; the check keeps rm to a
    // folder that was really made.
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    // The synth text starts with the length in seconds, so at 22050 Hz "0.5 sine 330" gives 11025
    // frames.
    std::string Sox(const std::string& path, const char* synth)
    {
        EXPECT_EQ(system(("sox -n -r 22050 -c 1 '" + path + "' synth " + synth).c_str()), 0);
        return path;
    }
    // Names are joined in container order and then tab order, so comparing the string checks the
    // order of the tabs as well as which files are open.
    static std::string FileNames(MainDialog* window)
    {
        std::string out;
        for (KRTabbedFileWindow* container : window->creationFacet.containerList)
            for (auto& tab : container->tabs)
                out += (out.empty() ? "" : ",") + tab.fileName;
        return out;
    }

    std::string root_;
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogCommandLineGui, WindowSizeFolderDropAndRecentEntry)
{
    const std::string folder = root_ + "/dropped";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // b.wav is made before a.wav, so the expected "a.wav,b.wav" can't come from the order of
    // creation.
    Sox(folder + "/b.wav", "0.5 sine 330");
    Sox(folder + "/a.wav", "1 sine 440");
    std::ofstream(folder + "/notes.txt") << "not audio";
    const std::string recent = Sox(root_ + "/recent.wav", "0.25 square 220");

    ASSERT_TRUE(StartGuiProgram());
    xtest::Input pointer;
    ASSERT_TRUE(pointer.Usable()) << "libXtst is missing";
    {
        // The delegate and the drag source live in this inner block, so both are destroyed before
        // GTK is stopped at the end.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        Settle();

        // "-window" with one value leaves the size; with two it sets the client size.
        auto run = [&](std::vector<const char*> words) {
            // ProcessCommandLine gets the program's name as the first word, as in argv.
            words.insert(words.begin(), "klangor");
            window->ProcessCommandLine(words.data(), int(words.size()));
            Settle();
        };
        // (Sizes above the window's minimum of 128 characters' width.)
        run({"-window", "1300", "700"});
        int width = 0, height = 0;
        ASSERT_TRUE(Await([&] {
            window->GetSize(&width, &height);
            return width == 1300 && height == 700;
        })) << width
            << " x " << height;
        // 1500 differs from the current width of 1300, so a width applied without its height would
        // show.
        run({"-window", "1500"});
        window->GetSize(&width, &height);
        EXPECT_EQ(width, 1300);
        EXPECT_EQ(height, 700);

        // A GTK drag source offering the folder, dropped over the main window.
        GtkUriDragSource source;
        source.uris = {"file://" + folder};
        const platform::Rect screen = platform::Screen::All()[0].Frame();
        const int sourceX = int(screen.width) - 220, sourceY = int(screen.height) - 180;
        source.Show(sourceX, sourceY);
        ASSERT_TRUE(Await([&] { return source.mapped; }));
        pointer.MoveTo(sourceX + 50, sourceY + 50);
        pointer.Button(1, true);
        // Moving 30 pixels with the button held takes the pointer past GTK's drag threshold; a
        // press alone starts no drag.
        pointer.MoveTo(sourceX + 20, sourceY + 50);
        ASSERT_TRUE(Await([&] { return source.began; })) << "GTK started no drag";
        const platform::Rect frame = window->nsWindow->Frame();
        const int x = int(frame.x + frame.width / 2);
        // The frame's y counts from the bottom of the screen and the pointer's from the top, so
        // the centre is flipped: on a screen 1000 high, a frame at y 200 and 700 high gives 1000 -
        // 550 = 450.
        const int y = int(screen.height - (frame.y + frame.height / 2));
        // The drag source and the window under the pointer share this process, so the run loop has
        // to turn between moves for either side to handle the drag before the button is released.
        for (int step = 0; step < 6; ++step) {
            pointer.MoveTo(x + step * 7, y);
            for (int i = 0; i < 20; ++i)
                platform::RunLoop::Step(false);
        }
        pointer.Button(1, false);
        EXPECT_TRUE(Await([&] { return source.ended; }));
        // The folder's audio files in name order; the text file is left alone.
        ASSERT_TRUE(Await([&] { return window->creationFacet.GetOpenFileCount() == 2; })) << FileNames(window);
        EXPECT_EQ(FileNames(window), "a.wav,b.wav");
        ASSERT_NE(window->Documents().GetActiveFileWindow(), nullptr);
        // The last file opened is the active one; a.wav would be 22050 long.
        EXPECT_EQ(window->Documents().GetActiveFileWindow()->Length(), 11025); // b.wav: 0.5 s at 22050 Hz
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        gtk_widget_destroy(source.window);

        // A recent entry opens and, opened, is counted.
        window->OpenRecentFile(recent.c_str());
        ASSERT_TRUE(Await([&] { return window->creationFacet.GetOpenFileCount() == 3; })) << FileNames(window);
        EXPECT_EQ(window->Documents().GetActiveFileWindow()->Document()->path, recent);
        // The default of 0 covers a missing count, and a value of exactly 1 shows that the two
        // dropped files were not counted as recent ones.
        EXPECT_EQ(ReadSettingInt("UsageStats", "OpenRcntF", 0), 1);
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        Settle();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_cmdline_gui.png").c_str()));

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
}

} // namespace
