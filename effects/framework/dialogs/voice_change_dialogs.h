#pragma once

// The two Voice Change dialogs: the pitch as a percentage, as semitones and
// as cents (three views of one value, each following the others) and whether
// formants are kept, all under "VoiceChange".
//
// VoiceChangeDialog is the effect dialog of the main window, with pitch and
// voice presets; with the people variant on, the voice presets ("Big Guy" ..
// "Teenager") stand for effect chain files of the shared folder, and OK then
// stores only the preset's index. VoiceChangeSettingsDialog is the command
// list's plain form of the same values.

#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/dialogs/preview_dialogs.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kVoicePercentId = 101,
    kVoiceSemitonesId = 103,
    kVoiceCentsId = 105,
    kVoiceFormantsId = 107,
    kVoicePreviewButtonId = 108,
    kVoicePresetLabelId = 1005,
    kVoicePercentLabelId = 16005,
    kVoiceSemitonesLabelId = 16006,
    kVoiceCentsLabelId = 16007,
    kVoicePresetComboId = 16012,
    // The preset pull-down is about to open.
    kVoicePresetOpeningCommand = 16013,
};

inline constexpr const char* kVoiceChangeTitle = "Voice Change";
inline constexpr const char* kVoiceChangeEffectName = "Voice Change";
// The main window's dialog in dialog units.
inline constexpr float kVoiceChangeWidthUnits = 70.0f;
inline constexpr float kVoiceChangeHeightUnits = 36.0f;
// "Select Preset" and the ten entries.
inline constexpr int32_t kVoiceChangeBuiltInPresets = 11;
inline constexpr const char* kVoicePreviewNotAvailable = "Not Available";
inline constexpr const char* kVoiceFormantsTip =
    "Audio preview is not available when 'Preserve Formants' is selected";
inline constexpr const char* kVoiceReadErrorMessage = "Read Error";
inline constexpr const char* kVoiceReadErrorDetail = "Can not open file to load the effects.";

struct VoiceChangeValues;

// The three value controls of both dialogs: one pitch as a percentage, as
// semitones and as cents.
struct VoicePitchControls
{
    // Each in place of its placeholder (101, 103, 105).
    void Place(LWindow* owner);
    void Destroy();
    void Enable(bool on);
    // After the user changed the control with this id the other two follow;
    // false for any other id.
    bool Follow(int32_t id);
    // Each set in the order percent, semitones, cents and followed by its
    // command to owner, as the user's edit would be: the percentage ends up
    // computed from the semitones and cents.
    void Load(LWindow* owner, double percentValue, int32_t semitoneValue, int32_t centValue);
    VoiceChangeValues Values(bool preserveFormants) const;

    KRSliderDecimalDialog percent{25.0, 400.0, kVoicePercentId, 3, true};
    KRSliderEditDialog semitones{-24, 24, kVoiceSemitonesId};
    KRSliderEditDialog cents{-100, 100, kVoiceCentsId};
};

class VoiceChangeDialog : public KREffectDialog
{
public:
    VoiceChangeDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player);
    ~VoiceChangeDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kVoiceChangeEffectName; }
    int32_t GetPresetComboId() override { return kVoicePresetComboId; }
    int32_t GetFactoryPresetCount() override { return kVoiceChangeBuiltInPresets; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    // The preview button and view follow v; without it the view says "Not Available".
    void SetPreviewAvailable(bool v);
    // The bubble tip at "Preserve Formants" while it keeps the preview off.
    void ShowPreviewNotAvailableTip();
    bool FormantsChecked() const;
    // The voice preset index (4..10) chosen while the voice files are listed; 0 otherwise.
    int32_t ChosenVoicePreset() const;

    bool guard = false;
    // Full paths of the shared folder's ".ecf" files, listed the first time
    // the preset pull-down opens with the people variant on.
    std::vector<std::string> voiceFiles;
    bool voiceFilesListed = false;
    VoicePitchControls pitch;

private:
    void OnPresetOpening();
    void OnPresetChosen(int row);
};

// The command list's form: the controls of its description (see
// LayoutPitchChangeControls), no presets, "Preview" hidden.
class VoiceChangeSettingsDialog : public KRPreviewDialog
{
public:
    explicit VoiceChangeSettingsDialog(const LSoundSource& sound);
    ~VoiceChangeSettingsDialog() override;

    void Create() override;
    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource& sound) override;

    bool guard = false;
    VoicePitchControls pitch;
};

// Runs the command list's dialog from its 480 x 189 description under
// owner; true on OK, the values then stored under "VoiceChange".
bool RunVoiceChangeSettingsDialog(platform::View* owner, const LSoundSource& sound);
