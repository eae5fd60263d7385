#pragma once

// What the band and Visual EQ panels share beyond their base: the four
// settings windows of the built-in shapes (one object each, shown modeless
// and reused), the shape numbers they hold, and the preset row.

#include "effects/framework/equaliser/eq_dialog_base.h"
#include "effects/framework/equaliser/eq_presets.h"
#include "effects/framework/equaliser/filter_settings_windows.h"

#include <cstdint>

class LWindow;

// Ids shared by the panels' preset row.
enum : int32_t
{
    kEQPanelPresetLabelId = 16003,
    kEQPanelPresetListId = EQDialogBase::kPresetListId,
    kEQPanelSettingsId = 16004,
    kEQPanelResetId = 16005,
    kEQPanelPresetCommand = 1004,
};

inline constexpr int32_t kEQPanelChangedCommand = EQDialogBase::kHostNotifyCommand;
inline constexpr uint32_t kEQPanelNotifyTimer = EQDialogBase::kHostNotifyTimer;
inline constexpr const char* kEQPanelSettingsTip = "Adjust frequency values of selected preset";
inline constexpr const char* kEQPanelResetTip = "Set to the default values";
inline constexpr const char* kEQPanelNoPresetText =
    "Please select a preset first before opening the Settings window.";
inline constexpr const char* kEQPanelNoPresetTitle = "Klangor Audio Editor";

struct EQPanelOptionWindows
{
    ~EQPanelOptionWindows();

    // Shape k's window (1, 2 and 6 the band window told which, 5 the
    // notch's, 3 and 4 the pass window's, 7 and 8 the shelf window's);
    // null for any other k.
    EQFilterSettingsWindow* For(int k);
    // Shows shape k's window modeless, titled "<name> Options", reporting
    // to owner; a window already open is made again for this shape.
    EQFilterSettingsWindow* Open(int k, LWindow* owner);
    // The numbers shape k's window holds now.
    EQShapeNumbers Numbers(int k);
    void CloseAll();

    LEQBandPassDlg bandPass;
    LEQNotchDlg notch;
    LEQHighPassDlg highPass;
    LEQHighShelfDlg highShelf;
};

// The preset row's controls: "Preset:", the list of the nine built-in
// names, the user presets of listName, "Save Preset..." and "Delete
// Preset", then "Settings..." and "Reset" with their tool tips. The list
// shows processPreset when it is a built-in entry, else entry 0; returns
// the entry shown.
int CreateEQPanelPresetRow(EQDialogBase* panel, const char* listName, int32_t processPreset);
// Entry i above the built-in ones: "Settings..." is disabled, a user preset
// is applied, the last two entries save or delete.
void ChooseEQPanelUserEntry(EQDialogBase* panel, int i);
