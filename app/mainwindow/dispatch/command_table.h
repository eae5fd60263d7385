#pragma once

// The main window's table of editing and effect commands that context menus,
// the selection menu and the recent effects draw from, and the voice presets
// whose commands it includes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LKeyToCommandMap;

// Four-character command ids are big-endian character codes.
constexpr int32_t kCmdCut = 0x63757420; // 'cut '

// Group bits of a row.
enum : uint8_t
{
    kCommandEffect = 0x01, // may become a recent effect
    kCommandBasicEffect = 0x02,
    kCommandPopularEffect = 0x04,
    kCommandProfessionalEffect = 0x08,
    kCommandFade = 0x10,
    kCommandVoiceEffect = 0x20,
    kCommandNoiseReduction = 0x40,
    kCommandVolumeCleanUp = 0x80,
};

struct KRContextMenuItem
{
    int32_t id = 0;
    const char* name = "";
    const char* description = "";
    char shortcut[260] = {};
    uint8_t flags = 0;
};

// One voice preset: its command, its file and its (static) display name.
struct KREffectsToPresetKeyMap
{
    int32_t id = 0;
    std::string path;
    const char* displayName = "";
};

// The groups in the order of their lists (and of the table's rows).
enum VoicePresetGroup : int
{
    kPresetFantasy = 0,
    kPresetLocations,
    kPresetPeople,
    kPresetSciFi,
    kPresetSpeaker,
    kPresetStrangeSilly,
    kVoicePresetGroupCount
};
const char* VoicePresetGroupName(int group);
uint8_t VoicePresetGroupFlags(int group);

constexpr int32_t kFirstVoicePresetId = 4500;

struct VoicePresetLists
{
    // Each sorted by display name without regard to case.
    std::vector<KREffectsToPresetKeyMap> groups[kVoicePresetGroupCount];
    // The id the next preset would get; presets hold 4500 up to one less.
    int32_t nextId = kFirstVoicePresetId;

    bool IsEmpty() const;
    void Clear();
};

// "en/presets" below the shared folder, both created when missing.
std::string GetVoicePresetFolder();

// Fills lists from the "*.ecf" files of folder. Files are taken in byte order
// of their names (a listing's own order is arbitrary and the ids end up in
// the settings); a missing or unreadable folder leaves every list empty.
void ScanVoicePresets(const char* folder, VoicePresetLists* lists);

// The groups' search order of the dispatcher.
bool FindVoicePresetById(const VoicePresetLists& lists, int32_t id, std::string* path, const char** displayName);

struct CommandTableOptions
{
    bool oneClickMaster = false;  // 4619 row
    bool removeClipping = false;  // 4450 row
    bool musicWithAudioSync = false; // 2068's name
    const LKeyToCommandMap* keys = nullptr; // shortcut texts come from here
    size_t keyCount = 0;
};

// The main window's default key table as a shortcut table.
std::vector<LKeyToCommandMap> MainWindowShortcutKeys();

std::vector<KRContextMenuItem> BuildCommandTable(const VoicePresetLists& presets, const CommandTableOptions& options);

// The first row with the id, or null.
const KRContextMenuItem* FindCommandRow(const std::vector<KRContextMenuItem>& table, int32_t id);

// The three commands added to the selection menu (id 0 in empty slots).
extern KRContextMenuItem SelectionMenuCommands[3];
void SetSelectionMenuCommands(const KRContextMenuItem* items, int count);

// Reads "ContextMenu"/"SelectionCheckedCommands" and "SelectionCheckedCount"
// (clamped to 0-3); the flags, one per row, mark the restored rows, whose
// copies go to SetSelectionMenuCommands.
std::vector<bool> RestoreSelectionMenuCommands(const std::vector<KRContextMenuItem>& table);
