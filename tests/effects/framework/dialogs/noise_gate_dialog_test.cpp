// The Noise Gate dialog without a display: the caller's five values into the
// controls and back (times clamped to 0..5000), the "Default" preset, user
// preset keys and their clamps in a temporary settings store, and a preview
// that gates a sox-made tone burst as the gate's own stream does.

#include "effects/framework/dialogs/noise_gate_dialog.h"

#include "core/settings/settings_store.h"
#include "effects/processors/noise_gate.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The dialog is opened over five fixture members passed by pointer, and the tests follow values
// from these into the controls and back. Presets are checked in the controls, while OnOK is what
// carries edited values to the members. User presets pass through the settings store, in a section
// named after the effect and the preset, and a listed one has to be stored before Open. The last
// test compares the dialog's preview stream with one made directly by NoiseGateFilterProcess from
// the same values.
class NoiseGateDialogTest : public ToolkitUiWithSettings
{
protected:
    // The pointers go in as threshold, hold, release, attack, attenuation. The three times share
    // one type, so the compiler would not notice a swap; the values read back from the controls
    // would.
    void Open(std::vector<float> samples = std::vector<float>(4410, 0.25f))
    {
        dialog = std::make_unique<NoiseGateDialog>(Source(samples), Source(samples), nullptr, &threshold,
                                                   &hold, &release, &attack, &attenuation);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 560, 400, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
    }
    static LSoundSource Source(const std::vector<float>& s)
    {
        return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
    }
    void TearDown() override
    {
        // Destroyed before the base fixture is taken down, as it is a live window with its own
        // controls.
        dialog.reset();
        ToolkitUiWithSettings::TearDown();
    }
    platform::View* V() { return dialog->view.get(); }
    int Db(int32_t id)
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, V(), id);
        return level.value;
    }
    // Rows count from 0, with "Default" at 1 and stored user presets from 2. Setting the index is
    // followed by the command that makes the dialog load the row.
    void ChoosePreset(int row)
    {
        LPullDownList::SetSelectedIndex(V(), kGatePresetComboId, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }

    LdB<signed char> threshold{-20};
    // All three differ, so each control can be matched to its own member.
    uint32_t hold = 100, release = 50, attack = 10;
    LdB<signed char> attenuation{-12};
    std::unique_ptr<NoiseGateDialog> dialog;
};

TEST_F(NoiseGateDialogTest, ControlsShowTheCallersValuesAndOkStoresThem)
{
    Open();
    char text[260];
    const struct
    {
        int32_t id;
        const char* text;
    } labels[] = {{kGateThresholdLabelId, "Threshold:"},   {kGateHoldLabelId, "Hold (ms):"},
                  {kGateReleaseLabelId, "Release (ms):"},  {kGateAttackLabelId, "Attack (ms):"},
                  {kGateAttenuationLabelId, "Attenuate:"}, {kGatePresetLabelId, "Preset:"}};
    for (const auto& l : labels)
        EXPECT_STREQ(LControl::GetText(dialog.get(), l.id, text), l.text);
    EXPECT_EQ(dialog->nsWindow->Title(), "Noise Gate");
    EXPECT_EQ(Db(kGateThresholdId), -20);
    EXPECT_EQ(dialog->holdWindow.GetValue(), 100);
    EXPECT_EQ(dialog->releaseWindow.GetValue(), 50);
    EXPECT_EQ(dialog->attackWindow.GetValue(), 10);
    EXPECT_EQ(Db(kGateAttenuationId), -12);
    ASSERT_EQ(LPullDownList::GetItemCount(V(), kGatePresetComboId), 4);
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kGatePresetComboId, 1, text), "Default");
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kGatePresetComboId), 0);

    // The edits' ranges: threshold off .. +12, attenuation off .. 0, times 0 .. 5000.
    struct Case
    {
        signed char threshold, attenuation;
        int time;
        int wantThreshold, wantAttenuation;
        uint32_t wantTime;
    } cases[] = {{12, 0, 6000, 12, 0, 5000}, {-127, -127, 0, -127, -127, 0}, {-40, -3, 4999, -40, -3, 4999}};
    // A hold of 6000 comes back as 5000, while 0 and 4999 pass unchanged. The levels cover both
    // ends of each edit: +12 and 0 at the top, -127, which stands for off, at the bottom.
    for (const Case& c : cases) {
        const LdB<signed char> t(c.threshold), a(c.attenuation);
        LDBEdit::SetValue(V(), kGateThresholdId, &t);
        LDBEdit::SetValue(V(), kGateAttenuationId, &a);
        // The number sits in an input inside the hold panel, so the call takes the panel's view
        // and the input's id within it.
        LInputUpDown::SetValue(dialog->holdWindow.view.get(), kSliderPanelInput, c.time);
        // OK runs once for each case on the same open dialog, and each run overwrites the members.
        ASSERT_TRUE(dialog->OnOK());
        EXPECT_EQ(threshold.value, c.wantThreshold);
        EXPECT_EQ(attenuation.value, c.wantAttenuation);
        EXPECT_EQ(hold, c.wantTime) << c.time;
    }
}

