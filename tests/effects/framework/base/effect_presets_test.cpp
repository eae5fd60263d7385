/*
 * Checks how an effect's user presets are named, stored and listed, and how the pull-down's
 * command entries save and delete them. Two plain tests run name escaping and unescaping over
 * tables of cases. The others share a fixture that opens a window with two factory entries,
 * attaches a preset list to it and answers alerts from a queue. Its Save helper posts the prompt's
 * answer to the run loop before it triggers the command, because the prompt blocks in a modal
 * loop. Results are read back from a temporary settings store, from the list's entries and from
 * the selection.
 */
#include "effects/framework/base/effect_presets.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(PresetNameEscaping, KeepsTheSafeSetAndEscapesTheRestUpperCase)
{
    // Escaping works byte by byte, so a character of two UTF-8 bytes becomes two escapes. The
    // percent sign is escaped too, which keeps the way back unambiguous: "50%" is stored as
    // "50%25" and not taken for the start of an escape.
    struct Case
    {
        std::string name, escaped;
    } cases[] = {
        {"My Preset", "My%20Preset"},
        {"a/b", "a%2Fb"},
        {"AZaz09!-._~", "AZaz09!-._~"},
        {"a+b\\c", "a%2Bb%5Cc"},
        {"\xC3\xBC", "%C3%BC"},
        {"50%", "50%25"},
        // 86 escapes make 258 characters; the 87th is cut after its '%'.
        {std::string(100, ' '),
         [] {
             std::string s;
             // 86 escapes and a lone percent sign are 259 characters, which together with the
             // terminator fill the 260 bytes of the output buffer.
             for (int i = 0; i < 86; ++i)
                 s += "%20";
             return s + "%";
         }()},
    };
    for (const Case& c : cases) {
        char out[260];
        EXPECT_EQ(std::string(EscapePresetName(out, c.name.c_str())), c.escaped) << c.name;
        char back[260];
        // The cut name is left out of the round trip, since its text holds only 86 of the 100
        // spaces.
        if (c.escaped.size() < 259) {
            EXPECT_EQ(std::string(UnescapePresetName(back, out)), c.name) << "round trip of " << c.name;
        }
    }
}

TEST(PresetNameEscaping, UnescapingTakesPlusBothCasesAndStopsAtACutEscape)
{
    // A plus reads as a space, an escape cut off at the end is dropped with its percent sign, and
    // "%00" adds nothing, so it cannot end the name early. A character that is no hex digit counts
    // as 0: "%G1" gives the byte 1, and "%zzq" gives a zero byte, which is dropped, and then "q".
    struct Case
    {
        const char* text;
        std::string name;
    } cases[] = {
        {"a+b", "a b"}, {"a%2fb", "a/b"},   {"a%2Fb", "a/b"}, {"%41%42", "AB"},
        {"ab%", "ab"},  {"ab%4", "ab"},     {"x%00y", "xy"},  {"%G1", "\x01"},
        {"%zzq", "q"},  {"plain", "plain"}, {"", ""},
    };
    for (const Case& c : cases) {
        char out[260];
        EXPECT_EQ(std::string(UnescapePresetName(out, c.text)), c.name) << c.text;
    }
}

constexpr int32_t kCombo = 3001;

// A dialog of the "Echo" effect with two factory entries; a preset holds one value.
struct EchoPresets : KREffectPresetList
{
    int32_t GetPresetComboId() override { return kCombo; }
    // Has to match the two entries that SetUp puts into the pull-down, because user presets are
    // counted from there on.
    int32_t GetFactoryPresetCount() override { return 2; }
    void WritePresetValues() override
    {
        char key[260];
        // The section is built from currentName, so the value lands under the preset that is being
        // saved.
        WriteSettingString(kSettingsCurrentUser, MakePresetKey(key, currentName), "Gain", gain.c_str());
    }
    // Only notes which preset was asked for; gain keeps its value.
    void ReadPresetValues(const char* name) override { readNames.push_back(name); }
    std::string gain = "0.5";
    std::vector<std::string> readNames;
};

std::string ReadValue(const char* section, const char* name)
{
    char out[260];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
    return out;
}

class EffectPresetsTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Entered before the window and the presets exist, so that whatever they read or write
        // goes to the temporary store.
        ASSERT_TRUE(config_.Enter("presets"));
        window.Open({100, 100, 400, 200});
        LPullDownList::CreateAt(&window, kCombo, 10, 10, 200);
        LPullDownList::AddItem(window.view.get(), kCombo, "Default");
        LPullDownList::AddItem(window.view.get(), kCombo, "Slow");
        presets.AttachPresetOwner(&window, "Echo", nullptr);
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back(a.messageText + " | " + a.informativeText);
            alertButtons.push_back(a.buttons);
            alertStyles.push_back(a.style);
            // Takes the next queued answer, 0 for the first button and 1 for the second. With the
            // queue empty the first button is pressed, so a test only queues answers where the
            // choice matters.
            int answer = answers.empty() ? 0 : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            a.Respond(platform::kAlertFirstButton + answer);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        window.DestroyWindow();
        config_.Leave();
        ToolkitUi::TearDown();
    }

    // Appends the two command entries as the dialog's Create does.
    void AddCommandEntries()
    {
        // The order matters: Save finds its entry as the last but one and the delete tests find
        // theirs as the last. User presets already stored have to be in the list before this call.
        LPullDownList::AddItem(window.view.get(), kCombo, kPresetSaveEntry);
        LPullDownList::AddItem(window.view.get(), kCombo, kPresetDeleteEntry);
        presets.UpdateSeparators();
    }

    // The entries as the menu shows them, "-" for a separator.
    std::string Entries()
    {
        auto* list = dynamic_cast<platform::PopUpButton*>(LControl::Find(window.view.get(), kCombo));
        std::string s;
        // Starts at 1, so the menu's item 0 is not part of the text.
        for (size_t i = 1; i < list->items.size(); ++i)
            s +=
                (s.empty() ? "" : "|") + (list->items[i].separator ? std::string("-") : list->items[i].title);
        return s;
    }
    // Indices here leave separators out. In "Default|Slow|-|My Preset" the user preset has index
    // 2, not 3.
    int Selected() { return LPullDownList::GetSelectedIndex(window.view.get(), kCombo); }
    void Select(int index) { LPullDownList::SetSelectedIndex(window.view.get(), kCombo, index); }

    // Types the name into the prompt that the next modal loop shows and
    // presses OK (or Cancel), recording what the prompt showed.
    void AnswerPrompt(const std::string& name, bool ok = true)
    {
        // Posted before the prompt exists, so it runs once the modal loop takes events. The name
        // is captured by value because the caller may have returned by then.
        platform::RunLoop::Post([this, name, ok] { Answer(name, ok, 0); });
    }
    void Answer(const std::string& name, bool ok, int tries)
    {
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        LWindow* prompt = modal ? GetBoundWindow(modal->ContentView()) : nullptr;
        // If the prompt is not up yet, the attempt is posted again instead of waiting here, since
        // blocking would hold up the loop that has to show it. After 100 further tries it gives
        // up.
        if (!prompt) {
            if (tries < 100)
                platform::RunLoop::Post([this, name, ok, tries] { Answer(name, ok, tries + 1); });
            return;
        }
        // The texts are copied before the button is pressed, while the prompt's controls are still
        // there.
        promptTitle = modal->Title();
        promptLabel =
            dynamic_cast<platform::TextLabel*>(LControl::Find(prompt->view.get(), kPromptLabelId))->text;
        promptOk = dynamic_cast<platform::Button*>(LControl::Find(prompt->view.get(), kCmdOK))->title;
        LTextField::SetText(prompt, kPromptInputId, name.c_str());
        dynamic_cast<platform::Button*>(LControl::Find(prompt->view.get(), ok ? kCmdOK : kCmdCancel))
            ->PerformClick();
    }
    void Save(const std::string& name, std::vector<int> alertAnswers = {})
    {
        // Replaces whatever is left in the queue, so each Save starts with its own answers.
        answers = alertAnswers;
        AnswerPrompt(name);
        // The answer is already posted at this point, because OnComboChanged does not return until
        // the prompt is closed. With the four entries of a fresh list, index 2 is the save
        // command.
        Select(LPullDownList::GetItemCount(window.view.get(), kCombo) - 2);
        presets.OnComboChanged();
    }

    // Reads the file itself and not through the settings calls, which shows that the preset has
    // reached the disk.
    std::string SettingsFile()
    {
        std::ifstream in(config_.Folder() + "/com.orvosoftware.klangor.plist");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    RecordingWindow window;
    EchoPresets presets;
    std::vector<std::string> alerts;
    std::vector<std::vector<std::string>> alertButtons;
    std::vector<unsigned> alertStyles;
    std::vector<int> answers; // 0 first button, 1 second
    std::string promptTitle, promptLabel, promptOk;
    fwtest::ConfigSandbox config_;
};

