/*
 * Builds the main window's command table under different options, shortcut keys and voice preset
 * files, and compares its rows with a fixed list. Preset files written into a temporary folder are
 * scanned into grouped lists with ids from 4500 on, and those lists become extra rows of the
 * table. Rows are looked up by id, where the first match wins, which matters for the Undo id that
 * appears twice. The last test restores the selection menu's checked commands from settings
 * through such a table; that step fills a shared array of three entries, so each case seeds the
 * array before it restores.
 */
#include "app/mainwindow/dispatch/command_table.h"

#include "core/settings/settings_store.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives each test its own empty preset folder inside the sandbox. The base set-up has to run first
// because the path is built from folder_.
class CommandTable : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        presets_ = folder_ + "/presets";
        ASSERT_EQ(mkdir(presets_.c_str(), 0700), 0);
    }
    // The file's content is a filler. What the tests check, the titles, ids, groups and paths,
    // follows from the file's name and place.
    void AddPreset(const std::string& name)
    {
        std::ofstream(presets_ + "/" + name) << "preset";
    }
    std::vector<std::string> Names(const VoicePresetLists& lists, int group)
    {
        std::vector<std::string> names;
        for (const auto& node : lists.groups[group])
            names.push_back(node.displayName);
        return names;
    }
    std::string presets_;
};

// Every fixed row in table order, as the command table lists them.
const int32_t kFixedRows[] = {
    9401, 9402, kCmdCut, 2004, 2007, 9401, 2005, 2043, 2009, 2066, 2053, 2010, 9403, 2011, 2012, 2013, 2014, 2048,
    2016, 2044, 2068, 2025, 2037, 4043, 2017, 2018, 2019, 2020, 2055, 2056, 2076, 2046, 2026, 2033, 2034, 2035,
    4001, 4437, 4002, 4006, 4007, 4051, 4013, 4022, 4050, 4056, 4008, 4023, 4433, 4057, 4058, 4009, 4060, 4014,
    4435, 4436, 4016, 4015, 4017, 4048, 4029, 7020, 7029, 4019, 4012, 4005, 4061, 4004, 4003, 4031, 4032, 4034,
    4033, 4035, 4036, 4038, 4037, 4046, 4067, 4024, 4010, 4026, 4027, 4042, 7007, 4021, 4020, 4011, 4045, 2083,
    4018, 4047, 4028, 3002, 3020, 3006, 3008, 3009, 7009, 7010, 10006, 10011, 7004, 8004};

TEST_F(CommandTable, FixedRowsCountAndOrderWithTheOptionalRowsInTheirPlaces)
{
    // Guards the list itself, so that a row lost while editing it shows up here and not as a
    // puzzling mismatch further down.
    ASSERT_EQ(std::size(kFixedRows), 104u);
    VoicePresetLists none;
    struct Case
    {
        bool oneClick, declip;
        size_t rows;
    } cases[] = {{false, false, 104}, {true, false, 105}, {false, true, 105}, {true, true, 106}};
    for (const Case& c : cases) {
        CommandTableOptions options;
        options.oneClickMaster = c.oneClick;
        options.removeClipping = c.declip;
        std::vector<KRContextMenuItem> table = BuildCommandTable(none, options);
        ASSERT_EQ(table.size(), c.rows);
        std::vector<int32_t> ids;
        // The two optional rows are left out of the comparison. What remains has to equal the
        // fixed list in each of the four cases, so an option may insert its row but not move or
        // replace another.
        for (const auto& row : table)
            if (row.id != 4619 && row.id != 4450)
                ids.push_back(row.id);
        EXPECT_EQ(ids, std::vector<int32_t>(std::begin(kFixedRows), std::end(kFixedRows)));
        if (c.oneClick) { // after Normalize, before Fade In
            // The fixed rows at 38 and 39 are 4002 and 4006, so the inserted row takes index 39
            // and pushes 4006 to 40.
            EXPECT_EQ(table[39].id, 4619);
        }
        if (c.declip) {
            // Found by id because its index shifts by one when the other optional row is present
            // as well. The lookup returns a pointer into the table, which is why its neighbours
            // can be reached by adding or subtracting one.
            const KRContextMenuItem* row = FindCommandRow(table, 4450);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ((row + 1)->id, 4047);
            EXPECT_EQ((row - 1)->id, 4018);
            EXPECT_EQ(row->flags, 0x09);
        }
    }
}

