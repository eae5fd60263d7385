// Automatic normalisation settings without a display, in a temporary
// settings store: what an absent or odd "bEnabled" means, the panel's
// controls where the builder puts them, the method names, the check box
// enabling the rest, and what OK and Cancel of the stand-alone dialog write.

#include "effects/framework/dialogs/auto_normalize_settings.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

// Returns the raw stored text, or "<absent>" when there is no such value, so a test can tell
// "never written" from any number or flag that was written.
std::string Stored(const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kAutoNormalizeSection, name, "<absent>", text);
    return text;
}

// The page run as its dialog; `act` runs once the dialog is up, then the
// command ends it.
struct ScriptedPage : AutoNormalizeOptionsPage
{
    std::function<void(ScriptedPage&)> act;
    int32_t end = kCmdOK;
    // Expectations inside `act` count for nothing if the dialog never comes up; tests check this
    // flag to show that OnReady was reached.
    bool ran = false;
    void OnReady() override
    {
        ran = true;
        if (act)
            act(*this);
        // Ends the dialog whatever happened in `act`: a failed ASSERT there returns from the
        // lambda only, so control still arrives here and the dialog does not stay open.
        OnCommand(end, 0);
    }
};

// Digs out the text field inside the threshold's number input, because the enabled state is
// checked on that inner view. The cast ties this helper to the concrete input class; if the
// control is missing or of another class, a failure is recorded and null is returned.
platform::View* ThresholdField(AutoNormalizeOptionsPage& p)
{
    auto* input =
        dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(p.panel.threshold.view.get(), kSliderPanelInput));
    EXPECT_NE(input, nullptr);
    return input ? input->textField.get() : nullptr;
}

class AutoNormalize : public ToolkitUiWithSettings
{
protected:
    // Runs the work still posted to the run loop before the base fixture takes its environment
    // down. The loop goes on until the queue is empty, so a post that queues another one is
    // followed too.
    void TearDown() override
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUiWithSettings::TearDown();
    }
    platform::View* PanelView(ScriptedPage& page) { return page.panel.view.get(); }
    // Gives true when the page ended with OK and false when it ended with Cancel; the tests rely
    // on both.
    bool Run(ScriptedPage& page) { return page.RunDialog(nullptr, AutoNormalizeDialogRecord()); }
};

TEST_F(AutoNormalize, EnabledUnlessTheTextStartsWithZero)
{
    // Only the first character decides: "0x" disables although it is no number, while "no" and
    // "10" enable because neither starts with a zero.
    struct Case
    {
        const char* stored; // null: absent
        bool enabled;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"0x", false}, {"no", true}, {"10", true}};
    // The cases share one store, so the null case has to remove the value rather than just skip
    // the write; otherwise it would read whatever was stored before it.
    for (const Case& c : cases) {
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", c.stored);
        else
            RemoveSettingValue(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled");
        EXPECT_EQ(ReadAutoNormalizeSettings().enabled, c.enabled) << (c.stored ? c.stored : "absent");
    }
    // This test writes neither the percent nor the method, so these are the values used when both
    // are absent.
    const AutoNormalizeSettings d = ReadAutoNormalizeSettings();
    EXPECT_EQ(d.detectPercent, 85);
    EXPECT_EQ(d.method, 0);
}

