#pragma once

// The "Auto Gain Control" dialog: how far the level may rise and fall, the
// high-pass and de-esser frequencies, an optional compression stage and
// trimming of quiet ends, over the caller's settings record. Presets are the
// user's only (stored under "Auto Gain Control"); OK saves the record to its
// own section, which is the last one it was read from or written to.
//
// The effect runs over the whole input before anything can be heard, so the
// dialog keeps two results: the preview's play input and any other input
// (the waveform the preview control draws, computed under a progress window
// "Applying Settings"). A value change marks both for computing again; the
// two check boxes alone mark neither.

#include "effects/framework/dialogs/preset_effect_dialog.h"
#include "effects/processors/auto_gain.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

enum : int32_t
{
    kAgcMaxGainId = 101,
    kAgcMaxGainLabelId = 102,
    kAgcMaxAttenuationId = 104,
    kAgcMaxAttenuationLabelId = 105,
    kAgcLowCutId = 107,
    kAgcLowCutLabelId = 108,
    kAgcDeEssId = 109,
    kAgcDeEssLabelId = 110,
    kAgcCompressionId = 112,
    kAgcThresholdId = 114,
    kAgcThresholdLabelId = 115,
    kAgcLimitId = 117,
    kAgcLimitLabelId = 118,
    kAgcRatioId = 120,
    kAgcRatioLabelId = 121,
    kAgcTrimId = 122,
    kAgcRestoreButtonId = 124,
    kAgcMaxGainCommand = 201,
    kAgcMaxAttenuationCommand = 202,
    kAgcThresholdCommand = 203,
    kAgcLimitCommand = 204,
    kAgcRatioCommand = 207,
};

inline constexpr const char* kAutoGainDialogTitle = "Auto Gain Control";
inline constexpr const char* kAutoGainSettingsSection = "LDPAutoGainSettings";
inline constexpr const char* kAutoGainProgressTitle = "Applying Settings";
// The dialog's size in dialog units (average character widths, line heights).
inline constexpr float kAutoGainDialogWidthUnits = 62.5f;
inline constexpr float kAutoGainDialogHeightUnits = 30.0f;

class AutoGainControlDialog : public KRPresetEffectDialog
{
public:
    AutoGainControlDialog(const LSoundSource& playInput, const LSoundSource& waveformInput,
                          LSoundPlayer* player, AgcSettings* settings);
    ~AutoGainControlDialog() override;

    // The four dB controls, then the frame.
    void Create() override;
    void Destroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return "Auto Gain Control"; }
    void LayoutControls() override;
    void RestoreDefaults() override;
    void RestorePreviouslyUsed() override;
    using KRPresetEffectDialog::WritePresetValues;
    void WritePresetValues(const char* key) override;
    void ReadPresetValues(const char* key) override;
    void GetPresetColumns(int32_t* labelX, int32_t* labelWidth, int32_t* controlX,
                          int32_t* controlWidth) override;

    // The record into the controls, and back.
    void ShowSettings();
    void ReadControls();
    bool IsPlayCacheStale() const { return playCacheStale; }

    AgcSettings* settings;
    AgcSettings opening;
    KRSliderEditDialog lowCutWindow{300, 500, kAgcLowCutId};
    KRSliderEditDialog deEssWindow{1000, 3000, kAgcDeEssId};
    // The result over the play input, and over any other input (whose
    // compute-again flag is the base's waveformStale).
    LSoundSource playCache;
    bool playCacheStale = true;
    LSoundSource otherCache;
    // The max gain control cannot show the record's value when it lies above
    // its range; until the user moves it, the record keeps its own.
    bool maxGainTouched = false;

private:
    // Label column and control column, as the layout places them.
    int32_t LabelWidth() const;
};
