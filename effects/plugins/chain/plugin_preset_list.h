#pragma once

// What the preset bar of the effect settings pane lists and does: the rows
// of the "Presets:" pull-down for the shown effect (its factory presets and,
// for a plug-in, the user's own), the row to select, and the bar's commands.
// The bar's window hosts it; the settings pane hears the results as
// messages: 6000 a factory preset index, 6001 a user preset, 6002 a reset.

#include "effects/plugins/host/plugin_preset.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LSoundPlugin;
class LSoundProcess;
namespace platform {
class View;
}

enum : int32_t
{
    kPresetLabelId = 4000,
    kPresetPopupId = 4001,
    kPresetSaveId = 4002,
    kPresetDeleteId = 4003,
    kPresetAdvancedId = 4004,
    kPresetExportId = 4005,
    kPresetImportId = 4007,
    kPresetResetId = 4009,
    kPresetSelectionChanged = 5000,
    kPresetMessageFactory = 6000,
    kPresetMessageUser = 6001,
    kPresetMessageReset = 6002,
};

inline constexpr int32_t kMaxUserPresets = 256;
inline constexpr const char* kNoPresetsRow = "--- No Presets ---";
inline constexpr const char* kSelectPresetRow = "--- Select Preset ---";
inline constexpr const char* kUserPresetsRow = "--- User Presets ---";
inline constexpr const char* kFactoryPresetsRow = "--- Factory Presets ---";

// Factory names made unique in order: a repeated name turns the earlier one
// into "%s 1" and itself into "%s 2"; a name whose "%s 2" exists takes the
// first free "%s %d" from 3 on.
std::vector<std::string> UniquePresetNames(const std::vector<std::string>& names);

class PluginPresetList
{
public:
    // message, a factory index (6000) and the user preset (6001).
    using Notify = std::function<void(int32_t message, int32_t index, const LSoundPluginPreset* preset)>;

    PluginPresetList(LSoundProcess* effect, platform::View* owner, Notify notify);
    // The view the list's boxes, prompts and file panels belong to.
    void SetOwner(platform::View* owner) { owner_ = owner; }

    void FillList();
    int32_t GetSelectionIndex();
    // Commands 4002, 4003, 4005, 4007 and 4009; false for any other.
    bool OnCommand(int32_t id);
    // The pull-down's row changed (command 5000).
    void OnSelectionChanged(int32_t row);

    const std::vector<std::string>& Rows() const { return rows_; }
    int32_t Selected() const { return selected_; }
    void Select(int32_t row) { selected_ = row; }
    int32_t UserPresetCount() const { return userPresetCount_; }
    // "Delete Preset" works only on a user preset row.
    bool CanDelete() const { return selected_ >= 1 && selected_ <= userPresetCount_; }

private:
    LSoundPlugin* Plugin() const;
    void SaveNew();
    void DeleteSelected();
    void Export();
    void Import();
    void SelectRowNamed(const std::string& name);

    LSoundProcess* effect_;
    platform::View* owner_;
    Notify notify_;
    std::vector<std::string> rows_;
    int32_t selected_ = 0;
    int32_t userPresetCount_ = 0;
    std::vector<LSoundPluginPreset> userPresets_;
};
