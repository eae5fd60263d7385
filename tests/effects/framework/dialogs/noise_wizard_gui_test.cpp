// Under X (xvfb-run): the noise removal wizard as a real GTK window,
// photographed into the build folder on its first page; a real click on
// "Brief popping sounds" and on Next stores the type and runs the (scripted)
// removal on the progress page, which closes the wizard.

#include "effects/framework/dialogs/noise_wizard_pages.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <filesystem>
#include <string>

namespace {

using dialoggui::ClickControl;

struct ClickedNoiseWizard : NoiseRemovalWizard
{
    using NoiseRemovalWizard::NoiseRemovalWizard;
    xtest::Input* input = nullptr;
    std::string shot;
    bool nextBefore = true, nextAfter = false, clickedNext = false;
    void OnReady() override
    {
        NoiseRemovalWizard::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        platform::View* next = LControl::Find(view.get(), kCmdOK);
        nextBefore = next && next->IsEnabled();
        // "Brief popping sounds": the fifth button from the top.
        nextAfter = ClickControl(
            *input, LControl::Find(typePage.view.get(), kNoiseTypeFirstRadioId + 4), 8,
            [&] { return next && next->IsEnabled(); }, "choosing Brief popping sounds");
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        clickedNext = ClickControl(
            *input, next, 8, [this] { return closing; }, "Next running the removal");
    }
};

using NoiseWizardGui = dialoggui::SettingsDialogGui;

TEST_F(NoiseWizardGui, ClickingATypeAndNextRunsTheRemovalForIt)
{
    WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "0");
    int32_t ranFor = 0;
    SetNoiseRemovalRunner([&](LTaskContext*, KRNoiseRemovalWizardData* data, bool) {
        ranFor = data->noiseType;
        return 0;
    });
    ClickedNoiseWizard wizard(nullptr);
    wizard.input = &input;
    wizard.shot = testfonts::SnapshotPath("noise_wizard_gui.png");
    wizard.Run(nullptr);
    SetNoiseRemovalRunner(nullptr);
    EXPECT_FALSE(wizard.nextBefore) << "no type stored: Next starts disabled";
    EXPECT_TRUE(wizard.nextAfter);
    EXPECT_TRUE(wizard.clickedNext);
    EXPECT_EQ(ranFor, 3);
    EXPECT_TRUE(wizard.data.flag);
    EXPECT_GT(std::filesystem::file_size(wizard.shot), 1000u);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "", text);
    EXPECT_STREQ(text, "3");
}

} // namespace
