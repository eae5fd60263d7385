// The settings step of a list command headless: each dialog started from the
// command's block, the confirmed values back in the block, the marks after
// the step, and the steps that end without touching anything.

#include "batch/command_settings.h"

#include "batch/command_blocks.h"
#include "batch/command_descriptions.h"
#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/commands/fades/fade_dialogs.h"
#include "effects/framework/dialogs/modulation_dialogs.h"
#include "effects/plugins/host/plugin_effect_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/file_panel.h"
#include "tests/batch/batch_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pa = platform::audio;

using batchtest::Command;
using batchtest::PutLE;
using batchtest::Set;
using rawdialogs::Press;
using rawdialogs::Respond;

namespace {

// A missing key comes back as "" because that is the default passed in, so a comparison with ""
// covers both an absent and an empty setting.
std::string Stored(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text;
}

// Builds a block of a single 32-bit value, low byte first: U32(3) is the bytes 3, 0, 0, 0.
std::vector<uint8_t> U32(uint32_t v)
{
    std::vector<uint8_t> b;
    PutLE<uint32_t>(&b, 0, v);
    return b;
}

// The context holds pointers to this fixture's members and callbacks that capture it, so list,
// stale flag and plugin windows have to live here rather than in a test body. The callbacks only
// count or record positions, which lets a test tell a refresh of the selected row from one of a
// given row.
class CommandSettings : public BatchFixture
{
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        // Dialogs with a preview player get a null output device.
        pa::testing::ResetAll();
        pa::Device dev;
        dev.id = 31;
        dev.uid = "speakers";
        dev.name = "Speakers";
        dev.outputChannels = 2;
        devices.push_back(dev);
        // The table is handed the address of the vector, so devices must stay alive and in place
        // until TearDown passes nullptr.
        pa::testing::SetDeviceTable(&devices);
        context.state = &state;
        context.previewStale = &stale;
        context.pluginWindows = &plugins;
        context.describeSelected = [this] { ++describedSelected; };
        context.describeCommand = [this](size_t position) { described.push_back(position); };
        // Stands in for the user at a file panel: it notes "title|directory", then cancels when
        // pick is empty and otherwise confirms that single path. A test chooses the outcome by
        // setting pick before the edit.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels.push_back(panel.title + "|" + panel.directory);
            if (pick.empty())
                panel.Cancel();
            else
                panel.Confirm({pick});
        });
    }
    void TearDown() override
    {
        // Windows close first, while the device table and the panel presenter they were opened
        // with are still installed.
        plugins.CloseAll();
        platform::SetFilePanelPresenter(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        BatchFixture::TearDown();
    }
    // One command, edited at position 0.
    bool Edit(CommandDataItem item)
    {
        // The edited command is the one just appended. In a list that already holds two commands
        // that is position 2, which the selection test relies on; tests that loop clear the list
        // first so that Block() keeps meaning the new command.
        state.commands.push_back(std::move(item));
        return EditCommand(context, state.commands.size() - 1);
    }
    std::vector<uint8_t>& Block(size_t i = 0) { return state.commands[i].data; }
    // Asks for exactly one refresh of the selected row, so it holds after a single marking edit; a
    // second one in the same test would raise the count to 2.
    bool Marked() const { return stale && state.loadedScript.modified && describedSelected == 1; }

    std::vector<pa::Device> devices;
    KRBatchStateData state;
    bool stale = false;
    CommandPluginWindows plugins;
    CommandSettingsContext context;
    int describedSelected = 0;
    std::vector<size_t> described;
    std::vector<std::string> panels;
    std::string pick;
};

