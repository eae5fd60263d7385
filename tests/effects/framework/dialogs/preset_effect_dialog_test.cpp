// The managed preset list of an effect dialog, without a display, in a
// temporary settings store: its rows and separators with and without factory
// and user presets, "Restore Defaults" applying again when chosen again, the
// restore button, the save loop (trimmed names, built-in names refused,
// overwrite or ask again, cancel), delete from the fourth row on only, and
// the flat entry shown once.

#include "effects/framework/dialogs/preset_effect_dialog.h"

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The null pointer ends the list. In the menu these names take rows 3 and 4, after the three fixed
// rows.
constexpr const char* kTwoFactory[] = {"Soft", "Hard", nullptr};

LSoundSource Silence()
{
    return LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(4410, 0.0f), 1.0f));
}

// A dialog of one integer value; it records what the preset list asked of it.
struct ToyDialog : KRPresetEffectDialog
{
    // 124 is the command id of the restore button, which a test sends by hand. Only the pointer to
    // the factory list is kept, so the array must outlive the dialog.
    explicit ToyDialog(const char* const* factory)
        : KRPresetEffectDialog(Silence(), Silence(), nullptr, "Toy", true, 124), factory(factory)
    {
    }
    // The window is destroyed here, while the object is still a whole ToyDialog. In the base
    // destructor, virtual calls would no longer reach the overrides below.
    ~ToyDialog() override
    {
        if (IsAlive())
            DestroyWindow();
    }
    void BuildControls() override { BuildPresetRow(factory); }
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override { out = *input; }
    // This name selects the settings section, so user presets live under "EffectPresets\\Toy".
    const char* GetPresetName() override { return "Toy"; }
    void RestoreDefaults() override
    {
        // The counter shows a repeated restore, which the value alone would hide because it is 10
        // after each one.
        ++defaults;
        value = 10;
    }
    void RestorePreviouslyUsed() override
    {
        ++previous;
        value = 5;
    }
    void WritePresetValues(const char* key) override { WriteSettingInt(key, "Value", value); }
    // The key is the preset's own section, such as "EffectPresets\\Toy\\Mine". The fallback -1
    // differs from the values the tests store, so a failed read shows up.
    void ReadPresetValues(const char* key) override { value = ReadSettingInt(key, "Value", -1); }
    void ApplyFactoryPreset(const char* name) override { applied.push_back(name); }

    const char* const* factory;
    int value = 0, defaults = 0, previous = 0;
    std::vector<std::string> applied;
};

// Runs a ToyDialog against a sandboxed settings store, with message boxes and name prompts
// answered by PresetPrompts. Tests pick rows through Choose and Save, then compare the menu, the
// dialog's counters and the stored entries.
class PresetDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("presetdialog"));
        prompts.Install();
    }
    void TearDown() override
    {
        // The dialog goes first, while the store and the alert presenter it may use are still in
        // place.
        dialog.reset();
        prompts.Uninstall();
        // The prompt helper posts polls that hold a pointer to it, and it is a member of this
        // fixture. They are run out here so that none fires after the fixture is gone.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    ToyDialog* Open(const char* const* factory = kTwoFactory, bool flat = false, bool blocked = false)
    {
        dialog = std::make_unique<ToyDialog>(factory);
        // The flat flags are set before the window is created and the preset row is built.
        dialog->flatWanted = flat;
        dialog->flatBlocked = blocked;
        EXPECT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 500, 300, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        return dialog.get();
    }
    platform::View* V() { return dialog->view.get(); }
    // The rows as the menu shows them, "-" for a separator.
    std::string Rows()
    {
        auto* list = dynamic_cast<platform::PopUpButton*>(LControl::Find(V(), kPresetRowComboId));
        std::string s;
        // Item 0 of the pop-up is not a row, so the text starts at item 1 with "Select Preset".
        for (size_t i = 1; i < list->items.size(); ++i)
            s +=
                (s.empty() ? "" : "|") + (list->items[i].separator ? std::string("-") : list->items[i].title);
        return s;
    }
    // Row numbers skip separators: in "Select Preset|Restore Defaults|Previously
    // Used|Soft|Hard|-|Mine" the row of Mine is 5, not 6. Choose and Count use the same numbering.
    int Selected() { return LPullDownList::GetSelectedIndex(V(), kPresetRowComboId); }
    int Count() { return LPullDownList::GetItemCount(V(), kPresetRowComboId); }
    void Choose(int row)
    {
        // Selecting the row and reporting the change are two steps; the command is what makes the
        // dialog act on the row.
        LPullDownList::SetSelectedIndex(V(), kPresetRowComboId, row);
        dialog->OnCommand(kPresetRowChangedCommand, 0);
    }
    void Save(std::vector<std::pair<std::string, bool>> names, std::vector<int> answers = {})
    {
        // Answers and names must be queued before the row is chosen, because the prompts are modal
        // and run inside Choose. An answer of 0 presses the first button and 1 the second; with
        // none left the first is pressed.
        prompts.answers.assign(answers.begin(), answers.end());
        prompts.Queue(std::move(names));
        // "Save Preset..." is the second row from the end, before "Delete Preset".
        Choose(Count() - 2);
    }
    std::string Stored(const char* section, const char* name)
    {
        char out[260];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
        return out;
    }

    fwtest::ConfigSandbox config;
    fwtest::PresetPrompts prompts;
    std::unique_ptr<ToyDialog> dialog;
};

