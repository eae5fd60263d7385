#pragma once

// The Anonymous Effect dialog: a voice disguised by a pitch shift, a speed
// change and distortion. The preview builds the whole chain again after
// every change; OK stores the three values under "VoiceChange" and sets the
// caller's distortion object.

#include "effects/framework/base/effect_dialog.h"
#include "effects/processors/distortion.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

enum : int32_t
{
    kAnonymousPitchId = 16580,
    kAnonymousPitchLabelId = 16581,
    kAnonymousSpeedId = 16582,
    kAnonymousSpeedLabelId = 16583,
    kAnonymousDistortionId = 16584,
    kAnonymousDistortionLabelId = 16585,
    kAnonymousPresetComboId = 16586,
    kAnonymousPresetLabelId = 16587,
};

inline constexpr const char* kAnonymousTitle = "Anonymous Effect";
inline constexpr float kAnonymousWidthUnits = 65.0f;
inline constexpr float kAnonymousHeightUnits = 25.0f;

struct AnonymousVoiceValues
{
    int32_t pitch = 100;    // percent
    double speed = 100.0;   // percent
    int32_t distortion = 0; // percent

    // "VoiceChange" with the defaults above.
    void Read();
    void Write() const;
};

struct AnonymousVoicePreset
{
    const char* name;
    AnonymousVoiceValues values;
};
// "Original", "Rough Voice", "Sharp Voice".
extern const AnonymousVoicePreset kAnonymousPresets[3];

// -12, -18, -26 or -32 dB for a degree below 30, 50, 80 and from 80 on.
int32_t AnonymousDistortionDb(int32_t degree);
// The chain over the input: voice pitch (0.25 to 4.0), speed, then
// distortion at gain 100; speedStream, when given, receives the speed stage.
// The preview's speed stage keeps the input's time line (its position runs
// to the input's length); a render needs the stage's own (ownTimeLine), whose
// length is the new one.
void CreateAnonymousVoiceChain(LSoundSource& out, const LSoundSource& input, const AnonymousVoiceValues& values,
                               LSoundSource* speedStream = nullptr, bool ownTimeLine = false);
// The distortion object as the chain sets it.
void SetAnonymousDistortion(DistortionProcess* distortion, int32_t degree);

class AnonymousVoiceDialog : public KREffectDialog
{
public:
    AnonymousVoiceDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                         DistortionProcess* distortion);
    ~AnonymousVoiceDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kAnonymousTitle; }
    int32_t GetPresetComboId() override { return kAnonymousPresetComboId; }
    int32_t GetFactoryPresetCount() override { return 4; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    AnonymousVoiceValues Values() const;
    // Sets the three sliders, each followed by its command.
    void SetValues(const AnonymousVoiceValues& values);
    // The speed limited to 10.0 .. 400.0.
    double Speed() const;
    // L / speed x 100 against 2^63; the message and the lowest speed otherwise.
    bool CheckSpeedLimit();

    DistortionProcess* distortion;
    int64_t frames = 0;
    KRSliderEditDialog pitchWindow{50, 300, kAnonymousPitchId};
    KRSliderDecimalDialog speedWindow{10.0, 400.0, kAnonymousSpeedId, 1, true};
    KRSliderEditDialog distortionWindow{0, 100, kAnonymousDistortionId};
};
