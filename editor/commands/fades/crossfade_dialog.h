#pragma once

// The crossfade settings dialog: the seven values of one crossfade (fade-out
// start, length and curve, fade-in start, length and curve, and the gap)
// with a list of preset actions and user presets. OK writes the values into
// the section the dialog was made with; preset actions write only
// "EffectPresets/Crossfade/<name>".

#include "core/text/string_long.h"
#include "toolkit/paint/dialogs/view_dialog.h"

#include <cstdint>

// The one section of the crossfade values: this dialog, the interactive
// crossfade dialog, the crossfade task and the batch read and write here.
inline constexpr const char* kCrossfadeSettingsSection = "CrossFade";
// The command list's own crossfade values.
inline constexpr const char* kCrossfadeBatchSection = "CrossfadeBatch";
// User presets: one section per name below this.
inline constexpr const char* kCrossfadePresetRoot = "EffectPresets/Crossfade";

// The views.
constexpr int32_t kXfFadeOutTitleId = 1104;
constexpr int32_t kXfFadeOutStartId = 1105;
constexpr int32_t kXfFadeOutStartLabelId = 1106;
constexpr int32_t kXfFadeOutLengthId = 1107;
constexpr int32_t kXfFadeOutLengthLabelId = 1108;
constexpr int32_t kXfFadeOutCurveId = 1109;
constexpr int32_t kXfFadeOutCurveLabelId = 1110;
constexpr int32_t kXfFadeInTitleId = 1111;
constexpr int32_t kXfFadeInStartId = 1112;
constexpr int32_t kXfFadeInStartLabelId = 1113;
constexpr int32_t kXfFadeInLengthId = 1114;
constexpr int32_t kXfFadeInLengthLabelId = 1115;
constexpr int32_t kXfFadeInCurveId = 1116;
constexpr int32_t kXfFadeInCurveLabelId = 1117;
constexpr int32_t kXfGapId = 1118;
constexpr int32_t kXfGapLabelId = 1119;
constexpr int32_t kXfBeatMatchId = 1120;  // the interactive dialog's
constexpr int32_t kXfPhaseMatchId = 1121; // the interactive dialog's
constexpr int32_t kXfPresetListId = 1123;
constexpr int32_t kXfGapTitleId = 1124;
constexpr int32_t kXfSeparatorId = 1125;

// The values as stored; a curve is 0 Linear, 1 Logarithmic, 2 Exponential,
// 3 Sinusoidal (another value: none).
struct CrossfadeValues
{
    int64_t fadeOutStartMs = 0;
    int64_t fadeInStartMs = 0;
    int32_t fadeOutMs = 1000;
    int32_t fadeInMs = 1000;
    int32_t gapMs = 0;
    int32_t fadeOutCurve = 0;
    int32_t fadeInCurve = 0;
};

// The section's values with the defaults for missing keys.
CrossfadeValues ReadCrossfadeValues(const char* section);
// Writes all seven keys: the starts as "h:mm:ss.mmm", the rest with "%d".
void WriteCrossfadeValues(const char* section, const CrossfadeValues& values);
// One key each, with "%d".
void WriteGapTimeSetting(int32_t ms, const char* section);
void WriteFadeInTimeSetting(int32_t ms, const char* section);
void WriteFadeOutTimeSetting(int32_t ms, const char* section);
void WriteFadeInInterpolationSetting(int32_t curve, const char* section);
void WriteFadeOutInterpolationSetting(int32_t curve, const char* section);

// A user preset's section, and whether a preset of that name is stored
// (its "FadeOutStart" exists), its name compared ignoring case.
void MakeCrossfadePresetSection(char out[260], const char* name);
bool CrossfadePresetExists(const char* name);
// The same ignoring case; out gets the name as stored.
bool FindCrossfadePreset(const char* name, char out[260]);

class CrossfadeDialog : public LViewDialog
{
public:
    explicit CrossfadeDialog(const char* section);

    void BuildLayout() override { BuildControls(); }
    void FitToContent() override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    bool ValidateOK() override { return StoreSettings(); }
    void ShowHelp() override;

    virtual bool StoreSettings();
    virtual void BuildControls();
    virtual void Layout();
    virtual void OnPresetSelected();
    virtual void RestoreDefaults();
    virtual void LoadSettings(const char* fromSection);
    virtual void LoadOwnSettings() { LoadSettings(section); }
    // Places for the interactive dialog's extra views; nothing here.
    virtual void LayoutHookTop() {}
    virtual void LayoutHookMiddle() {}
    virtual void LayoutHookBottom() {}

    // The preset list: the six actions, the user presets in case-insensitive
    // order, "Save Preset" and "Delete Preset".
    void FillPresetList();
    void SetTimeField(int32_t id, int64_t ms);
    int64_t GetTimeField(int32_t id);
    int32_t GetNumber(int32_t id);
    void SetNumber(int32_t id, int32_t value);
    int32_t GetListIndex(int32_t id);
    void SetListIndex(int32_t id, int32_t index);
    // The values the views show now.
    CrossfadeValues ShownValues();
    // The window the preset prompts and messages belong to.
    platform::View* OwnerView() const;

    char section[260] = {};
    bool building = false;
    int32_t lastPresetIndex = 0;
    class LViewDropDownList* presetList = nullptr;
    LStringLongTemplate<char> timeText;

private:
    void SavePreset();
    void DeletePreset(int32_t previous);
    void LoadPreset(const char* name);
    void RedrawFields();
};

// Runs the dialog modally over the owner (or none) with its values in the
// section; true when it ended with OK (the section then holds the values).
bool RunCrossfadeDialog(LWindow* owner, const char* section);
