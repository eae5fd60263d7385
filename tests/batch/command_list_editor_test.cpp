// The command list editor inside the running wizard: "Select Specified
// Time" added before a command that needs it (its dialog answered or
// cancelled), the removal and move rules that keep every selection command
// naming its own "Select Specified Time", the refusal naming the command
// that needs it, the Settings button's enabling, and Next rewriting a
// loaded script.

#include "batch/batch_converter.h"

#include "batch/batch_script.h"
#include "batch/command_list_edits.h"
#include "batch/command_table.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/batch/batch_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace pa = platform::audio;

namespace {

using batchtest::Command;

// The block of a selection command: the list position, counted from 0, of the "Select Specified
// Time" it uses, as a 32-bit integer.
std::vector<uint8_t> Pos(int32_t p)
{
    std::vector<uint8_t> b(4);
    memcpy(b.data(), &p, 4);
    return b;
}

// A list written as "id" or "id>p" (a selection command naming position p).
std::vector<CommandDataItem> List(std::initializer_list<const char*> items)
{
    std::vector<CommandDataItem> out;
    for (const char* s : items) {
        const std::string text = s;
        // "2010>1" splits into id 2010 and position 1. Without an arrow, find returns npos, substr
        // keeps the whole text, and the command gets no block. Text that does not start with a
        // number makes stoi throw.
        const size_t arrow = text.find('>');
        const int32_t id = std::stoi(text.substr(0, arrow));
        out.push_back(arrow == std::string::npos ? Command(id)
                                                 : Command(id, Pos(std::stoi(text.substr(arrow + 1)))));
    }
    return out;
}

// Turns a list back into the notation List reads, so that a failed comparison prints readable ids
// and positions.
std::vector<std::string> Show(const std::vector<CommandDataItem>& list)
{
    std::vector<std::string> out;
    for (const CommandDataItem& c : list) {
        std::string s = std::to_string(c.command);
        // Only selection commands show a position. 2028 also needs a "Select Specified Time" but
        // is written in the lists as a bare id.
        if (IsSelectionCommand(uint32_t(c.command)))
            s += ">" + std::to_string(SelectTimePositionOf(c));
        out.push_back(s);
    }
    return out;
}

// Runs the real wizard without a user: when it is ready, the script acts on it, and then the
// wizard is cancelled so that Run returns. Checks on its pages belong inside the script, while the
// pages exist.
struct EditorWizard : BatchConverterWizard
{
    using BatchConverterWizard::BatchConverterWizard;
    std::function<void(EditorWizard&)> script;
    void OnReady() override
    {
        // The base class goes first, so the script finds the wizard set up.
        BatchConverterWizard::OnReady();
        if (script)
            script(*this);
        // Sent whether or not there is a script; without it Run would keep waiting for input.
        SendCommandToWindow(kCmdCancel, 0, this);
    }
    // The texts of the rows from top to bottom, as the user sees them. It reads the live list, so
    // it must be called while the editor page is open.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> rows;
        platform::View* v = commandsPage.view.get();
        for (int32_t i = 0; i < LListView::GetRowCount(v, kCommandListView); ++i) {
            char text[1024] = {};
            LListView::GetItemText(v, kCommandListView, i, text);
            rows.emplace_back(text);
        }
        return rows;
    }
    // Clears the old selection first, so that exactly the given rows are selected. An empty list
    // leaves none selected.
    void SelectRows(std::initializer_list<int32_t> rows)
    {
        platform::View* v = commandsPage.view.get();
        LListView::DeselectAll(v, kCommandListView);
        for (int32_t r : rows)
            LListView::SetRowSelected(v, kCommandListView, r, true);
    }
    // A control that cannot be found counts as disabled, so only a true result proves that the
    // button is there.
    bool Enabled(int32_t id)
    {
        platform::View* c = LControl::Find(commandsPage.view.get(), id);
        return c && c->IsEnabled();
    }
};

// The batch state is a member, not a local of OnEditor, so a test can look at the commands after
// the wizard has closed.
class CommandListEditorTest : public BatchFixture
{
protected:
    // The wizard on the editor page with the commands loaded from a script.
    void OnEditor(const std::vector<CommandDataItem>& commands, std::function<void(EditorWizard&)> script)
    {
        // The commands reach the editor through a script file, as a user's saved list would. A
        // failed ASSERT here returns from OnEditor only; the calling test goes on.
        const std::string path = root_ + "/list.krb";
        ASSERT_TRUE(WriteBatchScriptFile(path, commands));
        state_.files = {Tone("tone.wav", 0.5)};
        state_.loadedScript.path = path;
        // The wizard works on state_ through a pointer, so edits made on the page are seen by the
        // test afterwards.
        EditorWizard wizard(&state_);
        // Capturing by reference is enough because Run returns before this function does. The OK
        // command comes first: the script expects the editor page to be the open one.
        wizard.script = [&](EditorWizard& w) {
            SendCommandToWindow(kCmdOK, 0, &w); // to the editor
            script(w);
        };
        wizard.Run(nullptr);
    }
    KRBatchStateData state_;
};

} // namespace

