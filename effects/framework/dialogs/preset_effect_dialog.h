#pragma once

// An effect dialog whose presets are all managed from one pull-down: fixed
// rows to restore the defaults or the opening values, the dialog's factory
// presets, the user's presets (stored under the effect's name, as for every
// effect dialog) and rows to save and delete them. The derived dialog
// supplies the values: defaults, opening values, factory presets and what a
// preset stores.
//
// Rows: "Select Preset", "Restore Defaults", "Previously Used", factory
// rows | user rows | "Save Preset...", "Delete Preset". The base's own
// preset pull-down stays unused (its id is 0), so it appends nothing.

#include "effects/framework/base/effect_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kPresetRowComboId = 10013,
    kPresetRowLabelId = 10014,
    kPresetRowChangedCommand = 10015,
};

inline constexpr const char* kPresetSelectRow = "Select Preset";
inline constexpr const char* kPresetRestoreRow = "Restore Defaults";
inline constexpr const char* kPresetPreviousRow = "Previously Used";
inline constexpr const char* kPresetNamePrompt = "Enter Preset Name";

class KRPresetEffectDialog : public KREffectDialog
{
public:
    // restoreButtonId: the dialog's "Restore Defaults" push button, placed in
    // the button row (0: none).
    KRPresetEffectDialog(const LSoundSource& playInput, const LSoundSource& waveformInput,
                         LSoundPlayer* player, const char* title, bool regenerateWaveform,
                         int32_t restoreButtonId);

    // The restore button, then the base's creation (which lays out the
    // button row with it).
    void Create() override;
    void OnCommand(int command, int extra) override;
    // The preset row below the dialog's own controls.
    void LayoutBelowControls(LGUILayoutTable* table, int unused) override;

    // The values the derived dialog keeps; each shows what it set.
    virtual void RestoreDefaults() {}
    virtual void RestorePreviouslyUsed() {}
    // Here the argument is the preset's settings section (MakePresetKey).
    using KREffectPresetList::WritePresetValues;
    virtual void WritePresetValues(const char* /*key*/) {}
    void ReadPresetValues(const char* /*key*/) override {}
    virtual void ApplyFactoryPreset(const char* /*name*/) {}
    // Where "Preset:" and the pull-down go, in window pixels: by default the
    // client width less two margins of 2 character widths and a gap of 1.25,
    // half to each column.
    virtual void GetPresetColumns(int32_t* labelX, int32_t* labelWidth, int32_t* controlX,
                                  int32_t* controlWidth);

    void SavePreset() override;
    void DeletePreset() override;
    void UpdateSeparators() override;
    void ShowFlatEntry() override;

    // Called from the derived dialog's BuildControls with its factory preset
    // names (null-terminated list, or null).
    void BuildPresetRow(const char* const* factoryNames);
    // The pull-down's selection changed.
    void OnPresetSelected();
    bool IsBuiltInRow(const char* text) const;
    int32_t BuiltInRowCount() const { return int32_t(builtInRows.size()); }

    bool flatWanted = false;
    bool flatBlocked = false;
    int32_t restoreButtonId;
    // Every row that is not a user preset, in pull-down order (at most 255).
    std::vector<std::string> builtInRows;

private:
    void AddBuiltInRow(const char* text);
    void SelectCurrentRow();
};
