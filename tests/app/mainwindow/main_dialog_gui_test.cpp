// Under X: the main window hosts a file window in a container pane of its
// document host, sized to fit the document area.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Launches the real program, attaches one file window and compares three sizes that must nest: the
// document area, the container filling it, and the file window below the tab bar.
TEST(MainDialogGui, AFileWindowOpensInAContainerPaneThatFitsTheDocumentArea)
{
    // An empty DISPLAY counts as none, so the test is skipped and not failed on a machine without
    // X.
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    // Has to come before the launch, or a first-run or what's-new prompt could open over the
    // window.
    MarkInstalledAndCurrent();
    ASSERT_TRUE(StartGuiProgram());
    {
        // The block ends the delegate before the check that no main window is left and before GTK
        // stops.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        EXPECT_EQ(GetMainWindow(), window);

        // It has a format but no segment, so the file window opens over an empty sound.
        LCutListAudio empty;
        empty.SetFormat(44100, 2);
        window->creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/Untitled.wav", &empty));
        ASSERT_EQ(window->creationFacet.containerList.size(), 1u);
        KRTabbedFileWindow* container = window->creationFacet.containerList[0];
        ASSERT_NE(container->frame, nullptr) << "a pane of the document host";
        ASSERT_NE(container->OuterView(), nullptr);
        KRFileWindow* file = window->Documents().GetActiveFileWindow();
        ASSERT_NE(file, nullptr);
        EXPECT_NE(file->OuterView(), nullptr) << "the file window lives in its container";
        EXPECT_EQ(container->tabs.size(), 1u);
        EXPECT_EQ(container->tabs[0].fileName, "Untitled.wav");
        int width = 0, height = 0;
        container->GetContentSize(&width, &height);
        // The docked container fills the document area (the screen is 1280
        // pixels wide, more than 128 cells); its file window fills it.
        const platform::Rect area = window->documentArea;
        // With an area of zero the size comparisons below could hold without anything being laid
        // out.
        ASSERT_GT(area.width, 0);
        // The area is fractional and the content size is whole: adding 0.5 before the cut rounds
        // to the nearest pixel, so 799.6 gives 800.
        EXPECT_EQ(width, int(area.width + 0.5));
        EXPECT_EQ(height, int(area.height + 0.5));
        int fileWidth = 0, fileHeight = 0;
        file->GetContentSize(&fileWidth, &fileHeight);
        EXPECT_EQ(fileWidth, width);
        EXPECT_EQ(fileHeight, height - container->TabBarHeight()); // the tab bar above it
        EXPECT_GT(file->MainViewWidth(), width / 2);
        // Steps without blocking, so that waiting layout and drawing can run before the
        // screenshot.
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_container_gui.png").c_str()));

        // The quit comes first and answers any question about unsaved changes; WillTerminate
        // follows while the delegate still exists.
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
    platform::gtk::Stop();
}

} // namespace