// Works on the list functions alone, without a wizard. After each edit, every ">p" must again give
// the place of a 2014 in the new list.
TEST_F(CommandListEditorTest, RemovalAndMovesKeepTheSelectTimeEachCommandNames)
{
    // The rows to remove are positions in the list as it was before any removal. A blocking id of
    // 0 means nothing was refused. In the fourth case, removing the 2014 at position 2 moves 2018
    // and 2010 to the other one at position 0. When a removal is refused, the rows visited before
    // it stay removed and the later ones are kept: with {0, 1, 3}, 1018 goes, 2014 is refused and
    // 1019 stays.
    struct Case
    {
        const char* what;
        std::vector<CommandDataItem> list;
        std::vector<size_t> remove;
        std::vector<std::string> after;
        uint32_t blocking;
    } removals[] = {
        {"a plain command", List({"1018", "2014", "2010>1"}), {0}, {"2014", "2010>0"}, 0},
        {"the only Select Specified Time is needed",
         List({"2014", "2010>0", "1018"}),
         {0},
         {"2014", "2010>0", "1018"},
         2010},
        {"needed by a cursor command", List({"2014", "2028"}), {0}, {"2014", "2028"}, 2028},
        {"the second one hands its Trim Start to the first",
         List({"2014", "1018", "2014", "2018>2", "2010>2"}),
         {2},
         {"2014", "1018", "2018>0", "2010>0"},
         0},
        {"an unneeded one goes",
         List({"2014", "1018", "2014", "2010>2"}),
         {0},
         {"1018", "2014", "2010>1"},
         0},
        {"the visit stops at the refusal",
         List({"1018", "2014", "2010>1", "1019"}),
         {0, 1, 3},
         {"2014", "2010>0", "1019"},
         2010},
        // Rows are visited from the top: the time comes before its command.
        {"both at once", List({"2014", "2010>0"}), {0, 1}, {"2014", "2010>0"}, 2010},
        {"a command before both goes first",
         List({"1018", "2014", "2010>1"}),
         {0, 1, 2},
         {"2014", "2010>0"},
         2010},
    };
    // Not const, because RemoveCommands edits the list of the case in place.
    for (Case& c : removals) {
        SCOPED_TRACE(c.what);
        const CommandRemoval r = RemoveCommands(&c.list, c.remove);
        EXPECT_EQ(Show(c.list), c.after);
        EXPECT_EQ(r.refused, c.blocking != 0);
        EXPECT_EQ(r.blockingCommand, c.blocking);
    }

    // The drop is a position in the old list, before which the rows are put; 3 in a list of three
    // means the end. In "two rows down", 1018 and 1019 are taken from above position 4, so they
    // land at 4 - 2 = 2, which gives the selection {2, 3}. 2014 moves up to 0, so 2010>1 becomes
    // 2010>0.
    struct Move
    {
        const char* what;
        std::vector<CommandDataItem> list;
        std::vector<size_t> moved;
        size_t drop;
        std::vector<std::string> after;
        std::vector<size_t> selected;
    } moves[] = {
        {"up before the time", List({"2014", "1018", "2010>0"}), {2}, 0, {"2010>1", "2014", "1018"}, {0}},
        {"the time down past its command",
         List({"2014", "2010>0", "1018"}),
         {0},
         3,
         {"2010>2", "1018", "2014"},
         {2}},
        {"two rows down",
         List({"1018", "2014", "1019", "2010>1", "1020"}),
         {0, 2},
         4,
         {"2014", "2010>0", "1018", "1019", "1020"},
         {2, 3}},
        {"onto itself", List({"2014", "2010>0"}), {1}, 1, {"2014", "2010>0"}, {1}},
    };
    for (Move& m : moves) {
        SCOPED_TRACE(m.what);
        // The returned selection is the new place of the moved rows. The list is compared after
        // this call because the call is what changes it.
        EXPECT_EQ(MoveCommands(&m.list, m.moved, m.drop), m.selected);
        EXPECT_EQ(Show(m.list), m.after);
    }
}

