// The Auto Gain Control dialog without a display, in a temporary settings
// store: the record shown and read back, the compression rows following
// their check box, the compression values written only while compression is
// on, "Restore Defaults" and "Previously Used", a max gain above its
// control's range kept until the control is moved, which commands mark the
// two results for computing again, the waveform result computed under a
// real "Applying Settings" progress window and equal to the effect engine's
// own run over a sox-made input, and OK after saving a user preset.

#include "effects/framework/dialogs/auto_gain_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;

// Two seconds of a 440 Hz tone whose level swings, made by sox.
std::vector<float> SoxSpeechLike()
{
    // Each test runs in its own process, in parallel: a file of its own.
    const std::string raw = "/tmp/klangor-agc-dialog-input-" + std::to_string(getpid()) + ".f32";
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw +
                       " synth 2 sine 440 tremolo 1.5 90 vol 0.5"));
    std::vector<float> s = ReadRawFloats(raw);
    std::remove(raw.c_str());
    return s;
}

LSoundSource Source(const std::vector<float>& s)
{
    return LSoundSource(new TestBufferSource(kRate, 1, s, 1.0f));
}

// Rewinds first, so a stream that was already read gives the same samples again. The length is in
// frames, so the buffer is that times the channel count, while Read takes frames.
std::vector<float> ReadAll(const LSoundSource& s)
{
    std::vector<float> out(size_t(s->GetLength()) * s->GetChannels());
    s->Seek(0);
    s->Read(out.data(), s->GetLength());
    return out;
}

class AgcDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Settings and prompts are replaced before a dialog exists, so everything it reads, writes
        // or asks goes to the test.
        ASSERT_TRUE(config.Enter("agcdialog"));
        prompts.Install();
    }
    void TearDown() override
    {
        dialog.reset();
        prompts.Uninstall();
        // Runs out the posted calls while the fixture still exists. A test that starts a watcher
        // has to set computing to false first, otherwise the watcher posts itself again on each
        // step and this loop does not end.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    AutoGainControlDialog* Open(std::vector<float> samples = std::vector<float>(kRate, 0.25f),
                                bool preview = false)
    {
        dialog =
            std::make_unique<AutoGainControlDialog>(Source(samples), Source(samples), nullptr, &settings);
        // Set before the window is made, because with the preview shown the waveform is already
        // computed during creation.
        dialog->previewShown = preview;
        // The size is given in character units. Adding 0.5 before the cast rounds to the nearest
        // pixel.
        const int w = int(kAutoGainDialogWidthUnits * dialog->charWidthPixels + 0.5f);
        const int h = int(kAutoGainDialogHeightUnits * dialog->charHeightPixels + 0.5f);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), w, h, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        return dialog.get();
    }
    platform::View* V() { return dialog->view.get(); }
    int Db(int32_t id)
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, V(), id);
        return level.value;
    }
    // The control and the command that reports its change have different numbers, so both are
    // passed. The value has to be in the control before the command makes the dialog read it.
    void SetDb(int32_t id, int32_t command, signed char db)
    {
        const LdB<signed char> level(db);
        LDBEdit::SetValue(V(), id, &level);
        dialog->OnCommand(command, 0);
    }
    void Tick(int32_t id, bool on)
    {
        LButton::SetState(V(), id, on ? 1 : 0);
        dialog->OnCommand(id, 0);
    }
    bool Enabled(int32_t id)
    {
        platform::View* v = LControl::Find(V(), id);
        return v && v->IsEnabled();
    }
    std::string Stored(const char* section, const char* name)
    {
        char out[260];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
        return out;
    }
    std::string RatioText()
    {
        char text[260] = {};
        return LPullDownList::GetItemText(V(), kAgcRatioId, LPullDownList::GetSelectedIndex(V(), kAgcRatioId),
                                          text);
    }

    // The titles of the modal windows seen while something runs; with
    // `close`, each is closed as the user's close button would. The watcher
    // reposts itself, so one copy is still queued when the run ends and may
    // run after the test: it holds its state, not the test's frame.
    struct Watch
    {
        std::vector<std::string> titles;
        // While true, the watcher keeps posting itself. The test clears it as soon as the watched
        // call returns.
        bool computing = true;
        bool close = false;
    };
    std::shared_ptr<Watch> WatchModalWindows(bool close)
    {
        // Shared by the watcher and the test, so a copy of the watcher that runs late still finds
        // it alive.
        auto state = std::make_shared<Watch>();
        state->close = close;
        auto watch = std::make_shared<std::function<void()>>();
        *watch = [state, again = std::weak_ptr<std::function<void()>>(watch)] {
            // Runs once per pass of the loop, so a window that stays open for several passes is
            // listed several times, and front() is the first one seen.
            if (platform::Window* modal = platform::Application::Shared().ModalWindow()) {
                state->titles.push_back(modal->Title());
                if (state->close)
                    modal->PerformClose();
            }
            // The function refers to itself through a weak pointer, since a shared one would keep
            // it alive for ever. A copy is posted, so the running call does not depend on the
            // queue.
            if (auto next = again.lock(); next && state->computing)
                platform::RunLoop::Post(*next);
        };
        platform::RunLoop::Post(*watch);
        // The strong reference that keeps the watcher going. Without it the function would be
        // freed on return, the lock above would fail, and it would run just once.
        watchers.push_back(watch);
        return state;
    }
    std::vector<std::shared_ptr<std::function<void()>>> watchers;

    fwtest::ConfigSandbox config;
    fwtest::PresetPrompts prompts;
    AgcSettings settings;
    std::unique_ptr<AutoGainControlDialog> dialog;
};