TEST_F(NoiseGateDialogTest, DefaultPresetAndUserPresets)
{
    Open();
    ChoosePreset(1);
    // These five values differ from the ones the dialog was opened with, so they show that the
    // preset was loaded.
    EXPECT_EQ(Db(kGateThresholdId), -30);
    EXPECT_EQ(dialog->holdWindow.GetValue(), 200);
    EXPECT_EQ(dialog->releaseWindow.GetValue(), 0);
    EXPECT_EQ(dialog->attackWindow.GetValue(), 0);
    EXPECT_EQ(Db(kGateAttenuationId), -127);

    // Written under the effect's title; off is written as -127.
    std::snprintf(dialog->currentName, sizeof dialog->currentName, "%s", "Room");
    // Takes no name: it uses currentName, which therefore has to be set first. "Room" becomes the
    // last part of the section read below.
    dialog->WritePresetValues();
    const char* section = "EffectPresets\\Noise Gate\\Room";
    const struct
    {
        const char* key;
        int value;
    } keys[] = {{"NoiseGateThreshold", -30},
                {"NoiseGateHoldMs", 200},
                {"NoiseGateReleaseMs", 0},
                {"NoiseGateAttackMs", 0},
                {"NoiseGateAttenuate", -127}};
    // The fallback 999 is none of the expected values, so a key that was not written fails the
    // check.
    for (const auto& k : keys)
        EXPECT_EQ(ReadSettingInt(section, k.key, 999), k.value) << k.key;

    // Reading: a threshold of 200 shows 127 (then the edit's +12), no
    // attenuation key is off, times as stored.
    const char* odd = "EffectPresets\\Noise Gate\\Odd";
    // The section leaves out NoiseGateAttenuate and holds two values beyond the controls' ranges,
    // a threshold of 200 and a release of 7000.
    WriteSettingInt(odd, "NoiseGateThreshold", 200);
    WriteSettingInt(odd, "NoiseGateHoldMs", 300);
    WriteSettingInt(odd, "NoiseGateReleaseMs", 7000);
    WriteSettingInt(odd, "NoiseGateAttackMs", 5);
    // Puts the edit at -6 first, so that the -127 seen after reading must come from the read and
    // not from the "Default" preset.
    LdB<signed char> loud(-6);
    LDBEdit::SetValue(V(), kGateAttenuationId, &loud);
    dialog->ReadPresetValues("Odd");
    EXPECT_STREQ(dialog->currentName, "Odd");
    EXPECT_EQ(Db(kGateThresholdId), 12) << "200 reads 127, which the edit holds at its +12";
    EXPECT_EQ(Db(kGateAttenuationId), -127);
    ASSERT_TRUE(dialog->OnOK());
    EXPECT_EQ(hold, 300u);
    // The stored 7000 ends at the upper limit of the times; 300 and 5 lie inside it and arrive as
    // they were.
    EXPECT_EQ(release, 5000u);
    EXPECT_EQ(attack, 5u);
    EXPECT_TRUE(attenuation.IsSilence());
}