TEST_F(EffectPresetsTest, SavingTheFirstPresetWritesCountNameAndValues)
{
    AddCommandEntries();
    EXPECT_EQ(Entries(), "Default|Slow|-|Save Preset...|Delete Preset");
    Save("My Preset");
    EXPECT_EQ(promptTitle, "Enter User Preset Name");
    EXPECT_EQ(promptLabel, "User Preset:");
    EXPECT_EQ(promptOk, "Save");
    EXPECT_TRUE(alerts.empty());
    // The effect's section holds the count and, under numbers from 0, the escaped names. The
    // values lie in a section of their own, named after the preset.
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "1");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "0"), "My%20Preset");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\My%20Preset", "Gain"), "0.5");
    EXPECT_EQ(Entries(), "Default|Slow|-|My Preset|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(presets.selectedPreset, 2);
    EXPECT_NE(SettingsFile().find("My%20Preset"), std::string::npos) << SettingsFile();

    // A name with a slash is one escaped level and comes back as typed.
    Save("a/b");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "1"), "a%2Fb");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\a%2Fb", "Gain"), "0.5");
    EXPECT_EQ(Entries(), "Default|Slow|-|My Preset|a/b|-|Save Preset...|Delete Preset");
}

TEST_F(EffectPresetsTest, FactoryNamesAndCancelledPromptsChangeNothing)
{
    AddCommandEntries();
    Select(1);
    // Set along with the list's selection, because choosing a command entry moves the list away
    // from it and this field is what the selection is put back from.
    presets.selectedPreset = 1;
    Save("Slow");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "Klangor | You are not allowed to have a user preset name 'Slow' same as Klangor's given "
              "preset name");
    EXPECT_EQ(alertStyles[0], 2u);
    EXPECT_EQ(alertButtons[0], std::vector<std::string>{"OK"});
    EXPECT_EQ(Selected(), 1) << "the previous selection comes back";

    // The command entries' own texts are refused the same way.
    Save(kPresetSaveEntry);
    EXPECT_EQ(alerts.size(), 2u);

    answers.clear();
    AnswerPrompt("Later", false);
    // Done by hand because Save presses OK in the prompt.
    Select(LPullDownList::GetItemCount(window.view.get(), kCombo) - 2);
    presets.OnComboChanged();
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "<none>");
    EXPECT_EQ(Entries(), "Default|Slow|-|Save Preset...|Delete Preset");
}

TEST_F(EffectPresetsTest, OverwriteMovesTheNameToTheEndAndNoKeepsIt)
{
    AddCommandEntries();
    Save("A");
    Save("B");
    Save("C");
    presets.gain = "0.9";
    // The gain has already changed to 0.9, so reading 0.5 afterwards proves that "No" wrote
    // nothing.
    Save("A", {1}); // "No"
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Preset Already Exists | 'A'  already exists. Do you want to overwrite it?");
    EXPECT_EQ((alertButtons[0]), (std::vector<std::string>{"Overwrite", "No"}));
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "0"), "A");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\A", "Gain"), "0.5");

    // Overwriting removes the old entry and appends the name again: A, B, C becomes B, C, A with
    // the count still 3. Behind the two factory entries A then has index 4.
    Save("A", {0}); // "Overwrite"
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "3");
    struct Case
    {
        const char* number;
        const char* name;
    } cases[] = {{"0", "B"}, {"1", "C"}, {"2", "A"}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadValue("EffectPresets\\Echo", c.number), c.name) << c.number;
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\A", "Gain"), "0.9");
    EXPECT_EQ(Entries(), "Default|Slow|-|B|C|A|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 4);
}

