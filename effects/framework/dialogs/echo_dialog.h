#pragma once

// The Echo dialog: echo time (10..2999 ms) and echo gain (1..99 %) as two
// slider rows, three factory presets and the user presets of the effect
// dialog base. Every change goes into the caller's echo object at once
// (the time held in [1, 4000] ms); the caller keeps it only on OK.

#include "effects/framework/base/effect_dialog.h"
#include "effects/processors/delay_echo.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

enum : int32_t
{
    kEchoGainId = 101,
    kEchoTimeId = 103,
    kEchoPresetComboId = 105,
    kEchoPresetLabelId = 1005,
    kEchoTimeLabelId = 16005,
    kEchoGainLabelId = 16006,
};

inline constexpr const char* kEchoDialogTitle = "Echo";
inline constexpr float kEchoDialogWidthUnits = 62.5f;
inline constexpr float kEchoDialogHeightUnits = 19.0f;

struct EchoPreset
{
    const char* name;
    int32_t time, gain;
};
// Row 0 is "Select Preset"; the factory rows 1 to 3 follow.
inline constexpr int kEchoFactoryRows = 4;
extern const EchoPreset kEchoPresets[kEchoFactoryRows];

class EchoDialog : public KREffectDialog
{
public:
    // The opening values are the object's.
    EchoDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
               EchoProcess* echo);
    ~EchoDialog() override;

    void Destroy() override;
    // The values already stand in the object.
    bool OnOK() override { return true; }
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    // The object's own stream.
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return "Echo"; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kEchoPresetComboId; }
    int32_t GetFactoryPresetCount() override { return kEchoFactoryRows; }

    // Sets the window, then sends its command so the object follows.
    void SetTime(int32_t ms);
    void SetGain(int32_t percent);

    KRSliderEditDialog timeWindow{10, 2999, kEchoTimeId};
    KRSliderEditDialog gainWindow{1, 99, kEchoGainId};
    EchoProcess* echo;
    int32_t openingTime;
    int16_t openingGain;
};
