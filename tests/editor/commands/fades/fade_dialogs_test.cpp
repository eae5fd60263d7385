// The fade and trim parameter dialogs headless: the curve list shown only
// while a prompt is on (OK writes the stored curve back otherwise), the
// fade-length records, and the trim threshold held to what the trim accepts.

#include "editor/commands/fades/fade_dialogs.h"

#include "core/settings/settings_store.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Each test registers a script for one dialog class, runs the dialog, and lets the script record
// what it shows, change the controls and press a button. Recorded values and written settings are
// compared after the run. Stored settings are rewritten at the start of each case where OK may
// have changed them, so table rows do not depend on one another.
class FadeDialogs : public ToolkitUiWithSettings
{
protected:
    static void SetPrompts(const char* in, const char* out)
    {
        // A null value removes the key, so the tables can tell a prompt that was never set from
        // one stored as "0".
        for (auto [key, value] : {std::pair{"FadeInPrompt", in}, std::pair{"FadeOutPrompt", out}}) {
            if (value)
                WriteSettingString(kSettingsCurrentUser, "Effects", key, value);
            else
                RemoveSettingValue(kSettingsCurrentUser, "Effects", key);
        }
    }
    // A missing key reads as an empty string.
    static std::string Setting(const char* section, const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "", text);
        return text;
    }
};

TEST_F(FadeDialogs, TheCurveListShowsOnlyWithAPromptAndOkWritesTheKindsType)
{
    // Kinds up to 2 use the fade-in type and higher kinds the fade-out type. The prompt values "0"
    // and "01" count as off, "1" and "yes" as on. In the last row the fade-out prompt shows the
    // list, but kind 0 is a fade-in whose own prompt is off, so the choice of 2 is dropped and the
    // stored "1" stays.
    struct Case
    {
        const char* name;
        const char* inPrompt;
        const char* outPrompt;
        int32_t kind;
        int choose;
        bool listShown;
        const char* inType; // after OK
        const char* outType;
    } cases[] = {
        {"both off: the stored type back", nullptr, nullptr, 3, 2, false, "1", "3"},
        {"'0' is off", "0", "01", 0, 2, false, "1", "3"},
        {"fade out on", nullptr, "1", 5, 2, true, "1", "2"},
        {"fade in on", "yes", nullptr, 1, 0, true, "0", "3"},
        {"out on, an in kind writes its stored type", nullptr, "1", 0, 2, true, "1", "3"},
    };
    for (const Case& c : cases) {
        SetPrompts(c.inPrompt, c.outPrompt);
        // Written again for every row, because OK in the previous row may have changed either
        // type.
        WriteSettingString(kSettingsCurrentUser, "Effects", "FadeInType", "1");
        WriteSettingString(kSettingsCurrentUser, "Effects", "FadeOutType", "3");
        bool shown = false;
        int selected = -1;
        std::string title;
        Respond<FadeTypeDlg>([&](FadeTypeDlg& d) {
            title = d.nsWindow->Title();
            shown = !LControl::Find(d.view.get(), kFadeTypeListId)->IsHidden();
            selected = LPullDownList::GetSelectedIndex(d.view.get(), kFadeTypeListId);
            // The choice is made even when the list is hidden. That proves OK takes the stored
            // type in that case and not whatever the hidden control holds.
            LPullDownList::SetSelectedIndex(d.view.get(), kFadeTypeListId, c.choose);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunFadeTypeDialog(nullptr, c.kind, "")) << c.name;
        EXPECT_EQ(title, "Fade Settings") << c.name;
        EXPECT_EQ(shown, c.listShown) << c.name;
        // Compared only where the list is visible: kinds 0 to 2 must open on the stored 1, the
        // others on the stored 3.
        if (c.listShown) {
            EXPECT_EQ(selected, c.kind <= 2 ? 1 : 3) << c.name << ": the kind's stored curve";
        }
        EXPECT_EQ(Setting("Effects", "FadeInType"), c.inType) << c.name;
        EXPECT_EQ(Setting("Effects", "FadeOutType"), c.outType) << c.name;
    }
    // Cancel writes nothing.
    SetPrompts("1", "1");
    Respond<FadeTypeDlg>([&](FadeTypeDlg& d) {
        LPullDownList::SetSelectedIndex(d.view.get(), kFadeTypeListId, 0);
        Press(d, kCmdCancel);
    });
    // Kind 4 is a fade-out with its prompt on, so OK would have written the chosen 0. After Cancel
    // the "3" is still there.
    EXPECT_FALSE(RunFadeTypeDialog(nullptr, 4, "Fade Out and Trim"));
    EXPECT_EQ(Setting("Effects", "FadeOutType"), "3");
}

TEST_F(FadeDialogs, FadeLengthFillsTheRecordWithLengthCurveAndTrim)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "FadeInterPolation", "2");
    // One row runs the plain dialog and the other the variant with a trim field. They also cover
    // both wordings of the label.
    struct Case
    {
        int32_t kind;
        bool trim;
        const char* label;
    } cases[] = {{0, false, "Fade in length (ms):"}, {1, true, "Fade out length (ms):"}};
    for (const Case& c : cases) {
        FadeParams params;
        // A value the dialog does not offer, used as a marker: without the trim field the record
        // must come back with -5 untouched, with it the typed 700 replaces it.
        params.endTrimMs = -5;
        std::string label, okText, title;
        double shownLength = -1, step = -1;
        int shownCurve = -1;
        Respond<FadeLengthDlg>([&](FadeLengthDlg& d) {
            char text[260];
            title = d.nsWindow->Title();
            label = LControl::GetText(&d, 103, text);
            okText = LControl::GetText(&d, kCmdOK, text);
            platform::View* v = d.view.get();
            shownLength = LInputUpDown::GetValueDouble(v, kFadeLengthInputId);
            step = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(v, kFadeLengthInputId))->step();
            shownCurve = LPullDownList::GetSelectedIndex(v, kFadeLengthCurveListId);
            // Both entries differ from what the dialog opened with, 1000 and curve 2, so the
            // record cannot pass by holding the defaults.
            LInputUpDown::SetValue(v, kFadeLengthInputId, 2500);
            LPullDownList::SetSelectedIndex(v, kFadeLengthCurveListId, 3);
            if (c.trim)
                LInputUpDown::SetValue(v, kFadeTrimInputId, 700);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(c.trim ? RunFadeLengthTrimDialog(nullptr, c.kind, &params)
                           : RunFadeLengthDialog(nullptr, c.kind, &params));
        EXPECT_EQ(title, "Fade Setting");
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(okText, "Select");
        EXPECT_EQ(shownLength, 1000);
        EXPECT_EQ(step, 100);
        EXPECT_EQ(shownCurve, 2) << "FadeInterPolation";
        EXPECT_EQ(params.lengthMs, 2500);
        EXPECT_EQ(params.curve, 3);
        EXPECT_EQ(params.endTrimMs, c.trim ? 700 : -5);
    }
}