TEST_F(EffectPresetsTest, DeletingTheSecondOfThreeMovesTheThirdDown)
{
    AddCommandEntries();
    Save("A");
    Save("B");
    Save("C");
    // Deleting works on this field, since the list's own selection is on the delete command by
    // then. Index 3 is B, after Default, Slow and A.
    presets.selectedPreset = 3; // B
    answers = {0};
    Select(LPullDownList::GetItemCount(window.view.get(), kCombo) - 1);
    presets.OnComboChanged();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Delete Preset | Delete preset 'B'?");
    EXPECT_EQ((alertButtons[0]), (std::vector<std::string>{"Delete Preset", "Cancel"}));
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "2");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "0"), "A");
    // The numbers close up: C moves from 2 to 1 and key 2 disappears. Its values need no move,
    // because their section goes by name and not by number.
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "1"), "C");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "2"), "<none>");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\B", "Gain"), "<none>");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\C", "Gain"), "0.5");
    EXPECT_EQ(Entries(), "Default|Slow|-|A|C|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 0);

    // A factory entry cannot be deleted.
    presets.selectedPreset = 1;
    Select(LPullDownList::GetItemCount(window.view.get(), kCombo) - 1);
    presets.OnComboChanged();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1],
              "Delete Not Permitted | You can't delete the 'Klangor' Preset. You are only allowed to "
              "delete the user-defined presets.");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "2");
    EXPECT_EQ(Selected(), 1);
}

TEST_F(EffectPresetsTest, DeleteStoredPresetMatchesTheNameExactly)
{
    // "a" and "A" are two presets; deleting one leaves the other whole.
    WriteSettingInt("EffectPresets\\Echo", "PresetCount", 3);
    // "A" stands before "a" and "ab" after it, so a match that ignored case or compared only the
    // beginning would remove the wrong preset.
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Echo", "0", "A");
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Echo", "1", "a");
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Echo", "2", "ab");
    for (const char* name : {"A", "a", "ab"}) {
        std::string section = std::string("EffectPresets\\Echo\\") + name;
        WriteSettingString(kSettingsCurrentUser, section.c_str(), "Gain", name);
    }
    // An unknown name leaves the count as it is.
    presets.DeleteStoredPreset("missing");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "3");

    presets.DeleteStoredPreset("a");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "PresetCount"), "2");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "0"), "A");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo", "1"), "ab");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\A", "Gain"), "A");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\a", "Gain"), "<none>");
    EXPECT_EQ(ReadValue("EffectPresets\\Echo\\ab", "Gain"), "ab");
}

TEST_F(EffectPresetsTest, StoredListFillsThePullDownSkippingEmptyValues)
{
    WriteSettingInt("EffectPresets\\Echo", "PresetCount", 3);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Echo", "0", "a+b");
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Echo", "1", "");
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Echo", "2", "x%2Fy");
    // Runs before the command entries are added because it appends to the end of the list. Two of
    // the three stored entries appear, as the one without a name is skipped.
    presets.AddUserPresets();
    AddCommandEntries();
    EXPECT_EQ(Entries(), "Default|Slow|-|a b|x/y|-|Save Preset...|Delete Preset");

    Select(2);
    presets.ApplySelectedPreset();
    // The preset is read by its unescaped name: stored as "a+b", it is asked for as "a b".
    EXPECT_EQ(presets.readNames, std::vector<std::string>{"a b"});
    EXPECT_EQ(presets.selectedPreset, 2);

    // Without an effect name there are no keys and no presets.
    EchoPresets unnamed;
    unnamed.AttachPresetOwner(&window, "", nullptr);
    char key[260];
    EXPECT_STREQ(unnamed.MakePresetKey(key, "x"), "");
    EXPECT_EQ(unnamed.GetUserPresetCount(), 0);
}

} // namespace
