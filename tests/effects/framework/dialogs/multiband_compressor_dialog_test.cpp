// The Multiband Compressor dialog without a display: its band groups and
// lists, the ratio list's slopes, the presets ("Restore Defaults" equal to
// "Clear Voice Equalizer", "Previously Used", the studio preset), OK writing
// "Settings" in a temporary settings store, and a preview that is the
// compressor's own stream over a sox-made tone.

#include "effects/framework/dialogs/multiband_compressor_dialog.h"

#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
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

// The tests drive the dialog by setting controls and calling its command handler, OK, preset and
// preview methods directly. It works on the fixture's settings struct through a pointer, so a
// chosen preset or threshold type can be read there before OK, and the struct must hold its
// starting values before Open runs. What OK or a user preset writes is checked by reading the
// store back into a second struct and comparing the two field by field. That comparison is exact:
// one differing gain, threshold, slope or the threshold type makes it false.
bool SameSettings(const MultibandCompressorSettings& a, const MultibandCompressorSettings& b)
{
    if (a.absolute != b.absolute)
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.bands[i].gain.value != b.bands[i].gain.value ||
            a.bands[i].threshold.value != b.bands[i].threshold.value || a.bands[i].slope != b.bands[i].slope)
            return false;
    return true;
}

class MultibandDialogTest : public ToolkitUiWithSettings
{
protected:
    // The default input is 4410 samples at 44100 Hz, a tenth of a second of constant level. The
    // two Source calls build separate stream objects over the same samples. The function returns
    // void because the ASSERT macros need that; a failed one leaves Open only, not the test that
    // called it.
    void Open(std::vector<float> samples = std::vector<float>(4410, 0.25f))
    {
        dialog =
            std::make_unique<MultibandCompressorDialog>(Source(samples), Source(samples), nullptr, &settings);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), kMultibandDialogWidth, kMultibandDialogHeight,
                                                  platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
    }
    static LSoundSource Source(const std::vector<float>& s)
    {
        return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
    }
    void TearDown() override
    {
        // The dialog goes first, while the base fixture is still set up. Left to the member's
        // destructor it would outlive the base TearDown, since GoogleTest destroys the fixture
        // after that call.
        dialog.reset();
        ToolkitUiWithSettings::TearDown();
    }
    platform::View* V() { return dialog->view.get(); }
    // Finds the row by its text, so tests don't depend on the list's order. Selecting a row and
    // telling the dialog about it are two steps here: the index is set, then the change command is
    // sent by hand. An unknown text gives a negative row and stops before anything is selected.
    void ChooseRow(const char* text)
    {
        const int row = LPullDownList::FindItem(V(), kPresetRowComboId, text);
        ASSERT_GE(row, 0) << text;
        LPullDownList::SetSelectedIndex(V(), kPresetRowComboId, row);
        dialog->OnCommand(kPresetRowChangedCommand, 0);
    }
    // Widened to int so that a failed comparison prints a number instead of a character.
    int Db(int32_t id)
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, V(), id);
        return level.value;
    }

    // Declared before the dialog, which points to it: members are destroyed in reverse order, so
    // the struct outlives its user.
    MultibandCompressorSettings settings = DefaultMultibandCompressorSettings(true);
    std::unique_ptr<MultibandCompressorDialog> dialog;
};

TEST(MultibandRatios, ListIndexAndSlope)
{
    struct Case
    {
        int index;
        // The slope is 1 - 1/ratio cut to six decimals: 3:1 gives 0.666666, 3:2 gives 1 - 2/3 =
        // 0.333333 and 7:1 gives 0.857142. Slopes don't rise with the index, as 3:2 follows 3:1 in
        // the list.
        double slope;
    } cases[] = {{0, 0.0}, {1, 0.5}, {2, 0.666666}, {3, 0.333333}, {4, 0.75}, {5, 0.8}, {6, 0.857142}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MultibandRatioSlope(c.index), c.slope);
        EXPECT_EQ(MultibandRatioIndex(c.slope), c.index);
    }
    // Valid indexes are 0 to 6, so 7 and -1 are the nearest values outside; both give the 1:1
    // slope.
    EXPECT_EQ(MultibandRatioSlope(7), 0.0);
    EXPECT_EQ(MultibandRatioSlope(-1), 0.0);
    EXPECT_EQ(MultibandRatioIndex(0.6), 0) << "no entry: 1:1";
    // The two values differ by less than 0.000001, and the lookup still doesn't take them as
    // equal.
    EXPECT_EQ(MultibandRatioIndex(2.0 / 3.0), 0) << "the list's 3:1 is 0.666666";
}

