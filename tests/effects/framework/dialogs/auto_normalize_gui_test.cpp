// Under X (xvfb-run): the "Auto Normalize Settings" dialog as a real GTK
// window, photographed into the build folder; a real click unchecks the
// detection and a real click on OK stores "bEnabled" = "0" while the stored
// percent and method stay.

#include "effects/framework/dialogs/auto_normalize_settings.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using dialoggui::ClickControl;

// RunDialog returns only once the dialog has ended, so the clicks are made from OnReady and their
// outcome is kept in members for the test body to check afterwards.
struct ClickedPage : AutoNormalizeOptionsPage
{
    xtest::Input* input = nullptr;
    std::string shot;
    bool unchecked = false, clickedOk = false;
    void OnReady() override
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        // The null test sits inside the awaited condition, so a window that never appears fails
        // the wait instead of being passed to GTK.
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        platform::View* box = LControl::Find(panel.view.get(), kAutoNormalizeEnableId);
        // The wait ends on the button's own state reading 0, so `unchecked` means that the click
        // took effect, not merely that it was sent.
        unchecked = ClickControl(
            *input, box, 8, [&] { return LButton::GetState(panel.view.get(), kAutoNormalizeEnableId) == 0; },
            "unticking Auto Normalize");
        ASSERT_TRUE(unchecked);
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        // Cuts the last four characters, so "auto_normalize_gui.png" becomes
        // "auto_normalize_gui_unchecked.png"; `shot` must therefore end in a three-letter
        // extension.
        EXPECT_TRUE(platform::gtk::SaveScreenshot((shot.substr(0, shot.size() - 4) + "_unchecked.png").c_str()));
        clickedOk = ClickControl(
            *input, LControl::Find(view.get(), kCmdOK), 8, [this] { return closing; }, "OK");
    }
};

using AutoNormalizeGui = dialoggui::SettingsDialogGui;

TEST_F(AutoNormalizeGui, UncheckingAndOkStoresDisabledAndKeepsTheNumbers)
{
    // 40 and 2 differ from the defaults 85 and 0, so falling back to the defaults on OK would show
    // up below.
    WriteSettingInt(kAutoNormalizeSection, "iDetectPercent", 40);
    WriteSettingInt(kAutoNormalizeSection, "iMethod", 2);
    ClickedPage page;
    page.input = &input;
    page.shot = testfonts::SnapshotPath("auto_normalize_gui.png");
    EXPECT_TRUE(page.RunDialog(nullptr, AutoNormalizeDialogRecord())) << "ended with OK";
    EXPECT_TRUE(page.unchecked);
    EXPECT_TRUE(page.clickedOk);
    // file_size throws when the file is missing, and the lower bound catches an image that is
    // nearly empty.
    EXPECT_GT(std::filesystem::file_size(page.shot), 1000u);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "<absent>", text);
    EXPECT_STREQ(text, "0");
    // With -1 as the fallback, a value lost from the store cannot pass for a kept one.
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iDetectPercent", -1), 40);
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iMethod", -1), 2);
}

} // namespace
