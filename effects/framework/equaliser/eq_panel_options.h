#pragma once

// What the band and Visual EQ panels share: the four settings windows of the
// built-in shapes (one object each, shown modeless and reused), the shape
// numbers they hold, and the notice to the host 300 ms after the last edit.

#include "effects/framework/equaliser/eq_presets.h"
#include "effects/framework/equaliser/filter_settings_windows.h"

#include <cstdint>

class LEmbeddedWindow;
class LWindow;

// Ids shared by the panels' preset row.
enum : int32_t
{
    kEQPanelPresetLabelId = 16003,
    kEQPanelPresetListId = 16002,
    kEQPanelSettingsId = 16004,
    kEQPanelResetId = 16005,
    kEQPanelPresetCommand = 1004,
};

inline constexpr int32_t kEQPanelChangedCommand = 10;
inline constexpr uint32_t kEQPanelNotifyTimer = 1;
inline constexpr uint32_t kEQPanelNotifyDelayMs = 300;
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

// The preset row's entries: the nine built-in names, the user presets of
// the list, "Save Preset..." and "Delete Preset".
void FillEQPanelPresetList(LWindow* panel, class KREffectPresetList* list);
// Posts command 10 to the window whose view holds the panel.
void PostEQPanelChanged(LEmbeddedWindow* panel);
