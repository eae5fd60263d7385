// Under X (xvfb-run): the ringtone wizard as a real GTK window walked with
// real clicks: "Other phones", Next, OK in the MP3 options, "Save ringtone",
// Next (the folder chooser answered by a script), the export, a photograph
// of the last page and Finish. The MP3 arrives in the chosen folder.

#include "app/mainwindow/commands/ringtone_wizard.h"

#include "app/media_tools_helper.h"
#include "app/startup/save_writers.h"
#include "audio/storage/cache_ids.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <filesystem>
#include <string>

namespace {

using dialoggui::ClickControl;

bool Mapped(LWindow& window)
{
    plat::gtk::Sync();
    GtkWidget* mirror = window.nsWindow ? plat::gtk::WindowWidget(window.nsWindow.get()) : nullptr;
    return mirror && gtk_widget_get_mapped(mirror);
}

struct ClickedRingtoneWizard : RingtoneWizard
{
    using RingtoneWizard::RingtoneWizard;
    xtest::Input* input = nullptr;
    std::string shot, firstShot, secondShot;
    bool step2 = false, exported = false, clickedOptionsOk = false, clickedFinish = false;
    std::string optionsTitle;

    bool Click(plat::View* root, int32_t id, int offset = 8)
    {
        return ClickControl(*input, LControl::Find(root, id), offset);
    }
    void OnReady() override
    {
        RingtoneWizard::OnReady();
        ASSERT_TRUE(xtest::Await([&] { return Mapped(*this); }));
        xtest::RunFor(300);
        EXPECT_TRUE(plat::gtk::SaveScreenshot(firstShot.c_str()));
        ASSERT_TRUE(Click(phonePage.view.get(), kRingtonePhoneOtherId));
        ASSERT_TRUE(xtest::Await(
            [&] { return LButton::GetState(phonePage.view.get(), kRingtonePhoneOtherId) == 1; }));
        rawdialogs::Respond<MP3EncoderOptionsDialog>([this](MP3EncoderOptionsDialog& d) {
            optionsTitle = d.nsWindow->Title();
            if (!xtest::Await([&] { return Mapped(d); }))
                return;
            clickedOptionsOk = ClickControl(*input, LControl::Find(d.view.get(), kCmdOK), 20);
        });
        ASSERT_TRUE(Click(view.get(), kCmdOK, 20));
        step2 = xtest::Await([&] { return tabView->getCurrentTab() == 1; });
        ASSERT_TRUE(step2);
        xtest::RunFor(200);
        EXPECT_TRUE(plat::gtk::SaveScreenshot(secondShot.c_str()));
        ASSERT_TRUE(Click(actionPage.view.get(), kRingtoneActionSaveId));
        ASSERT_TRUE(xtest::Await(
            [&] { return LButton::GetState(actionPage.view.get(), kRingtoneActionSaveId) == 1; }));
        ASSERT_TRUE(Click(view.get(), kCmdOK, 20));
        exported = xtest::Await([&] { return exportPage.finishedRuns > 0; }, 120000);
        ASSERT_TRUE(exported);
        xtest::RunFor(300);
        EXPECT_TRUE(plat::gtk::SaveScreenshot(shot.c_str()));
        clickedFinish = Click(view.get(), kCmdWizardFinish, 20);
    }
};

using RingtoneWizardGui = dialoggui::SettingsDialogGui;

TEST_F(RingtoneWizardGui, ClickingThroughSavesTheMp3InTheChosenFolder)
{
    const std::string work =
        std::filesystem::temp_directory_path() / ("ringtone-gui-" + std::to_string(getpid()));
    std::filesystem::create_directories(work + "/chosen");
    std::filesystem::create_directories(work + "/soundcache");
    SetCacheFolder((work + "/soundcache").c_str());
    const LSaveWriterFactories saved = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    InstallSaveFormatPages();
    const std::string source = work + "/source.wav";
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1", "sine",
                              "440", "vol", "0.5"}));
    LCutListAudio sound;
    LNullTaskContext task;
    FileLoadRequest request;
    request.path = source;
    request.sound = &sound;
    ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
    // The desktop's folder chooser is answered by a script.
    std::string panelTitle;
    plat::SetFilePanelPresenter([&](plat::FilePanel& panel) {
        panelTitle = panel.title;
        panel.Confirm({work + "/chosen"});
    });

    RingtoneWizardState state;
    state.sound = &sound;
    state.title = RingtoneTitle("call@home:now.wav");
    ClickedRingtoneWizard wizard(&state);
    wizard.input = &input;
    wizard.firstShot = testfonts::SnapshotPath("ringtone_wizard_gui_step1.png");
    wizard.secondShot = testfonts::SnapshotPath("ringtone_wizard_gui_step2.png");
    wizard.shot = testfonts::SnapshotPath("ringtone_wizard_gui.png");
    const bool finished = wizard.Run(nullptr, kRingtoneWizardTitle);

    plat::SetFilePanelPresenter(nullptr);
    SetSaveWriterFactories(saved);
    SetCacheFolder("");
    EXPECT_EQ(wizard.optionsTitle, "MP3 Encoder Options");
    EXPECT_TRUE(wizard.clickedOptionsOk);
    EXPECT_TRUE(wizard.step2);
    EXPECT_EQ(panelTitle, "Locate Output Folder");
    EXPECT_TRUE(wizard.exported);
    EXPECT_TRUE(wizard.clickedFinish);
    EXPECT_TRUE(finished) << "Finish ends the wizard with OK";
    EXPECT_EQ(state.result, 0u);
    EXPECT_EQ(ProbeAudioStream(work + "/chosen/call-home_now.mp3", "codec_name,sample_rate,channels"),
              "mp3,44100,2");
    EXPECT_GT(std::filesystem::file_size(wizard.shot), 1000u);
    std::filesystem::remove_all(work);
}

} // namespace
