#pragma once

// Pitch Change / Key Change: the pitch moves, the duration stays. The change
// is entered in semitones, in per cent, or as a move from the detected key
// (given by the caller as text, "A# Major") to a target key; radio buttons
// choose which controls are enabled. The percentage is the value handed back.

#include "audio/stream/key_detection.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"

#include <cstdint>

enum : int32_t
{
    kPitchChangeSemitonesId = 16010,
    kPitchChangeSemitonesLabelId = 16011,
    kPitchChangePercentId = 16012,
    kPitchChangePercentLabelId = 16013,
    kPitchChangeSemitonesRadioId = 16014,
    kPitchChangePercentRadioId = 16015,
    kPitchChangeKeyRadioId = 16016,
    kPitchChangeTargetLabelId = 16017,
    kPitchChangeTargetListId = 16018,
    kPitchChangeTargetChosenCommand = 16019,
    kPitchChangePresetComboId = 16020,
    kPitchChangeDetectedLabelId = 16021,
    kPitchChangeDetectedListId = 16022,
    kPitchChangeDetectedChosenCommand = 16023,
};

inline constexpr const char* kPitchChangeTitle = "Pitch Change";
inline constexpr const char* kKeyChangeTitle = "Key Change";
inline constexpr float kPitchChangeWidthUnits = 70.0f;
inline constexpr float kPitchChangeHeightUnits = 30.0f;
inline constexpr const char* kNoKeyDetected = "No Key Detected";

// The note names are the key detector's (kKeyNoteNames): one table for both.
extern const char* const kKeyModeNames[2];
extern const SpeedPitchPreset kPitchChangePresets[kSpeedPitchBuiltInPresets];

// The note index of a key text: the first note whose name occurs without a
// '#' right after it; 0 (A) when none does.
int FindKeyNote(const char* keyText);
// Entry k of the target list (k - 12 semitones from the key): "%s%s %s".
void FormatTargetKey(char out[260], const char* keyText, int entry);

class PitchChangeDialog : public SpeedPitchDialogBase
{
public:
    enum Mode
    {
        kSemitoneMode = 0,
        kPercentMode = 1,
        kKeyMode = 2,
    };

    // pitchMode: "Pitch Change" starting on semitones; else "Key Change"
    // starting on the key. keyText may be null or empty.
    PitchChangeDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                      double* value, bool pitchMode, const char* keyText);
    ~PitchChangeDialog() override;

    void Destroy() override;
    void OnCommand(int command, int extra) override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kPitchChangeTitle; }
    int32_t GetPresetComboId() override { return kPitchChangePresetComboId; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    void SetMode(int mode);
    void FillTargetKeys();
    void SyncTargetKey();
    void ResendSemitones();

    char keyText[260] = {};
    bool targetGuard = false;
    bool pitchMode;
    KRSliderDecimalDialog semitoneWindow;
};
