// The Normalize dialog without a display: percent and dB for each method's
// reference, the built-in presets, user preset keys in a temporary settings
// store, and the preview: a sox-made sine is measured once per method in a
// progress window and scaled from its measured level to the target.

#include "effects/framework/dialogs/normalize_dialog.h"

#include "core/settings/settings_store.h"
#include "effects/processors/level_measure.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A 1 kHz sine at half scale, made by sox.
std::vector<float> SoxSine(const char* seconds = "0.2")
{
    const std::string raw = "/tmp/klangor-normalize-dialog.f32";
    // EXPECT is used because gtest's ASSERT macros only compile in functions returning void, and
    // this one returns the samples. The default 0.2 seconds gives 8820 mono samples, in the rate
    // and channel count that Source assumes.
    EXPECT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw + " synth " + seconds +
                       " sine 1000 vol 0.5"));
    std::vector<float> s = ReadRawFloats(raw);
    std::remove(raw.c_str());
    return s;
}

LSoundSource Source(const std::vector<float>& s)
{
    return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
}

std::vector<float> ReadAll(const LSoundSource& s)
{
    // GetLength counts frames and the buffer holds interleaved samples, hence the product with the
    // channel count. The seek matters for a stream that has been read before. A short read leaves
    // zeros at the end.
    std::vector<float> out(size_t(s->GetLength()) * s->GetChannels());
    s->Seek(0);
    s->Read(out.data(), s->GetLength());
    return out;
}

// Records the title of the modal window while measuring holds; it keeps its
// state with it, as it may run once more after the test's locals are gone.
struct ModalWatch
{
    std::vector<std::string> titles;
    bool measuring = true;
};

// A callback that posts its own successor: each pass notes the title of the modal window, if there
// is one, and queues a new closure sharing the state. Posting instead of looping gives control
// back to the run loop, so the window being watched can work between passes. Once measuring is
// false, the pass still queued runs and posts nothing more.
std::function<void()> WatchModal(std::shared_ptr<ModalWatch> state)
{
    return [state] {
        if (platform::Window* modal = platform::Application::Shared().ModalWindow())
            state->titles.push_back(modal->Title());
        if (state->measuring)
            platform::RunLoop::Post(WatchModal(state));
    };
}

class NormalizeDialogTest : public ToolkitUiWithSettings
{
protected:
    // Fills the record first, since the dialog is given its address and shows it on opening. The
    // target is linear, so 0.5 means 50 %. Without samples both sources stay empty. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void Open(float target, int32_t method, std::vector<float> samples = {}, int32_t preset = 0)
    {
        settings.target = target;
        settings.method = method;
        settings.preset = preset;
        LSoundSource play, waveform;
        if (!samples.empty()) {
            // Two separate source objects over equal samples, so playing and drawing do not share
            // one stream.
            play = Source(samples);
            waveform = Source(samples);
        }
        dialog = std::make_unique<NormalizeDialog>(play, waveform, nullptr, &settings);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 560, 360, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
    }
    void TearDown() override
    {
        // The dialog has to go before the base class takes down the toolkit and the settings
        // store; left to the member destructors, it would go after them.
        dialog.reset();
        ToolkitUiWithSettings::TearDown();
    }
    platform::View* V() { return dialog->view.get(); }
    // Setting a control from code is followed by the command a user's change would send. The
    // command carries no level, so the value must be in the control before OnCommand runs.
    void EnterDb(signed char db)
    {
        const LdB<signed char> level(db);
        LDBEdit::SetValue(V(), kNormalizeDbEditId, &level);
        dialog->OnCommand(kNormalizeDbChangedCommand, 0);
    }
    void ChooseMethod(int method)
    {
        LPullDownList::SetSelectedIndex(V(), kNormalizeMethodComboId, method);
        dialog->OnCommand(kNormalizeMethodChangedCommand, 0);
    }
    // Row 0 is "Select Preset" and rows 1 to 9 are the built-in presets. Row 10 is the first
    // stored user preset, or "Save Preset..." when there is none.
    void ChoosePreset(int row)
    {
        LPullDownList::SetSelectedIndex(V(), kNormalizePresetComboId, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }

    // Declared before the dialog, which keeps a pointer to it, so that it is destroyed after the
    // dialog.
    NormalizeSettings settings;
    std::unique_ptr<NormalizeDialog> dialog;
};

TEST(NormalizeDialogLevels, WholeDecibelsOfALinearLevel)
{
    // The result is 20 log10(level) rounded to the nearest whole number and held to -127..127. For
    // example 0.5 is -6.02 and gives -6, 3000 is 69.54 and gives 70, and 1e-7 is -140 and stops at
    // -127. Zero and negative levels have no logarithm and take the lower end. The last two rows,
    // -2.6 to -3 and -2.4 to -2, tell rounding from cutting.
    struct Case
    {
        double level;
        int db;
    } cases[] = {{1.0, 0},
                 {0.5, -6},
                 {0.0, -127},
                 {-1.0, -127},
                 {1e-7, -127},
                 {3000.0, 70},
                 {1e7, 127},
                 {0.0707945784384138, -23},
                 {std::pow(10.0, -2.6 / 20), -3},
                 {std::pow(10.0, -2.4 / 20), -2}};
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeLevelToDb(c.level), c.db) << c.level;
}

