#pragma once

// The "Multiband Compressor" dialog: the threshold type and, for each of the
// four bands (shown from the lowest up), a threshold, a makeup gain and a
// ratio, over the caller's record. Presets: "Restore Defaults" (the values
// of "Clear Voice Equalizer"), "Previously Used", two built-in ones and the
// user's. OK writes the record to "Settings".

#include "effects/framework/dialogs/preset_effect_dialog.h"
#include "effects/processors/multiband_compressor.h"

#include <cstdint>

enum : int32_t
{
    kMbcTypeLabelId = 102,
    kMbcAbsoluteId = 103,
    kMbcRelativeId = 104,
    kMbcRestoreButtonId = 146,
    kMbcFirstCommand = 1001,
    kMbcLastCommand = 1012,
};

// The controls of one band group.
struct MbcBandIds
{
    int32_t band; // the record's band
    int32_t title, threshold, thresholdLabel, gain, gainLabel, ratio, ratioLabel;
    int32_t thresholdCommand, gainCommand, ratioCommand;
    const char* text;
};
// From the top of the dialog: band 3 (lowest frequencies) to band 0.
extern const MbcBandIds kMbcBands[4];

inline constexpr const char* kMultibandDialogTitle = "Multiband Compressor";
inline constexpr int32_t kMultibandDialogWidth = 536;
inline constexpr int32_t kMultibandDialogHeight = 637;
inline constexpr int64_t kMultibandPreviewWindowMs = 80;

// The ratio list: "1:1" "2:1" "3:1" "3:2" "4:1" "5:1" "7:1".
double MultibandRatioSlope(int index);
// The first entry from index 1 on that equals the slope (within a double's
// epsilon); any other slope is "1:1", index 0.
int MultibandRatioIndex(double slope);
// "Restore Defaults" and "Clear Voice Equalizer".
MultibandCompressorSettings MultibandDialogDefaults();

class MultibandCompressorDialog : public KRPresetEffectDialog
{
public:
    MultibandCompressorDialog(const LSoundSource& playInput, const LSoundSource& waveformInput,
                              LSoundPlayer* player, MultibandCompressorSettings* settings);
    ~MultibandCompressorDialog() override;

    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return kMultibandDialogTitle; }
    void LayoutControls() override;
    void RestoreDefaults() override;
    void RestorePreviouslyUsed() override;
    using KRPresetEffectDialog::WritePresetValues;
    void WritePresetValues(const char* key) override;
    void ReadPresetValues(const char* key) override;
    void ApplyFactoryPreset(const char* name) override;

    void ShowSettings();
    void ReadControls();

    MultibandCompressorSettings* settings;
    MultibandCompressorSettings opening;
};