TEST_F(AgcDialogTest, ShowsTheRecordAndTheCompressionRowsFollowTheirCheckBox)
{
    settings.lowCut = 320;
    settings.deEss = 2900;
    settings.agcMin = LdB<signed char>(-5);
    settings.drcThreshold = LdB<signed char>(-4);
    settings.drcLimit = LdB<signed char>(-1);
    // This is the row of the list and not the ratio itself: 3 shows as "3:2", 1 as "2:1" and 4 as
    // "4:1".
    settings.drcRatio = 3;
    settings.trim = true;
    Open();
    EXPECT_EQ(dialog->nsWindow->Title(), "Auto Gain Control");
    EXPECT_EQ(dialog->lowCutWindow.GetValue(), 320);
    EXPECT_EQ(dialog->deEssWindow.GetValue(), 2900);
    EXPECT_EQ(Db(kAgcMaxAttenuationId), -5);
    EXPECT_EQ(Db(kAgcThresholdId), -4);
    EXPECT_EQ(Db(kAgcLimitId), -1);
    EXPECT_EQ(RatioText(), "3:2");
    EXPECT_EQ(LButton::GetState(V(), kAgcCompressionId), 1);
    EXPECT_EQ(LButton::GetState(V(), kAgcTrimId), 1);
    char text[260];
    EXPECT_STREQ(LControl::GetText(dialog.get(), kCmdOK, text), "OK");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kAgcRestoreButtonId, text), "Restore Defaults");

    const int32_t rows[] = {kAgcThresholdId, kAgcLimitId, kAgcRatioId};
    for (int32_t id : rows)
        EXPECT_TRUE(Enabled(id)) << id;
    Tick(kAgcCompressionId, false);
    for (int32_t id : rows)
        EXPECT_FALSE(Enabled(id)) << id;
    // The maximum attenuation belongs to the gain control and not to the compression, so it stays
    // enabled.
    EXPECT_TRUE(Enabled(kAgcMaxAttenuationId));
    Tick(kAgcCompressionId, true);
    for (int32_t id : rows)
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(AgcDialogTest, CompressionValuesAreWrittenOnlyWhileCompressionIsOn)
{
    Open();
    Tick(kAgcCompressionId, false);
    // OnOK is called directly and the window stays open, so the same dialog can be changed and
    // confirmed a second time below.
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "bDRCEnable"), "0");
    for (const char* name : {"dbDRCThreshold", "dbDRCLimit", "eDRCRatio"})
        EXPECT_EQ(Stored(kAutoGainSettingsSection, name), "<none>") << name;
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "iLowCut"), "450");

    Tick(kAgcCompressionId, true);
    SetDb(kAgcThresholdId, kAgcThresholdCommand, -6);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "bDRCEnable"), "1");
    // The threshold is the value just set; the limit of 2 and the ratio row 1 are the defaults,
    // written now for the first time.
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "dbDRCThreshold"), "-6");
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "dbDRCLimit"), "2");
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "eDRCRatio"), "1");
}