TEST_F(MultibandDialogTest, BandGroupsFromTheLowestBandWithTheirTexts)
{
    Open();
    char text[260];
    EXPECT_EQ(dialog->nsWindow->Title(), "Multiband Compressor");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kMbcTypeLabelId, text), "Threshold Type:");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kMbcAbsoluteId, text), "Absolute");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kMbcRelativeId, text), "Relative");
    EXPECT_STREQ(LControl::GetText(dialog.get(), kMbcRestoreButtonId, text), "Restore Defaults");
    const struct
    {
        int32_t title;
        const char* text;
        // The index into the settings' bands, which runs against the screen order: the top group
        // edits band 3 and the bottom one band 0.
        int band;
    } groups[] = {
        {105, "Low Frequency (20Hz-200Hz) - Control proximity effect, room noise", 3},
        {115, "Low-Mid Frequency (200Hz-600Hz) - Fundamental voice frequencies", 2},
        {125, "Mid-High Frequency (600Hz-5kHz) - Presence without harshness", 1},
        {135, "High Frequency (5kHz+) - Air and sibilant control", 0},
    };
    for (int g = 0; g < 4; ++g) {
        EXPECT_STREQ(LControl::GetText(dialog.get(), groups[g].title, text), groups[g].text);
        const MbcBandIds& ids = kMbcBands[g];
        EXPECT_EQ(ids.band, groups[g].band);
        EXPECT_STREQ(LControl::GetText(dialog.get(), ids.thresholdLabel, text), "Threshold:");
        EXPECT_STREQ(LControl::GetText(dialog.get(), ids.gainLabel, text), "Makeup Gain:");
        EXPECT_STREQ(LControl::GetText(dialog.get(), ids.ratioLabel, text), "Ratio:");
        ASSERT_EQ(LPullDownList::GetItemCount(V(), ids.ratio), 7);
        const char* rows[] = {"1:1", "2:1", "3:1", "3:2", "4:1", "5:1", "7:1"};
        for (int r = 0; r < 7; ++r)
            EXPECT_STREQ(LPullDownList::GetItemText(V(), ids.ratio, r, text), rows[r]);
        // The change commands 1001 .. 1012 in threshold, gain, ratio order.
        EXPECT_EQ(ids.thresholdCommand, 1001 + 3 * g);
        // The last group, g = 3, has 1010 for threshold and 1012 for ratio, which leaves 1011 for
        // its gain.
        EXPECT_EQ(ids.ratioCommand, 1003 + 3 * g);
    }
    const char* presetRows[] = {"Select Preset", "Restore Defaults", "Previously Used",
                                "Voice Recording in Studio", "Clear Voice Equalizer"};
    for (int r = 0; r < 5; ++r)
        EXPECT_STREQ(LPullDownList::GetItemText(V(), kPresetRowComboId, r, text), presetRows[r]);
}

TEST_F(MultibandDialogTest, AnUnlistedSlopeShowsOneToOneAndOkStoresZero)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "MultibandCompressor_dRatio2", "0.6");
    ReadMultibandCompressorSettings(settings, "Settings");
    ASSERT_DOUBLE_EQ(settings.bands[2].slope, 0.6);
    Open();
    // Entry 1 of kMbcBands is the second group from the top, and that group edits band 2.
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kMbcBands[1].ratio), 0) << "band 2's list shows 1:1";
    ASSERT_TRUE(dialog->OnOK());
    MultibandCompressorSettings stored = DefaultMultibandCompressorSettings(true);
    // Starts away from the expected 0.0, so that the result can't be just the value the struct
    // began with.
    stored.bands[2].slope = 1.0;
    ReadMultibandCompressorSettings(stored, "Settings");
    EXPECT_EQ(stored.bands[2].slope, 0.0);
    // OK changed the caller's struct as well: its 0.6 has become the 0.0 that was stored.
    EXPECT_TRUE(SameSettings(stored, settings));
}

