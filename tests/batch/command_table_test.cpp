// The command names, the list's command rows and the "Add Commands" picker:
// first-row lookups, the picker's filters and its answers.

#include "batch/command_table.h"

#include "core/settings/settings_store.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Changing this string is not enough once the split answer has been worked out, because that
// answer is kept; a test that wants a new one must also call ResetSplitBatchVariantForTesting.
void SetVariants(const char* tokens)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", tokens);
}

// The counts and the odd spellings are pinned on purpose: names are matched by their exact
// characters, so adding the missing bracket or trimming the trailing space would change what
// CommandIdFromName finds.
TEST(CommandTable, SizesAndRowsThatStandAsTheyAre)
{
    EXPECT_EQ(std::size(CommandTable), 178u);
    EXPECT_EQ(std::size(BatchCommandTable), 70u);
    EXPECT_EQ(std::size(BatchPickerCommands), 80u);
    EXPECT_STREQ(CommandTable[1].name, "Create new file (new window");
    EXPECT_STREQ(CommandTable[96].name, "Vertical Zoom In ");
    EXPECT_EQ(std::string(kCommandSeparatorText), std::string(72, '-'));
    // Four-character ids.
    EXPECT_EQ(GetCommandName(uint32_t('p') << 24 | uint32_t('r') << 16 | uint32_t('e') << 8 | 'f'),
              "View settings");
    // The first character goes into the highest byte, so "cut" with its trailing space is
    // 0x63757420. The space is part of the id.
    EXPECT_EQ(GetCommandName(uint32_t('c') << 24 | uint32_t('u') << 16 | uint32_t('t') << 8 | ' '), "Cut");
    EXPECT_EQ(GetCommandName(uint32_t('a') << 24 | uint32_t('h') << 16 | uint32_t('l') << 8 | 'p'),
              "Help Contents");
}

TEST(CommandTable, IdLookupsTakeTheFirstRow)
{
    // An id may stand on several rows, and the first one decides both name and category. Ids
    // without a row, among them 0 and the separator 7015, give an empty name and category -1.
    const struct
    {
        uint32_t id;
        const char* name;
        int32_t category;
    } cases[] = {
        {3002, "Play", 1},
        {2014, "Select Specified Time", 2},
        {2010, "Delete", 3},
        {2033, "Mark First Position", 2},
        {4022, "Crossfade Selection", 6},
        {8003, "Open Bookmark List", 5},
        {10006, "Find and Select Peak Sample", 2},
        {7009, "Auto Click/Pop Removal", 8},
        {5020, "", -1},
        {7015, "", -1},
        {0, "", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetCommandName(c.id), c.name) << c.id;
        char buffer[260];
        // Filling the buffer with 'x' makes a missing terminator visible, above all for the ids
        // whose name is empty and which must still write a zero byte.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_STREQ(GetCommandName(c.id, buffer), c.name) << c.id;
        EXPECT_EQ(GetCommandCategory(c.id), c.category) << c.id;
    }
    EXPECT_STREQ(GetCommandCategoryName(2), "Move and Select Operations");
    EXPECT_STREQ(GetCommandCategoryName(9), "Help");
    // Category 8 is in use, by 7009 above, yet has no name of its own and reads the same as -1.
    EXPECT_STREQ(GetCommandCategoryName(8), "Undefined");
    EXPECT_STREQ(GetCommandCategoryName(-1), "Undefined");
}

