// Under X (xvfb-run): the "Auto Normalize Settings" dialog as a real GTK
// window, photographed into the build folder; a real click unchecks the
// detection and a real click on OK stores "bEnabled" = "0" while the stored
// percent and method stay.

#include "effects/framework/dialogs/auto_normalize_settings.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Clicks the middle of a control's GTK widget with the X test extension.
bool ClickControl(xtest::Input& input, plat::View* control)
{
    GtkWidget* widget = control ? plat::gtk::ControlWidget(control) : nullptr;
    int x = 0, y = 0;
    if (!widget || !xtest::WidgetOrigin(widget, &x, &y))
        return false;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    input.MoveTo(x + std::min(a.width / 2, 8), y + a.height / 2);
    xtest::RunFor(60);
    input.Button(1, true);
    xtest::RunFor(40);
    input.Button(1, false);
    return true;
}

struct ClickedPage : AutoNormalizeOptionsPage
{
    xtest::Input* input = nullptr;
    std::string shot;
    bool unchecked = false, clickedOk = false;
    void OnReady() override
    {
        plat::gtk::Sync();
        GtkWidget* mirror = plat::gtk::WindowWidget(nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        xtest::RunFor(300);
        EXPECT_TRUE(plat::gtk::SaveScreenshot(shot.c_str()));
        plat::View* box = LControl::Find(panel.view.get(), kAutoNormalizeEnableId);
        ASSERT_TRUE(ClickControl(*input, box));
        unchecked =
            xtest::Await([&] { return LButton::GetState(panel.view.get(), kAutoNormalizeEnableId) == 0; });
        ASSERT_TRUE(unchecked);
        xtest::RunFor(100);
        EXPECT_TRUE(plat::gtk::SaveScreenshot((shot.substr(0, shot.size() - 4) + "_unchecked.png").c_str()));
        clickedOk = ClickControl(*input, LControl::Find(view.get(), kCmdOK));
    }
};

class AutoNormalizeGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        plat::headless::SetScreens({1024, 768}, 1.0);
        char pattern[] = "/tmp/klangor-autonorm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (plat::gtk::IsRunning()) {
            plat::gtk::Sync();
            plat::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        if (oldConfig_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        EXPECT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
        ToolkitUi::TearDown();
    }

    xtest::Input input;
    std::string folder_, oldConfig_;
};

TEST_F(AutoNormalizeGui, UncheckingAndOkStoresDisabledAndKeepsTheNumbers)
{
    WriteSettingInt(kAutoNormalizeSection, "iDetectPercent", 40);
    WriteSettingInt(kAutoNormalizeSection, "iMethod", 2);
    ClickedPage page;
    page.input = &input;
    page.shot = testfonts::SnapshotPath("auto_normalize_gui.png");
    EXPECT_TRUE(page.RunDialog(nullptr, AutoNormalizeDialogRecord())) << "ended with OK";
    EXPECT_TRUE(page.unchecked);
    EXPECT_TRUE(page.clickedOk);
    EXPECT_GT(std::filesystem::file_size(page.shot), 1000u);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "<absent>", text);
    EXPECT_STREQ(text, "0");
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iDetectPercent", -1), 40);
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iMethod", -1), 2);
}

} // namespace
