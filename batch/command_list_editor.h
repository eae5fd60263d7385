#pragma once

// The batch converter's second page: the command list with its settings,
// scripts and preview.

#include "audio/stream/sound_source.h"
#include "batch/batch_script.h"
#include "batch/command_settings.h"
#include "editor/commands/lists/batch_state.h"
#include "playback/player/player.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/window/dialogs/wizard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kCommandListView = 70601,
    kCommandAdd = 70603,
    kCommandRemove = 70604,
    kCommandSettings = 70605,
    kCommandScripts = 70607,
    kCommandPreviewLabel = 70610,
    kCommandPreviewFiles = 70611,
    kCommandPlay = 70613,
    kCommandStop = 70614,
    kCommandMeter = 70615,
    kScriptLoad = 1001,
    kScriptSave = 1002,
    kScriptRemove = 1003,
    kCommandListMenu = 1004,
    kCommandListDoubleClick = 1005,
    kCommandListSelection = 1006,
    kCommandPreviewFileChange = 1010,
};

inline constexpr int32_t kCommandPlayImage = 394;
inline constexpr int32_t kCommandStopImage = 396;

inline constexpr const char* kPreviewDeviceText =
    "Please check that you have selected the correct sound player device using Preferences";

class CommandListEditor : public LWizardPage, public LListViewDragHandler, public LSoundPlayerNotify
{
public:
    explicit CommandListEditor(KRBatchStateData* state, LSoundPlayer* mainPlayer = nullptr);
    ~CommandListEditor() override;

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnPageShown() override;
    void OnDestroy() override;
    void ShowHelp() override;

    // Rows again from the commands, without asking settings ("VST" asks
    // every time); stops at the first command refused.
    void RefreshCommandList();
    // A row for the command at position, its settings asked when ask and
    // its table row says so ("VST" always). Not confirmed: the command is
    // taken out again and the answer is -1; else the row's index.
    int32_t AddCommandRow(size_t position, bool ask);
    // What the picker answered: each id in order, with a "Select Specified
    // Time" added first for a dependent command when none stands before it.
    void AddCommands(const std::vector<uint32_t>& ids);
    // "Remove": the selected rows, keeping "Select Specified Time" while a
    // later command needs it and no earlier one can take over.
    void RemoveSelectedCommands();
    // The settings step for the command at position; true when confirmed.
    bool EditCommandAt(size_t position);
    // The drop of the selected rows before dropRow.
    void OnDropRow(int32_t listId, int32_t dropRow) override;
    CommandSettingsContext Context();
    // Play: renders the list over the chosen file when something changed
    // since the last rendering, then plays it on the page's player.
    void Preview();
    void StopPreview();
    // The folder of the page's own in the caches, made on first use.
    std::string PreviewFolder();
    void OnPlayStopped(int64_t context) override;
    void OnPlayLevels(const LPlayerLevels* levels, int64_t context) override;
    // The command positions of the selected rows, in row order.
    std::vector<size_t> SelectedPositions();
    // One row selected whose description is not empty.
    bool SettingsEnabled();
    void FillPreviewFileList();
    // The script named by the state (or remembered), into the list.
    void LoadScript();
    // Asks for a name and writes the script there.
    void SaveScriptAs();
    // "Remove Script": forgets the script (the file stays).
    void RemoveScript();
    // "Load Script...": asks to save unsaved work, then the open panel.
    void LoadScriptFromPanel();

    KRBatchStateData* state;
    LSoundPlayer* mainPlayer;
    CommandPluginWindows pluginWindows;
    bool previewStale = true;
    uint32_t lastPreviewResult = 0;
    LSoundPlayer previewPlayer;
    LSoundSource previewSource;
    LDBDisplayHorizontal levelMeter{false};
    // How many times the list was rendered for a preview.
    int previewRenders = 0;

private:
    std::string previewFolder_;
    std::string previewFile_;
    bool stopping_ = false;
};