TEST_F(AgcDialogTest, RestoreDefaultsPreviouslyUsedAndTheMaxGainAboveItsRange)
{
    // Every value differs from its default, so each check after Restore Defaults shows a real
    // change.
    settings.lowCut = 320;
    settings.deEss = 2900;
    settings.agcMax = LdB<signed char>(-6);
    settings.agcMin = LdB<signed char>(-3);
    settings.drcEnabled = false;
    settings.drcThreshold = LdB<signed char>(-5);
    settings.drcLimit = LdB<signed char>(-10);
    settings.drcRatio = 4;
    settings.trim = true;
    Open();
    dialog->OnCommand(kAgcRestoreButtonId, 0);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPresetRowComboId), 1);
    EXPECT_EQ(dialog->lowCutWindow.GetValue(), 450);
    EXPECT_EQ(dialog->deEssWindow.GetValue(), 2200);
    EXPECT_EQ(Db(kAgcMaxAttenuationId), -8);
    EXPECT_EQ(Db(kAgcThresholdId), -9);
    EXPECT_EQ(Db(kAgcLimitId), 2);
    EXPECT_EQ(RatioText(), "2:1");
    EXPECT_EQ(LButton::GetState(V(), kAgcCompressionId), 1);
    EXPECT_EQ(LButton::GetState(V(), kAgcTrimId), 0);
    EXPECT_TRUE(Enabled(kAgcThresholdId));
    // The control stops at 0 dB; the record keeps the default of 2 dB.
    EXPECT_EQ(Db(kAgcMaxGainId), 0);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "dbAGCMax"), "2");
    // OK must not read the 0 back from the control: the 2 dB goes into both the store and the
    // record.
    EXPECT_EQ(settings.agcMax.value, 2);

    // Row 2 brings back the values the dialog was opened with, although OK has since written the
    // defaults into the record: the low cut returns to 320 and the max gain to -6.
    LPullDownList::SetSelectedIndex(V(), kPresetRowComboId, 2);
    dialog->OnCommand(kPresetRowChangedCommand, 0);
    EXPECT_EQ(dialog->lowCutWindow.GetValue(), 320);
    EXPECT_EQ(Db(kAgcMaxGainId), -6);
    EXPECT_EQ(RatioText(), "4:1");
    EXPECT_FALSE(Enabled(kAgcThresholdId));

    // Moved by the user, the control's value counts.
    SetDb(kAgcMaxGainId, kAgcMaxGainCommand, -4);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "dbAGCMax"), "-4");
}

TEST_F(AgcDialogTest, ValueChangesMarkBothResultsAndTheCheckBoxesNeither)
{
    Open(std::vector<float>(kRate / 2, 0.25f));
    LSoundSource play, other;
    // Computes both results, which clears both marks. It runs again before each command below, so
    // a mark found afterwards comes from that command alone.
    auto computeBoth = [&] {
        dialog->MakePreviewStream(play, &dialog->playInput);
        dialog->MakePreviewStream(other, &dialog->waveformInput);
        EXPECT_FALSE(dialog->IsPlayCacheStale());
        EXPECT_FALSE(dialog->IsWaveformStale());
    };
    computeBoth();
    for (int32_t id : {kAgcCompressionId, kAgcTrimId}) {
        // Flips the box to the opposite of its present state, so this is a real change and not a
        // repeated value.
        Tick(id, LButton::GetState(V(), id) == 0);
        EXPECT_FALSE(dialog->IsPlayCacheStale()) << id;
        EXPECT_FALSE(dialog->IsWaveformStale()) << id;
        LSoundSource again;
        dialog->MakePreviewStream(again, &dialog->playInput);
        // Comparing the pointers shows that the kept stream was handed out again, which equal
        // samples alone would not prove.
        EXPECT_EQ(again.Get(), play.Get()) << "nothing computed again after " << id;
    }
    for (int32_t command : {kAgcMaxGainCommand, kAgcMaxAttenuationCommand, kAgcThresholdCommand,
                            kAgcLimitCommand, kAgcRatioCommand, kAgcLowCutId, kAgcDeEssId}) {
        computeBoth();
        // The command is sent without moving a control, so the marks follow from the command
        // itself and not from comparing old and new values.
        dialog->OnCommand(command, 0);
        EXPECT_TRUE(dialog->IsPlayCacheStale()) << command;
        EXPECT_TRUE(dialog->IsWaveformStale()) << command;
    }
}