TEST_F(AutoNormalize, BuildersPlaceTheControls)
{
    RecordingWindow win;
    win.Open({100, 100, 700, 300});
    CreateAutoNormalizeControls(&win, 0, 0, false);
    // The expected places form two columns: labels start at 46 and are 259 wide, ending at 305,
    // and the fields start at 306. The check box (18 + 548) and the fields (306 + 260) share the
    // right edge 566.
    struct Case
    {
        int32_t id;
        int x, y, w, h;
    } cases[] = {{10001, 18, 14, 548, 21},
                 {10004, 46, 42, 259, 21},
                 {10003, 306, 40, 260, 25},
                 {10006, 46, 74, 259, 21}};
    for (const Case& c : cases) {
        int x = 0, y = 0, w = 0, h = 0;
        GetControlRect(&win, c.id, &x, &y, &w, &h);
        EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{c.x, c.y, c.w, c.h})) << c.id;
    }
    // The list is checked apart from the table because only its place and width are fixed here;
    // its height is read but not compared.
    int x = 0, y = 0, w = 0, h = 0;
    GetControlRect(&win, 10005, &x, &y, &w, &h);
    EXPECT_EQ(x, 306);
    EXPECT_EQ(y, 72);
    EXPECT_EQ(w, 260);
    char text[260];
    EXPECT_STREQ(LControl::GetText(&win, 10001, text), "Enable Auto Normalize Detection");
    EXPECT_STREQ(LControl::GetText(&win, 10004, text), "Detection Threshold Below %:");
    EXPECT_STREQ(LControl::GetText(&win, 10006, text), "Auto Normalization Method:");
    win.DestroyWindow();

    // The dialog's builder adds the buttons only when asked for them.
    RecordingWindow bare, full;
    bare.Open({100, 100, 700, 300});
    CreateAutoNormalizeDialogControls(&bare, 0, 0, false);
    EXPECT_EQ(LControl::Find(bare.view.get(), kCmdOK), nullptr);
    full.Open({100, 100, 700, 300});
    CreateAutoNormalizeDialogControls(&full, 0, 0, true);
    // The buttons keep the margins of the controls above: Help starts at 18 like the check box,
    // and OK ends at 466 + 100 = 566. Cancel ends at 452, which leaves 14 before OK.
    Case buttons[] = {
        {kCmdHelp, 18, 118, 21, 21}, {kCmdOK, 466, 118, 100, 21}, {kCmdCancel, 352, 118, 100, 21}};
    for (const Case& c : buttons) {
        int bx = 0, by = 0, bw = 0, bh = 0;
        GetControlRect(&full, c.id, &bx, &by, &bw, &bh);
        EXPECT_EQ((std::array<int, 4>{bx, by, bw, bh}), (std::array<int, 4>{c.x, c.y, c.w, c.h})) << c.id;
    }
    bare.DestroyWindow();
    full.DestroyWindow();

    const LDialogGenData record = AutoNormalizeDialogRecord();
    // The width is the right edge 566 plus the left margin 18 again, so moving the columns means
    // changing the record as well. The height leaves 16 below the buttons, which end at 118 + 21 =
    // 139.
    EXPECT_EQ(record.width, 584);
    EXPECT_EQ(record.height, 155);
    EXPECT_STREQ(record.title, "Auto Normalize Settings");
    EXPECT_FALSE(record.closable);
}

TEST_F(AutoNormalize, DefaultsShowCheckedEightyFiveAndSimplePeak)
{
    ScriptedPage page;
    page.end = kCmdCancel;
    page.act = [](ScriptedPage& p) {
        platform::View* v = p.panel.view.get();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(LButton::GetState(v, kAutoNormalizeEnableId), 1);
        // The default is also the upper limit, so a fresh dialog shows the threshold at the top of
        // its range.
        EXPECT_EQ(p.panel.threshold.GetValue(), 85);
        EXPECT_EQ(p.panel.threshold.minimum, 1);
        EXPECT_EQ(p.panel.threshold.maximum, 85);
        const char* names[] = {"Simple Peak Level", "Average Loudness (RMS)", "Peak Loudness (RMS)",
                               "Perceived Loudness (dBA)", "Integrated Loudness (EBU Method)"};
        // The count is asserted before the loop so that no text is asked for beyond the end of a
        // shorter list. The order matters too, since the stored "iMethod" is the index into this
        // list.
        ASSERT_EQ(LPullDownList::GetItemCount(v, kAutoNormalizeMethodId), 5);
        char text[260];
        for (int i = 0; i < 5; ++i)
            EXPECT_STREQ(LPullDownList::GetItemText(v, kAutoNormalizeMethodId, i, text), names[i]);
        EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kAutoNormalizeMethodId), 0);
        // Laid out inside the page.
        EXPECT_TRUE(p.panel.view->Superview());
        EXPECT_GT(p.panel.view->Frame().width, 500);
    };
    EXPECT_FALSE(Run(page));
    EXPECT_TRUE(page.ran);
    EXPECT_EQ(Stored("bEnabled"), "<absent>") << "Cancel writes nothing";
    EXPECT_EQ(Stored("iDetectPercent"), "<absent>");
    EXPECT_EQ(Stored("iMethod"), "<absent>");
}

