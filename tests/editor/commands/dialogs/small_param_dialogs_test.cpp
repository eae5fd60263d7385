// The small parameter dialogs headless: titles and OK texts, the refusals
// that keep a dialog open, the stored repeat count limited by the caller's
// maximum and the proportion presets.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Drives the small parameter dialogs from inside their own modal runs. Each test first hands
// Respond a callback, then calls the Run function, which blocks while the callback reads the
// controls, sets values and presses OK or Cancel. What the callback saw is kept in locals and
// checked after the run returns, together with the caller's value or the stored settings. Alerts
// raised meanwhile are answered by the fixture and kept in a list, so a refused OK comes straight
// back to the callback.
class SmallParamDialogs : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // Answering with the first button at once keeps an alert from waiting for a person in the
        // middle of a callback.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // Both texts are joined with a bar so that one string comparison checks the pair.
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it is taken out before the fixture goes away.
        platform::SetAlertPresenter(nullptr);
        ToolkitUiWithSettings::TearDown();
    }
    static std::string Text(LWindow& d, int32_t id)
    {
        char text[260];
        return LControl::GetText(&d, id, text);
    }
    // Puts the number straight into the control without key events. The silence and repeat dialogs
    // share this input id.
    static void Type(LWindow& d, double value) { LInputUpDown::SetValue(d.view.get(), kParamInputId, value); }
    std::vector<std::string> alerts;
};