TEST(CommandTable, NameToIdIgnoresAsciiCaseOnly)
{
    // Rows beyond the first count here: "Play/Pause" leads to 3002, whose own name lookup answers
    // "Play". The trailing space matters, so "Vertical Zoom In" without it finds nothing. The
    // accented letter is two UTF-8 bytes, which are compared as they are and match no row.
    const struct
    {
        const char* text;
        uint32_t id;
    } cases[] = {
        {"Delete", 2010},           {"select all", 9403},
        {"PLAY/PAUSE", 3002},       {"Open bookmarks list", 8003}, // the second spelling's own row
        {"Peak Finder", 10006},     {"Vertical Zoom In ", 5009},
        {"Vertical Zoom In", 0},    {"Create new file (new window", 1054},
        {kCommandSeparatorText, 0}, {"", 0},
        {"D\xc3\x89LETE", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandIdFromName(c.text), c.id) << c.text;
    EXPECT_EQ(CommandIdFromName(nullptr), 0u);
    // Every list row's id has a name the lookup finds again (the first row
    // with that name may carry the same id only).
    for (const BatchCommandRow& row : BatchCommandTable)
        EXPECT_EQ(CommandIdFromName(GetCommandName(row.command).c_str()), row.command) << row.command;
}

TEST(CommandTable, ListRowsAndTheirSettingsFlags)
{
    // The first row with an id wins: "Clear Selection" stands twice.
    EXPECT_EQ(FindBatchCommand(2011), &BatchCommandTable[0]);
    EXPECT_STREQ(FindBatchCommand(4040)->name, "Telephone Effect");
    EXPECT_STREQ(FindBatchCommand(4043)->name, "Noise Gate");
    // 4450 has a name, as the picker test shows, but no row in the list table; having a name does
    // not make a command usable in a list.
    EXPECT_EQ(FindBatchCommand(4450), nullptr);
    EXPECT_EQ(FindBatchCommand(kCommandSeparatorId), nullptr);
    // Gathering the flagged ids in a set and comparing it whole catches a flag that was added as
    // well as one that was lost, regardless of row order.
    std::set<uint32_t> asked;
    for (const BatchCommandRow& row : BatchCommandTable)
        if (row.askSettingsOnAdd)
            asked.insert(row.command);
    const std::set<uint32_t> expected = {2014, 4001, 4021, 4023, 4008, 4006, 4007, 4051, 4013,
                                         4022, 2044, 2030, 2032, 2031, 2052, 2022, 2023, 2050};
    EXPECT_EQ(asked, expected);
    // 4021 and 4001 both ask when they are added, but just 4021 asks again whenever its row is
    // built.
    EXPECT_TRUE(IsSettingsAskedOnEveryRowBuild(4021));
    EXPECT_FALSE(IsSettingsAskedOnEveryRowBuild(4001));
    // The two groups must not overlap. 2014 belongs to neither, although commands in the selection
    // group refer to it.
    for (uint32_t id : {2010u, 2017u, 2018u, 2019u, 2025u})
        EXPECT_TRUE(IsSelectionCommand(id) && !IsCursorCommand(id)) << id;
    for (uint32_t id : {2028u, 2031u})
        EXPECT_TRUE(IsCursorCommand(id) && !IsSelectionCommand(id)) << id;
    EXPECT_FALSE(IsSelectionCommand(2014) || IsCursorCommand(2014) || IsSelectionCommand(2027));
    // Every picker id is a separator or a command a list may hold.
    for (uint32_t id : BatchPickerCommands)
        EXPECT_TRUE(id == kCommandSeparatorId || FindBatchCommand(id)) << id;
}

// The split answer outlives a test because it is kept for the whole process. Resetting it before
// and after keeps these tests independent of their order and leaves no answer behind for others.
class CommandPicker : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        ResetSplitBatchVariantForTesting();
    }
    void TearDown() override
    {
        ResetSplitBatchVariantForTesting();
        ToolkitUiWithSettings::TearDown();
    }
    static std::vector<std::string> Rows(CommandPickerDialog& d)
    {
        std::vector<std::string> rows;
        const int32_t n = LListView::GetRowCount(d.view.get(), kPickerListId);
        for (int32_t i = 0; i < n; ++i) {
            // The text starts empty for each row, so a row that yields nothing cannot repeat the
            // previous one.
            char text[260] = "";
            LListView::GetItemText(d.view.get(), kPickerListId, i, text);
            rows.push_back(text);
        }
        return rows;
    }
};

TEST_F(CommandPicker, EditorListWithTheSplitGroupAndWithout)
{
    SetVariants("ED7dKLANGORSplitbatchonKLANGOROneclickmasteron");
    const std::vector<std::string> on =
        CommandPickerRows(BatchPickerCommands, std::size(BatchPickerCommands));
    // Rows 0 to 74 end with "VST", row 75 is the separator and rows 76 to 79 are the split group.
    // Without that group five rows go and 75 remain.
    ASSERT_EQ(on.size(), 80u) << "every id has a name or is a separator";
    EXPECT_EQ(on[0], "Convert Files");
    EXPECT_EQ(on[4], kCommandSeparatorText);
    EXPECT_EQ(on[74], "VST");
    EXPECT_EQ(on[75], kCommandSeparatorText);
    EXPECT_EQ(on[76], "Split automatically based on the audio signal");
    EXPECT_EQ(on[79], "Split into Equal Parts");

    // Drawn once per process: another answer stored later changes nothing.
    SetVariants("KLANGORSplitbatchoff");
    EXPECT_EQ(CommandPickerRows(BatchPickerCommands, std::size(BatchPickerCommands)), on);

    // The string with the group switched off is already stored; forgetting the kept answer is what
    // makes it count.
    ResetSplitBatchVariantForTesting();
    const std::vector<std::string> off =
        CommandPickerRows(BatchPickerCommands, std::size(BatchPickerCommands));
    ASSERT_EQ(off.size(), 75u) << "the four split rows and the separator before them";
    EXPECT_EQ(off.back(), "VST");
    EXPECT_EQ(off, std::vector<std::string>(on.begin(), on.begin() + 75))
        << "what stays is unchanged and in order";
}

