/*
 * Builds the table of command rows, each with an id, name, description, flags and shortcut text,
 * from fixed lists and from the voice presets found on disk. ScanVoicePresets fills a
 * VoicePresetLists and numbers the presets, BuildCommandTable turns these into rows among the
 * fixed ones, and RestoreSelectionMenuCommands matches stored ids against the finished table, so
 * they have to run in that order. FindVoicePresetById leads from a preset row's id back to its
 * file. Preset ids hold only until the next scan, which clears the lists and starts numbering
 * again. The rows picked for the selection menu are kept in the global SelectionMenuCommands.
 */
#include "app/mainwindow/dispatch/command_table.h"

#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

// Filled from the front by SetSelectionMenuCommands; slots without a command hold a
// default-constructed item.
KRContextMenuItem SelectionMenuCommands[3];

namespace {

// The titles are both the names shown and the file names accepted: "Cave Monster.ecf" is found
// only through the exact title "Cave Monster", upper and lower case included. Changing a title
// here drops the preset file of the old name.
struct GroupInfo
{
    const char* name;
    uint8_t flags;
    std::vector<const char*> titles;
};

// Does not check the group, so callers must stay within 0 to kVoicePresetGroupCount - 1. The array
// is built at the first call and lives until the program ends, which is why references and title
// pointers taken from it can be kept.
const GroupInfo& Group(int group)
{
    // The position in this array is the group number used for VoicePresetLists::groups and in the
    // two order lists below, so entries cannot be moved on their own.
    static const GroupInfo kGroups[kVoicePresetGroupCount] = {
        {"Fantasy",
         0x03,
         {"Angel", "Cave Monster", "Demon", "Dracula", "Fairy", "Frankenstein", "Goblin", "Heroic", "Ogre",
          "Pirate", "Pixie", "Super Villain"}},
        {"Locations", 0x03, {"Auditorium", "Bathroom", "Cave", "Concert Hall", "Grand Canyon", "Hangar"}},
        {"People",
         0x23,
         {"Big Guy", "Child", "Female", "Male", "Old Man", "Old Male", "Old Woman", "Teenager"}},
        {"Sci-Fi",
         0x23,
         {"Alien", "Astronaut", "Cyborg", "Darth Vader", "Lost in Space", "Protocol Droid", "Robot",
          "Robot 2"}},
        {"Speaker",
         0x03,
         {"AM Radio", "CB Radio", "Nice and Clean", "Stadium Announcer", "Telephone",
          "TV-Radio Advertisement"}},
        {"Strange && Silly",
         0x23,
         {"Cartoon", "Chipmunk", "Ethereal", "Geek", "Impossible", "Jumpin' Jack", "Klaxon", "Squeaky"}},
    };
    return kGroups[group];
}

// The order in which a title's group is decided.
constexpr int kScanOrder[kVoicePresetGroupCount] = {kPresetSpeaker, kPresetLocations,    kPresetPeople,
                                                    kPresetSciFi,   kPresetStrangeSilly, kPresetFantasy};
// The order in which the dispatcher looks an id up.
constexpr int kLookupOrder[kVoicePresetGroupCount] = {kPresetPeople,       kPresetFantasy, kPresetSciFi,
                                                      kPresetStrangeSilly, kPresetSpeaker, kPresetLocations};

// Offered by fixed rows of their own.
const char* const kSkippedTitles[] = {"Autotune Robot", "Autotune Pitch", "Professional Broadcast Male",
                                      "Professional Broadcast Female"};

// Holds bare pointers, which suits string literals; text built at run time would have to outlive
// the table.
struct FixedRow
{
    int32_t id;
    const char* name;
    const char* description; // null: the name again
};

const char kCutDescription[] =
    "Remove the current selection from the file, keeping it in the clipboard so that it "
    "can be pasted";
const char kNormalizeDescription[] = "Adjust the volume such that the loudest part of your audio matches a "
                                     "selected peak level";
const char kAgcDescription[] = "Reduce too loud parts and increase too soft parts of the file";

// Leaves the shortcut at its default; BuildCommandTable fills it in for all rows at the end.
void Add(std::vector<KRContextMenuItem>* rows, const FixedRow& row, uint8_t flags)
{
    KRContextMenuItem item;
    item.id = row.id;
    item.name = row.name;
    item.description = row.description ? row.description : row.name;
    item.flags = flags;
    rows->push_back(item);
}

// Gives the whole list one set of flags and keeps its order.
void AddAll(std::vector<KRContextMenuItem>* rows, std::initializer_list<FixedRow> list, uint8_t flags)
{
    for (const FixedRow& row : list)
        Add(rows, row, flags);
}

// Asks for at least one character before the extension, so a file called just ".ecf" is refused.
// The comparison is case-sensitive: "Robot.ecf" passes, "Robot.ECF" does not.
bool HasEcfExtension(const char* name)
{
    const size_t n = strlen(name);
    return n > 4 && strcmp(name + n - 4, ".ecf") == 0;
}

} // namespace

