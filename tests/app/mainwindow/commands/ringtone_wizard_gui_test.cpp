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

// Walks the ringtone wizard as a mapped GTK window with real pointer clicks, sent from inside the
// wizard's own modal loop. The test prepares the sound, the cache folder and the chooser's answer,
// then Run leads to OnReady, where the wizard clicks itself through its pages and waits for the
// effect of one step before starting the next. Mapped is a condition those waits poll: it syncs
// first, and a window without a native window counts as not mapped. The findings stay in the
// wizard's fields for the test to check after Run, since a failed ASSERT in OnReady leaves just
// that function.
bool Mapped(LWindow& window)
{
    platform::gtk::Sync();
    GtkWidget* mirror = window.nsWindow ? platform::gtk::WindowWidget(window.nsWindow.get()) : nullptr;
    return mirror && gtk_widget_get_mapped(mirror);
}

// The input pointer and the three picture paths must be set before Run, as OnReady uses them; the
// flags start false, so a step that was not reached fails its check in the test.
struct ClickedRingtoneWizard : RingtoneWizard
{
    using RingtoneWizard::RingtoneWizard;
    xtest::Input* input = nullptr;
    std::string shot, firstShot, secondShot;
    bool step2 = false, exported = false, clickedOptionsOk = false, clickedFinish = false;
    std::string optionsTitle;

    // Clicks a control and waits for what the click does (`until`).
    bool Click(platform::View* root, int32_t id, const std::function<bool()>& until, const std::string& step,
               int offset = 8, unsigned guardMs = 10000)
    {
        platform::View* control = LControl::Find(root, id);
        GtkWidget* widget = control ? platform::gtk::ControlWidget(control) : nullptr;
        // A missing control gives width 0, which also keeps the division below from being tried.
        const int width = widget ? gtk_widget_get_allocated_width(widget) : 0;
        // The click lands offset pixels from the left edge, but no further than the middle. With
        // offset 8 a control 200 wide is hit at 0.04 of its width; with offset 20 a control 30
        // wide would give 0.67 and is held to 0.5.
        return xtest::ClickWidget(*input, widget, width > 0 ? std::min(0.5, double(offset) / width) : 0.5,
                                  until, step, guardMs);
    }
    void OnReady() override
    {
        // The base class completes its own preparation before the script touches the pages.
        RingtoneWizard::OnReady();
        // The window has to be mapped and drawn before it is photographed or clicked; either done
        // sooner could miss the page.
        ASSERT_TRUE(xtest::Await([&] { return Mapped(*this); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(firstShot.c_str()));
        ASSERT_TRUE(Click(
            phonePage.view.get(), kRingtonePhoneOtherId,
            [&] { return LButton::GetState(phonePage.view.get(), kRingtonePhoneOtherId) == 1; },
            "choosing Other"));
        // Armed before Next is clicked, because that click opens the options dialog, and this
        // script runs while the click on Next is still waiting for page 1.
        rawdialogs::Respond<MP3EncoderOptionsDialog>([this](MP3EncoderOptionsDialog& d) {
            optionsTitle = d.nsWindow->Title();
            // Giving up here leaves clickedOptionsOk false, which the test reports.
            if (!xtest::Await([&] { return Mapped(d); }))
                return;
            clickedOptionsOk = ClickControl(
                *input, LControl::Find(d.view.get(), kCmdOK), 20, [&d] { return d.closing; },
                "OK in the MP3 options");
        });
        // Pages count from 0, so 1 is the second step. It is reached only if the options dialog
        // was confirmed in the meantime.
        step2 = Click(
            view.get(), kCmdOK, [&] { return tabView->getCurrentTab() == 1; }, "Next to the second step", 20);
        ASSERT_TRUE(step2);
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(secondShot.c_str()));
        ASSERT_TRUE(Click(
            actionPage.view.get(), kRingtoneActionSaveId,
            [&] { return LButton::GetState(actionPage.view.get(), kRingtoneActionSaveId) == 1; },
            "choosing Save"));
        // This wait covers the folder chooser's answer and the whole encode, hence 120000 in place
        // of the usual 10000.
        exported = Click(
            view.get(), kCmdOK, [&] { return exportPage.finishedRuns > 0; }, "Next running the export", 20,
            120000);
        ASSERT_TRUE(exported);
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        clickedFinish = Click(
            view.get(), kCmdWizardFinish, [this] { return closing; }, "Finish", 20);
    }
};

using RingtoneWizardGui = dialoggui::SettingsDialogGui;

TEST_F(RingtoneWizardGui, ClickingThroughSavesTheMp3InTheChosenFolder)
{
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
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
    // The presenter captures locals by reference, so it is taken away again below, before they go
    // out of scope.
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        panelTitle = panel.title;
        panel.Confirm({work + "/chosen"});
    });

    // The state keeps a pointer to the sound, so the sound is declared earlier and outlives both
    // the state and the wizard.
    RingtoneWizardState state;
    state.sound = &sound;
    state.title = RingtoneTitle("call@home:now.wav");
    ClickedRingtoneWizard wizard(&state);
    wizard.input = &input;
    wizard.firstShot = testfonts::SnapshotPath("ringtone_wizard_gui_step1.png");
    wizard.secondShot = testfonts::SnapshotPath("ringtone_wizard_gui_step2.png");
    wizard.shot = testfonts::SnapshotPath("ringtone_wizard_gui.png");
    // OnReady clicks through all pages inside this call; true means the wizard ended by Finish and
    // not by Cancel.
    const bool finished = wizard.Run(nullptr, kRingtoneWizardTitle);

    platform::SetFilePanelPresenter(nullptr);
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
    // An empty or broken picture would be smaller than this.
    EXPECT_GT(std::filesystem::file_size(wizard.shot), 1000u);
    std::filesystem::remove_all(work);
}

} // namespace
