// The small parameter dialogs headless: titles and OK texts, the refusals
// that keep a dialog open, the stored repeat count limited by the caller's
// maximum and the proportion presets.

#include "editor/commands/small_param_dialogs.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "tests/audio/io/commands/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Drives three parameter dialogs through their Run functions with no user present. Each test first
// hands Respond a lambda that plays the user: it reads the controls, types values and presses
// buttons while Run is waiting. What the lambda sees is copied into locals of the test and checked
// after Run has returned. The fixture collects alerts as text and answers them itself, so a
// refusal can't block a test.
class SmallParamDialogs : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // Answering at once lets the button press inside a responder return, so the responder can
        // go on with its next step. The two texts are joined by a bar, which lets one string
        // comparison check both.
        plat::SetAlertPresenter([this](plat::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(plat::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The presenter lambda holds a pointer to this fixture, so it has to go before the fixture
        // does.
        plat::SetAlertPresenter(nullptr);
        ToolkitUiWithSettings::TearDown();
    }
    static std::string Text(LWindow& d, int32_t id)
    {
        char text[260];
        return LControl::GetText(&d, id, text);
    }
    static void Type(LWindow& d, double value) { LInputUpDown::SetValue(d.view.get(), kParamInputId, value); }
    std::vector<std::string> alerts;
};

TEST_F(SmallParamDialogs, InsertSilenceRefusesZeroAndStaysOpenThenTakesALength)
{
    int32_t ms = 250;
    std::string title, okText;
    double shown = -1;
    bool openAfterZero = false;
    Respond<InsertSilenceDlg>([&](InsertSilenceDlg& d) {
        title = d.nsWindow->Title();
        okText = Text(d, kCmdOK);
        shown = LInputUpDown::GetValueDouble(d.view.get(), kParamInputId);
        Type(d, 0);
        Press(d, kCmdOK);
        // Taken between the two presses, because the second OK closes the dialog and the state
        // after the refusal would be lost.
        openAfterZero = d.IsShown();
        Type(d, 1500);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunInsertSilenceDialog(nullptr, &ms));
    EXPECT_EQ(title, "Insert Silence");
    EXPECT_EQ(okText, "Insert Silence");
    EXPECT_EQ(shown, 250);
    EXPECT_TRUE(openAfterZero);
    // Comparing the whole list also proves that the accepted 1500 raised no second alert.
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
        // A negative value means that nothing is typed and OK takes what the dialog opened with.
        double typed;
        double opensAt;
        bool ok;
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
    for (const Case& c : cases) {
        // A dialog that ends with OK writes the setting, so each case puts its own starting state
        // in place first.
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
            // A refused OK leaves the dialog running. Without this Cancel, Run would not return.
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
        // A refusal must not touch the store: in the last case 0 is typed over a stored 2, and 2
        // is still there afterwards.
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
    for (const Case& c : cases) {
        // Reset for each preset. The first preset also gives 33, so the cases that yield 20 and 10
        // are the ones that show the value being replaced.
        uint8_t percent = 33;
        std::string title;
        Respond<NoiseProportionDlg>([&](NoiseProportionDlg& d) {
            title = d.nsWindow->Title();
            LPullDownList::SetSelectedIndex(d.view.get(), kParamPresetListId, c.preset);
            // The change command is sent by hand after the index is set, so the handler finds the
            // new preset in the list.
            d.OnCommand(kParamPresetChanged, 0);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunNoiseProportionDialog(nullptr, &percent));
        EXPECT_EQ(title, "Auto Spectral Noise Reduction");
        EXPECT_EQ(percent, c.expected) << c.preset;
    }
}

} // namespace