TEST_F(CommandTable, RowsCarryTheirGroupFlagsNamesAndDescriptions)
{
    VoicePresetLists none;
    CommandTableOptions options;
    std::vector<KRContextMenuItem> table = BuildCommandTable(none, options);
    struct Case
    {
        int32_t id;
        uint8_t flags;
        const char* name;
        const char* description;
    } cases[] = {
        {9401, 0x00, "Undo", "Undo last action"},
        {2025, 0x81, "Silence current selection", "Silence current selection"},
        {2046, 0x81, "Redact/Beep", "Replace profanity or classified information"},
        {2068, 0x00, "Mix File as Background Music Bed", "Mix File as Background Music Bed"},
        {4437, 0x81, "Auto Normalize",
         "Adjust the volume such that the loudest part of your audio matches a selected peak level"},
        {4056, 0x11, "Crossfade Loop...", "Crossfade Loop..."},
        {4023, 0x81, "Stereo Pan...", "Control the pan from left to right over time"},
        {4433, 0x23, "Autotune-like Robot Effect", "Autotune-like Robot Effect"},
        {4058, 0x03, "L/R Channel Phase Inversion", "Invert the left audio channel"},
        {4060, 0x05, "Automatic Gain Control (Advanced)...",
         "Reduce too loud parts and increase too soft parts of the file"},
        {7029, 0x25, "Amplify Vocals", "Amplify vocals from audio clip"},
        {4037, 0x05, "Chorus...", "Chorus..."},
        {4027, 0x49, "Spectral Subtraction based on Noise Sample",
         "Manual noise reduction based on the selected Noise Sample"},
        {4042, 0x29, "Voice Change...", "Voice Change..."},
        {4018, 0x09, "DC Offset Correction", "Correct the constant 'DC' level throughtout the file"},
        {3009, 0x00, "Go to Selection End", "Go to Selection End"},
        {7010, 0x81, "Parametric Click/Pop Removal...",
         "Remove click and pop sounds from recordings, ideal for repairing digitized LP audio"},
        {8004, 0x00, "Add region", "Add region"},
    };
    for (const Case& c : cases) {
        const KRContextMenuItem* row = FindCommandRow(table, c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->flags, c.flags) << c.id;
        EXPECT_STREQ(row->name, c.name) << c.id;
        EXPECT_STREQ(row->description, c.description) << c.id;
    }
    // Two Undo rows; a lookup takes the first.
    EXPECT_EQ(FindCommandRow(table, 9401), &table[0]);
    EXPECT_EQ(table[5].id, 9401);
    // The option takes effect while the table is built, so the table has to be built again. Row
    // pointers taken from the old table must not be used after this assignment.
    options.musicWithAudioSync = true;
    table = BuildCommandTable(none, options);
    EXPECT_STREQ(FindCommandRow(table, 2068)->name, "Mix File as Music with Audio Sync");
}

TEST_F(CommandTable, ShortcutTextsComeFromKeysWithAKeyCode)
{
    // The key code sits in the top byte: this key is 0x33010063, the next one 0x00010078 with a
    // top byte of zero. Both carry a character and the same bit 16, so those two parts alone do
    // not earn a shortcut text.
    const LKey withCode = LKey::Raw(uint32_t(0x33) << 24 | 'c' | (1u << 16));
    const LKey withoutCode = LKey::Raw('x' | (1u << 16));
    // Command 2004 is listed twice on purpose, first without a key code, so a search that went on
    // to the better entry would give it a text and fail.
    const LKeyToCommandMap keys[] = {{withoutCode, 2004}, {withCode, 2004}, {withoutCode, 2010}, {withCode, 9402}};
    CommandTableOptions options;
    options.keys = keys;
    options.keyCount = std::size(keys);
    std::vector<KRContextMenuItem> table = BuildCommandTable(VoicePresetLists(), options);
    char expected[kMenuTitleSize];
    FormatShortcutText(withCode, expected);
    // If the formatter gave an empty text, the comparison for 9402 could not be told from the rows
    // that have no shortcut.
    ASSERT_NE(expected[0], 0);
    // The first entry for the command decides: 2004's has no key code.
    EXPECT_STREQ(FindCommandRow(table, 2004)->shortcut, "");
    EXPECT_STREQ(FindCommandRow(table, 2010)->shortcut, "");
    EXPECT_STREQ(FindCommandRow(table, 9402)->shortcut, expected);
    EXPECT_STREQ(FindCommandRow(table, 9401)->shortcut, "");
}