TEST_F(PresetDialogTest, RowsAndSeparators)
{
    struct Case
    {
        const char* const* factory;
        // Names as they stand in the store: "Our%20Own" is shown as "Our Own", and an empty name
        // gets no row although PresetCount includes it.
        std::vector<std::string> stored;
        std::string rows;
    } cases[] = {
        {kTwoFactory,
         {},
         "Select Preset|Restore Defaults|Previously Used|Soft|Hard|-|Save Preset...|Delete Preset"},
        {nullptr, {}, "Select Preset|Restore Defaults|Previously Used|-|Save Preset...|Delete Preset"},
        {kTwoFactory,
         {"Mine", "Our%20Own", ""},
         "Select Preset|Restore Defaults|Previously Used|Soft|Hard|-|Mine|Our Own|-|Save Preset...|Delete "
         "Preset"},
        {nullptr,
         {"Mine"},
         "Select Preset|Restore Defaults|Previously Used|-|Mine|-|Save Preset...|Delete Preset"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's entries, so a shorter list does not inherit its names.
        DeleteSettingsSectionExact(kSettingsCurrentUser, "EffectPresets\\Toy");
        WriteSettingInt("EffectPresets\\Toy", "PresetCount", int(c.stored.size()));
        for (size_t i = 0; i < c.stored.size(); ++i)
            WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Toy", std::to_string(i).c_str(),
                               c.stored[i].c_str());
        Open(c.factory);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Selected(), 0);
        EXPECT_TRUE(dialog->offersPresets);
        // Closes this dialog before the next case rewrites the store.
        dialog.reset();
    }
}

TEST_F(PresetDialogTest, RestoreDefaultsAppliesAgainOtherRowsOnce)
{
    Open();
    Choose(1);
    Choose(1);
    EXPECT_EQ(dialog->defaults, 2);
    EXPECT_EQ(dialog->value, 10);
    EXPECT_TRUE(dialog->IsWaveformStale());
    Choose(3);
    Choose(3);
    // The second choice of row 3 found it already current, so "Soft" was applied once. Row 2
    // behaves the same below.
    EXPECT_EQ(dialog->applied, std::vector<std::string>{"Soft"});
    Choose(2);
    Choose(2);
    EXPECT_EQ(dialog->previous, 1);
    EXPECT_EQ(dialog->value, 5);
    // The restore button selects the row and applies it.
    dialog->OnCommand(124, 0);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(dialog->defaults, 3);
    EXPECT_EQ(dialog->value, 10);
}