TEST_F(FadeDialogs, TrimThresholdOpensAtMinusThirtyAndStaysWithinWhatTheTrimAccepts)
{
    // The accepted range is -40 to -12, and it applies twice. A stored value is limited on
    // opening, so -60 shows as -40 and 0 as -12. A typed value is limited as well, so 0 is written
    // as -12 and -45 as -40. An unset key opens at -30, and OK then stores it.
    struct Case
    {
        const char* stored; // null: unset
        double typed;       // NAN-free: -1000 means untouched
        double opensAt;
        const char* written;
    } cases[] = {
        {nullptr, -1000, -30, "-30"}, {"-20", -1000, -20, "-20"}, {"-60", -1000, -40, "-40"},
        {"0", -1000, -12, "-12"},     {"-25", 0, -25, "-12"},     {"-25", -45, -25, "-40"},
    };
    for (const Case& c : cases) {
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "Settings", "AutoTrimThreshold", c.stored);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Settings", "AutoTrimThreshold");
        // Starts outside the accepted range, so a script that never ran cannot pass for an opening
        // value.
        double opensAt = 1;
        std::string title;
        Respond<AutoTrimThresholdDlg>([&](AutoTrimThresholdDlg& d) {
            title = d.nsWindow->Title();
            opensAt = LInputUpDown::GetValueDouble(d.view.get(), kTrimThresholdInputId);
            // Rows marked -1000 leave the field alone, which tests that OK writes back the limited
            // opening value.
            if (c.typed > -1000)
                LInputUpDown::SetValue(d.view.get(), kTrimThresholdInputId, c.typed);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunAutoTrimThresholdDialog(nullptr));
        EXPECT_EQ(title, "Auto Trim Threshold");
        EXPECT_EQ(opensAt, c.opensAt) << (c.stored ? c.stored : "unset");
        EXPECT_EQ(Setting("Settings", "AutoTrimThreshold"), c.written) << (c.stored ? c.stored : "unset");
    }
}

