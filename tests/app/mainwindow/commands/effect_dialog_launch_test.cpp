// The main window's effect rows open their real dialogs through the
// launchers (headless, answered OK or Cancel once modal): a confirmed dialog
// stores the row's values and makes one undo step under the row's name, a
// cancelled one changes nothing.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/dialogs/pitch_change_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers each effect dialog with `answer` once it is modal and up, noting its title.
struct DialogAnswers
{
    int32_t answer = kCmdOK;
    std::vector<std::string> titles;
    // Per dialog: the channels of the two streams it previews, the preview row
    // shown, the preset name it keeps beside the effect's.
    std::vector<std::pair<int, int>> channels;
    std::vector<bool> previewShown;
    std::vector<std::string> secondaryNames;
    // Runs on the dialog before the answer (a user's edit).
    std::function<void(KREffectDialog*)> edit;
    bool watching = true;
};

void Answer(std::shared_ptr<DialogAnswers> state)
{
    if (!state->watching)
        return;
    platform::Window* modal = platform::Application::Shared().ModalWindow();
    LWindow* bound = modal && modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
    if (auto* dialog = dynamic_cast<KREffectDialog*>(bound); dialog && dialog->created) {
        state->titles.push_back(modal->Title());
        state->channels.emplace_back(dialog->playInput.IsEmpty() ? 0 : dialog->playInput->GetChannels(),
                                     dialog->waveformInput.IsEmpty() ? 0
                                                                     : dialog->waveformInput->GetChannels());
        platform::View* play = LControl::Find(dialog->view.get(), kEffectPlayButtonId);
        state->previewShown.push_back(play && !play->IsHidden());
        state->secondaryNames.emplace_back(dialog->secondaryPresetName);
        if (state->edit)
            state->edit(dialog);
        dialog->OnCommand(state->answer, 0);
    }
    platform::RunLoop::Post([state] { Answer(state); });
}

std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

class EffectDialogLaunch : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        answers_ = std::make_shared<DialogAnswers>();
        Answer(answers_);
    }
    void TearDown() override
    {
        answers_->watching = false;
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    KRFileWindow* OpenSox(const char* name, int channels, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path + "' " + effects +
                          " 2>/dev/null")
                             .c_str()),
                  0);
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }

    MainDialog window_;
    std::shared_ptr<DialogAnswers> answers_;
};

// The rows whose dialog has a launcher, with the window title the effect's
// description gives and the stored defaults the row writes when OK keeps them.
struct LaunchRow
{
    int32_t id;
    const char* title;
    std::vector<double> defaults; // the row's keys in order; empty: the dialog keeps its own
    int previewChannels = 2;      // of the stereo file: the reverb previews a mix of both
};

const LaunchRow kRows[] = {
    {4004, "Echo", {50, 1000}},
    {4005, "Reverb", {250, 25, 50, 0, 0}, 1},
    {4011, "High-Pass Filter", {250}},
    {4045, "Low Pass Filter", {1600}},
    {4043, "Noise Gate", {200, 0, 0, -30, -127}},
    {4016, "Speed Change", {100000}},
    {4015, "Speed and Pitch Change", {100000}},
    {4008, "Envelope", {0}},
    {4023, "Stereo Pan", {}},
    {4031, "Phaser", {}},
    {4032, "Flanger", {5, 0.5, 70, 60}},
    {4033, "Vibrato", {10.0, 0.19}},
    {4034, "Tremolo", {5.0, 50}},
    {4035, "Doppler", {100.0, 10, 10, 1}},
    {4036, "Wah-Wah", {80, 100, 500, 5.0}},
    {4037, "Chorus", {40, 0.5, 5, 70}},
    {4038, "Distortion", {0.5, 0.1, 100}},
};

