#pragma once

// The main window's docked effect chain: the chain window with "Play With
// Effects..." and "Apply Effects..." on its bar and, under the chain list, a
// pull-down of the preset chains shipped in the shared folder's "en/presets".
// The frame that hosts the panel hears what happens in it (window messages
// with both parameters 0; nothing while the panel has no frame).
//
// "Effect Chain Window"/"ClosedSafely" reads "0" while a panel is open: a
// "0" found when the next one opens means the program went down with it (a
// plug-in may have taken it along), so the plug-in lists are examined and
// rebuilt before anything else.

#include "effects/plugins/chain/effect_chain_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class KRSoundProcessMulti;

enum : int32_t
{
    kChainPresetSeparatorId = 108,
    kChainPresetListId = 110,
    kChainPresetChosen = 10101,
};

// The messages the host frame hears.
enum : int32_t
{
    kChainPanelActivated = 80,
    kChainPanelDeactivated = 81,
    kChainPanelEnded = 205,
    kChainPanelPlay = 206,
    kChainPanelApply = 207,
    kChainPanelChanged = 208,
    kChainPanelRemoving = 216,
    kChainPanelGrown = 217,
    kChainPanelRelaidOut = 226,
};

inline constexpr const char* kPresetEffectsText = "<Preset Effects>";
inline constexpr const char* kChainPanelPlacement = "Effect Chain";

// The names (without ".ecf") of the "*.ecf" entries of folder that are not
// folders, in byte order; an entry whose status cannot be read is kept.
// Empty for a missing or unreadable folder. The folder is the voice
// presets' (VoicePresetFolder).
std::vector<std::string> ListChainPresets(const char* folder);
// The label a preset file name shows under, and the file name a label
// stands for.
std::string ChainPresetLabel(const std::string& fileName);
std::string ChainPresetFileName(const std::string& label);

// The page under the chain: separator 108 and the preset pull-down 110,
// whose choice reaches the owner as command 10101.
class EffectChainPresetPage : public LEmbeddedWindow
{
public:
    EffectChainPresetPage() = default;
    ~EffectChainPresetPage() override;
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;
    // The pull-down's height in pixels: 1.23 line heights.
    int PresetRowHeight() const;
    // The separator's width in pixels.
    int SeparatorWidth() const;
};

class EffectChainPanel : public EffectChainDialog
{
public:
    // chain: the chain the panel edits, kept by the owner.
    explicit EffectChainPanel(KRSoundProcessMulti* chain);
    ~EffectChainPanel() override;

    void Create() override;
    void OnDestroy() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void EndDialog(int code) override;
    // A new view size: the panel lays itself out and tells the frame.
    void OnLayout(int x, int y, int width, int height) override;
    void OnSize(int width, int height) override;

    // After an effect was added: the panel grows to the settings pane's
    // height plus the button bar when it is lower, then tells the frame.
    void GrowToFitChain();
    // Fills the preset pull-down from the preset folder.
    void FillPresetList();
    // The preset chosen in the pull-down (command 10101).
    void LoadChosenPreset();
    EffectChainPresetPage* PresetPage() const;

protected:
    std::unique_ptr<EffectChainButtonBar> MakeButtonBar() override;

private:
    // Window message to the frame that hosts the panel; none without one.
    void ToHost(int32_t id);
};