TEST(FadePromptCloseUp, RowsMoveByTheFontHeightsArithmetic)
{
    // The figures follow from a and b. The curve row moves by one or two steps of a + b: 32 or 64
    // at height 17, 25 or 50 at height 13. The buttons move by whole multiples of a, with one more
    // when the curve is hidden: kind 0 goes from 3 * 22 = 66 to 88. The height loss is the button
    // shift plus a + b, so 66 becomes 98 and 51 becomes 76.
    struct Case
    {
        int32_t kind;
        bool curveShown;
        double fh;
        int curveShift, buttonShift, heightLoss;
    } cases[] = {
        // fh 17: a = 22, b = 10.
        {0, true, 17, 64, 66, 98},
        {0, false, 17, 64, 88, 120},
        {4, true, 17, 32, 44, 76},
        // fh 13: a = 17, b = 8.
        {1, false, 13, 25, 51, 76},
        {5, true, 13, 50, 51, 76},
    };
    for (const Case& c : cases) {
        const FadePromptCloseUp r = ComputeFadePromptCloseUp(c.kind, c.curveShown, c.fh);
        EXPECT_EQ(r.curveShift, c.curveShift) << c.kind << " " << c.fh;
        EXPECT_EQ(r.buttonShift, c.buttonShift) << c.kind << " " << c.fh;
        EXPECT_EQ(r.heightLoss, c.heightLoss) << c.kind << " " << c.fh;
    }
}

TEST_F(FadeDialogs, ThePromptShowsTheKindsRowsAndReadsTypedTimes)
{
    // Kind 4 shows the start row, kinds 5 and 0 do not. In the last row no prompt is on, so the
    // curve is hidden too, and being a fade-in it leaves the fade-out type at "3".
    struct Case
    {
        int32_t kind;
        const char* inPrompt;
        const char* outPrompt;
        bool startShown, curveShown;
        const char* title;
        const char* outType; // after OK
    } cases[] = {
        {4, nullptr, "1", true, true, "Fade Out and Trim", "2"},
        {5, nullptr, "1", false, true, "Fade Out Clip End", "2"},
        {0, nullptr, nullptr, false, false, "Fade In", "3"},
    };
    for (const Case& c : cases) {
        SetPrompts(c.inPrompt, c.outPrompt);
        WriteSettingString(kSettingsCurrentUser, "Effects", "FadeOutType", "3");
        // The starting values are the opposite of what some rows expect, so a script that did not
        // run is noticed.
        bool startShown = false, endShown = true, curveShown = false;
        std::string title, endText, okText;
        int movedCurve = -1;
        Respond<FadePromptDlg>([&](FadePromptDlg& d) {
            platform::View* v = d.view.get();
            title = d.nsWindow->Title();
            char text[260];
            okText = LControl::GetText(&d, kCmdOK, text);
            // The end field is filled although it is hidden. Its text is the 61500 ms passed to
            // the dialog, written as 0:01:01.500.
            endText = LTextField::GetText(&d, kFadeEndId, text, sizeof text);
            startShown = !LControl::Find(v, kFadeStartId)->IsHidden();
            // Counts the end row as shown if either of its two controls is visible, so both have
            // to be hidden.
            endShown = !LControl::Find(v, kFadeEndId)->IsHidden() || !LControl::Find(v, 111)->IsHidden();
            curveShown = !LControl::Find(v, kFadePromptCurveListId)->IsHidden();
            // The curve row sits 96 points below the duration row as built.
            movedCurve = int(LControl::Find(v, kFadePromptCurveListId)->Frame().y -
                             LControl::Find(v, kFadeDurationId)->Frame().y);
            if (curveShown)
                LPullDownList::SetSelectedIndex(v, kFadePromptCurveListId, 2);
            LTextField::SetText(&d, kFadeDurationId, "0:00:02.000");
            // Typed for every kind, also where the start row is hidden, as the time is read back
            // in each case.
            LTextField::SetText(&d, kFadeStartId, "1:02:03.5");
            Press(d, kCmdOK);
        });
        // Neither typed time can be -1, so a value left unwritten by the dialog stands out.
        int64_t start = -1, duration = -1;
        EXPECT_TRUE(RunFadePromptDialog(nullptr, c.kind, 61500, &start, &duration)) << c.title;
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(okText, "Fade");
        EXPECT_EQ(endText, "0:01:01.500");
        EXPECT_EQ(startShown, c.startShown) << c.title;
        EXPECT_FALSE(endShown) << c.title;
        EXPECT_EQ(curveShown, c.curveShown) << c.title;
        // At font height 17 the curve row moves up by 32 for kind 4, leaving 64 points to the
        // duration row, and by 64 for kinds 5 and 0, leaving 32.
        EXPECT_EQ(movedCurve, 96 - ComputeFadePromptCloseUp(c.kind, c.curveShown, 17).curveShift) << c.title;
        EXPECT_EQ(duration, 2000);
        // One hour, two minutes and 3.5 seconds: 3600000 + 120000 + 3500. A single decimal digit
        // counts as tenths, so ".5" is 500 ms.
        EXPECT_EQ(start, 3723500) << "1:02:03.5";
        EXPECT_EQ(Setting("Effects", "FadeOutType"), c.outType) << c.title;
    }
}

} // namespace
