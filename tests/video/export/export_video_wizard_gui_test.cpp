// The Export to Video wizard on a real display driven by real X input: a
// click on "Animated Waveform" (its zoom list comes on), then on "No
// Background Image", Next to the properties page, Cancel; both
// pages are kept as screenshots in snapshots/ for a person to look at.

#include "video/export/export_video_wizard.h"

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

// Makes its clicks from inside OnReady, which runs while Run is still waiting for the wizard to
// close. The outcomes therefore go into fields, and the test reads them once Run has returned.
struct ClickedExportWizard : ExportVideoWizard
{
    using ExportVideoWizard::ExportVideoWizard;
    // Borrowed from the fixture and dereferenced without a check, so it must be set before Run.
    xtest::Input* input = nullptr;
    std::string shots[2];
    // All start false, so if OnReady returns early the test's expectations fail instead of passing
    // on stale values.
    bool clickedNone = false, onSecond = false, clickedWaveform = false, zoomOn = false, zoomOffAgain = false;
    void OnReady() override
    {
        ExportVideoWizard::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        // Clicks need a mapped window. A failed ASSERT leaves OnReady only, not the test body.
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        platform::View* page = backgroundPage.view.get();
        // Looked up once. The waits below test it for null, so a missing list shows up as a false
        // zoomOn.
        platform::View* zoom = LControl::Find(page, kExportFrameWidthListId);
        clickedWaveform = ClickControl(
            *input, LControl::Find(page, kExportWaveformRadioId), 8,
            [&] { return LButton::GetState(page, kExportWaveformRadioId) == 1; }, "choosing Waveform");
        zoomOn = xtest::Await([&] { return zoom && zoom->IsEnabled(); });
        // Waits for a redraw so that the picture shows the zoom list after the click.
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shots[0].c_str()));
        platform::View* none = LControl::Find(page, kExportNoBackgroundRadioId);
        clickedNone = ClickControl(
            *input, none, 8, [&] { return LButton::GetState(page, kExportNoBackgroundRadioId) == 1; },
            "choosing No background");
        // Means something only after zoomOn: the list has been enabled by then, so this sees a
        // real change and not the starting state.
        zoomOffAgain = xtest::Await([&] { return zoom && !zoom->IsEnabled(); });
        onSecond = ClickControl(
            *input, LControl::Find(view.get(), kCmdOK), 8, [&] { return tabView->getCurrentTab() == 1; },
            "Next to the second page");
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shots[1].c_str()));
        // Cancel must come last, since it closes the wizard and lets Run return false.
        EXPECT_TRUE(ClickControl(
            *input, LControl::Find(view.get(), kCmdCancel), 8, [this] { return closing; }, "Cancel"));
    }
};

using ExportWizardGui = dialoggui::SettingsDialogGui;

TEST_F(ExportWizardGui, BothPagesByClicks)
{
    // The export folder is a temporary one, not the user's videos folder.
    const std::string out = std::filesystem::temp_directory_path() / "klangor-export-gui";
    std::filesystem::create_directories(out);
    WriteSettingString(kSettingsCurrentUser, kExportVideoSection, "OutputFolder", out.c_str());
    ExportVideoOptions options;
    options.fileName = "tone";
    ClickedExportWizard wizard(&options);
    wizard.input = &input;
    wizard.shots[0] = testfonts::SnapshotPath("export_video_wizard_display.png");
    wizard.shots[1] = testfonts::SnapshotPath("export_video_wizard_properties.png");
    EXPECT_FALSE(wizard.Run(nullptr, "Export to Video"));
    EXPECT_TRUE(wizard.clickedWaveform);
    EXPECT_TRUE(wizard.zoomOn);
    EXPECT_TRUE(wizard.clickedNone);
    EXPECT_TRUE(wizard.zoomOffAgain);
    EXPECT_TRUE(wizard.onSecond);
    // Next has already stored the choice, so the later Cancel does not undo it.
    EXPECT_EQ(ReadSettingInt(kExportVideoSection, "BackgroundType", 0), kExportBackgroundNone);
    // Only the size is checked here. file_size throws when a file is absent, so a missing
    // screenshot fails the test too.
    for (const std::string& shot : wizard.shots)
        EXPECT_GT(std::filesystem::file_size(shot), 1000u) << shot;
    std::filesystem::remove_all(out);
}

} // namespace