TEST_F(PresetDialogTest, SaveLoopRefusesBuiltInNamesAndAsksAgain)
{
    Open();
    dialog->value = 42;
    // The blank name just asks again, the two built-in names each bring an alert first, and the
    // last one is saved. That makes four prompts but two alerts.
    Save({{"   ", true}, {" Restore Defaults ", true}, {"Select Preset", true}, {"  Mine  ", true}});
    EXPECT_TRUE(prompts.prompts.empty());
    ASSERT_EQ(prompts.promptTitles.size(), 4u);
    EXPECT_EQ(prompts.promptTitles[0], "Enter Preset Name");
    EXPECT_EQ(prompts.promptOkCaptions[0], "OK");
    ASSERT_EQ(prompts.alerts.size(), 2u);
    // The alert quotes the name without the spaces typed around it, so trimming comes before the
    // comparison.
    EXPECT_EQ(prompts.alerts[0], "Invalid Preset Name | You are not allowed to have a user preset name "
                                 "'Restore Defaults' same as Klangor's given preset name");
    EXPECT_EQ(prompts.alertButtons[0], std::vector<std::string>{"OK"});
    EXPECT_EQ(Stored("EffectPresets\\Toy", "PresetCount"), "1");
    EXPECT_EQ(Stored("EffectPresets\\Toy", "0"), "Mine");
    EXPECT_EQ(Stored("EffectPresets\\Toy\\Mine", "Value"), "42");
    EXPECT_EQ(
        Rows(),
        "Select Preset|Restore Defaults|Previously Used|Soft|Hard|-|Mine|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 5);
    EXPECT_STREQ(dialog->currentName, "Mine");

    // "No" asks again; cancelling then leaves everything as it was.
    dialog->value = 7;
    Save({{"Mine", true}, {"", false}}, {1});
    // The helper's records add up over the whole test, so this alert is number 2 after the two
    // above, and the prompts go from 4 to 6.
    ASSERT_EQ(prompts.alerts.size(), 3u);
    EXPECT_EQ(prompts.alerts[2],
              "Preset Already Exists | The preset 'Mine' already exists. Do you want to overwrite it?");
    EXPECT_EQ((prompts.alertButtons[2]), (std::vector<std::string>{"Overwrite", "No"}));
    EXPECT_EQ(prompts.promptTitles.size(), 6u);
    // The dialog already holds 7, so 42 shows that nothing was written.
    EXPECT_EQ(Stored("EffectPresets\\Toy\\Mine", "Value"), "42");
    EXPECT_EQ(Selected(), 5) << "the current preset's row comes back";

    // "Overwrite" keeps one row and one entry, with the new value.
    Save({{"Mine", true}}, {0});
    EXPECT_EQ(Stored("EffectPresets\\Toy", "PresetCount"), "1");
    EXPECT_EQ(Stored("EffectPresets\\Toy\\Mine", "Value"), "7");
    EXPECT_EQ(
        Rows(),
        "Select Preset|Restore Defaults|Previously Used|Soft|Hard|-|Mine|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 5);

    // A saved preset is read back by its key.
    Choose(1);
    // Sets the value to 10 and leaves row 5, so the 7 read next can only come from the store.
    EXPECT_EQ(dialog->value, 10);
    Choose(5);
    EXPECT_EQ(dialog->value, 7);
}

TEST_F(PresetDialogTest, DeleteOnlyFromTheFourthRowAndUserPresetsOnly)
{
    // The preset is stored before Open, since the menu is built from the store as the dialog
    // opens.
    WriteSettingInt("EffectPresets\\Toy", "PresetCount", 1);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Toy", "0", "Mine");
    WriteSettingInt("EffectPresets\\Toy\\Mine", "Value", 3);
    Open();
    // Taken while Mine is listed: eight rows, so delete is row 7. The number is no longer right
    // once Mine is deleted.
    const int deleteRow = Count() - 1;
    for (int row : {0, 1, 2}) {
        Choose(row);
        Choose(deleteRow);
        // The three fixed rows are passed over without a message, and the selection returns to the
        // row chosen before.
        EXPECT_TRUE(prompts.alerts.empty()) << row;
        EXPECT_EQ(Selected(), row) << row;
    }
    // Row 4 is the factory preset "Hard": from here on delete answers with a message, but refuses
    // presets that are not the user's.
    Choose(4);
    Choose(deleteRow);
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0], "Delete Not Permitted | You can't delete the 'Klangor' Preset. You are only "
                                 "allowed to delete the user-defined presets.");
    EXPECT_EQ(Selected(), 4);

    Choose(5);
    EXPECT_EQ(dialog->value, 3);
    prompts.answers = {1}; // "Cancel"
    Choose(deleteRow);
    EXPECT_EQ(prompts.alerts.back(), "Delete Preset | Delete preset 'Mine'?");
    EXPECT_EQ((prompts.alertButtons.back()), (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(Stored("EffectPresets\\Toy", "PresetCount"), "1");
    EXPECT_EQ(Selected(), 5);

    prompts.answers = {0};
    Choose(deleteRow);
    EXPECT_EQ(Stored("EffectPresets\\Toy", "PresetCount"), "0");
    // The preset's own section goes along with its place in the list.
    EXPECT_EQ(Stored("EffectPresets\\Toy\\Mine", "Value"), "<none>");
    EXPECT_EQ(Rows(),
              "Select Preset|Restore Defaults|Previously Used|Soft|Hard|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 0);
    EXPECT_STREQ(dialog->currentName, "");
}

TEST_F(PresetDialogTest, FlatEntryReplacesRestoreDefaultsOnceUnlessBlocked)
{
    Open(kTwoFactory, true);
    // The first 30 characters cover the first two rows: 14 for "Select Preset|" and 16 for
    // "Restore Defaults". The flat text is not there yet; it appears once another row has been
    // chosen.
    EXPECT_EQ(Rows().substr(0, 30), "Select Preset|Restore Defaults");
    Choose(3);
    EXPECT_EQ(Rows(),
              "Select Preset|Set Flat (Default)|Previously Used|Soft|Hard|-|Save Preset...|Delete Preset");
    EXPECT_EQ(Selected(), 3);
    Choose(4);
    Choose(1);
    // Further choices, including row 1 itself, leave a single flat entry, and that row still runs
    // RestoreDefaults.
    EXPECT_EQ(Rows(),
              "Select Preset|Set Flat (Default)|Previously Used|Soft|Hard|-|Save Preset...|Delete Preset");
    EXPECT_EQ(dialog->defaults, 1);
    // The new text is a built-in name too.
    Save({{"Set Flat (Default)", true}, {"", false}});
    EXPECT_EQ(prompts.alerts.size(), 1u);
    dialog.reset();

    // With flatBlocked set as well, choosing a preset leaves the old text in place.
    Open(kTwoFactory, true, true);
    Choose(3);
    EXPECT_EQ(Rows().substr(0, 30), "Select Preset|Restore Defaults");
}

} // namespace