TEST_F(CommandPicker, FeatureFiltersAndIdsWithoutNames)
{
    // The mix covers the filters in one list: 4450 and 4619 depend on the stored string, 2022 and
    // 2052 on the split answer, 7015 becomes a separator, 5020 has no name and is skipped, and
    // 2010 is left in both cases.
    const uint32_t ids[] = {4450, 4619, 7015, 5020, 2022, 2052, 2010};
    SetVariants("ED7dKLANGOROneclickmasteronKLANGORSplitbatchon");
    EXPECT_EQ(CommandPickerRows(ids, std::size(ids)),
              (std::vector<std::string>{"Remove Clipping", "One Click Master", kCommandSeparatorText,
                                        "Split at Silences", "Split automatically based on the audio signal",
                                        "Delete"}));
    // Without this the split rows would stay, since their answer was worked out for the call
    // above.
    ResetSplitBatchVariantForTesting();
    SetVariants("ED7pKLANGOROneclickmasteroffKLANGORSplitbatchoff");
    // The split id drops the row before it, here the separator.
    EXPECT_EQ(CommandPickerRows(ids, std::size(ids)), (std::vector<std::string>{"Delete"}));
}

TEST_F(CommandPicker, OkAppendsTheSelectedRowsSeparatorsAsZero)
{
    SetVariants("ED7dKLANGORSplitbatchonKLANGOROneclickmasteron");
    const uint32_t ids[] = {2010, 7015, 9403, 2014};
    // The 77 already in the list shows that the picker appends to the caller's list and does not
    // replace it.
    std::vector<uint32_t> out = {77};
    std::string title;
    std::vector<std::string> rows;
    bool stayedOpen = false;
    Respond<CommandPickerDialog>([&](CommandPickerDialog& d) {
        title = d.nsWindow->Title();
        rows = Rows(d);
        // Nothing selected: OK keeps the dialog.
        Press(d, kCmdOK);
        stayedOpen = d.IsShown();
        // Row 2 is left out so that the answer has a gap: rows 0, 1 and 3 must give 2010, 0 and
        // 2014, in list order. The separator is 7015 in the offered ids but comes back as 0.
        LListView::SetRowSelected(d.view.get(), kPickerListId, 0, true);
        LListView::SetRowSelected(d.view.get(), kPickerListId, 1, true);
        LListView::SetRowSelected(d.view.get(), kPickerListId, 3, true);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunCommandPicker(nullptr, ids, std::size(ids), &out));
    EXPECT_EQ(title, "Add Commands");
    EXPECT_EQ(rows, (std::vector<std::string>{"Delete", kCommandSeparatorText, "Select All",
                                              "Select Specified Time"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(out, (std::vector<uint32_t>{77, 2010, 0, 2014}));

    // Cancel leaves the caller's list alone.
    Respond<CommandPickerDialog>([&](CommandPickerDialog& d) {
        // A row is selected before cancelling, so there is something that could reach the caller's
        // list by mistake.
        LListView::SetRowSelected(d.view.get(), kPickerListId, 2, true);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunCommandPicker(nullptr, ids, std::size(ids), &out));
    EXPECT_EQ(out.size(), 4u);
}

TEST_F(CommandPicker, DoubleClickActsAsOk)
{
    SetVariants("KLANGORSplitbatchon");
    const uint32_t ids[] = {4001, 4002};
    std::vector<uint32_t> out;
    Respond<CommandPickerDialog>([&](CommandPickerDialog& d) {
        LListView::SetRowSelected(d.view.get(), kPickerListId, 1, true);
        // Command 102 takes the place of a double click on the list. It has to close the dialog
        // with the selected row as its answer, just as OK does.
        SendCommandToWindow(102, 0, &d);
    });
    EXPECT_TRUE(RunCommandPicker(nullptr, ids, std::size(ids), &out));
    EXPECT_EQ(out, (std::vector<uint32_t>{4002}));
}

} // namespace