TEST_F(CommandTable, PresetsGetIdsInNameOrderAndListsSortWithoutRegardToCase)
{
    // The files are created out of order. Ids follow byte order, where "AM Radio" (4500) comes
    // before "Alien" (4501) because a capital M sorts before a small l. Sorting without regard to
    // case would put Alien first.
    for (const char* name : {"Telephone.ecf", "Alien.ecf", "AM Radio.ecf"})
        AddPreset(name);
    VoicePresetLists lists;
    ScanVoicePresets(presets_.c_str(), &lists);
    EXPECT_EQ(lists.nextId, 4503);
    ASSERT_EQ(Names(lists, kPresetSpeaker), (std::vector<std::string>{"AM Radio", "Telephone"}));
    EXPECT_EQ(lists.groups[kPresetSpeaker][0].id, 4500);
    EXPECT_EQ(lists.groups[kPresetSpeaker][1].id, 4502);
    ASSERT_EQ(Names(lists, kPresetSciFi), (std::vector<std::string>{"Alien"}));
    EXPECT_EQ(lists.groups[kPresetSciFi][0].id, 4501);
    EXPECT_EQ(lists.groups[kPresetSciFi][0].path, presets_ + "/Alien.ecf");

    // Rows follow the group order (Sci-Fi before Speaker), after Stereo Pan.
    std::vector<KRContextMenuItem> table = BuildCommandTable(lists, CommandTableOptions());
    // 104 fixed rows and one for each of the three presets.
    ASSERT_EQ(table.size(), 107u);
    const KRContextMenuItem* pan = FindCommandRow(table, 4023);
    // The ids along the rows read 4501, 4500, 4502, since the group decides the place and not the
    // id. 4433, which directly follows Stereo Pan in the fixed list, comes after the presets.
    EXPECT_EQ(pan[1].id, 4501);
    EXPECT_EQ(pan[2].id, 4500);
    EXPECT_EQ(pan[3].id, 4502);
    EXPECT_EQ(pan[4].id, 4433);
    EXPECT_STREQ(pan[2].description, "AM Radio");
    EXPECT_EQ(pan[1].flags, 0x23);
    EXPECT_EQ(pan[2].flags, 0x03);

    std::string path;
    const char* name = nullptr;
    EXPECT_TRUE(FindVoicePresetById(lists, 4502, &path, &name));
    EXPECT_STREQ(name, "Telephone");
    // 4503 is nextId, the first id not handed out.
    EXPECT_FALSE(FindVoicePresetById(lists, 4503, &path, &name));
}

TEST_F(CommandTable, TitlesMatchExactlyAndOnlyPresetFilesCount)
{
    // Seven of these names become presets. "robot.ecf" differs in case from the known title,
    // "Cave.txt" has the wrong extension, and "Autotune Robot", "Professional Broadcast Male" and
    // "Unknown" end up in none of the lists checked here. On a file system that ignores case the
    // two robot names are one file, and the result is the same.
    for (const char* name : {"Robot.ecf", "robot.ecf", "Autotune Robot.ecf", "Professional Broadcast Male.ecf",
                             "Cave.txt", "TV-Radio Advertisement.ecf", "Telephone.ecf", "Old Woman.ecf",
                             "Old Man.ecf", "Old Male.ecf", "Male.ecf", "Unknown.ecf"})
        AddPreset(name);
    ASSERT_EQ(mkdir((presets_ + "/Cave.ecf").c_str(), 0700), 0); // a folder
    VoicePresetLists lists;
    ScanVoicePresets(presets_.c_str(), &lists);
    EXPECT_EQ(Names(lists, kPresetSciFi), (std::vector<std::string>{"Robot"}));
    EXPECT_TRUE(lists.groups[kPresetLocations].empty());
    // Without regard to case "Telephone" comes before "TV-Radio ...".
    EXPECT_EQ(Names(lists, kPresetSpeaker), (std::vector<std::string>{"Telephone", "TV-Radio Advertisement"}));
    EXPECT_EQ(Names(lists, kPresetPeople), (std::vector<std::string>{"Male", "Old Male", "Old Man", "Old Woman"}));
    // Rejected files use up no id: one Sci-Fi, two Speaker and four People presets bring the
    // counter to 4507.
    EXPECT_EQ(lists.nextId, 4500 + 7);

    // A folder that cannot be found counts as one without presets, and the table falls back to its
    // fixed rows.
    VoicePresetLists missing;
    ScanVoicePresets((folder_ + "/no such folder").c_str(), &missing);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(missing.nextId, 4500);
    EXPECT_EQ(BuildCommandTable(missing, CommandTableOptions()).size(), 104u);
}