TEST_F(NormalizeDialogTest, ControlsTitlesAndLists)
{
    Open(1.0f, 0);
    char text[260];
    EXPECT_STREQ(LControl::GetText(dialog.get(), kNormalizePercentLabelId, text),
                 "Normalize Peak Level (%):");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kNormalizeDbLabelId, text), "Normalize Peak Level(DB):");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kNormalizeMethodLabelId, text), "Normalization Method:");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kNormalizePresetLabelId, text), "Preset:");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kCmdOK, text), "Apply");
    EXPECT_EQ(dialog->nsWindow->Title(), "Normalize");
    EXPECT_STREQ(dialog->GetPresetName(), "Normalizing");
    // ASSERT, because the loop below reads five rows.
    ASSERT_EQ(LPullDownList::GetItemCount(V(), kNormalizeMethodComboId), 5);
    for (int m = 0; m < 5; ++m)
        EXPECT_STREQ(LPullDownList::GetItemText(V(), kNormalizeMethodComboId, m, text), LevelMethodName(m));
    EXPECT_EQ(LPullDownList::GetItemCount(V(), kNormalizePresetComboId), 12) << "ten rows, Save and Delete";
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kNormalizePresetComboId, 0, text), "Select Preset");
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kNormalizePresetComboId, 10, text), "Save Preset...");
}

TEST_F(NormalizeDialogTest, OpeningShowsTheRecordForEachReference)
{
    // The percent is relative to the method's reference: full scale for methods 0 and 1, -23 dB
    // (0.0708) for method 4. A target of 10 with method 4 is 10 x 0.0708 = 0.708, or -3 dB. The
    // loudness maximum is the percent that reaches 0 dB, about 1412.5. Method 7 lies past the
    // list: its last row is shown with the loudness maximum, while the dB figure is taken against
    // full scale.
    struct Case
    {
        float target;
        int32_t method;
        double percent, maximum;
        int db, shownMethod;
    } cases[] = {
        {1.0f, 4, 100.0, kNormalizeLoudnessMaximum, -23, 4},
        {0.5f, 0, 50.0, 100.0, -6, 0},
        {1.0f, 1, 100.0, 100.0, 0, 1},
        {10.0f, 4, 1000.0, kNormalizeLoudnessMaximum, -3, 4},
        {1.0f, 7, 100.0, kNormalizeLoudnessMaximum, 0, 4},
    };
    for (const Case& c : cases) {
        Open(c.target, c.method);
        EXPECT_NEAR(dialog->LevelValue(), c.percent, 1e-3) << c.target << " m" << c.method;
        EXPECT_DOUBLE_EQ(dialog->level.dmax, c.maximum) << c.method;
        EXPECT_EQ(dialog->DbShown(), c.db) << c.target << " m" << c.method;
        EXPECT_EQ(dialog->SelectedMethod(), c.shownMethod);
        // Closed before the next Open, which rewrites the record this dialog points to.
        dialog.reset();
    }
}

TEST_F(NormalizeDialogTest, DecibelsBecomePercentOfTheMethodsReference)
{
    // The reverse direction: percent = 100 x 10^(dB / 20) / reference. At -6 dB the amplitude is
    // 0.501187, which is 50.1187 % of full scale, but 0.501187 / 0.0707946 = 707.946 % with method
    // 4.
    struct Case
    {
        int method;
        signed char db;
        double percent;
    } cases[] = {{0, -6, 50.1187}, {4, -6, 707.946}, {0, 0, 100.0}, {4, 0, kNormalizeLoudnessMaximum},
                 {1, -40, 1.0},    {4, -40, 14.1254}};
    for (const Case& c : cases) {
        Open(1.0f, c.method);
        EnterDb(c.db);
        EXPECT_NEAR(dialog->LevelValue(), c.percent, 1e-3) << c.method << " " << int(c.db);
        EXPECT_EQ(dialog->DbShown(), c.db);
        dialog.reset();
    }
}

