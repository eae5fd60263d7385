#pragma once

// The speed and pitch family: Speed Change (speed only, pitch kept), Speed
// and Pitch Change (both, like a tape) and, in pitch_change_dialog.h, Pitch
// Change. One master value, the percentage p (1..400, 100 unchanged); the
// resulting duration and the semitones are derived from it and convert back.
// Value controls set from code send nothing: the dialogs re-send a control's
// command themselves where its dependants must follow.

#include "effects/framework/base/effect_dialog.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

// ---- conversions (double precision) ----

inline constexpr double kSpeedPercentMin = 1.0;
inline constexpr double kSpeedPercentMax = 400.0;
// 12 log2(1 / 100): the semitones of 1 %.
inline constexpr double kSemitonesMin = -79.7262742772967;
inline constexpr double kSemitonesMax = 24.0;

// A decimal preset value as stored: trunc(v x 1000), held to 32 bits.
int32_t PresetThousandths(double v);
// The sound's length in whole milliseconds: (L mod R) x 1000 div R + (L div R)
// x 1000 in 64-bit integers, so no product of L overflows.
int64_t SoundMilliseconds(int64_t frames, int32_t rate);
// Seconds the sound lasts at p per cent; 0 for p = 0 or a rate below 1.
double DurationFromPercent(int64_t frames, int32_t rate, double percent);
// The percentage that makes the sound last d seconds (unclamped).
double PercentFromDuration(int64_t frames, int32_t rate, double seconds);
// Held to [1, 400]; NaN and anything not above 1 give 1.
double ClampSpeedPercent(double percent);
double SemitonesFromPercent(double percent);
double PercentFromSemitones(double semitones);
// 5 less the larger digit count of floor(a) and ceil(b), at least 0.
int32_t DurationDecimalPlaces(double a, double b);
// True while L / p x 100 frames stays below 2^63.
bool SpeedFitsLength(int64_t frames, double percent);
// The lowest percentage the guard lets through, plus 0.05.
double LowestSpeedPercent(int64_t frames);
// A speed change over the input by factor (pitch kept): the tempo stream
// (reversed below 0, granular above 8); the option keeps the positions on the
// changed time line.
void CreateSpeedSource(LSoundSource& out, const LSoundSource& input, double factor, uint8_t option);
// The play position kept at its place when the preview's length changes from
// T to T2 seconds: trunc(trunc(P / T) x T2); P itself when T is not positive.
int64_t RescalePreviewPosition(int64_t position, double seconds, double newSeconds);

inline constexpr const char* kSpeedPitchHelpTopic = "speedpitch";
inline constexpr const char* kSpeedLimitMessage = "Change can't be applied";
inline constexpr const char* kSpeedLimitDetail =
    "You can't apply a speed this low to this file as it will increase the size of the file beyond the "
    "maximum size allowed by Klangor.";
inline constexpr const char* kPercentTooHighFormat = "%s must be less than %d";
inline constexpr const char* kInvalidValueText = "Invalid value";
inline constexpr int kSpeedPitchBuiltInPresets = 4;

struct SpeedPitchPreset
{
    const char* name;
    double value; // per cent, or semitones in Speed and Pitch Change
};

// What the three dialogs share: the caller's percentage, the sound's size,
// the percentage control, the guard, the OK check and the preview factor.
class SpeedPitchDialogBase : public KREffectDialog
{
public:
    SpeedPitchDialogBase(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                         const char* title, double* value, const char* valueName, int32_t percentId);
    ~SpeedPitchDialogBase() override;

    void Destroy() override;
    void ShowHelp() override;
    int32_t GetFactoryPresetCount() override { return kSpeedPitchBuiltInPresets; }
    // The guard (speed dialogs), then p above 400 refused; else p handed back.
    bool OnOK() override;

