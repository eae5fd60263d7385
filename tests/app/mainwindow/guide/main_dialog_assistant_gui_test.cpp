// Under X: a guide command given to the real main window shows the assistant
// bar in the side strip the layout keeps for it, with the guide's caption as
// its heading and one pane per step; a second guide replaces the panes, and
// the window quits cleanly with the bar inside it. Real clicks: the first
// step's "Open File..." opens the file dialog, Restart takes the guide back
// to its first step, Finish closes the bar. Photographed into the build
// folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_scroll_view.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(MainDialogAssistantGui, GuideCommandShowsTheBarInTheSideStrip)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-assistant-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Width", "1600");
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Height", "900");
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the main window was never drawn";
        EXPECT_FALSE(window->IsAssistantBarShown());

        window->OnCommand(12101, 0);
        xtest::Await([&] { return window->IsAssistantBarShown(); });
        ASSERT_TRUE(window->IsAssistantBarShown());
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the bar was never drawn";
        LAssistantBar& bar = window->pasteCommandsFacet.GetAssistantBar();
        ASSERT_TRUE(bar.view);
        auto* heading = controls_detail::Find<platform::TextLabel>(bar.view.get(), LAssistantBar::kHeadingId);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text, "Remove a section of audio from a file");
        EXPECT_EQ(bar.panels.size(), 5u);
        // The side strip: 400 points wide at the window's left edge ("ShowCommandBarLeft" is on
        // unless stored as 0).
        const double s = GetBackingScaleFactor(window->view.get());
        int W = 0, H = 0;
        window->GetSize(&W, &H);
        EXPECT_EQ(window->layoutFacet.sideStripWidth, int(400 * s + 0.5));
        int x = 0, y = 0;
        bar.GetPosition(&x, &y);
        EXPECT_EQ(x, window->layoutFacet.sideStripLeft);
        EXPECT_EQ(window->layoutFacet.sideStripLeft, 0);
        EXPECT_LT(window->layoutFacet.sideStripWidth, W);
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_assistant_gui.png").c_str()));

        xtest::Input input;
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        auto widgetOf = [](LWindow* w, int32_t id) -> GtkWidget* {
            platform::View* v = w && w->view ? LControl::Find(w->view.get(), id) : nullptr;
            return v ? platform::gtk::ControlWidget(v) : nullptr;
        };
        // The first step's action: the open dialog, cancelled.
        std::vector<std::string> panels;
        platform::SetFilePanelPresenter([&](platform::FilePanel& p) {
            panels.push_back(p.title);
            p.Cancel();
        });
        LAssistantBarItem* first = bar.panels.back().get();
        EXPECT_TRUE(xtest::ClickWidget(
            input, widgetOf(first, LAssistantBarItem::kActionId), 0.5, [&] { return !panels.empty(); },
            "the first step's action"));
        EXPECT_EQ(panels, std::vector<std::string>{"Open Audio File"});
        platform::SetFilePanelPresenter(nullptr);

        // Restart from a later step: back to the first, Restart enabled again.
        bar.SetStep(12103);
        bar.RefreshItems();
        bar.UpdateRestart();
        bar.scrollState.ScrollToY(bar.ContentHeight());
        // The refreshed bar's buttons get their widgets as the mirror catches up.
        auto shown = [&](int32_t id) {
            return xtest::Await([&] {
                platform::gtk::Sync();
                GtkWidget* widget = widgetOf(&bar, id);
                return widget && gtk_widget_get_mapped(widget) && !platform::gtk::SyncPending();
            });
        };
        // Restart lies below the strip's visible part: scrolled to through
        // the strip's own scroller, as a user would.
        // (once the mirror holds the refreshed bar and its widget for Restart).
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            return widgetOf(&bar, LAssistantBar::kRestartId) && !platform::gtk::SyncPending();
        }));
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            GtkWidget* widget = widgetOf(&bar, LAssistantBar::kRestartId);
            return platform::gtk::ScrollMirrorTo(bar.OuterView(), true, bar.ContentHeight()) && widget &&
                   gtk_widget_get_visible(widget);
        }));
        ASSERT_TRUE(shown(LAssistantBar::kRestartId));
        EXPECT_TRUE(xtest::ClickWidget(
            input, widgetOf(&bar, LAssistantBar::kRestartId), 0.5,
            [&] { return window->GuideStep() == 12001; }, "Restart"));
        EXPECT_TRUE(window->IsAssistantBarShown());

        window->OnCommand(12160, 0);
        xtest::Await([&] { return heading->text == "Convert an existing audio file into a different format"; });
        EXPECT_EQ(heading->text, "Convert an existing audio file into a different format");
        EXPECT_EQ(bar.panels.size(), 2u);
        EXPECT_EQ(ReadSettingInt("Assistant", "AssistantRuns", 0), 2);

        // Finish closes the bar, scroll view and all.
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the second guide was never drawn";
        EXPECT_TRUE(platform::gtk::SaveScreenshot(
            testfonts::SnapshotPath("main_window_assistant_gui_convert.png").c_str()));
        ASSERT_TRUE(shown(LAssistantBar::kFinishId));
        EXPECT_TRUE(xtest::ClickWidget(
            input, widgetOf(&bar, LAssistantBar::kFinishId), 0.5,
            [&] { return !window->IsAssistantBarShown(); }, "Finish"));
        ASSERT_NE(bar.OuterView(), nullptr);
        EXPECT_TRUE(bar.OuterView()->IsHidden());
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    platform::SetAlertPresenter(nullptr);
    EXPECT_EQ(system(("rm -rf '" + sandbox + "'").c_str()), 0);
}

} // namespace
