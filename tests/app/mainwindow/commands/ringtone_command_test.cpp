// "Create ringtone..." from the main window over a sox-made file: the real
// wizard gets the selection (its length is what the saved MP3 holds), the
// help follows the wizard while it runs, and "CrRingtone" counts only a
// ringtone that was made.

#include "app/mainwindow/commands/ringtone_wizard.h"
#include "app/mainwindow/main_dialog.h"

#include "app/media_tools_helper.h"
#include "app/startup/save_writers.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/run_loop_wait.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Sends the main window its ringtone command over a real sound file and checks the saved MP3, the
// usage count and the flag that marks a running wizard. SetUp replaces what would need a user or
// the real system: the alerts, the folder chooser, the cache folder and the save writers. The
// command runs the wizard modally and returns after it has closed, so ScriptWizard has to be
// called first to post the answers. The posted script works inside the wizard's loop and leaves
// its findings in helpFollowed and exported, which the test reads once the command is back.
class RingtoneCommand : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Alerts are answered with their first button, so a prompt cannot hold up the run.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/soundcache";
        std::filesystem::create_directories(cache);
        SetCacheFolder(cache.c_str());
        // The factories are shared state outside the fixture, so the earlier set is kept here and
        // put back in TearDown.
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        InstallSaveFormatPages();
        chosen_ = folder_ + "/tones";
        std::filesystem::create_directories(chosen_);
        // The presenter reads chosen_ through this when a panel opens, so TearDown must remove it
        // before the fixture goes away.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) { panel.Confirm({chosen_}); });
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first and the loop is then run dry while the presenters and cache folder
        // still stand, so late work meets the same surroundings as the test did.
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        platform::SetFilePanelPresenter(nullptr);
        SetSaveWriterFactories(saved_);
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Other phones, the MP3 options confirmed, "Save ringtone" into the
    // chosen folder, then Finish; or Cancel on the first page.
    void ScriptWizard(bool make)
    {
        // Returning false asks to be called again: the wizard does not exist yet when this is
        // posted, and clicks make sense only once its first page is shown.
        xtest::PostUntil([this, make] {
            RingtoneWizard* w = rawdialogs::FindOpenDialog<RingtoneWizard>();
            if (!w || !w->IsShown() || w->tabView->getCurrentTab() != 0)
                return false;
            // Read while the wizard is open, because the flag is down again by the time the
            // command returns.
            helpFollowed = window_.toolCommandsFacet.ringtoneWizardRunning;
            if (!make) {
                SendCommandToWindow(kCmdCancel, 0, w);
                return true;
            }
            if (auto* b = dynamic_cast<platform::Button*>(
                    LControl::Find(w->phonePage.view.get(), kRingtonePhoneOtherId)))
                b->PerformClick();
            // The answer is set up before the OK below, since that OK opens the options dialog and
            // does not come back until it is closed.
            rawdialogs::Respond<MP3EncoderOptionsDialog>(
                [](MP3EncoderOptionsDialog& d) { rawdialogs::Press(d, kCmdOK); });
            SendCommandToWindow(kCmdOK, 0, w);
            if (auto* b = dynamic_cast<platform::Button*>(
                    LControl::Find(w->actionPage.view.get(), kRingtoneActionSaveId)))
                b->PerformClick();
            SendCommandToWindow(kCmdOK, 0, w);
            // finishedRuns counts runs that ended, well or badly, so this says the export is over;
            // the test proves success from the file and the count.
            exported = xtest::Await([w] { return w->exportPage.finishedRuns > 0; }, 120000);
            SendCommandToWindow(kCmdWizardFinish, 0, w);
            return true;
        });
    }

    MainDialog window_;
    LSaveWriterFactories saved_;
    std::string chosen_;
    bool helpFollowed = false, exported = false;
};

} // namespace

TEST_F(RingtoneCommand, TheSelectionBecomesTheRingtoneAndOnlyAMadeOneCounts)
{
    // The name holds an at sign and a colon so that both replacements show in the result:
    // call@home:now.wav is saved as call-home_now.mp3.
    const std::string source = folder_ + "/call@home:now.wav";
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "2", "sine",
                              "440", "vol", "0.5"}));
    ASSERT_TRUE(window_.filesFacet.OpenFile(source.c_str()));
    KRFileWindow* file = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(file));
    SelectionRange half;
    // Positions count samples per channel: 66150 - 22050 = 44100, one second at 44100 Hz, from 0.5
    // s to 1.5 s. Had the whole file been exported, the duration checked at the end would be about
    // 2.
    half.start = 22050;
    half.end = 66150; // one second of the two
    file->SetSelection(half, kSourceOther);

    ScriptWizard(false);
    // The wizard runs within this call, so the checks below see the state after it has closed.
    window_.OnCommand(7012, 0);
    EXPECT_TRUE(helpFollowed);
    EXPECT_FALSE(window_.toolCommandsFacet.ringtoneWizardRunning);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CrRingtone", 0), 0) << "a cancelled wizard made nothing";

    // The cancelled run left this true; without the reset the second check would pass on the old
    // value.
    helpFollowed = false;
    ScriptWizard(true);
    window_.OnCommand(7012, 0);
    EXPECT_TRUE(exported);
    EXPECT_TRUE(helpFollowed);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CrRingtone", 0), 1);
    const std::string tone = chosen_ + "/call-home_now.mp3";
    ASSERT_TRUE(std::filesystem::exists(tone));
    // One second at 44100 Hz; the MP3 adds less than 0.1 s of padding.
    std::string duration = ProbeAudioStream(tone, "duration");
    EXPECT_NEAR(std::atof(duration.c_str()), 1.0, 0.1) << duration;
}
