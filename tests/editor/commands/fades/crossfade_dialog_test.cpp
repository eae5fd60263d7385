// The crossfade settings dialog headless: OK writes the section the next
// crossfade reads, Cancel nothing; the preset list's actions, user presets
// in case-insensitive order, and saving, refusing, overwriting, loading and
// deleting presets with scripted prompts and message boxes.

#include "editor/commands/fades/crossfade_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/drop_down_list.h"
#include "toolkit/paint/widgets/spin_edit.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

// The tests drive a modal dialog from inside its own loop: a script is registered first, the
// dialog is then run, and the script sets fields, picks preset entries and ends the dialog with OK
// or Cancel. Results are checked in two places, on the live controls within the script and in the
// settings store once the dialog has returned. Names typed into the preset prompt and answers to
// message boxes are queued on one shared recorder, which also collects the alerts shown. Whatever
// a script wants to compare later has to be copied out of the dialog before it closes.
class CrossfadeDialogTest : public ToolkitUiWithSettings
{
protected:
    // The prompts go in after the base has set up and come out before it tears down, so the
    // scripted prompts exist only while the toolkit and settings of the base do.
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        prompts.Install();
    }
    void TearDown() override
    {
        prompts.Uninstall();
        ToolkitUiWithSettings::TearDown();
    }
    // As a click on an entry of the preset list: the entry selected, then the list's command.
    static void Choose(CrossfadeDialog& d, const char* entry)
    {
        // The index counts separators too, so it matches the list's own numbering: "Restore
        // Defaults" is 1, and "Alpha" is 7 after six fixed entries and one empty one. With equal
        // texts the last match would win, because the loop does not stop at a hit.
        int32_t index = -1, i = 0;
        for (LViewDropDownItem* item = d.presetList->items.head; item; item = item->next, ++i)
            if (std::string(item->text) == entry)
                index = i;
        // A failed ASSERT returns from this helper alone. The calling script goes on and still
        // reaches the command that ends the dialog.
        ASSERT_GE(index, 0) << entry;
        // The command below carries no index, so the entry has to be selected first. Sent the
        // other way round, the command would act on the entry selected before.
        LTypedValue m(kDropDownSetSelected, uint64_t(index), 0);
        d.presetList->HandleEvent(m);
        d.OnChildCommand(kXfPresetListId, 0);
    }
    // Copies the texts into strings, so the result outlives both a rebuild of the list and the
    // dialog itself. Separators appear as empty strings.
    static std::vector<std::string> Entries(CrossfadeDialog& d)
    {
        std::vector<std::string> out;
        for (LViewDropDownItem* item = d.presetList->items.head; item; item = item->next)
            out.push_back(item->text);
        return out;
    }
    // A selection without an item gives an empty string, which is also the text of a separator.
    static std::string Selected(CrossfadeDialog& d)
    {
        const LViewDropDownItem* item = d.presetList->items.At(d.presetList->selected);
        return item ? item->text : "";
    }
    static void Type(CrossfadeDialog& d, int32_t id, const char* text)
    {
        // The text travels as a pointer packed into the event's integer, so it must stay alive
        // until HandleEvent returns. The id must belong to a control in the layout, since the
        // lookup is used unchecked.
        LTypedValue m(kSetText, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
        d.layoutOwner.FindChild(id)->HandleEvent(m);
    }
    // The script is registered before the modal call because that call returns only when the
    // dialog has ended. Each script therefore has to finish with kCmdOK, which makes this return
    // true, or kCmdCancel, which makes it false.
    static bool Run(const char* section, std::function<void(CrossfadeDialog&)> script)
    {
        crossfadetest::Respond(std::move(script));
        return RunCrossfadeDialog(nullptr, section);
    }
    static void WriteValue(const char* section, const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, key, value);
    }

    // Alerts pile up across several runs within one test, so a test that compares the whole list
    // clears it first or accounts for every run.
    fwtest::PresetPrompts prompts;
};

