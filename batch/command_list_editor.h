#pragma once

// The batch converter's second page: the command list with its settings,
// scripts and preview.

#include "batch/batch_script.h"
#include "editor/commands/lists/batch_state.h"
#include "toolkit/window/dialogs/wizard.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

class CommandListEditor : public LWizardPage
{
public:
    explicit CommandListEditor(KRBatchStateData* state) : state(state) {}
    ~CommandListEditor() override;

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnPageShown() override;
    void OnDestroy() override;
    void ShowHelp() override;

    // Rows again from the commands, without asking settings.
    void RefreshCommandList();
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
    bool previewStale = true;
    uint32_t lastPreviewResult = 0;

private:
    void PassOnWhenAsked();
};
