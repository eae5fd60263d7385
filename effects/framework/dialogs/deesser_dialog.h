#pragma once

// The De-esser's settings ("Settings": "DeesserAuto", "DeesserDetectionThreshold",
// "DeesserAnalysisFrequency", "DeesserCompressionRate"): automatic detection,
// or sensitivity, analysis frequency and compression strength by hand. The
// threshold and the rate are kept as 1 - percent / 100 in float, with eight
// decimals; the sliders show (1 - value) x 100 truncated.

#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>
#include <string>

inline constexpr int32_t kDeesserWidth = 576;
inline constexpr int32_t kDeesserHeight = 189;

enum : int32_t
{
    kDeesserAutoId = 101,
    kDeesserSensitivityLabelId = 102,
    kDeesserSensitivityId = 103,
    kDeesserFrequencyLabelId = 104,
    kDeesserFrequencyId = 105,
    kDeesserStrengthLabelId = 106,
    kDeesserStrengthId = 107,
    kDeesserSeparatorId = 108,
    kDeesserRestoreDefaultsId = 109,
};

struct DeesserSettings
{
    bool automatic = true;
    int32_t sensitivity = 5; // %
    int32_t frequency = 2700; // Hz
    int32_t strength = 66;   // %
};

// The percent a stored factor shows: (1 - value) x 100 in float, truncated.
int32_t DeesserPercentOfFactor(const char* text);
// The text a percent is stored as: 1 - percent / 100 in float, 8 decimals.
std::string DeesserFactorText(int32_t percent);

DeesserSettings ReadDeesserSettings();
void WriteDeesserSettings(const DeesserSettings& settings);

// The layout procedure: the buttons of the bottom row beside "Restore
// Defaults" only when standalone.
void LayoutDeesserDialog(LWindow* window, int x, int y, bool standalone);
LDialogGenData DeesserDialogRecord();

class DeesserDialog : public LLayoutWindow
{
public:
    DeesserDialog();
    ~DeesserDialog() override;

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    KRSliderEditDialog sensitivity;
    KRSliderEditDialog frequency;
    KRSliderEditDialog strength;
};

// "De-esser", 576 x 189; true on OK (the settings are then stored).
bool RunDeesserDialog(platform::View* ownerView);