TEST_F(EffectDialogLaunch, ConfirmedRowsStoreTheirValuesAndMakeOneUndoStepCancelledOnesNothing)
{
    KRFileWindow* w = OpenSox("rows.wav", 2, "synth 1 sine 440 sine 700 vol 0.5");
    KREditDocument* d = w->Document();
    for (const LaunchRow& r : kRows) {
        const EffectCommandRow* row = FindEffectCommandRow(r.id);
        ASSERT_NE(row, nullptr) << r.id;
        SCOPED_TRACE(r.title);
        SelectionRange all;
        all.start = 0;
        all.end = d->sound.GetLength();
        w->SetSelection(all, kSourceOther);

        // Cancel: no value stored, no step.
        answers_->answer = kCmdCancel;
        answers_->titles.clear();
        const uint32_t undo = d->UndoIndex();
        EXPECT_FALSE(window_.effectMenuFacet.RunStandardEffect(*row));
        ASSERT_EQ(answers_->titles, std::vector<std::string>{r.title});
        EXPECT_EQ(answers_->channels.back(), std::make_pair(r.previewChannels, r.previewChannels));
        EXPECT_EQ(answers_->previewShown.back(), true);
        EXPECT_EQ(answers_->secondaryNames.back(), "");
        EXPECT_EQ(d->UndoIndex(), undo);
        for (const EffectSetting& s : row->settings) {
            if (!r.defaults.empty()) {
                EXPECT_EQ(Setting(s.section, s.key), "<absent>") << s.key;
            }
        }

        // OK with the opening values: they are stored and one step is made.
        answers_->answer = kCmdOK;
        answers_->titles.clear();
        EXPECT_TRUE(window_.effectMenuFacet.RunStandardEffect(*row));
        ASSERT_EQ(answers_->titles, std::vector<std::string>{r.title});
        EXPECT_EQ(d->UndoIndex(), undo + 1);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, row->undoName);
        for (size_t i = 0; i < r.defaults.size() && i < row->settings.size(); ++i) {
            const std::string stored = Setting(row->settings[i].section, row->settings[i].key);
            ASSERT_NE(stored, "<absent>") << row->settings[i].key;
            EXPECT_NEAR(strtod(stored.c_str(), nullptr), r.defaults[i], 1e-6) << row->settings[i].key;
        }
        window_.RestoreUndoState(w, kUndoNewest);
    }
}

TEST_F(EffectDialogLaunch, EqualizerOpensWithItsPreviewAndItsSecondaryPresetName)
{
    KRFileWindow* w = OpenSox("eq.wav", 2, "synth 1 sine 440 sine 700 vol 0.5");
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    answers_->answer = kCmdCancel;
    EXPECT_FALSE(window_.effectMenuFacet.RunEqualizerCommand());
    ASSERT_EQ(answers_->titles, std::vector<std::string>{"Equalizer"});
    EXPECT_EQ(answers_->previewShown, std::vector<bool>{true});
    EXPECT_EQ(answers_->secondaryNames, std::vector<std::string>{"equalizer"});
    EXPECT_EQ(d->UndoIndex(), undo);
}

// The editor's Pitch Change and Key Change commands open the real dialog
// over the selection and get back the percentage it was left at.
TEST_F(EffectDialogLaunch, PitchDialogRunsThePitchChangeDialogOverTheSelection)
{
    KRFileWindow* w = OpenSox("pitch.wav", 1, "synth 1 sine 440 vol 0.5");
    LCutListAudio selection;
    w->Document()->sound.CopyRangeTo(0, w->Document()->sound.GetLength(), &selection);
    answers_->edit = [](KREffectDialog* dialog) {
        if (auto* pitch = dynamic_cast<PitchChangeDialog*>(dialog)) {
            pitch->SetPercent(150.0);
            pitch->ResendPercent();
        }
    };
    double factor = 100.0;
    answers_->answer = kCmdOK;
    EXPECT_TRUE(window_.shownEffectDialogs.RunPitchDialog(w, selection, &factor, 1, "A Minor"));
    EXPECT_EQ(answers_->titles, std::vector<std::string>{"Pitch Change"});
    EXPECT_NEAR(factor, 150.0, 1e-9);
    EXPECT_EQ(answers_->channels.back(), std::make_pair(1, 1));
    EXPECT_EQ(answers_->previewShown.back(), true);

    // Key Change, cancelled: the factor stays.
    factor = 100.0;
    answers_->answer = kCmdCancel;
    answers_->titles.clear();
    EXPECT_FALSE(window_.shownEffectDialogs.RunPitchDialog(w, selection, &factor, 0, "A Minor"));
    EXPECT_EQ(answers_->titles, std::vector<std::string>{"Key Change"});
    EXPECT_EQ(factor, 100.0);
}

} // namespace