TEST_F(CommandSettings, RepeatLoopStoresItsCountBeforeTheDialogOpens)
{
    // The stored 9 differs from the block's 3, so a dialog that opened with the old setting would
    // show 9.
    Set("StoredValues", "RepeatNumTimes", "9");
    std::string storedWhileOpen;
    double shown = 0;
    // The handler has to be registered before the edit, because the dialog runs inside EditCommand
    // and is answered from there. It reads the setting first, then what the input shows, and only
    // then changes the value.
    Respond<RepeatLoopDlg>([&](RepeatLoopDlg& d) {
        storedWhileOpen = Stored("StoredValues", "RepeatNumTimes");
        shown = LInputUpDown::GetValueDouble(d.view.get(), kParamInputId);
        LInputUpDown::SetValue(d.view.get(), kParamInputId, 5);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(Edit(Command(2016, U32(3))));
    EXPECT_EQ(storedWhileOpen, "3");
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Block(), U32(5));
    EXPECT_TRUE(Marked());
    EXPECT_EQ(DescribeCommand(state.commands[0]), "Repeat Number of Times: 5");
}

TEST_F(CommandSettings, ACancelledDialogKeepsTheBlockButStillMarks)
{
    Respond<RepeatLoopDlg>([&](RepeatLoopDlg& d) {
        LInputUpDown::SetValue(d.view.get(), kParamInputId, 8);
        Press(d, kCmdCancel);
    });
    // A false result means the step was not confirmed, not that nothing happened: the block stays
    // at 3 although the input was moved to 8, yet the stale and modified marks are set.
    EXPECT_FALSE(Edit(Command(2016, U32(3))));
    EXPECT_EQ(Block(), U32(3));
    EXPECT_TRUE(Marked());
}

TEST_F(CommandSettings, InsertSilenceStartsFromItsLength)
{
    double shown = 0;
    Respond<InsertSilenceDlg>([&](InsertSilenceDlg& d) {
        shown = LInputUpDown::GetValueDouble(d.view.get(), kParamInputId);
        LInputUpDown::SetValue(d.view.get(), kParamInputId, 1250);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(Edit(Command(2028, U32(2500))));
    EXPECT_EQ(shown, 2500);
    EXPECT_EQ(Block(), U32(1250));
}

TEST_F(CommandSettings, ACancelledInsertFilePanelChangesNothing)
{
    // The stored folder has to come back as the panel's starting directory, which the recorded
    // "title|directory" text shows.
    Set("Settings", "InsertFileDir", in_);
    EXPECT_FALSE(Edit(Command(2030)));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0], "Open Audio File|" + in_);
    EXPECT_TRUE(Block().empty());
    // Unlike a cancelled parameter dialog, a cancelled file panel leaves the marks and the
    // description alone.
    EXPECT_FALSE(stale);
    EXPECT_FALSE(state.loadedScript.modified);
    EXPECT_EQ(describedSelected, 0);
}

TEST_F(CommandSettings, InsertFileKeepsThePathItsFolderAndItsType)
{
    mkdir((in_ + "/sub").c_str(), 0700);
    // Just the folder is created, not voice.mp3, so the step has to take the path as given without
    // opening the file.
    pick = in_ + "/sub/voice.mp3";
    EXPECT_TRUE(Edit(Command(2032)));
    // The path sits in a fixed block of 260 bytes, whatever its own length; BlockPath reads it
    // back as text.
    ASSERT_EQ(Block().size(), 260u);
    EXPECT_EQ(BlockPath(Block().data()), pick);
    EXPECT_EQ(Stored("Settings", "InsertFileDir"), in_ + "/sub");
    EXPECT_EQ(Stored("Settings", "InsertFileFormat"), "mp3");
    EXPECT_TRUE(Marked());
    EXPECT_EQ(DescribeCommand(state.commands[0]), "File to be inserted at end " + pick);
}

TEST_F(CommandSettings, AnInsertPathTooLongForTheBlockIsRefused)
{
    // The filler makes the length independent of the temporary folder: folder + 1 + (300 - folder)
    // + 4 gives 305 characters, more than the 260-byte block holds. The subtraction is unsigned,
    // so the folder's path must not exceed 300 characters.
    pick = in_ + "/" + std::string(300 - in_.size(), 'n') + ".wav";
    EXPECT_FALSE(Edit(Command(2031)));
    EXPECT_TRUE(Block().empty());
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Path too long");
}

TEST_F(CommandSettings, DistortionRoundTripsItsLevelInDecibels)
{
    const struct
    {
        int32_t degree, db;
    } cases[] = {{30, -6}, {50, -127}, {100, 0}};
    for (const auto& c : cases) {
        state.commands.clear();
        std::vector<uint8_t> block;
        // The degree is at byte 0 and the level in decibels at byte 4, both signed 32-bit values.
        PutLE<int32_t>(&block, 0, c.degree);
        PutLE<int32_t>(&block, 4, c.db);
        // OK is pressed without touching a control, so whatever returns to the block is what the
        // dialog made of the opening values. A rounding slip on the way in or out would turn -6
        // into -5 or -7.
        Respond<DistortionDialog>([](DistortionDialog& d) { Press(d, kCmdOK); });
        EXPECT_TRUE(Edit(Command(4038, block))) << c.db;
        EXPECT_EQ(BlockValue<int32_t>(Block().data(), 0), c.degree);
        EXPECT_EQ(BlockValue<int32_t>(Block().data(), 4), c.db);
    }
}

TEST(DistortionLevels, LinearToDecibelsAndBack)
{
    // The level is 20 times the base-10 logarithm, rounded: 0.5 gives -6.02 and so -6. Zero and
    // negative input have no logarithm and take the floor of -127; 1e-9 would be -180 and 1e7
    // would be 140, and both are held to the range.
    const struct
    {
        double linear;
        int32_t db;
    } cases[] = {{0.0, -127}, {-1.0, -127}, {1e-9, -127}, {0.1, -20},
                 {0.5, -6},   {1.0, 0},     {10.0, 20},   {1e7, 127}};
    for (const auto& c : cases)
        EXPECT_EQ(DistortionLevelToDb(c.linear), c.db) << c.linear;
    EXPECT_NEAR(DistortionDbToLevel(-20), 0.1, 1e-12);
    EXPECT_NEAR(DistortionDbToLevel(0), 1.0, 1e-12);
    EXPECT_EQ(DistortionDbToLevel(500), DistortionDbToLevel(127)) << "held to -127..127 first";
}

TEST_F(CommandSettings, ASelectionCommandEditsItsSelectSpecifiedTime)
{
    // Three 64-bit values at bytes 0, 8 and 16 make up the 24-byte block checked at the end.
    std::vector<uint8_t> range;
    PutLE<int64_t>(&range, 0, 1000);
    PutLE<int64_t>(&range, 8, 2000);
    PutLE<int64_t>(&range, 16, 1500);
    // The list becomes 4019 at position 0, 2014 at 1 and the Delete command at 2. The Delete block
    // holds 1, the position of the command whose time range it works on, so the dialog must open
    // for row 1 and not for row 2.
    state.commands.push_back(Command(4019));
    state.commands.push_back(Command(2014, range));
    bool opened = false;
    std::string message;
    Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        opened = true;
        Press(d, kCmdOK);
        // The message is read before the fallback cancel. If OK were refused the dialog would
        // still be shown, and cancelling it lets the test go on to a failed expectation instead of
        // waiting.
        message = d.lastMessage;
        if (d.IsShown())
            Press(d, kCmdCancel);
    });
    EXPECT_TRUE(Edit(Command(2010, U32(1))));
    EXPECT_TRUE(opened);
    EXPECT_EQ(message, "");
    // Row 1 is described again by position, since it is not the row being edited.
    EXPECT_EQ(described, std::vector<size_t>{1});
    EXPECT_EQ(Block(2), U32(1)) << "the Delete block is unchanged";
    ASSERT_EQ(Block(1).size(), 24u);
    EXPECT_EQ(BlockValue<int64_t>(Block(1).data(), 0), 1000);
    EXPECT_EQ(BlockValue<int64_t>(Block(1).data(), 8), 2000);
    EXPECT_EQ(BlockValue<int64_t>(Block(1).data(), 16), 1500);

    // A position that names no "Select Specified Time" opens nothing.
    described.clear();
    // This block holds 0, and position 0 is the 4019 command, so the lookup fails.
    EXPECT_FALSE(Edit(Command(2018, U32(0))));
    EXPECT_TRUE(described.empty());
}