TEST_F(SmallParamDialogs, InsertSilenceRefusesZeroAndStaysOpenThenTakesALength)
{
    int32_t ms = 250;
    std::string title, okText;
    // Starts at a value the test does not expect, so a callback that never ran shows up as a
    // failure.
    double shown = -1;
    bool openAfterZero = false;
    Respond<InsertSilenceDlg>([&](InsertSilenceDlg& d) {
        title = d.nsWindow->Title();
        okText = Text(d, kCmdOK);
        shown = LInputUpDown::GetValueDouble(d.view.get(), kParamInputId);
        // Zero makes OK raise the alert and leave the dialog up. That state has to be read before
        // 1500 is entered, because the second OK closes the dialog.
        Type(d, 0);
        Press(d, kCmdOK);
        openAfterZero = d.IsShown();
        Type(d, 1500);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunInsertSilenceDialog(nullptr, &ms));
    EXPECT_EQ(title, "Insert Silence");
    EXPECT_EQ(okText, "Insert Silence");
    EXPECT_EQ(shown, 250);
    EXPECT_TRUE(openAfterZero);
    // Exactly one alert: the zero raised it and the 1500 added none.
    EXPECT_EQ(alerts,
              std::vector<std::string>{"Invalid Silence Time|" + std::string(kInvalidSilenceTimeText)});
    EXPECT_EQ(ms, 1500);

    // Cancel leaves the caller's value.
    Respond<InsertSilenceDlg>([&](InsertSilenceDlg& d) {
        Type(d, 99);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunInsertSilenceDialog(nullptr, &ms));
    EXPECT_EQ(ms, 1500);
}

TEST_F(SmallParamDialogs, RepeatLoopOpensAtTheStoredCountWithinTheMaximum)
{
    struct Case
    {
        const char* stored; // null: unset
        int32_t maximum;
        // Below 0 nothing is entered and OK acts on the value the dialog opened with.
        double typed;
        double opensAt;
        bool ok;
        // Compared only when ok is true; after a refusal the setting must still hold the text from
        // before.
        const char* written; // after the dialog
        const char* message;
    } cases[] = {
        {"5", 3, -1, 3, true, "3", ""},
        {"5", 3, 4, 3, true, "3", ""}, // 4 reads as 3
        {nullptr, 10, -1, 1, true, "1", ""},
        {"0", 10, -1, 0, false, "0",
         "Unable to repeat a loop 0 times. Please choose a number of loops higher than 0"},
        {"2", 10, 0, 2, false, "2",
         "Unable to repeat a loop 0 times. Please choose a number of loops higher than 0"},
    };
    // A stored 5 with a maximum of 3 opens at 3, and OK then stores "3". A stored 0 is not raised
    // to 1: the dialog opens at 0 and OK refuses it.
    for (const Case& c : cases) {
        // Settings carry over from one case to the next, so the unset case has to remove the "3"
        // that the case before it wrote.
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "StoredValues", "RepeatNumTimes", c.stored);
        else
            RemoveSettingValue(kSettingsCurrentUser, "StoredValues", "RepeatNumTimes");
        double opensAt = -1;
        std::string title, okText, message;
        Respond<RepeatLoopDlg>([&](RepeatLoopDlg& d) {
            title = d.nsWindow->Title();
            okText = Text(d, kCmdOK);
            opensAt = LInputUpDown::GetValueDouble(d.view.get(), kParamInputId);
            if (c.typed >= 0)
                Type(d, c.typed);
            Press(d, kCmdOK);
            message = d.lastMessage;
            // A refused OK leaves the dialog open, and Cancel then ends the run with false. The
            // message is read before that.
            if (d.IsShown())
                Press(d, kCmdCancel);
        });
        EXPECT_EQ(RunRepeatLoopDialog(nullptr, c.maximum), c.ok) << c.maximum << " " << c.typed;
        EXPECT_EQ(title, "Repeat Loop");
        EXPECT_EQ(okText, "Repeat");
        EXPECT_EQ(opensAt, c.opensAt) << (c.stored ? c.stored : "unset");
        EXPECT_EQ(message, c.message);
        char written[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "StoredValues", "RepeatNumTimes", "", written);
        EXPECT_STREQ(written, c.ok ? c.written : (c.stored ? c.stored : ""));
    }
}

TEST_F(SmallParamDialogs, ProportionPresetsSetTheInputAndOkReturnsIt)
{
    struct Case
    {
        int preset;
        uint8_t expected;
    } cases[] = {{0, 33}, {1, 20}, {2, 10}};
    // The input starts at 33, so presets 1 and 2 show the change, to 20 and 10, while preset 0
    // gives 33 again.
    for (const Case& c : cases) {
        uint8_t percent = 33;
        std::string title;
        Respond<NoiseProportionDlg>([&](NoiseProportionDlg& d) {
            title = d.nsWindow->Title();
            LPullDownList::SetSelectedIndex(d.view.get(), kParamPresetListId, c.preset);
            // The change command is delivered by hand, so the test does not depend on
            // SetSelectedIndex announcing the new choice.
            d.OnCommand(kParamPresetChanged, 0);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunNoiseProportionDialog(nullptr, &percent));
        EXPECT_EQ(title, "Auto Spectral Noise Reduction");
        EXPECT_EQ(percent, c.expected) << c.preset;
    }
}

TEST_F(SmallParamDialogs, ClickRemovalWithAutoStoresOnlyTheAutoFlag)
{
    struct Case
    {
        const char* stored; // "ClickAuto" before, null: unset
        bool untick;
        bool restore;
        bool autoShown;
        // An empty text stands for a key that was never written, since the read below falls back
        // to "".
        const char* sensitivity; // written, "" when not
        const char* length;
    } cases[] = {
        {nullptr, false, false, true, "", ""},
        {"1", false, false, true, "", ""},
        {"0", false, false, false, "30", "12"},
        {"1", true, true, true, "50", "8"}, // Restore Defaults: 8 ms and 50 %
    };
    for (const Case& c : cases) {
        // Cleared for each case; otherwise the "30" and "12" stored by the third would still be
        // there for the fourth.
        for (const char* key : {"ClickAuto", "ClickSensitivity", "MaxClickLength"})
            RemoveSettingValue(kSettingsCurrentUser, "Settings", key);
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "Settings", "ClickAuto", c.stored);
        bool autoShown = false, sliderEnabled = true;
        std::string title, okText;
        Respond<ClickPopDlg>([&](ClickPopDlg& d) {
            platform::View* v = d.view.get();
            title = d.nsWindow->Title();
            okText = Text(d, kCmdOK);
            autoShown = LButton::GetState(v, kClickAutoId) == 1;
            sliderEnabled = LControl::Find(v, kClickSensitivityId)->IsEnabled();
            if (c.untick) {
                // The state is set first and the command given after it, so the handler finds Auto
                // already off.
                LButton::SetState(v, kClickAutoId, 0);
                d.OnCommand(kClickAutoId, 0);
            }
            // Set in every case, even while Auto keeps the slider disabled. The first two rows
            // rely on this: 30 and 12 are in the controls, yet OK must not store them.
            LTrackBar::SetValue(v, kClickSensitivityId, 30);
            LInputUpDown::SetValue(v, kClickLengthId, 12);
            // Runs after the values are set so that it has something to replace: 30 becomes 50 and
            // 12 becomes 8.
            if (c.restore)
                d.OnCommand(kClickRestoreId, 0);
            Press(d, kCmdOK);
        });
        const std::string name = c.stored ? c.stored : "unset";
        EXPECT_TRUE(RunClickPopDialog(nullptr)) << name;
        EXPECT_EQ(title, "Parametric Click/Pop Removal");
        EXPECT_EQ(okText, "Remove Clicks");
        EXPECT_EQ(autoShown, c.autoShown) << name;
        EXPECT_EQ(sliderEnabled, !c.autoShown) << name << ": the manual values follow Auto";
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "ClickAuto", "", text);
        // In the last row Auto was unticked before Restore Defaults, and "0" is still stored:
        // restoring does not tick it again.
        EXPECT_STREQ(text, c.autoShown && !c.untick ? "1" : "0") << name;
        ReadSettingString(kSettingsCurrentUser, "Settings", "ClickSensitivity", "", text);
        EXPECT_STREQ(text, c.sensitivity) << name;
        ReadSettingString(kSettingsCurrentUser, "Settings", "MaxClickLength", "", text);
        EXPECT_STREQ(text, c.length) << name;
    }
}