    // The percentage as typed (not clamped), for the OK check.
    double TypedPercent() const;
    double Percent() const { return percentWindow.GetValueDouble(); }
    // Sets the control (no command) or sets it and re-sends its command.
    void SetPercent(double p) { percentWindow.SetValueDouble(p); }
    void ResendPercent();
    // L / p x 100 against 2^63; on failure with the message the box is shown
    // and the percentage set to the lowest value that passes.
    virtual bool CheckSpeedLimit(bool showMessage);
    // "Preset:" and its pull-down: "Select Preset", the factory rows, the
    // user presets (unless the dialog appends them later); a choice sends 1004.
    void CreatePresetRow(int32_t listId, const SpeedPitchPreset* presets, bool userPresets = true);
    // The preset row chosen, read before the base handles the command; -1
    // for "Save Preset..." and "Delete Preset", which are the base's.
    int ChosenPresetRow(int32_t listId);
    // The rows' table inside the dialog's margins.
    LGUILayoutTable* BeginRows();
    // A label and value control row, then a gap.
    void AddValueRow(LGUILayoutTable* table, int32_t labelId, int32_t labelWidth, LEmbeddedWindow* control);
    // The preset row and the filler below it.
    void EndRows(LGUILayoutTable* table, int32_t labelWidth, int32_t listId);
    // Stores the factor's preview length and keeps the play position in place.
    void RescalePreview(const LSoundSource& out, const LSoundSource* input);

    double* value;
    const char* valueName;
    bool speedGuard = true;
    int64_t frames = 0; // L
    int32_t rate = 44100; // R
    // p / 100 of the last processed preview source.
    double resultFactor = 1.0;
    KRSliderDecimalDialog percentWindow;
};


enum : int32_t
{
    kSpeedChangePresetComboId = 16012,
    kSpeedChangeDurationId = 16006,
    kSpeedChangeDurationLabelId = 16007,
    kSpeedChangePercentId = 16008,
    kSpeedChangePercentLabelId = 16009,
    kSpeedPitchDurationId = 16014,
    kSpeedPitchDurationLabelId = 16015,
    kSpeedPitchSemitonesId = 16016,
    kSpeedPitchSemitonesLabelId = 16017,
    kSpeedPitchPercentId = 16018,
    kSpeedPitchPercentLabelId = 16019,
    kSpeedPitchPresetComboId = 16020,
    kSpeedPitchPresetLabelId = 1005,
};

inline constexpr const char* kSpeedChangeTitle = "Speed Change";
inline constexpr const char* kSpeedPitchTitle = "Speed and Pitch Change";
inline constexpr float kSpeedChangeWidthUnits = 71.25f;
inline constexpr float kSpeedChangeHeightUnits = 16.5f;
inline constexpr float kSpeedPitchWidthUnits = 71.25f;
inline constexpr float kSpeedPitchHeightUnits = 19.0f;

extern const SpeedPitchPreset kSpeedChangePresets[kSpeedPitchBuiltInPresets];
extern const SpeedPitchPreset kSpeedPitchPresets[kSpeedPitchBuiltInPresets];

class SpeedChangeDialog : public SpeedPitchDialogBase
{
public:
    SpeedChangeDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                      double* value, bool showDuration);
    ~SpeedChangeDialog() override;

    void Destroy() override;
    void OnCommand(int command, int extra) override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kSpeedChangeTitle; }
    int32_t GetPresetComboId() override { return kSpeedChangePresetComboId; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    // Re-sends the percentage's command after a failed guard.
    bool CheckSpeedLimit(bool showMessage) override;

    bool showDuration;
    KRSliderDecimalDialog durationWindow;
};

class SpeedAndPitchDialog : public SpeedPitchDialogBase
{
public:
    SpeedAndPitchDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                        double* value, bool showDuration);
    ~SpeedAndPitchDialog() override;

    void Destroy() override;
    void OnCommand(int command, int extra) override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kSpeedPitchTitle; }
    int32_t GetPresetComboId() override { return kSpeedPitchPresetComboId; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    void ResendSemitones();

    bool showDuration;
    KRSliderDecimalDialog durationWindow;
    KRSliderDecimalDialog semitoneWindow;
};