TEST_F(CrossfadeDialogTest, OkWritesWhatTheNextCrossfadeReadsAndCancelNothing)
{
    // Other tests write the section name as a literal. This ties the constant to that literal, so
    // a changed constant shows up here.
    EXPECT_STREQ(kCrossfadeSettingsSection, "CrossFade");
    // Cancel on the defaults: nothing stored.
    std::string title;
    EXPECT_FALSE(Run(kCrossfadeSettingsSection, [&](CrossfadeDialog& d) {
        title = d.host->title;
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 1000);
        EXPECT_EQ(d.GetNumber(kXfGapId), 0);
        EXPECT_EQ(d.GetTimeField(kXfFadeInStartId), 0);
        // A changed value before Cancel makes a stray write visible: the check after the run would
        // find 4000 where it expects the fallback.
        d.SetNumber(kXfFadeOutLengthId, 4000);
        d.OnChildCommand(kCmdCancel, 0);
    }));
    EXPECT_EQ(title, "Crossfade");
    // The fallback of -1 means the key is absent. No stored length can be mistaken for it, as the
    // length field does not go below 0.
    EXPECT_EQ(ReadSettingInt(kCrossfadeSettingsSection, "FadeOutTimeMS", -1), -1);

    // OK: a new fade-out time, a negative gap, curves and start times.
    EXPECT_TRUE(Run(kCrossfadeSettingsSection, [&](CrossfadeDialog& d) {
        d.SetNumber(kXfFadeOutLengthId, 2750);
        d.SetNumber(kXfGapId, -500);
        d.SetListIndex(kXfFadeInCurveId, 3);
        // The blanks around the time are deliberate. One minute and 2.5 seconds must read back as
        // 62500 ms, and the stored text must have lost the blanks.
        Type(d, kXfFadeOutStartId, "  0:01:02.500 ");
        Type(d, kXfFadeInStartId, "not a time");
        d.OnChildCommand(kCmdOK, 0);
    }));
    // Reads through ReadCrossfadeValues instead of the raw keys, so the dialog's writing and the
    // crossfade's reading are held to the same keys and formats.
    const CrossfadeValues v = ReadCrossfadeValues(kCrossfadeSettingsSection);
    EXPECT_EQ(v.fadeOutMs, 2750);
    EXPECT_EQ(v.gapMs, -500);
    EXPECT_EQ(v.fadeInCurve, 3);
    // The script never touched this curve, so OK stores the default along with the changed fields.
    EXPECT_EQ(v.fadeOutCurve, 0);
    EXPECT_EQ(v.fadeOutStartMs, 62500);
    EXPECT_EQ(v.fadeInStartMs, 0) << "an unparseable time stores 0";
    char text[kSettingTextSize];
    // The parsed 62500 would not reveal whether blanks were stored, so the raw text is compared as
    // well.
    ReadSettingString(kSettingsCurrentUser, kCrossfadeSettingsSection, "FadeOutStart", "", text);
    EXPECT_STREQ(text, "0:01:02.500");

    // The command list keeps its own section.
    EXPECT_TRUE(Run(kCrossfadeBatchSection, [&](CrossfadeDialog& d) {
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 1000) << "not the other section's values";
        d.OnChildCommand(kCmdOK, 0);
    }));
    // OK writes fields nobody changed: the default 1000 is now really stored, where an absent key
    // would have given -1.
    EXPECT_EQ(ReadSettingInt(kCrossfadeBatchSection, "FadeOutTimeMS", -1), 1000);
    EXPECT_EQ(ReadCrossfadeValues(kCrossfadeSettingsSection).fadeOutMs, 2750);
}