TEST_F(SmallParamDialogs, NoiseGateLevelShowsSilenceBelowTheRangeAndThePresetSetsMinusTwenty)
{
    struct Case
    {
        int8_t in;
        int preset;
        int shown;
        int8_t out;
    } cases[] = {{-30, 0, -30, -30}, {-30, 1, -30, -20}, {-128, 0, -40, -40}, {5, 0, 0, 0}};
    // The edit holds -40 to 0, so -128 shows as -40 and 5 as 0. Preset 0 leaves the shown value
    // alone, which means OK returns the limited number and not the one passed in: -128 comes back
    // as -40.
    for (const Case& c : cases) {
        int8_t db = c.in;
        int shown = 99;
        std::string title, okText;
        Respond<NoiseGateLevelDlg>([&](NoiseGateLevelDlg& d) {
            title = d.nsWindow->Title();
            okText = Text(d, kCmdOK);
            LdB<signed char> level;
            LDBEdit::GetValue(&level, d.view.get(), kGateLevelId);
            // Read before the preset is applied; in the second row it is still -30 here, and OK
            // returns -20.
            shown = level.value;
            LPullDownList::SetSelectedIndex(d.view.get(), kParamPresetListId, c.preset);
            d.OnCommand(kParamPresetChanged, 0);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunNoiseGateLevelDialog(nullptr, &db));
        EXPECT_EQ(title, "Multi-Band Noise Reduction");
        EXPECT_EQ(okText, "Reduce Noise");
        // The cast makes the stream print a number; an int8_t would come out as a character.
        EXPECT_EQ(shown, c.shown) << int(c.in) << ": the dB edit holds its range";
        EXPECT_EQ(db, c.out) << int(c.in);
    }
}

} // namespace
