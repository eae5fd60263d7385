// Under X: three sox-made files open in three containers of the running main
// window; Move Files to Tabs gathers them as tabs of the first container, the
// active file shown over the container's whole width. Photographed into the
// build folder. Settings and caches live in a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class ViewCommandsGui : public LaunchedMainWindowGui
{
protected:
    ViewCommandsGui() : LaunchedMainWindowGui("klangor-view-commands-gui") {}
};

TEST_F(ViewCommandsGui, MoveFilesToTabsGathersTheContainersIntoOne)
{
    const char* tones[] = {"sine 300", "square 600 vol 0.3", "sawtooth 900 vol 0.6"};
    for (int i = 0; i < 3; ++i) {
        const std::string path = root_ + "/tone" + std::to_string(i + 1) + ".wav";
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 2 " + tones[i]).c_str()), 0);
        ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str(), false, true));
        ASSERT_TRUE(xtest::Await([&] {
            return window_->creationFacet.containerList.size() == size_t(i + 1) && platform::RunLoop::PendingPosts() == 0;
        })) << "file " << i + 1 << " never got its container";
    }
    ASSERT_EQ(window_->creationFacet.containerList.size(), 3u);
    KRFileWindow* active = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(active, nullptr);

    GtkWidget* mainWidget = platform::gtk::WindowWidget(window_->nsWindow.get());
    ASSERT_TRUE(xtest::AwaitRedrawn(mainWidget));
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("view_commands_gui_before_move.png").c_str()));
    window_->OnCommand(5023, 0);
    // The move is done once one container is left and what it posted has run.
    ASSERT_TRUE(xtest::Await([&] {
        return window_->creationFacet.containerList.size() == 1 && platform::RunLoop::PendingPosts() == 0;
    })) << "the files never went into one container";
    ASSERT_TRUE(xtest::AwaitRedrawn(mainWidget));

    ASSERT_EQ(window_->creationFacet.containerList.size(), 1u);
    KRTabbedFileWindow* container = window_->creationFacet.containerList[0];
    EXPECT_EQ(container->TabCount(), 3u);
    EXPECT_EQ(window_->Documents().GetActiveFileWindow(), active);
    ASSERT_NE(active->OuterView(), nullptr);
    ASSERT_NE(container->OuterView(), nullptr);
    EXPECT_EQ(active->OuterView()->Superview(), container->view.get());
    EXPECT_TRUE(active->IsShown());
    // The file fills its new container's width below the tab bar.
    EXPECT_NEAR(active->OuterView()->Frame().width, container->view->Frame().width, 2.0);
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("view_commands_gui_move_to_tabs.png").c_str()));
}

} // namespace