TEST_F(CrossfadeDialogTest, StoredValuesLoadAndTheActionsChangeTheFields)
{
    WriteValue("CrossFade", "FadeOutStart", "0:00:10.000");
    WriteValue("CrossFade", "FadeInStart", "0:00:20.000");
    WriteValue("CrossFade", "FadeOutTimeMS", "3000");
    WriteValue("CrossFade", "FadeInTimeMS", "500");
    WriteValue("CrossFade", "GapTimeMS", "-250");
    // This curve lies outside the list on purpose, while the fade-in curve below is a valid 2, so
    // one run covers both outcomes.
    WriteValue("CrossFade", "FadeOutInterPolation", "7");
    WriteValue("CrossFade", "FadeInInterPolation", "2");
    EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
        EXPECT_EQ(d.GetListIndex(kXfFadeOutCurveId), -1) << "a curve of 7 selects nothing";
        EXPECT_EQ(d.GetListIndex(kXfFadeInCurveId), 2);
        EXPECT_EQ(d.GetNumber(kXfGapId), -250);
        EXPECT_EQ(d.GetTimeField(kXfFadeInStartId), 20000);
        EXPECT_EQ(Selected(d), "< Select Preset / Actions >");

        // The fade named in the entry is the source. The fade-out length of 3000 is copied over
        // the fade-in length of 500.
        Choose(d, "Mirror Fade Of Fade Out");
        EXPECT_EQ(d.GetNumber(kXfFadeInLengthId), 3000);
        // After the first mirror both lengths are 3000, so one is changed to make the mirror in
        // the other direction visible.
        d.SetNumber(kXfFadeInLengthId, 1500);
        Choose(d, "Mirror Fade Of Fade In");
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 1500);
        Choose(d, "Smooth Crossfade At Center");
        EXPECT_EQ(d.GetNumber(kXfGapId), 0);

        // The typed second differs from the section's ten. After "Restore Defaults" the field
        // tells which one was taken: 10000 means the stored start, 1000 would mean the typed one.
        Type(d, kXfFadeOutStartId, "0:00:01.000");
        Choose(d, "Restore Defaults");
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 1000);
        EXPECT_EQ(d.GetNumber(kXfFadeInLengthId), 1000);
        EXPECT_EQ(d.GetListIndex(kXfFadeOutCurveId), 0);
        EXPECT_EQ(d.GetTimeField(kXfFadeOutStartId), 10000) << "the start comes from the section";

        // Nothing was written since the dialog opened, so this brings back the section's 3000 and
        // -250 over the defaults and the earlier edits.
        Choose(d, "Use Last Saved");
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 3000);
        EXPECT_EQ(d.GetNumber(kXfGapId), -250);
        d.OnChildCommand(kCmdCancel, 0);
    }));
    // Lengths do not go below 0; the gap does.
    EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
        d.SetNumber(kXfFadeOutLengthId, -40);
        d.SetNumber(kXfGapId, -40);
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 0);
        EXPECT_EQ(d.GetNumber(kXfGapId), -40);
        d.OnChildCommand(kCmdCancel, 0);
    }));
}

