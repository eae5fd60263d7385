// Under X (xvfb-run): the "De-esser" dialog as a real GTK window,
// photographed into the build folder; a real click on "Auto" enables the
// sliders and a real click on OK stores the four texts.

#include "effects/framework/dialogs/deesser_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <filesystem>
#include <string>

namespace {

using dialoggui::ClickControl;

// A modal dialog that operates itself: RunDialog returns only after the dialog has ended, so the
// waiting, the clicks and the photograph happen in OnReady, and the results stay in members that
// the test reads afterwards.
struct ClickedDeesser : DeesserDialog
{
    xtest::Input* input = nullptr;
    std::string shot;
    // Each flag starts at the value that fails the test, so an OnReady that returns early at its
    // ASSERT_TRUE cannot pass unnoticed.
    bool enabledBefore = true, enabledAfter = false, clickedOk = false;
    platform::View* Field()
    {
        // The cast gives null when the control is absent or of another class, so callers check the
        // result before using it.
        auto* in = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(sensitivity.view.get(), kSliderPanelInput));
        return in ? in->textField.get() : nullptr;
    }
    void OnReady() override
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        platform::View* field = Field();
        enabledBefore = field && field->IsEnabled();
        enabledAfter = ClickControl(
            *input, LControl::Find(view.get(), kDeesserAutoId), 8,
            [&] { return field && field->IsEnabled(); }, "clicking Deesser Auto");
        // The photograph waits for the redraw after the first click, so it shows the enabled
        // sliders, and it comes before OK closes the window.
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        clickedOk = ClickControl(
            *input, LControl::Find(view.get(), kCmdOK), 8, [this] { return closing; }, "OK");
    }
};

using DeesserGui = dialoggui::SettingsDialogGui;

TEST_F(DeesserGui, ClickingAutoOffAndOkStoresTheFourTexts)
{
    // With Auto stored as on, the sliders must start disabled, which gives the first click
    // something to change.
    WriteSettingString(kSettingsCurrentUser, "Settings", "DeesserAuto", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "DeesserDetectionThreshold", "0.5");
    ClickedDeesser dialog;
    dialog.input = &input;
    dialog.shot = testfonts::SnapshotPath("deesser_gui.png");
    EXPECT_TRUE(dialog.RunDialog(nullptr, DeesserDialogRecord())) << "ended with OK";
    EXPECT_FALSE(dialog.enabledBefore);
    EXPECT_TRUE(dialog.enabledAfter);
    EXPECT_TRUE(dialog.clickedOk);
    EXPECT_GT(std::filesystem::file_size(dialog.shot), 1000u);
    char text[kSettingTextSize];
    // The texts are compared exactly: the stored "0.5" returns with eight decimals, and 0.33999997
    // is a float just under 0.34. The test itself writes neither frequency nor rate, so those two
    // come from the dialog.
    const std::pair<const char*, const char*> expected[] = {{"DeesserAuto", "0"},
                                                            {"DeesserDetectionThreshold", "0.50000000"},
                                                            {"DeesserAnalysisFrequency", "2700"},
                                                            {"DeesserCompressionRate", "0.33999997"}};
    for (const auto& [key, value] : expected) {
        ReadSettingString(kSettingsCurrentUser, "Settings", key, "<absent>", text);
        EXPECT_STREQ(text, value) << key;
    }
}

} // namespace