// The range check that Group leaves out is made here; an unknown group gives an empty name, and no
// flags in the function below.
const char* VoicePresetGroupName(int group)
{
    return group >= 0 && group < kVoicePresetGroupCount ? Group(group).name : "";
}

uint8_t VoicePresetGroupFlags(int group)
{
    return group >= 0 && group < kVoicePresetGroupCount ? Group(group).flags : 0;
}

bool VoicePresetLists::IsEmpty() const
{
    for (const auto& list : groups)
        if (!list.empty())
            return false;
    return true;
}

// Resetting nextId means that ids are used again after the next scan, so an id kept from before
// may then belong to another preset.
void VoicePresetLists::Clear()
{
    for (auto& list : groups)
        list.clear();
    nextId = kFirstVoicePresetId;
}

std::string GetVoicePresetFolder()
{
    std::string path;
    GetSharedFolderPath("en", path);
    GetSharedFolderPath("en/presets", path);
    return path;
}

// Accepts only files whose title stands in one of the groups; other files are passed over and use
// up no id.
void ScanVoicePresets(const char* folder, VoicePresetLists* lists)
{
    // Cleared before the folder is opened, so a null or unreadable folder leaves empty lists and
    // not the previous scan's presets.
    lists->Clear();
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (HasEcfExtension(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order. Sorting makes the ids depend on the set of files alone, though
    // adding a preset still shifts the ids of those after it.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path =
            std::string(folder) + (folder[0] && folder[strlen(folder) - 1] == '/' ? "" : "/") + name;
        struct stat st;
        // Leaves out a folder that happens to end in .ecf and an entry that vanished since the
        // listing. stat follows links, so a link to a preset file counts as a file.
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        // HasEcfExtension guarantees more than 4 characters, so the cut cannot underflow and the
        // title is never empty: "Robot.ecf" has 9 and keeps 5.
        std::string title = name.substr(0, name.size() - 4);
        if (std::any_of(std::begin(kSkippedTitles), std::end(kSkippedTitles),
                        [&](const char* skipped) { return title == skipped; }))
            continue;
        int group = -1;
        const char* displayName = nullptr;
        // The first group with the title wins. No title stands in two groups at present, so the
        // order starts to matter only when one is added twice.
        for (int g : kScanOrder) {
            for (const char* accepted : Group(g).titles) {
                if (title == accepted) {
                    group = g;
                    // Points at the title in the group array and not at the local string, which is
                    // gone after this pass of the loop.
                    displayName = accepted;
                    break;
                }
            }
            if (group >= 0)
                break;
        }
        if (group < 0)
            continue;
        KREffectsToPresetKeyMap node;
        // Ids follow the file names, not the order shown. "Robot 2.ecf" sorts before "Robot.ecf"
        // because a space comes before a dot, so it gets the lower id, yet the list below shows
        // "Robot" first.
        node.id = lists->nextId++;
        node.path = path;
        node.displayName = displayName;
        auto& list = lists->groups[group];
        // Keeps each group sorted by title without regard to case as presets arrive, so no sort is
        // needed at the end and BuildCommandTable can copy the lists as they are.
        auto at = std::upper_bound(list.begin(), list.end(), node,
                                   [](const KREffectsToPresetKeyMap& a, const KREffectsToPresetKeyMap& b) {
                                       return strcasecmp(a.displayName, b.displayName) < 0;
                                   });
        list.insert(at, std::move(node));
    }
}

// Either output may be null when it is not wanted. When the id is unknown both are left untouched,
// so callers have to look at the result first.
bool FindVoicePresetById(const VoicePresetLists& lists, int32_t id, std::string* path,
                         const char** displayName)
{
    // The scan gives each id once across all groups, so the order affects only how soon a preset
    // is found.
    for (int g : kLookupOrder) {
        for (const KREffectsToPresetKeyMap& node : lists.groups[g]) {
            if (node.id != id)
                continue;
            if (path)
                *path = node.path;
            if (displayName)
                *displayName = node.displayName;
            return true;
        }
    }
    return false;
}

// Rows stand in the order of the calls below. The flags returned by RestoreSelectionMenuCommands
// go by position in this table, so they fit only the table they were made from.
std::vector<KRContextMenuItem> BuildCommandTable(const VoicePresetLists& presets,
                                                 const CommandTableOptions& options)
{
    std::vector<KRContextMenuItem> rows;
    // Room for the fixed rows and the presets, which spares repeated growth; shrink_to_fit gives
    // the surplus back at the end. The table may still grow beyond it.
    rows.reserve(300);
    // Only the name of row 2068 depends on the option; its id stays the same, so stored choices
    // and shortcuts still find it.
    const char* mixMusic =
        options.musicWithAudioSync ? "Mix File as Music with Audio Sync" : "Mix File as Background Music Bed";
    AddAll(
        &rows,
        {{9401, "Undo", "Undo last action"},
         {9402, "Redo", "Redo last action"},
         {kCmdCut, "Cut", kCutDescription},
         {2004, "Copy", "Copy the current selection to the clipboard, making it available to be pasted"},
         {2007, "Copy To New", "Copy the current selection into a new file"},
         {9401, "Undo", "Undo last action"},
         {2005, "Paste",
          "Paste the contents of the clipboard at the current location, mixing it with the existing audio"},
         {2043, "Paste Cycle", nullptr},
         {2009, "Paste Mix Direct", nullptr},
         {2066, "Paste Mix Background", "Paste Background Music"},
         {2053, "Paste to New", "Paste to New File"},
         {2010, "Delete", "Delete the current selection"},
         {9403, "Select All", nullptr},
         {2011, "Select None", nullptr},
         {2012, "Select To Start", nullptr},
         {2013, "Select To End", nullptr},
         {2014, "Select Specified Time...", nullptr},
         {2048, "Jump to Location...", nullptr},
         {2016, "Repeat Loop", "Repeat the current selection a number of times"},
         {2044, "Mix File Direct", "Mix another file into the current one"},
         {2068, mixMusic, nullptr}},
        0x00);
    // Flags are given per call, so a row with flags of its own has to split the list around it to
    // keep its place.
    Add(&rows, {2025, "Silence current selection", nullptr}, 0x81);
    AddAll(&rows,
           {{2037, "Trim Silences...", "Trim silences..."},
            {4043, "Silence Gaps with Noise Gates...", nullptr},
            {2017, "Trim (Delete All but the Current Selection)", nullptr},
            {2018, "Trim Start (Delete Everything Before the Selection)", nullptr},
            {2019, "Trim End (Delete Everything After the Selection)", nullptr},
            {2020, "Auto Trim Start and End", nullptr},
            {2055, "Auto Trim Start", nullptr},
            {2056, "Auto Trim End", nullptr},
            {2076, "Auto Delete All Silent Regions...", nullptr}},
           0x00);
    Add(&rows, {2046, "Redact/Beep", "Replace profanity or classified information"}, 0x81);
    AddAll(&rows,
           {{2026, "Save Selected Region As...", nullptr},
            {2033, "Mark First Position", nullptr},
            {2034, "Mark Second Position", nullptr},
            {2035, "Recall Mark Selection", nullptr}},
           0x00);
    AddAll(&rows,
           {{4001, "Amplify", "Adjust the volume of the current selection or the whole file"},
            {4437, "Auto Normalize", kNormalizeDescription},
            {4002, "Normalize...", kNormalizeDescription}},
           0x81);
    // With the option off the row is missing altogether: FindCommandRow then returns null for
    // 4619, and a stored choice of it is not restored.
    if (options.oneClickMaster)
        Add(&rows,
            {4619, "One Click Master",
             "Automatically balance tone, dynamics and loudness for a finished track."},
            0x81);
    AddAll(&rows,
           {{4006, "Fade In...", nullptr},
            {4007, "Fade Out...", nullptr},
            {4051, "Fade In and Trim...", nullptr},
            {4013, "Fade Out and Trim...", nullptr},
            {4022, "Crossfade Selection...", nullptr},
            {4050, "Crossfade to Other Clip...", nullptr},
            {4056, "Crossfade Loop...", nullptr}},
           0x11);
    AddAll(&rows,
           {{4008, "Envelope...", "Adjust the change in volume over time"},
            {4023, "Stereo Pan...", "Control the pan from left to right over time"}},
           0x81);
    // Presets come group by group in array order, and each row takes its group's flags. Empty
    // lists, as after a failed scan, simply add nothing.
    for (int g = 0; g < kVoicePresetGroupCount; ++g) {
        for (const KREffectsToPresetKeyMap& node : presets.groups[g]) {
            KRContextMenuItem item;
            item.id = node.id;
            item.name = node.displayName;
            item.description = node.displayName;
            item.flags = Group(g).flags;
            rows.push_back(item);
        }
    }
    Add(&rows, {4433, "Autotune-like Robot Effect", nullptr}, 0x23);
    AddAll(&rows,
           {{4057, "Channel Swap", "Swap the left and right audio channels"},
            {4058, "L/R Channel Phase Inversion", "Invert the left audio channel"}},
           0x03);
    AddAll(&rows,
           {{4009, "Automatic Gain Control (Quick)", kAgcDescription},
            {4060, "Automatic Gain Control (Advanced)...", kAgcDescription},
            {4014, "Pitch Speed Profile...", nullptr}},
           0x05);
    AddAll(&rows,
           {{4435, "Male", nullptr},
            {4436, "Female", nullptr},
            {4016, "Speed Change...", nullptr},
            {4015, "Speed and Pitch Change...", nullptr},
            {4017, "Pitch Change...", nullptr},
            {4048, "Vocal Anonymize...", nullptr},
            {4029, "Reduce Vocals...", nullptr},
            {7020, "Isolate Vocals", nullptr},
            {7029, "Amplify Vocals", "Amplify vocals from audio clip"}},
           0x25);
    AddAll(&rows,
           {{4019, "Reverse", nullptr},
            {4012, "Dynamic Range Compressor", nullptr},
            {4005, "Reverb...", nullptr},
            {4061, "Reduce Reverb", nullptr},
            {4004, "Echo...", nullptr},
            {4003, "Equalizer...", nullptr},
            {4031, "Phaser...", nullptr},
            {4032, "Flanger...", nullptr},
            {4034, "Tremolo...", nullptr},
            {4033, "Vibrato...", nullptr},
            {4035, "Doppler...", nullptr},
            {4036, "Wah-Wah...", nullptr},
            {4038, "Distortion...", nullptr},
            {4037, "Chorus...", nullptr}},
           0x05);
    AddAll(&rows,
           {{4046, "Noise Removal Wizard...",
             "Wizard guides you through setting noise reduction parameters based on noise type"},
            {4067, "Noise Gate...",
             "A filter which controls the volume of an audio signal based on a set threshold"},
            {4024, "Auto Spectral Subtraction... (slower speed, best quality)",
             "Automatically selects and removes noise, ideal for voice files"},
            {4010, "Multi-band Noise Gating... (faster speed, average quality)",
             "Removes all the audio data below a given threshold"},
            {4026, "Grab Noise Sample from Selected Area for Spectral Subtraction",
             "Set selected region as Noise Sample for Spectral Noise Reduction"},
            {4027, "Spectral Subtraction based on Noise Sample",
             "Manual noise reduction based on the selected Noise Sample"}},
           0x49);
    Add(&rows, {4042, "Voice Change...", nullptr}, 0x29);
    AddAll(
        &rows,
        {{7007, "Surround Sound...", nullptr},
         {4021, "VST Plugins...", nullptr},
         {4020, "Audio Unit Plugins...", nullptr},
         {4011, "High-Pass Filter...",
          "Make recording sound 'clearer' or less 'muddy' by removing low frequencies (Also called Low Cut "
          "Filter)"},
         {4045, "Low-Pass Filter...", "Make recording sound 'clearer' by removing high frequencies"},
         {2083, "Peak Limiter", nullptr},
         {4018, "DC Offset Correction", "Correct the constant 'DC' level throughtout the file"}},
        0x09);
    // As with One Click Master, the row exists only while its option is on.
    if (options.removeClipping)
        Add(&rows, {4450, "Remove Clipping", "Restore flat peaks caused by audio clipping."}, 0x09);
    Add(&rows,
        {4047, "De-esser...",
         "Reduce the excessive prominence of sibilant consonants (such as English sounds \"s\", \"z\", "
         "\"ch\", "
         "\"j\" and \"sh\")"},
        0x09);
    AddAll(&rows,
           {{4028, "Multiple Chained Effects", nullptr},
            {3002, "Play/Pause", nullptr},
            {3020, "Play Again", nullptr},
            {3006, "Stop", nullptr},
            {3008, "Go to Selection Start", nullptr},
            {3009, "Go to Selection End", nullptr}},
           0x00);
    AddAll(&rows,
           {{7009, "Auto Click/Pop Removal", "Repair a selected, single click/pop artifact"},
            {7010, "Parametric Click/Pop Removal...",
             "Remove click and pop sounds from recordings, ideal for repairing digitized LP audio"}},
           0x81);
    AddAll(&rows,
           {{10006, "Peak Finder", nullptr},
            {10011, "Key Detector", nullptr},
            {7004, "Text to Speech...", nullptr},
            {8004, "Add region", nullptr}},
           0x00);

    // Done once all rows are in, so presets and optional rows get their shortcut text the same way
    // as fixed ones. Without a key list every shortcut stays at its default.
    for (KRContextMenuItem& row : rows) {
        if (row.id <= 0 || !options.keys)
            continue;
        const LKeyToCommandMap* entry = FindShortcutForCommand(options.keys, options.keyCount, row.id);
        if (entry && entry->key.KeyCode() != 0)
            FormatShortcutText(entry->key, row.shortcut);
    }
    rows.shrink_to_fit();
    return rows;
}

// Returns the first match, which settles ids that occur twice, such as 9401. The pointer leads
// into the table and is valid only as long as the vector is neither changed nor destroyed.
const KRContextMenuItem* FindCommandRow(const std::vector<KRContextMenuItem>& table, int32_t id)
{
    for (const KRContextMenuItem& row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Replaces all three slots on each call, so nothing of an earlier, longer choice remains.
void SetSelectionMenuCommands(const KRContextMenuItem* items, int count)
{
    // A count of 5 takes the first three items and a negative one counts as 0. With 0 the items
    // are never read, so the pointer may then be null.
    count = std::clamp(count, 0, 3);
    for (int i = 0; i < 3; ++i) {
        KRContextMenuItem& slot = SelectionMenuCommands[i];
        if (i < count) {
            slot.id = items[i].id;
            slot.name = items[i].name;
            slot.description = items[i].description;
            memcpy(slot.shortcut, items[i].shortcut, sizeof slot.shortcut);
            slot.flags = items[i].flags;
        } else {
            slot = KRContextMenuItem();
        }
    }
}

// Reads a comma-separated id list and marks the matching rows. With "4001,x,4002" and a count of
// 2, 4001 is taken, x reads as 0 and is passed over, and 4002 is taken. An empty list returns all
// flags false and leaves the three slots as they are.
std::vector<bool> RestoreSelectionMenuCommands(const std::vector<KRContextMenuItem>& table)
{
    LStringLongTemplate<char> text;
    ReadSettingLongString(kSettingsCurrentUser, "ContextMenu", "SelectionCheckedCommands", "", &text);
    std::vector<bool> flags(table.size(), false);
    if (text.IsEmpty())
        return flags;
    // The stored count limits how many commands are restored, whatever the length of the list, and
    // never goes beyond the three slots.
    const int wanted = std::clamp(ReadSettingInt("ContextMenu", "SelectionCheckedCount", 0), 0, 3);
    std::vector<KRContextMenuItem> taken;
    const char* p = text.Text();
    // Counts the commands found, not the entries read, so an id without a row does not use up a
    // place.
    while (*p && int(taken.size()) < wanted) {
        while (*p == ' ' || *p == '\t')
            ++p;
        char* end = nullptr;
        // strtol sets errno on overflow but does not reset it on success, so an old error would
        // otherwise spoil a good number.
        errno = 0;
        const long value = strtol(p, &end, 10);
        // Numbers that do not fit 32 bits become 0, as does text without digits, and the search
        // below ignores 0.
        const int32_t id = (errno != 0 || value > INT32_MAX || value < INT32_MIN) ? 0 : int32_t(value);
        for (size_t i = 0; i < table.size(); ++i) {
            // The flag goes by the row's position in the table, while taken keeps the order of the
            // stored text, so the menu shows the commands as they were listed.
            if (table[i].id == id && id != 0) {
                flags[i] = true;
                taken.push_back(table[i]);
                break;
            }
        }
        // Moves on from the comma and not from where the number ended, so stray text after a
        // number is skipped along with it.
        const char* comma = strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
    // Also called when nothing matched, which empties all three slots.
    SetSelectionMenuCommands(taken.data(), int(taken.size()));
    return flags;
}