TEST_F(CrossfadeDialogTest, SavingPresetsRefusesFixedNamesAndKeepsCaseInsensitiveOrder)
{
    // The names are written in reverse of the order expected in the list. A single stored key is
    // enough for a section to be listed as a preset.
    for (const char* name : {"beta", "Alpha"}) {
        char section[260];
        MakeCrossfadePresetSection(section, name);
        WriteValue(section, "FadeOutStart", "0:00:00.000");
    }
    struct Case
    {
        const char* typed;
        bool ok;
        std::vector<std::string> alerts;
        const char* selectedAfter;
    } cases[] = {
        // Cancelled: back to the first entry.
        {"", false, {}, "< Select Preset / Actions >"},
        // Blank: refused, back to the first entry.
        {"   ", true, {"Invalid Preset Name | Please input a valid name."}, "< Select Preset / Actions >"},
    };
    for (const Case& c : cases) {
        prompts.alerts.clear();
        EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
            // The answers are queued before the choice because "Save Preset" asks for the name
            // while Choose is still running.
            prompts.Queue({{c.typed, c.ok}});
            Choose(d, "Save Preset");
            EXPECT_EQ(Selected(d), c.selectedAfter) << c.typed;
            // Both the visible selection and the remembered index return to 0, so a later action
            // does not start from "Save Preset".
            EXPECT_EQ(d.lastPresetIndex, 0);
            d.OnChildCommand(kCmdCancel, 0);
        }));
        EXPECT_EQ(prompts.alerts, c.alerts) << c.typed;
    }

    // A fixed entry in another letter case is refused and the name asked again;
    // the next name is trimmed and saved.
    prompts.alerts.clear();
    std::vector<std::string> before, after;
    EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
        before = Entries(d);
        // A length and a curve that differ from the defaults show that the preset takes the fields
        // as they stand, not the section's values.
        d.SetNumber(kXfFadeOutLengthId, 3250);
        d.SetListIndex(kXfFadeOutCurveId, 1);
        // The two names are used in order: the first collides with "Save Preset" when letter case
        // is ignored, the second answers the repeated prompt.
        prompts.Queue({{"save preset", true}, {"  Gamma  ", true}});
        Choose(d, "Save Preset");
        after = Entries(d);
        EXPECT_EQ(Selected(d), "Gamma");
        // The remembered index moves to the new entry, here 9, past six fixed entries, a
        // separator, "Alpha" and "beta".
        EXPECT_EQ(d.lastPresetIndex, d.presetList->selected);
        d.OnChildCommand(kCmdCancel, 0);
    }));
    EXPECT_EQ(before, (std::vector<std::string>{"< Select Preset / Actions >", "Restore Defaults",
                                                "Use Last Saved", "Smooth Crossfade At Center",
                                                "Mirror Fade Of Fade Out", "Mirror Fade Of Fade In", "",
                                                "Alpha", "beta", "", "Save Preset", "Delete Preset"}));
    // "Gamma" is what proves the ordering. By byte value a capital G sorts before a small b, so a
    // case-sensitive sort would put it between "Alpha" and "beta".
    EXPECT_EQ(after, (std::vector<std::string>{
                         "< Select Preset / Actions >", "Restore Defaults", "Use Last Saved",
                         "Smooth Crossfade At Center", "Mirror Fade Of Fade Out", "Mirror Fade Of Fade In",
                         "", "Alpha", "beta", "Gamma", "", "Save Preset", "Delete Preset"}));
    EXPECT_EQ(prompts.alerts,
              (std::vector<std::string>{
                  "Invalid Preset Name | You are not allowed to have a user preset name 'save "
                  "preset' same as Klangor's given preset name"}));
    EXPECT_EQ(prompts.promptTitles.back(), "Enter Preset Name");
    // The dialog was cancelled, yet the preset is stored: saving one takes effect at once and does
    // not wait for OK.
    EXPECT_EQ(ReadSettingInt("EffectPresets/Crossfade/Gamma", "FadeOutTimeMS", -1), 3250);
    EXPECT_EQ(ReadSettingInt("EffectPresets/Crossfade/Gamma", "FadeOutInterPolation", -1), 1);
    EXPECT_EQ(ReadSettingInt("CrossFade", "FadeOutTimeMS", -1), -1) << "presets never write the section";
}

TEST_F(CrossfadeDialogTest, NamesTheSettingsLevelCannotHoldAreRefusedAndAskedAgain)
{
    // Each would be listed and then never found again (a "/" makes two levels).
    // (The prompt's field already keeps texts to valid UTF-8 of a short length.)
    const std::string cases[] = {"Warm/Soft", "/", "Tab\there", "Bell\x07"};
    for (const std::string& typed : cases) {
        SCOPED_TRACE(typed);
        prompts.alerts.clear();
        std::vector<std::string> entries;
        EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
            prompts.Queue({{typed, true}, {"", false}}); // refused, then cancelled
            Choose(d, "Save Preset");
            entries = Entries(d);
            d.OnChildCommand(kCmdCancel, 0);
        }));
        EXPECT_EQ(prompts.alerts, std::vector<std::string>{"Invalid Preset Name | Please input a valid name."});
        EXPECT_EQ(std::count(entries.begin(), entries.end(), std::string("Save Preset")), 1);
        // Nine is the list without user presets: six fixed entries, one separator, then "Save
        // Preset" and "Delete Preset". The first user preset would add itself and a second
        // separator.
        EXPECT_EQ(entries.size(), 9u) << "no user preset was added";
    }
    // A name of any script is kept as typed.
    EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
        prompts.Queue({{"Dämmerung – sanft", true}});
        Choose(d, "Save Preset");
        EXPECT_EQ(Selected(d), "Dämmerung – sanft");
        d.OnChildCommand(kCmdCancel, 0);
    }));
}