TEST_F(CommandSettings, AFadeAfterSelectSpecifiedTimeAsksForThePrompts)
{
    // What matters is that 2014 stands before the fade, which Edit then appends at position 1.
    state.commands.push_back(Command(2014));
    // "No": not confirmed, the prompts stay off.
    answers_ = {2};
    // Answers are numbered from 1 in button order, so 2 is "No" and 1 is "Activate".
    EXPECT_FALSE(Edit(Command(4006)));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Fade Effect can't be used");
    EXPECT_EQ(alerts_[0].text,
              "Using Fade effects after adding 'Select Specified Time' requires turning on prompt "
              "for fade type. Would you like to activate them on now?");
    EXPECT_EQ(alerts_[0].buttons, (std::vector<std::string>{"Activate", "No"}));
    EXPECT_EQ(Stored("Effects", "FadeInPrompt"), "");

    // "Activate": both prompts on, then the fade type; no lengths kept.
    answers_ = {1};
    std::string title;
    Respond<FadeTypeDlg>([&](FadeTypeDlg& d) {
        title = d.nsWindow->Title();
        Press(d, kCmdOK);
    });
    // The same row is edited again rather than a new one appended, which keeps the fade at
    // position 1 behind the 2014 command.
    EXPECT_TRUE(EditCommand(context, 1));
    EXPECT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(Stored("Effects", "FadeInPrompt"), "1");
    EXPECT_EQ(Stored("Effects", "FadeOutPrompt"), "1");
    EXPECT_EQ(title, "Fade Settings");
    ASSERT_EQ(Block(1).size(), 32u);
    // Byte 24 tells whether the block carries fade lengths: 0 here, where the type is asked for
    // later, and 1 for a fade edited on its own. With 0 the description is empty.
    EXPECT_EQ(Block(1)[24], 0);
    EXPECT_EQ(DescribeCommand(state.commands[1]), "");

    // With a prompt on already, no question.
    Respond<FadeTypeDlg>([&](FadeTypeDlg& d) { Press(d, kCmdOK); });
    EXPECT_TRUE(EditCommand(context, 1));
    // The count is still 2, one alert for each of the first two edits.
    EXPECT_EQ(alerts_.size(), 2u);
}