TEST_F(CommandTable, ThePresetFolderIsTheUsersOwn)
{
    const std::string folder = GetVoicePresetFolder();
    // "/en/presets" is 11 characters long, so this compares the end of the path and leaves the
    // part before it open.
    EXPECT_EQ(folder.substr(folder.size() - 11), "/en/presets");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // 0002 is the write permission for others. The stat above also shows that the folder exists
    // once its path has been asked for.
    EXPECT_EQ(st.st_mode & 0002, 0u) << "world-writable";
}

TEST_F(CommandTable, SelectionMenuCommandsAreRestoredUpToTheClampedCount)
{
    std::vector<KRContextMenuItem> table = BuildCommandTable(VoicePresetLists(), CommandTableOptions());
    // The count is limited to 0 to 3, so "7" restores three and "-4" or an empty count none.
    // Unknown ids and words are skipped without using up the count: "4001,9999,4006," with a count
    // of 2 still gives 4001 and 4006. Spaces before a number do no harm.
    struct Case
    {
        const char* commands;
        const char* count;
        std::vector<int32_t> restored;
    } cases[] = {
        {"4001,4006,2010,4019,4037,", "7", {4001, 4006, 2010}},
        {"4001,9999,4006,", "2", {4001, 4006}},
        {" 4001, 4006,", "1", {4001}},
        {"4001,4006,", "-4", {}},
        {"4001,4006,", "", {}},
        {"", "3", {}},
        {"abc,9401,", "3", {9401}},
    };
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "ContextMenu", "SelectionCheckedCommands", c.commands);
        WriteSettingString(kSettingsCurrentUser, "ContextMenu", "SelectionCheckedCount", c.count);
        // Fills the three shared entries with the table's first rows, so an entry that the restore
        // fails to overwrite or clear is noticed.
        SetSelectionMenuCommands(table.data(), 3); // left over from before
        std::vector<bool> flags = RestoreSelectionMenuCommands(table);
        ASSERT_EQ(flags.size(), table.size());
        std::vector<int32_t> flagged;
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                flagged.push_back(table[i].id);
        std::vector<int32_t> expectedFlagged = c.restored;
        // The flags are read in table order, while the expected ids stand in the order of the
        // setting. Sorting by row address brings them in line: 4001, 4006, 2010 becomes 2010,
        // 4001, 4006. Comparing the addresses works because they point into one vector.
        std::sort(expectedFlagged.begin(), expectedFlagged.end(), [&](int32_t a, int32_t b) {
            return FindCommandRow(table, a) < FindCommandRow(table, b);
        });
        EXPECT_EQ(flagged, expectedFlagged) << c.commands << " / " << c.count;
        if (c.commands[0] == 0)
            continue; // nothing to restore leaves the three as they were
        // The entries keep the order of the setting, not that of the table. Those past the
        // restored ones have to be emptied, with id 0 and an empty name.
        for (size_t i = 0; i < 3; ++i) {
            const int32_t id = i < c.restored.size() ? c.restored[i] : 0;
            EXPECT_EQ(SelectionMenuCommands[i].id, id) << c.commands << " slot " << i;
            if (id)
                EXPECT_STREQ(SelectionMenuCommands[i].name, FindCommandRow(table, id)->name);
            else
                EXPECT_STREQ(SelectionMenuCommands[i].name, "");
        }
    }
    // The first Undo row is the one flagged.
    WriteSettingString(kSettingsCurrentUser, "ContextMenu", "SelectionCheckedCommands", "9401,");
    WriteSettingString(kSettingsCurrentUser, "ContextMenu", "SelectionCheckedCount", "1");
    std::vector<bool> flags = RestoreSelectionMenuCommands(table);
    // 9401 stands at index 0 and again at 5. Flagging both would make one stored command count as
    // two.
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[5]);
}

} // namespace