TEST_F(CrossfadeDialogTest, OverwritingLoadingAndDeletingPresets)
{
    char section[260];
    MakeCrossfadePresetSection(section, "Warm");
    // Three different starts are in play: 5 s in the preset, 30 s in the section and 2 s typed
    // into the field. Reading 2000 after loading can only mean that the field was left alone.
    WriteValue(section, "FadeOutStart", "0:00:05.000");
    WriteValue(section, "FadeOutTimeMS", "700");
    WriteValue(section, "FadeInTimeMS", "900");
    WriteValue(section, "GapTimeMS", "-100");
    WriteValue(section, "FadeInInterPolation", "3");
    WriteValue("CrossFade", "FadeOutStart", "0:00:30.000");

    EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
        // Loading keeps the start times.
        Type(d, kXfFadeOutStartId, "0:00:02.000");
        Choose(d, "Warm");
        EXPECT_EQ(d.GetNumber(kXfFadeOutLengthId), 700);
        EXPECT_EQ(d.GetNumber(kXfFadeInLengthId), 900);
        EXPECT_EQ(d.GetNumber(kXfGapId), -100);
        EXPECT_EQ(d.GetListIndex(kXfFadeInCurveId), 3);
        EXPECT_EQ(d.GetTimeField(kXfFadeOutStartId), 2000);

        // "No" asks again; "Overwrite" writes and keeps the list as it was.
        const std::vector<std::string> entries = Entries(d);
        d.SetNumber(kXfFadeOutLengthId, 1234);
        // Answers are button positions, as the button lists checked below show: 1 is "No" and 0 is
        // "Overwrite". "WARM" meets the existing "Warm" regardless of case, is declined, and the
        // second name is then confirmed.
        prompts.answers = {1, 0};
        prompts.Queue({{"WARM", true}, {"Warm", true}});
        Choose(d, "Save Preset");
        EXPECT_EQ(Entries(d), entries);
        EXPECT_EQ(Selected(d), "Warm");

        // Delete acts on the entry selected before it.
        prompts.answers = {0};
        // Choosing the entry makes "Delete Preset" itself the selection, so the target has to come
        // from the remembered index, which the save just before left on "Warm".
        Choose(d, "Delete Preset");
        EXPECT_EQ(Selected(d), "< Select Preset / Actions >");
        d.OnChildCommand(kCmdCancel, 0);
    }));
    // The alerts of the whole run in order. Each question quotes the name as typed, not as stored.
    EXPECT_EQ(prompts.alerts,
              (std::vector<std::string>{
                  "Preset Already Exists | The preset 'WARM' already exists. Do you want to overwrite it?",
                  "Preset Already Exists | The preset 'Warm' already exists. Do you want to overwrite it?",
                  "Delete Preset | Delete preset 'Warm'?"}));
    EXPECT_EQ(prompts.alertButtons[0], (std::vector<std::string>{"Overwrite", "No"}));
    EXPECT_EQ(prompts.alertButtons[2], (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_FALSE(CrossfadePresetExists("Warm"));
    EXPECT_EQ(ReadSettingInt(section, "FadeOutTimeMS", -1), -1) << "every key of the preset went";

    // With an action selected before, Delete deletes nothing and asks nothing.
    WriteValue(section, "FadeOutStart", "0:00:05.000");
    prompts.alerts.clear();
    EXPECT_FALSE(Run("CrossFade", [&](CrossfadeDialog& d) {
        Choose(d, "Mirror Fade Of Fade In");
        Choose(d, "Delete Preset");
        d.OnChildCommand(kCmdCancel, 0);
    }));
    EXPECT_TRUE(prompts.alerts.empty());
    EXPECT_TRUE(CrossfadePresetExists("Warm"));
}

} // namespace