// Adding 2010 to a list without a 2014 opens the time dialog first. OK adds both commands, the
// time before its user; Cancel adds neither.
TEST_F(CommandListEditorTest, DeleteIntoAnEmptyListAddsSelectSpecifiedTimeFirst)
{
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        // Starts the second round clean, or the commands confirmed in the first would still be in
        // the state.
        state_ = KRBatchStateData();
        std::vector<std::string> rows;
        std::string title;
        OnEditor({}, [&](EditorWizard& w) {
            // The answer has to be set up before AddCommands, which opens the dialog and goes on
            // only when it has been answered. The title is read while the dialog is open.
            rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
                title = d.nsWindow->Title();
                rawdialogs::Press(d, confirm ? kCmdOK : kCmdCancel);
            });
            w.commandsPage.AddCommands({2010});
            // Read inside the script, since the list control is gone once the wizard has closed.
            rows = w.RowNames();
        });
        EXPECT_EQ(title, "Select Specified Time");
        if (confirm) {
            EXPECT_EQ(rows, (std::vector<std::string>{"Select Specified Time", "Delete"}));
            // The time sits at position 0 and "Delete" names that position.
            EXPECT_EQ(Show(state_.commands), (std::vector<std::string>{"2014", "2010>0"}));
            // The added command carries a full record from the dialog and not an empty block.
            EXPECT_EQ(state_.commands[0].DataSize(), sizeof(SelectTimeCommandRecord));
        } else {
            EXPECT_TRUE(rows.empty());
            EXPECT_TRUE(state_.commands.empty());
        }
    }
}

TEST_F(CommandListEditorTest, TheEditorRemovesRefusesAndEnablesItsButtons)
{
    // A range from 0 to 100 ms, copied into a byte block so that the loaded command has its own
    // settings.
    SelectTimeCommandRecord range{0, 100, 0};
    std::vector<uint8_t> block(sizeof range);
    memcpy(block.data(), &range, sizeof range);
    std::vector<std::string> rows, afterRefusal, afterRemove;
    // Each flag starts as the opposite of what is expected, so a script that never ran fails the
    // checks.
    bool reverseSettings = true, twoSettings = true, timeSettings = false, removeWithNone = true;
    // "Delete" names position 1, where the time stands in this list.
    OnEditor({Command(4019), Command(2014, block), Command(2010, Pos(1))}, [&](EditorWizard& w) {
        rows = w.RowNames();
        w.SelectRows({});
        removeWithNone = w.Enabled(kCommandRemove);
        w.SelectRows({0});
        reverseSettings = w.Enabled(kCommandSettings); // "Reverse" has nothing to set
        w.SelectRows({1});
        timeSettings = w.Enabled(kCommandSettings);
        // Settings works on one command at a time, so it is off for two rows even though one of
        // them could be set.
        w.SelectRows({0, 1});
        twoSettings = w.Enabled(kCommandSettings);
        // The time is needed by "Delete": refused, with the message.
        w.SelectRows({1});
        SendCommandToWindow(kCommandRemove, 0, &w.commandsPage);
        afterRefusal = w.RowNames();
        // "Reverse" goes, "Delete" still names the time.
        w.SelectRows({0});
        // Row 0 is no longer needed by anything, so it goes without a message, and the time moves
        // up from position 1 to 0.
        SendCommandToWindow(kCommandRemove, 0, &w.commandsPage);
        afterRemove = w.RowNames();
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"Reverse", "Select Specified Time", "Delete"}));
    EXPECT_FALSE(removeWithNone);
    EXPECT_FALSE(reverseSettings);
    EXPECT_TRUE(timeSettings);
    EXPECT_FALSE(twoSettings);
    // A refusal leaves the rows as they were.
    EXPECT_EQ(afterRefusal, rows);
    // The count is asserted before alerts_[0] is read, and it also shows that the second removal
    // raised no message.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Klangor");
    EXPECT_EQ(alerts_[0].text, "Cannot remove 'Select Specified Time' command because 'Delete' requires it. "
                               "Please remove 'Delete' command first.");
    EXPECT_EQ(afterRemove, (std::vector<std::string>{"Select Specified Time", "Delete"}));
}

