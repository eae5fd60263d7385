#pragma once

// The preset bar at the foot of the effect settings pane: "Presets:", the
// pull-down of the shown effect's presets (4001, its changes come back as
// command 5000) and the flat buttons "Save As New Preset..." (4002),
// "Delete Preset" (4003), "Advanced Options..." (4004, a pop-up menu with
// "Export Preset" 4005 and "Import Preset" 4007) and "Reset" (4009). What the
// rows are and what the commands do is PluginPresetList's; the panel shows
// it and sends the results to the window above it as messages 6000 (p1 the
// factory preset index), 6001 (p1 the LSoundPluginPreset holder, held for
// the call) and 6002 (reset).

#include "effects/plugins/chain/plugin_preset_list.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/layout/layout_table.h"

#include <cstdint>

class LSoundProcess;

class PluginPresetPanel : public LEmbeddedWindow
{
public:
    // effect: the shown effect (not owned), null for none.
    explicit PluginPresetPanel(LSoundProcess* effect);
    ~PluginPresetPanel() override;

    using LEmbeddedWindow::Create;
    // Makes the controls, fills the pull-down and lays out.
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    // Which buttons show and whether "Delete Preset" is enabled.
    void UpdateControls() override;

    // Rebuilds the pull-down from the effect and selects its row.
    void FillList();
    int32_t GetSelectionIndex() { return list_.GetSelectionIndex(); }
    const PluginPresetList& List() const { return list_; }

    // "Save As New Preset..." and "Delete Preset" are for usable Audio Unit
    // processes only; "Advanced Options..." for any usable plug-in.
    static bool ShowsSaveAndDelete(const LSoundProcess* effect);
    static bool ShowsAdvancedOptions(const LSoundProcess* effect);

private:
    void Notify(int32_t message, int32_t index, const LSoundPluginPreset* preset);
    // The list's rows and selection into the pull-down.
    void ShowRows();
    void ShowAdvancedMenu();
    void BuildLayout();
    void ShowButton(int32_t id, bool show);

    LSoundProcess* effect_;
    PluginPresetList list_;
    LGUILayoutCell* saveCell_ = nullptr;
    LGUILayoutCell* deleteCell_ = nullptr;
    LGUILayoutCell* advancedCell_ = nullptr;
    bool built_ = false;
};