TEST_F(CommandSettings, AFadeOnItsOwnKeepsItsLengths)
{
    // With no 2014 command in front, the length dialog opens instead of the type dialog, and no
    // alert comes first.
    Respond<FadeLengthDlg>([&](FadeLengthDlg& d) { Press(d, kCmdOK); });
    EXPECT_TRUE(Edit(Command(4007)));
    ASSERT_EQ(Block().size(), 32u);
    EXPECT_EQ(Block()[24], 1);
    EXPECT_NE(DescribeCommand(state.commands[0]), "");
}

TEST_F(CommandSettings, CommandsWithoutADialog)
{
    EXPECT_FALSE(Edit(Command(7014))) << "Convert Files has no settings";
    // These ids count as confirmed even though they have nothing to ask, so the caller can go on;
    // their block stays empty. Convert Files above answers false instead.
    for (int32_t id : {1016, 1017, 2011, 9403, 4009, 4018, 4019, 4027, 4039, 4040, 4057, 4058}) {
        state.commands.clear();
        EXPECT_TRUE(Edit(Command(id))) << id;
        EXPECT_TRUE(Block().empty()) << id;
    }
    // Trim Silences needs the file chosen on the first page.
    state.commands.clear();
    state.files = {in_ + "/a.wav"};
    state.selectedFileIndex = -1;
    EXPECT_FALSE(Edit(Command(2037)));
    // With a single file in the list, index 1 is one past the end, so both -1 and 1 count as no
    // file chosen.
    state.selectedFileIndex = 1;
    EXPECT_FALSE(EditCommand(context, 0));
    EXPECT_TRUE(Block().empty());
    // A position past the list.
    EXPECT_FALSE(EditCommand(context, 5));
}

TEST_F(CommandSettings, APluginWindowClosedWithoutAPluginIsNotConfirmed)
{
    mkdir((root_ + "/plugins").c_str(), 0700);
    // The search is pointed at the empty folder just made, so the window opens with no plugin to
    // pick.
    plugins.searchPaths = root_ + "/plugins;";
    bool opened = false;
    Respond<PluginEffectWindow>([&](PluginEffectWindow& w) {
        opened = true;
        w.EndDialog(kCmdCancel);
    });
    EXPECT_FALSE(Edit(Command(4021)));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Block().empty());
    // Closing the dialog without a plugin does not remove its window from the collection; that
    // takes CloseAll, after which Newest has nothing to return.
    EXPECT_EQ(plugins.Count(), 1u) << "the window stays with the page";
    EXPECT_EQ(DescribeCommand(state.commands[0]), "");
    plugins.CloseAll();
    EXPECT_EQ(plugins.Newest(), nullptr);
}

} // namespace