TEST_F(NormalizeDialogTest, LeavingTheLoudnessRangeCapsTheLevel)
{
    // 5 x 0.0708 = 0.354, which is -9.02 dB. Method 1 allows 100 % at most, so the 500 % is cut to
    // 100 % and the dB control moves to 0. OK then stores percent / 100 = 1.0.
    Open(5.0f, 4);
    EXPECT_NEAR(dialog->LevelValue(), 500.0, 1e-3);
    EXPECT_EQ(dialog->DbShown(), -9) << "500 % of -23 dB";
    ChooseMethod(1);
    EXPECT_DOUBLE_EQ(dialog->level.dmax, 100.0);
    EXPECT_EQ(dialog->DbShown(), 0);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_FLOAT_EQ(settings.target, 1.0f);
    EXPECT_EQ(settings.method, 1);
}

TEST_F(NormalizeDialogTest, BuiltInPresetsSetTargetAndMethod)
{
    // Each row stores the linear amplitude of its dB figure: row 3 is -6 dB, so the target is
    // 0.501187 and the level control shows 50.1187. The same open dialog takes all rows in turn,
    // so each must replace both the target and the method left by the row before.
    struct Case
    {
        int row, db, method;
    } cases[] = {{1, 0, 0},   {2, -3, 0},  {3, -6, 0},  {4, -9, 0}, {5, -12, 0},
                 {6, -20, 1}, {7, -26, 1}, {8, -14, 2}, {9, -20, 2}};
    Open(1.0f, 0);
    for (const Case& c : cases) {
        ChoosePreset(c.row);
        EXPECT_EQ(settings.preset, c.row);
        EXPECT_EQ(settings.method, c.method) << c.row;
        EXPECT_NEAR(settings.target, std::pow(10.0, c.db / 20.0), 1e-6) << c.row;
        EXPECT_EQ(dialog->SelectedMethod(), c.method);
        EXPECT_EQ(dialog->DbShown(), c.db) << c.row;
        EXPECT_NEAR(dialog->LevelValue(), 100 * std::pow(10.0, c.db / 20.0), 1e-3) << c.row;
    }
    // Still the value of row 9, -20 dB.
    EXPECT_NEAR(settings.target, 0.1, 1e-6);
    ChoosePreset(7);
    EXPECT_NEAR(settings.target, 0.0501187, 1e-7) << "Equal Average, Extra Headroom";
    // Row 0 reads the record again from "Settings".
    WriteSettingString(kSettingsCurrentUser, "Settings", "NormalizeTargetPeak", "0.25");
    // Written while the dialog is already open, so the checks below pass only if choosing row 0
    // reads the store at that moment.
    WriteSettingInt("Settings", "NormalizeMethod", 3);
    WriteSettingInt("Settings", "NormalizePreset", 0);
    ChoosePreset(0);
    EXPECT_FLOAT_EQ(settings.target, 0.25f);
    EXPECT_EQ(settings.method, 3);
    EXPECT_EQ(dialog->SelectedMethod(), 3);
    EXPECT_NEAR(dialog->LevelValue(), 25.0, 1e-3);
}

TEST_F(NormalizeDialogTest, UserPresetKeysAndTheirReading)
{
    Open(1.0f, 0);
    // The name is put straight into the dialog, in place of asking the user for it;
    // WritePresetValues derives the section from it.
    std::snprintf(dialog->currentName, sizeof dialog->currentName, "%s", "Loud Talk");
    ChooseMethod(2);
    EnterDb(-6);
    dialog->WritePresetValues();
    // The space in the name is stored as %20, while the name handed to ReadPresetValues stays
    // plain.
    const char* section = "EffectPresets\\Normalizing\\Loud%20Talk";
    char text[260];
    ReadSettingString(kSettingsCurrentUser, section, "NormalizeTargetPeak", "", text);
    // -6 dB is 50.118723 %, which the control holds as 50.1187; divided by 100 and written with
    // eight decimals, that is this text.
    EXPECT_STREQ(text, "0.50118700") << "the level control holds four places";
    // The default of -1 is no valid method, so a missing key cannot pass for a stored one.
    EXPECT_EQ(ReadSettingInt(section, "NormalizeMethod", -1), 2);
    EXPECT_EQ(ReadSettingInt(section, "NormalizePreset", -1), 0);

    // Cleared so that the values checked next can only come from the store.
    settings = NormalizeSettings{};
    dialog->ReadPresetValues("Loud Talk");
    EXPECT_STREQ(dialog->currentName, "Loud Talk");
    EXPECT_NEAR(settings.target, 0.501187, 1e-7);
    EXPECT_EQ(settings.method, 2);
    // A preset without values gives the defaults.
    dialog->ReadPresetValues("Nothing");
    // The read before left 0.501187 and method 2 in the record, so these figures show that missing
    // keys overwrite it too.
    EXPECT_FLOAT_EQ(settings.target, 1.0f);
    EXPECT_EQ(settings.method, 0);
}

