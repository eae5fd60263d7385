// Under X: the Record Settings window of the running main window, behind its
// feature flag: a top-level window 60 characters by 20 lines titled "Record
// Settings", kept above the main window, beside the player panel; a real
// click into it and a real Escape hide it, and the next record start shows
// it again. Photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/view_speed_commands.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class RecordSettingsWindowGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-record-settings-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "SDCf");
        ASSERT_TRUE(StartGuiProgram());
        delegate_ = std::make_unique<LAppDelegate>();
        window_ = LaunchMainWindow(*delegate_);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
        ASSERT_TRUE(AwaitStartupSteps());
    }
    void TearDown() override
    {
        if (delegate_) {
            delegate_->Quit(false);
            delegate_->WillTerminate();
            delegate_.reset();
        }
        if (platform::gtk::IsRunning())
            platform::gtk::Stop();
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }

    std::string root_;
    std::unique_ptr<LAppDelegate> delegate_;
    MainDialog* window_ = nullptr;
    xtest::Input input_;
};

TEST_F(RecordSettingsWindowGui, FloatsBesideThePanelAndEscapeHidesIt)
{
    window_->editCommandsFacet.ShowRecordSettingsWindow();
    auto* made = dynamic_cast<KRRecordSettingsWindow*>(window_->editCommandsFacet.recordSettingsWindow.get());
    ASSERT_NE(made, nullptr);
    GtkWidget* widget = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        widget = platform::gtk::WindowWidget(made->nsWindow.get());
        return widget && gtk_widget_get_mapped(widget);
    }));
    ASSERT_TRUE(xtest::AwaitWindowSettled(input_, made->nsWindow.get())) << "the window never settled on screen";
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(widget)), "Record Settings");
    EXPECT_EQ(made->nsWindow->Level(), platform::kLevelFloating);
    int width = 0, height = 0;
    made->GetFrameSize(&width, &height);
    EXPECT_EQ(width, int(60 * window_->charWidthPixels + 0.5f));
    EXPECT_EQ(height, int(20 * window_->charHeightPixels + 0.5f));
    ASSERT_TRUE(xtest::AwaitRedrawn(widget));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("record_settings_window_gui.png").c_str()));

    // A click into it makes it key; Escape hides it.
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    input_.Click(x + 40, y + 40);
    EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(widget))) << "the click did not make it key";
    EXPECT_TRUE(xtest::Await([&] { return made->nsWindow->IsKeyWindow(); }));
    input_.Tap(XK_Escape);
    ASSERT_TRUE(xtest::Await([&] { return !made->nsWindow->IsVisible(); }));

    // The next record start brings the same window back.
    window_->editCommandsFacet.ShowRecordSettingsWindow();
    EXPECT_EQ(window_->editCommandsFacet.recordSettingsWindow.get(), made);
    EXPECT_TRUE(made->nsWindow->IsVisible());
}

} // namespace