TEST_F(AgcDialogTest, TheWaveformResultIsComputedUnderAProgressWindowAsTheEngineComputesIt)
{
    const std::vector<float> input = SoxSpeechLike();
    ASSERT_EQ(input.size(), size_t(2 * kRate));
    Open(input);
    // Two values are moved away from their defaults through the controls. The expected record
    // below sets the same two, so a change lost on its way to the engine would make the outputs
    // differ.
    dialog->lowCutWindow.SetValue(350);
    dialog->OnCommand(kAgcLowCutId, 0);
    SetDb(kAgcMaxAttenuationId, kAgcMaxAttenuationCommand, -10);

    // What the modal window is called while the effect runs.
    auto state = WatchModalWindows(false);
    std::vector<std::string>& titles = state->titles;
    LSoundSource other;
    dialog->MakePreviewStream(other, &dialog->waveformInput);
    state->computing = false;
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Applying Settings");
    EXPECT_FALSE(dialog->IsWaveformStale());
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr) << "the window is gone";

    AgcSettings expected;
    expected.lowCut = 350;
    expected.agcMin = LdB<signed char>(-10);
    LNullTaskContext task;
    AgcEngine engine(Source(input), expected);
    const std::vector<float> reference = ReadAll(engine.Run(task));
    const std::vector<float> got = ReadAll(other);
    ASSERT_EQ(got.size(), reference.size());
    // Exact equality of floats is right here: the same engine runs over the same samples with the
    // same settings.
    EXPECT_EQ(got, reference);
    // The effect did something.
    size_t changed = 0;
    // Counts the samples moved by more than 0.001. More than a quarter must differ, otherwise two
    // untouched copies of the input would also have passed the comparison above.
    for (size_t i = 0; i < got.size() && i < input.size(); ++i)
        changed += std::fabs(got[i] - input[i]) > 1e-3f;
    EXPECT_GT(changed, got.size() / 4);

    // The play input without a window, to the same result.
    titles.clear();
    LSoundSource play;
    dialog->MakePreviewStream(play, &dialog->playInput);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(ReadAll(play), reference);
}

TEST_F(AgcDialogTest, OkAfterSavingAUserPresetWritesUnderThatPreset)
{
    Open();
    dialog->deEssWindow.SetValue(2500);
    dialog->OnCommand(kAgcDeEssId, 0);
    // The answer is queued before the row is chosen, since the command asks for the preset name
    // before it returns.
    prompts.Queue({{"Speech", true}});
    // The last two rows are Save and Delete, so the count minus 2 is Save, however many presets
    // come before it.
    LPullDownList::SetSelectedIndex(V(), kPresetRowComboId,
                                    LPullDownList::GetItemCount(V(), kPresetRowComboId) - 2);
    dialog->OnCommand(kPresetRowChangedCommand, 0);
    const char* key = "EffectPresets\\Auto Gain Control\\Speech";
    EXPECT_EQ(Stored(key, "iDeEss"), "2500");
    EXPECT_EQ(Stored("EffectPresets\\Auto Gain Control", "0"), "Speech");

    dialog->deEssWindow.SetValue(2700);
    dialog->OnCommand(kAgcDeEssId, 0);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(Stored(key, "iDeEss"), "2700");
    // While a user preset is current, OK writes to the preset's section, and the dialog's own
    // section gets no value.
    EXPECT_EQ(Stored(kAutoGainSettingsSection, "iDeEss"), "<none>");

    // Chosen again in a new dialog, the preset shows its values.
    dialog.reset();
    settings = AgcSettings();
    Open();
    const int row = LPullDownList::FindItem(V(), kPresetRowComboId, "Speech");
    // Rows 0 to 2 are fixed, so the first user preset is at 3.
    ASSERT_EQ(row, 3);
    LPullDownList::SetSelectedIndex(V(), kPresetRowComboId, row);
    dialog->OnCommand(kPresetRowChangedCommand, 0);
    EXPECT_EQ(dialog->deEssWindow.GetValue(), 2700);
}

TEST_F(AgcDialogTest, ACancelledWaveformRunLeavesTheWaveformToBeComputed)
{
    Open(SoxSpeechLike(), true);
    ASSERT_FALSE(dialog->IsWaveformStale()) << "the first run, done while the dialog was made";
    dialog->OnCommand(kAgcThresholdCommand, 0);
    ASSERT_TRUE(dialog->IsWaveformStale());

    // The user closes the progress window: the run hands back its input.
    auto state = WatchModalWindows(true);
    // The watcher closes the progress window from inside this call, and it returns without a
    // result, so the mark set by the threshold command must remain.
    dialog->ReloadPreviewWaveform();
    state->computing = false;
    // A copy of the watcher may still be queued and would run during the next reload. With close
    // still set it would cancel that run too.
    state->close = false;
    ASSERT_FALSE(state->titles.empty());
    EXPECT_TRUE(dialog->IsWaveformStale()) << "no result came";
    EXPECT_TRUE(dialog->IsPlayCacheStale());

    // Run again to the end, it is up to date.
    dialog->ReloadPreviewWaveform();
    EXPECT_FALSE(dialog->IsWaveformStale());
}

} // namespace