TEST_F(NormalizeDialogTest, AStoredUserPresetIsAppliedWhenTheDialogOpens)
{
    // The layout of stored presets: a count, each name under its index, and the values in a
    // subsection called after the name. It must be in place before Open, which fills the list and
    // applies the chosen row.
    WriteSettingInt("EffectPresets\\Normalizing", "PresetCount", 1);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Normalizing", "0", "Quiet");
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Normalizing\\Quiet", "NormalizeTargetPeak",
                       "0.25000000");
    WriteSettingInt("EffectPresets\\Normalizing\\Quiet", "NormalizeMethod", 1);
    // Row 10 is the stored preset. The target 1.0 and method 0 passed here differ from its values,
    // so the checks see that the preset replaced them.
    Open(1.0f, 0, {}, 10);
    char text[260];
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kNormalizePresetComboId, 10, text), "Quiet");
    EXPECT_FLOAT_EQ(settings.target, 0.25f);
    EXPECT_EQ(settings.method, 1);
    EXPECT_NEAR(dialog->LevelValue(), 25.0, 1e-3);
    EXPECT_EQ(dialog->SelectedMethod(), 1);
}

TEST_F(NormalizeDialogTest, ThePreviewScalesFromTheMeasuredLevelToTheTarget)
{
    const std::vector<float> sine = SoxSine("20");
    // Taken from the samples and not assumed to be 0.5, as the sampling points need not fall on
    // the crest of the sine.
    float peak = 0;
    for (float s : sine)
        peak = std::max(peak, std::fabs(s));
    Open(1.0f, 0, sine);
    EXPECT_EQ(dialog->measurements, 1) << "measured when the dialog opened";
    EXPECT_NEAR(dialog->cachedLevels[0], peak, 1e-6);

    struct Case
    {
        signed char db;
    } cases[] = {{0}, {-6}, {-12}};
    for (const Case& c : cases) {
        EnterDb(c.db);
        LSoundSource out;
        dialog->MakePreviewStream(out, &dialog->playInput);
        const std::vector<float> got = ReadAll(out);
        ASSERT_EQ(got.size(), sine.size());
        // The expected gain is target / measured level: with a peak near 0.5, 0 dB gives about 2,
        // -6 dB about 1.002 and -12 dB about 0.502.
        const double gain = dialog->LevelValue() / 100.0 / peak;
        for (size_t i = 0; i < got.size(); i += 97)
            ASSERT_NEAR(got[i], sine[i] * gain, 1e-5) << int(c.db) << " at " << i;
    }
    EXPECT_EQ(dialog->measurements, 1) << "one measurement per method";

    // Another method is measured once, in a "Finding Peak" progress window;
    // going back measures nothing.
    auto state = std::make_shared<ModalWatch>();
    // Queued before ChooseMethod, which measures inside a nested modal loop and returns when that
    // is over; the watcher gets its turns in that loop.
    platform::RunLoop::Post(WatchModal(state));
    ChooseMethod(1);
    state->measuring = false;
    const std::vector<std::string> titles = state->titles;
    // ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Finding Peak");
    EXPECT_EQ(dialog->measurements, 2);
    // Method 1 measures average power: the RMS of a sine is its peak / sqrt(2), here about 0.354.
    EXPECT_NEAR(dialog->cachedLevels[1], peak / std::sqrt(2.0), 0.01);
    ChooseMethod(0);
    ChooseMethod(1);
    EXPECT_EQ(dialog->measurements, 2);
}

TEST_F(NormalizeDialogTest, ThePreviewIsTheInputItselfAtTheTargetOrOnSilence)
{
    // A square wave of exactly +-0.5 has a peak that equals the target with no rounding, which a
    // sampled sine would not promise.
    std::vector<float> square(8820);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? 0.5f : -0.5f;
    Open(0.5f, 0, square);
    LSoundSource out;
    dialog->MakePreviewStream(out, &dialog->playInput);
    // Compares the objects behind the two handles, not their samples: no scaling stage may be put
    // around the input.
    EXPECT_EQ(out.operator->(), dialog->playInput.operator->()) << "the level is already the target";
    dialog.reset();

    Open(1.0f, 0, std::vector<float>(8820, 0.0f));
    EXPECT_FLOAT_EQ(dialog->cachedLevels[0], 0.0f);
    // The count is compared with its earlier value because a cached level of 0 is treated like a
    // level not yet measured.
    const int32_t before = dialog->measurements;
    dialog->MakePreviewStream(out, &dialog->playInput);
    EXPECT_EQ(out.operator->(), dialog->playInput.operator->()) << "silence is not scaled";
    EXPECT_EQ(dialog->measurements, before + 1) << "a level of 0 is measured again";
}

} // namespace
