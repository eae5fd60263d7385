// Under X: the started main window draws its dark tabbed tool bar on "Home"
// under the menu bar (photographed into the build folder), and a real click
// on "Open" runs the Open command, whose file panel comes up (answered by a
// recorder that cancels it). Settings live in a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

TEST(MainDialogToolBarGui, TheBarDrawsOnHomeAndAClickOnOpenRunsOpen)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-toolbar-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "Settings", "Runs", "5");
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Width", "1400");
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Height", "700");
    ASSERT_TRUE(StartGuiProgram());
    // After the backend's own, so the recorder answers the panel.
    int panels = 0;
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        ++panels;
        panel.Cancel();
    });
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        LTabbedToolBarModel* bar = window->refreshFacet.toolBarModel.get();
        ASSERT_NE(bar, nullptr);
        // One object: the host view of control 2100 paints through the bar.
        auto* host = dynamic_cast<LCocoaPaintControlImpl*>(LControl::Find(window->view.get(), 2100));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetPaintControl(), static_cast<LPaintControl*>(bar));
        EXPECT_EQ(bar->view.get(), host);
        EXPECT_EQ(bar->tabs[size_t(bar->currentTab)].name, "Home");
        EXPECT_GT(bar->width, 600);
        EXPECT_EQ(bar->height, bar->Height());

        window->view->SetNeedsDisplay(true);
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get())));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_toolbar_gui.png").c_str()));

        // The paint laid "Open" out; click left of its arrow part.
        const LTabbedToolBarButton* open = bar->FindButton(1002, kToolBarHomeTab);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->laidOut);
        int sx = 0, sy = 0;
        window->GetViewScreenPosition(bar->view.get(), &sx, &sy);
        xtest::Input input;
        ASSERT_TRUE(input.Usable());
        const int x = sx + open->left + open->width / 2 - 4,
                  y = sy + bar->tabRowHeight + bar->buttonRowHeight / 2;
        input.MoveTo(x, y);
        ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer never came over Open";
        input.Click(x, y);
        EXPECT_TRUE(xtest::Await([&] { return panels > 0; }, 10000)) << "Open (1002) showed no file panel";
        EXPECT_EQ(panels, 1);

        // Narrowed, the bar drops buttons into its overflow menu, whose
        // button takes the right edge; the pointer rests on "Open", which shows its hover frame.
        int W = 0, H = 0;
        window->GetSize(&W, &H);
        LWindow::SetClientSize(window, 760, H, false);
        // The window keeps its minimum width.
        EXPECT_TRUE(xtest::Await([&] { return bar->width < W; }, 5000)) << bar->width;
        const LTabbedToolBarButton& overflow = bar->tabs[size_t(bar->currentTab)].buttons.back();
        // The next paint lays the row out again.
        EXPECT_TRUE(xtest::Await(
            [&] {
                platform::gtk::Sync();
                return !overflow.hidden && overflow.left + overflow.width == bar->width - 1;
            },
            5000))
            << overflow.left + overflow.width << " of " << bar->width;
        const LTabbedToolBarButton* hovered = bar->FindButton(1002, kToolBarHomeTab);
        ASSERT_NE(hovered, nullptr);
        window->GetViewScreenPosition(bar->view.get(), &sx, &sy);
        input.MoveTo(sx + hovered->left + 6, sy + bar->tabRowHeight + bar->buttonRowHeight / 2);
        EXPECT_TRUE(xtest::Await([&] { return hovered->hovered; }, 5000));
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get())));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_toolbar_narrow_gui.png").c_str()));

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::SetFilePanelPresenter(nullptr);
    platform::gtk::Stop();
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace
