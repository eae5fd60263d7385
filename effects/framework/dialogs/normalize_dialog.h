#pragma once

// The Normalize dialog: the target level in percent of the method's reference
// (full scale, or -23 dB for integrated loudness) and in whole dB, the
// measuring method and presets, over the caller's record. Its preview plays
// the audio scaled from its measured level to the target; each method's
// level is measured once, in a "Finding Peak" progress window.

#include "effects/framework/base/effect_dialog.h"
#include "effects/processors/normalize.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

enum : int32_t
{
    kNormalizeLevelId = 101,
    kNormalizePercentLabelId = 102,
    kNormalizeDbEditId = 103,
    kNormalizeDbLabelId = 104,
    kNormalizeMethodLabelId = 108,
    kNormalizeMethodComboId = 109,
    kNormalizePresetComboId = 113,
    kNormalizePresetLabelId = 114,
    kNormalizeDbChangedCommand = 1002,
    kNormalizeMethodChangedCommand = 1003,
};

inline constexpr const char* kNormalizeDialogTitle = "Normalize";
inline constexpr const char* kNormalizeEffectTitle = "Normalizing";
inline constexpr const char* kNormalizeProgressTitle = "Finding Peak";
// Percent of the -23 dB reference that is 0 dB: 100 x 10^(23/20).
inline constexpr double kNormalizeLoudnessMaximum = 1412.537544622754;
// -23 dB as an amplitude.
inline constexpr double kNormalizeLoudnessFactor = 0.0707945784384138;

// Whole dB of a linear level, silence (-127) for 0 or less.
signed char NormalizeLevelToDb(double level);

class NormalizeDialog : public KREffectDialog
{
public:
    static constexpr int32_t kBuiltInPresets = 10;

    NormalizeDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                    NormalizeSettings* settings);
    ~NormalizeDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return kNormalizeEffectTitle; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kNormalizePresetComboId; }
    int32_t GetFactoryPresetCount() override { return kBuiltInPresets; }

    // The record into the controls.
    void ShowSettings();
    // The level of the preview audio by the selected method: the cached one,
    // or measured now (0 when the measurement failed or was cancelled).
    float FindPreviewLevel(const LSoundSource* source = nullptr);
    int32_t SelectedMethod() const;
    double LevelValue() const { return level.GetValueDouble(); }
    int DbShown() const;

    NormalizeSettings* settings;
    KRSliderDecimalDialog level{1.0, 100.0, kNormalizeLevelId, 4, true};
    float cachedLevels[5] = {};
    // How many measurements ran (each method once while it succeeds).
    int32_t measurements = 0;

private:
    void SetLevelRange(double maximum);
    void ShowDbOfLevel();
    void PreviewSettingsChanged();
};