TEST_F(AutoNormalize, TheCheckBoxEnablesTheRest)
{
    ScriptedPage page;
    page.end = kCmdCancel;
    page.act = [](ScriptedPage& p) {
        platform::View* v = p.panel.view.get();
        auto enabled = [&](int32_t id) { return LControl::Find(v, id)->IsEnabled(); };
        // Static texts carry no enabled state of their own here; the list does.
        for (int32_t id : {10005})
            EXPECT_TRUE(enabled(id)) << id;
        // The rectangle is taken while the list is still enabled, to be compared with the one
        // after disabling.
        int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
        GetControlRect(&p.panel, kAutoNormalizeMethodId, &x0, &y0, &w0, &h0);
        // Sets the state and then sends the check box's command to the panel, as a click would.
        // The way back below calls UpdateControls directly, so both routes to the enabled states
        // are covered.
        LButton::SetState(v, kAutoNormalizeEnableId, 0);
        SendCommandToWindow(kAutoNormalizeEnableId, 0, &p.panel);
        int x1 = 0, y1 = 0, w1 = 0, h1 = 0;
        GetControlRect(&p.panel, kAutoNormalizeMethodId, &x1, &y1, &w1, &h1);
        // The list keeps its place and its 260 points when it is disabled.
        EXPECT_EQ((std::array<int, 4>{x0, y0, w0, h0}), (std::array<int, 4>{x1, y1, w1, h1}));
        EXPECT_EQ(w1, 260);
        for (int32_t id : {10005})
            EXPECT_FALSE(enabled(id)) << id;
        EXPECT_FALSE(ThresholdField(p)->IsEnabled());
        LButton::SetState(v, kAutoNormalizeEnableId, 1);
        p.panel.UpdateControls();
        for (int32_t id : {10005})
            EXPECT_TRUE(enabled(id)) << id;
        EXPECT_TRUE(ThresholdField(p)->IsEnabled());
    };
    Run(page);
    EXPECT_TRUE(page.ran);
}

// OK has two outcomes. Starting from a stored 40 and 3, with the controls moved to 70 and 4, a
// checked box writes 70 and 4; an unchecked one writes "0" for the flag but 40 and 3 for the
// numbers, dropping the moves.
TEST_F(AutoNormalize, OkWritesTheControlsOrWhileDisabledWhatWasRead)
{
    struct Case
    {
        const char* what;
        bool uncheck;
        const char* enabled;
        int percent, method;
    } cases[] = {
        {"enabled: the controls", false, "1", 70, 4},
        {"disabled: the stored values", true, "0", 40, 3},
    };
    for (const Case& c : cases) {
        // The store is filled anew for each case, because the first OK leaves 70 and 4 behind and
        // the second case expects to begin from 40 and 3.
        WriteSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "1");
        WriteSettingInt(kAutoNormalizeSection, "iDetectPercent", 40);
        WriteSettingInt(kAutoNormalizeSection, "iMethod", 3);
        ScriptedPage page;
        page.act = [&](ScriptedPage& p) {
            platform::View* v = p.panel.view.get();
            EXPECT_EQ(p.panel.threshold.GetValue(), 40);
            EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kAutoNormalizeMethodId), 3);
            // Moved first, then (maybe) unchecked.
            p.panel.threshold.SetValue(70);
            // 4 is the last index of the five methods and differs from the stored 3, so the two
            // sources cannot be confused in the result.
            LPullDownList::SetSelectedIndex(v, kAutoNormalizeMethodId, 4);
            if (c.uncheck)
                LButton::SetState(v, kAutoNormalizeEnableId, 0);
        };
        EXPECT_TRUE(Run(page)) << c.what;
        EXPECT_EQ(Stored("bEnabled"), c.enabled) << c.what;
        EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iDetectPercent", -1), c.percent) << c.what;
        EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iMethod", -1), c.method) << c.what;
    }

    // The threshold is held to 1 .. 85.
    WriteSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "1");
    // The last case above left "bEnabled" at "0". Without the rewrite to "1", OK would put back
    // the stored percent and the out-of-range entry would never reach the store.
    ScriptedPage page;
    page.act = [](ScriptedPage& p) {
        // Puts 99 straight into the inner number input rather than through the slider panel's
        // SetValue. The test asks only for the stored result, 85, and does not care whether the
        // limit is applied on entry or on OK.
        LInputUpDown::SetValue(p.panel.threshold.view.get(), kSliderPanelInput, 99);
    };
    EXPECT_TRUE(Run(page));
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iDetectPercent", -1), 85);
}

} // namespace
