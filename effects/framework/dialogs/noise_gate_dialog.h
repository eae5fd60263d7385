#pragma once

// The Noise Gate dialog: threshold, hold, release and attack times and the
// attenuation of the gate, previewed through the gate's stream. It reads and
// writes the caller's five values; every preview and OK store the controls
// back into them.

#include "audio/stream/decibel.h"
#include "effects/framework/base/effect_dialog.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

enum : int32_t
{
    kGatePresetLabelId = 1005,
    kGateThresholdCommand = 1005,
    kGateAttenuationCommand = 1006,
    kGateThresholdLabelId = 16005,
    kGateThresholdId = 16006,
    kGateHoldLabelId = 16007,
    kGateHoldId = 16008,
    kGateReleaseLabelId = 16009,
    kGateReleaseId = 16010,
    kGateAttackLabelId = 16011,
    kGateAttackId = 16012,
    kGateAttenuationLabelId = 16013,
    kGateAttenuationId = 16014,
    kGatePresetComboId = 16015,
};

inline constexpr const char* kNoiseGateDialogTitle = "Noise Gate";
inline constexpr float kNoiseGateDialogWidthUnits = 62.5f;
inline constexpr float kNoiseGateDialogHeightUnits = 25.0f;

class NoiseGateDialog : public KREffectDialog
{
public:
    NoiseGateDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                    LdB<signed char>* threshold, uint32_t* hold, uint32_t* release, uint32_t* attack,
                    LdB<signed char>* attenuation);
    ~NoiseGateDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return kNoiseGateDialogTitle; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kGatePresetComboId; }
    int32_t GetFactoryPresetCount() override { return 2; }

    // The controls into the caller's values.
    void CopyOut();
    // The controls from values (threshold and attenuation as whole dB).
    void ShowValues(int threshold, uint32_t hold, uint32_t release, uint32_t attack, int attenuation);

    KRSliderEditDialog holdWindow{0, 5000, kGateHoldId};
    KRSliderEditDialog releaseWindow{0, 5000, kGateReleaseId};
    KRSliderEditDialog attackWindow{0, 5000, kGateAttackId};
    uint32_t* hold;
    uint32_t* release;
    uint32_t* attack;
    LdB<signed char>* threshold;
    LdB<signed char>* attenuation;

private:
    void SetTime(KRSliderEditDialog& window, uint32_t ms);
};
