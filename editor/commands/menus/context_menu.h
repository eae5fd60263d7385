#pragma once

// The waveform's right-click menu as a tree of items, built from one record
// of what the active file, the settings and the pasteboard say. The main
// window turns the tree into a pop-up menu; tests read it directly.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KRMenuNode
{
    int32_t id = 0; // 0 for a separator or a sub-menu
    std::string title;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool submenu = false;
    std::vector<KRMenuNode> children;
};

using KRPresetGroup = std::vector<std::pair<int32_t, std::string>>;

struct KREditContextState
{
    // The file.
    bool hasAudio = false;
    int64_t length = 0;
    int64_t cursor = 0;
    bool validSelection = false;
    bool wholeSelected = false;
    bool separateChannelEdit = false; // channel edit mode 2
    int32_t channels = 1;
    std::vector<bool> mutes; // per channel, already made for the count
    bool hasBookmarks = false;
    bool canUndo = false, canRedo = false;
    bool sampleEditing = false;
    bool regionUnderCursor = false;
    bool projectHasRegions = false;
    uint32_t clipType = 0; // of the analysis segment under the cursor
    bool beatMarksShown = false;
    // Speech analysis: offered at all, shown, and the voice title wanted.
    bool speechAvailable = false, speechShown = false, speechVoiceTitle = false;
    // The pasteboard holds audio or text.
    bool pasteboardAudioOrText = false;
    bool noiseSample = false;
    // The player is idle or the recorder records (state 2).
    bool recordIdle = true;
    // Settings.
    bool standby = false, metronome = false, countdown = false;
    bool silenceDetection = true, colouringClipTypes = false;
    int32_t playSpeedCommand = 3004;
    // Variants.
    bool playItems = false;        // "XZKi"
    bool splitAtTop = false;       // "KLANGORCmspliton"
    bool voicePresetsOn = false;   // "K3sb"
    bool broadcastProfile = false; // "KLANGORProfbcfxon"
    bool removeClipping = false;   // "ED7d"
    bool aiNoiseReduction = false; // "RGXd"
    // Sub-menus the main window owns.
    std::vector<KRMenuNode> splitMenu, joinMenu;
    KRPresetGroup presetGroups[6];
    // Region colours {index 135-141, title}.
    std::vector<std::pair<int32_t, std::string>> regionColours;
};

inline constexpr const char* kVoicePresetGroupNames[6] = {"Fantasy", "Locations", "People",
                                                          "Sci-Fi",  "Speaker",   "Strange && Silly"};

std::vector<KRMenuNode> BuildEditContextMenu(const KREditContextState& state);
// The enable table's word on one item, for the sub-menus filled elsewhere:
// enabled as that menu made it, then the table's own rule for the id.
bool EditContextItemEnabled(int32_t id, bool enabled, const KREditContextState& state);

// The items of the sub-menus the context menu shares with other menus.
void AddVoiceEffectsItems(std::vector<KRMenuNode>* menu, bool enabled, bool withPresets, bool withAnonymous,
                          const KRPresetGroup* groups);
void AddSpeedPitchItems(std::vector<KRMenuNode>* menu, bool broadcastProfile);
void AddEffectsItems(std::vector<KRMenuNode>* menu, const KREditContextState& state);
void AddMuteChannelItems(std::vector<KRMenuNode>* menu, const std::vector<bool>& mutes);

// The first item with the id anywhere in the tree, or null.
const KRMenuNode* FindMenuNode(const std::vector<KRMenuNode>& menu, int32_t id);
// The sub-menu titled title at the top level of menu, or null.
const KRMenuNode* FindSubmenu(const std::vector<KRMenuNode>& menu, const char* title);
