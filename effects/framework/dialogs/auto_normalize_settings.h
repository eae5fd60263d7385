#pragma once

// The options of automatic normalisation (section "AutoNormalize"): whether
// the file window offers it, the peak threshold in percent below which it is
// offered, and the level method. A panel edits them, a page hosts the panel
// in the options dialog, and the same page runs alone as the "Auto Normalize
// Settings" dialog. Values are read when the panel is made and written only
// by OK.

#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>

inline constexpr const char* kAutoNormalizeSection = "AutoNormalize";

inline constexpr int32_t kAutoNormalizeEnableId = 10001;
inline constexpr int32_t kAutoNormalizeThresholdId = 10003;
inline constexpr int32_t kAutoNormalizeThresholdLabelId = 10004;
inline constexpr int32_t kAutoNormalizeMethodId = 10005;
inline constexpr int32_t kAutoNormalizeMethodLabelId = 10006;

inline constexpr int32_t kAutoNormalizeDefaultPercent = 85;

struct AutoNormalizeSettings
{
    bool enabled = true;
    int32_t detectPercent = kAutoNormalizeDefaultPercent;
    int32_t method = 0;
};

// An absent "bEnabled" counts as enabled; only a text starting with '0'
// disables.
AutoNormalizeSettings ReadAutoNormalizeSettings();

// The panel's controls at their places in points (584 x 102).
void CreateAutoNormalizeControls(LWindow* window, int x, int y, bool create);
// The stand-alone dialog's builder: the dark appearance, then, when asked
// for the standard buttons, Help, OK (default) and Cancel at y 118.
void CreateAutoNormalizeDialogControls(LWindow* window, int x, int y, bool create);
LDialogGenData AutoNormalizePanelRecord();
// "Auto Normalize Settings", 584 x 155, no close box.
LDialogGenData AutoNormalizeDialogRecord();

class AutoNormalizeSettingsPanel : public LEmbeddedWindow
{
public:
    AutoNormalizeSettingsPanel();
    ~AutoNormalizeSettingsPanel() override;

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;

    KRSliderEditDialog threshold;
    bool enabled = true;
    int32_t detectPercent = kAutoNormalizeDefaultPercent;
    int32_t method = 0;
    bool loaded = false;
};

class AutoNormalizeOptionsPage : public LLayoutWindow
{
public:
    AutoNormalizeOptionsPage() = default;
    ~AutoNormalizeOptionsPage() override;

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void ShowHelp() override;

    AutoNormalizeSettingsPanel panel;
};

// Runs the page as the stand-alone dialog; true when it ended with OK.
bool RunAutoNormalizeSettingsDialog(platform::View* ownerView);