TEST_F(MultibandDialogTest, PresetsDefaultsAndTheOpeningValues)
{
    const MultibandCompressorSettings opening = settings;
    Open();
    ChooseRow("Clear Voice Equalizer");
    // A copy, because the next chosen row overwrites settings.
    const MultibandCompressorSettings clear = settings;
    EXPECT_FALSE(clear.absolute);
    EXPECT_EQ(clear.bands[0].threshold.value, -12);
    EXPECT_EQ(clear.bands[2].gain.value, 8);
    EXPECT_DOUBLE_EQ(clear.bands[2].slope, 0.333333);
    EXPECT_DOUBLE_EQ(clear.bands[3].slope, 0.857142);
    EXPECT_EQ(LButton::GetState(V(), kMbcRelativeId), 1);

    ChooseRow("Voice Recording in Studio");
    EXPECT_TRUE(settings.absolute);
    // Indexed by band number, not by screen position: -15 belongs to band 3, the lowest
    // frequencies.
    const int thresholds[4] = {-39, -27, -21, -15}, gains[4] = {0, 0, 4, 3};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(settings.bands[b].threshold.value, thresholds[b]) << b;
        EXPECT_EQ(settings.bands[b].gain.value, gains[b]) << b;
    }
    EXPECT_EQ(Db(kMbcBands[0].threshold), -15) << "band 3 at the top";
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kMbcBands[0].ratio), 6);

    ChooseRow("Restore Defaults");
    EXPECT_TRUE(SameSettings(settings, clear));
    EXPECT_TRUE(SameSettings(MultibandDialogDefaults(), clear));
    ChooseRow("Previously Used");
    // Three other presets were applied in between, so the opening values must have been kept apart
    // from the live struct.
    EXPECT_TRUE(SameSettings(settings, opening));
}

TEST_F(MultibandDialogTest, TheThresholdTypeAloneChanges)
{
    Open();
    const MultibandCompressorSettings before = settings;
    // Both buttons are set by hand to the state a click on "Relative" would leave, then the
    // command is sent.
    LButton::SetState(V(), kMbcAbsoluteId, 0);
    LButton::SetState(V(), kMbcRelativeId, 1);
    dialog->OnCommand(kMbcRelativeId, 0);
    EXPECT_FALSE(settings.absolute);
    MultibandCompressorSettings expected = before;
    expected.absolute = false;
    EXPECT_TRUE(SameSettings(settings, expected));
}

TEST_F(MultibandDialogTest, UserPresetKeysAndThePreviewStream)
{
    const std::string raw = "/tmp/klangor-mbc-dialog.f32";
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw +
                       " synth 0.5 sine 150 sine 3000 remix 1,2 vol 0.7"));
    // The two tones fall in different bands: 150 Hz in the 20Hz-200Hz group, 3000 Hz in the
    // 600Hz-5kHz one.
    const std::vector<float> input = ReadRawFloats(raw);
    std::remove(raw.c_str());
    Open(input);
    ChooseRow("Voice Recording in Studio");
    dialog->WritePresetValues("EffectPresets\\Multiband Compressor\\Mine");
    MultibandCompressorSettings back = DefaultMultibandCompressorSettings(false);
    ReadMultibandCompressorSettings(back, "EffectPresets\\Multiband Compressor\\Mine");
    EXPECT_TRUE(SameSettings(back, settings));

    LSoundSource out;
    dialog->MakePreviewStream(out, &dialog->playInput);
    // Built on the same struct the dialog edits, so it runs with the studio preset chosen above.
    MultibandCompressorProcess reference(&settings, 80);
    LSoundSource want;
    reference.CreateStream(want, Source(input));
    std::vector<float> a(input.size()), b(input.size());
    out->Seek(0);
    out->Read(a.data(), LSoundTime(input.size()));
    want->Read(b.data(), LSoundTime(input.size()));
    // Equal to the last bit, with no tolerance: both streams run the same settings over the same
    // samples, each read in a single call.
    EXPECT_EQ(a, b);
    double diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff = std::max(diff, double(std::fabs(a[i] - input[i])));
    // Equality alone would also hold if both streams passed the input through unchanged.
    EXPECT_GT(diff, 0.01) << "the compressor acted";
}

} // namespace