TEST_F(NoiseGateDialogTest, AStoredUserPresetIsTheThirdRow)
{
    // The count says how many names to expect, and the names are stored under their numbers from
    // "0". Each preset's values lie in a section of its own.
    WriteSettingInt("EffectPresets\\Noise Gate", "PresetCount", 1);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Noise Gate", "0", "Hum");
    WriteSettingInt("EffectPresets\\Noise Gate\\Hum", "NoiseGateThreshold", -45);
    WriteSettingInt("EffectPresets\\Noise Gate\\Hum", "NoiseGateAttenuate", -20);
    Open();
    char text[260];
    // An ASSERT, since the checks below mean nothing if row 2 is another preset.
    ASSERT_STREQ(LPullDownList::GetItemText(V(), kGatePresetComboId, 2, text), "Hum");
    ChoosePreset(2);
    EXPECT_EQ(Db(kGateThresholdId), -45);
    EXPECT_EQ(Db(kGateAttenuationId), -20);
    // The opening hold was 100, so a missing key does not keep the control's earlier value: it
    // falls back to the 200 of "Default".
    EXPECT_EQ(dialog->holdWindow.GetValue(), 200) << "the default of a missing key";
}

TEST_F(NoiseGateDialogTest, ThePreviewIsTheGatesStreamAndStoresTheValues)
{
    const std::string raw = "/tmp/klangor-gate-dialog.f32";
    // A quiet tone, then a loud one: the gate closes on the first.
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw +
                       " synth 0.5 sine 440 vol 0.01 : synth 0.5 sine 440 vol 0.5"));
    const std::vector<float> input = ReadRawFloats(raw);
    std::remove(raw.c_str());
    // Two halves of 0.5 s at 44100 Hz make 2 x 22050 samples. The sample positions used further
    // down rest on this length.
    ASSERT_EQ(input.size(), 44100u);
    Open(input);
    LSoundSource out;
    dialog->MakePreviewStream(out, &dialog->playInput);
    EXPECT_EQ(threshold.value, -20);
    EXPECT_EQ(hold, 100u);

    // Set by hand to the values the fixture's members start with, in place of copying them from
    // the dialog.
    NoiseGateFilterProcess gate;
    gate.values.threshold = LdB<signed char>(-20);
    gate.values.hold = 100;
    gate.values.release = 50;
    gate.values.attack = 10;
    gate.values.attenuation = LdB<signed char>(-12);
    LSoundSource reference;
    gate.CreateStream(reference, Source(input));
    std::vector<float> got(input.size()), want(input.size());
    out->Seek(0);
    reference->Seek(0);
    // In the player's blocks: the gate decides once a block.
    for (size_t at = 0; at < input.size(); at += 1024) {
        // 43 full blocks cover 44032 samples, so the last read takes the remaining 68.
        const LSoundTime n = LSoundTime(std::min<size_t>(1024, input.size() - at));
        out->Read(got.data() + at, n);
        reference->Read(want.data() + at, n);
    }
    EXPECT_EQ(got, want);
    // And the gate did act: the quiet half, up to the block that holds the
    // loud start, is attenuated by 12 dB.
    float quiet = 0, quietIn = 0;
    // Begins at 0.25 s, well after the 100 ms hold and 50 ms release, which together take 6615
    // samples. Ends at 20 x 1024, clear of the block from 21504 to 22527 in which the loud tone
    // starts at 22050.
    for (size_t i = 11025; i < 20480; ++i) {
        quiet = std::max(quiet, std::fabs(got[i]));
        quietIn = std::max(quietIn, std::fabs(input[i]));
    }
    // An attenuation of -12 dB is a factor of 10^(-12/20) = 0.2512, taken here as the ratio of the
    // output peak to the input peak.
    EXPECT_NEAR(quiet / quietIn, 0.2512, 0.02);
}

} // namespace