// Going on must write the list to its file even if nothing was edited, because the file may no
// longer hold what was loaded.
TEST_F(CommandListEditorTest, NextRewritesALoadedScriptEvenUnchanged)
{
    const std::string path = root_ + "/list.krb";
    OnEditor({Command(4019), Command(4057)}, [&](EditorWizard& w) {
        // Something else changed the file meanwhile; the list is what counts.
        std::ofstream(path, std::ios::binary | std::ios::app) << "junk";
        // The temporary stream above closes at the end of its statement, so the extra bytes are on
        // disk before OnOK writes. The list itself still counts as unmodified.
        EXPECT_FALSE(state_.loadedScript.modified);
        EXPECT_TRUE(w.commandsPage.OnOK());
    });
    std::ifstream in(path, std::ios::binary);
    // The whole file is compared with a fresh encoding of the same two commands; leftover "junk"
    // at the end would make it longer and fail.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, EncodeBatchScript({Command(4019), Command(4057)}));
}

namespace {

std::string Stored(const char* name)
{
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "BatchConverter", name, "<none>", text);
    return text;
}

// Gives the preview one output device to play on, whatever hardware the machine has.
class CommandListPreview : public CommandListEditorTest
{
protected:
    void SetUp() override
    {
        CommandListEditorTest::SetUp();
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        // Only a pointer is handed over, so the table is a member that lives through the test, and
        // TearDown takes it back before the fixture goes.
        pa::testing::SetDeviceTable(&table_);
    }
    void TearDown() override
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        CommandListEditorTest::TearDown();
    }
    std::vector<pa::Device> table_;
};

} // namespace

// Follows one preview from render to replay, then a change and a second render, and checks that
// the user's output settings survive it.
TEST_F(CommandListPreview, PlayRendersTheListOnceIntoItsOwnFolderAndPutsTheSettingsBack)
{
    batchtest::Set("BatchConverter", "SaveSameFileFormat", "1");
    batchtest::Set("BatchConverter", "SaveFileFormat", "7");
    batchtest::Set("BatchConverter", "SameOutputFolder", "");
    batchtest::Set("BatchConverter", "OutputFolder", "/music/out");
    // Overwrites are set to append a number: the preview replaces its file all the same.
    batchtest::Set("Software", "SVar", "KLANGOROvrwrtbchon");
    batchtest::Set("BatchConverter", "OverwriteOption", "0");
    // -1 is no possible result, so a step that was not reached shows in the checks.
    int rendersAfterTwo = -1, rendersAfterChange = -1;
    int64_t length = -1;
    std::string folder;
    bool fileThere = false, playing = false;
    // The bytes are a little-endian 2: two repeats after the first pass, so the tone is heard
    // three times. At 44100 samples a second, half a second is 22050, and three of them are 66150.
    OnEditor({Command(2016, {2, 0, 0, 0})}, [&](EditorWizard& w) {
        CommandListEditor& e = w.commandsPage;
        SendCommandToWindow(kCommandPlay, 0, &e);
        // A running player or a loaded source both count as playing.
        playing = e.previewPlayer.IsPlaying() || !e.previewSource.IsEmpty();
        SendCommandToWindow(kCommandStop, 0, &e);
        SendCommandToWindow(kCommandPlay, 0, &e);
        // The second Play finds the list unchanged and uses the file already rendered, so the
        // counter stays at 1.
        rendersAfterTwo = e.previewRenders;
        if (!e.previewSource.IsEmpty())
            length = e.previewSource->GetLength();
        // Name and file are taken while the page is open, because closing it removes the folder.
        folder = e.PreviewFolder();
        fileThere = access((folder + "/tone.wav").c_str(), F_OK) == 0;
        // A change of the list renders again, over the file it rendered before.
        e.AddCommands({4019});
        SendCommandToWindow(kCommandPlay, 0, &e);
        rendersAfterChange = e.previewRenders;
        SendCommandToWindow(kCommandStop, 0, &e);
    });
    EXPECT_TRUE(playing);
    EXPECT_EQ(rendersAfterTwo, 1);
    EXPECT_EQ(rendersAfterChange, 2);
    EXPECT_EQ(length, 3 * 22050); // the half-second tone, three times
    EXPECT_TRUE(fileThere);
    EXPECT_NE(folder.find(root_ + "/cache"), std::string::npos) << folder;
    // The folder goes with the page.
    EXPECT_NE(access(folder.c_str(), F_OK), 0);
    EXPECT_EQ(Stored("SaveSameFileFormat"), "1");
    EXPECT_EQ(Stored("SaveFileFormat"), "7");
    EXPECT_EQ(Stored("SameOutputFolder"), "1");
    EXPECT_EQ(Stored("OutputFolder"), "/music/out");
    // A preview must run without asking or complaining, so any message at all fails the test and
    // is printed.
    for (const auto& a : alerts_)
        ADD_FAILURE() << "unexpected message: " << a.text;
}
