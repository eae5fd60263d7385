#pragma once

// The three AI vocal dialogs: Reduce Vocals (AI removal, parametric
// reduction or channel subtraction), Isolate Vocals and Amplify Vocals. Their
// AI previews share one separation run (GenerateSeparationPreview) over the
// preview range in a progress window, cached per quality level for the
// dialog's life: a separation is long, so each level is computed at most once
// and the first preview request after opening plays the input unchanged.

#include "audio/storage/cut_list.h"
#include "audio/storage/neural_separation_io.h"
#include "effects/framework/base/effect_dialog.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>
#include <functional>

class LTaskContext;

// The separation stream over a job record; the neural subsystem installs its
// CreateVocalSeparationStream at start-up. Without a maker the sink comes
// back failed, as when the model component cannot be obtained.
using VocalSeparationStreamMaker = std::function<void(LSoundSink& out, KRNeuralSeparationIO* io, LTaskContext* task)>;
void SetVocalSeparationStreamMaker(VocalSeparationStreamMaker maker);
void MakeVocalSeparationStream(LSoundSink& out, KRNeuralSeparationIO* io, LTaskContext* task);

inline constexpr const char* kInstallOnDemandTitle = "Install-on-Demand";
inline constexpr const char* kInstallOnDemandFailed =
    "The install-on-demand component could not be download or installed. Please check your internet connection.";

// What the separation writes: the accompaniment, the vocals, or both.
enum : uint32_t
{
    kSeparationOutputMusic = 0,
    kSeparationOutputVocals = 1,
    kSeparationOutputBoth = 2,
};

enum : int
{
    kSeparationPreviewDone = 0,
    kSeparationPreviewCancelled = 1,
    kSeparationPreviewFailed = 2,
    kSeparationPreviewComponentMissing = 3,
};

// 48000 Hz stays, every other rate is separated at 44100 Hz.
int32_t SeparationPreviewRate(int32_t inputRate);
// Empty, rate 0: to be generated.
void ClearSeparationResult(LCutListAudio* result);

// Separates the input from frame 0 in a progress window over the dialog into
// the result slots (music for output 0 and 2, vocals for 1 and 2), converted
// back to the input's rate. A failed or cancelled run, and a missing
// component (after its message), leaves the slots cleared.
int GenerateSeparationPreview(KREffectDialog* dialog, LCutListAudio* music, LCutListAudio* vocals, int32_t level,
                              uint32_t output, const LSoundSource& input);

// ---- Reduce Vocals ----

enum : int32_t
{
    kReduceVocalsAiRadioId = 16501,
    kReduceVocalsParametricRadioId = 16502,
    kReduceVocalsSimpleRadioId = 16503,
    kReduceVocalsQualityLabelId = 16504,
    kReduceVocalsQualityListId = 16505,
    kReduceVocalsPanPosId = 16506,
    kReduceVocalsPanPosLabelId = 16507,
    kReduceVocalsPanWidthId = 16508,
    kReduceVocalsPanWidthLabelId = 16509,
    kReduceVocalsLevelId = 16510,
    kReduceVocalsLevelLabelId = 16511,
    kReduceVocalsBassId = 16512,
    kReduceVocalsBassLabelId = 16513,
    kReduceVocalsPresetComboId = 16514,
    kReduceVocalsPresetLabelId = 16515,
    kReduceVocalsLevelCommand = 16516,
};

inline constexpr const char* kReduceVocalsTitle = "Reduce Vocals";
inline constexpr const char* kReduceVocalsSection = "RemVocal";
inline constexpr float kReduceVocalsWidthUnits = 85.0f;
inline constexpr float kReduceVocalsHeightUnits = 33.0f;
inline constexpr const char* kStereoHint = "Channel subtraction works for stereo with good spatial separation.";

extern const char* const kVocalQualityNames[4];

struct ReduceVocalsSettings
{
    int32_t mode = 1; // 0 parametric, 1 AI, 2 channel subtraction
    int32_t ppLevel = 1;
    int32_t panPos = 0;
    int32_t panWidth = 10;
    int32_t vocalLevel = -35;
    int32_t bassLimit = 120;

    void Read();  // "RemVocal" with the defaults above
    void Write() const;
};

struct ReduceVocalsPreset
{
    int8_t panPos;
    uint8_t panWidth;
    int8_t vocalLevel;
    uint16_t bassLimit;
};
inline constexpr ReduceVocalsPreset kReduceVocalsDefaultPreset{0, 10, -52, 200};

// A whole dB value as the dB byte shows it: at most 127, below -126 silence.
signed char ClampToDbByte(int32_t db);

class ReduceVocalsDialog : public KREffectDialog
{
public:
    ReduceVocalsDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                       ReduceVocalsSettings* settings, bool editor);
    ~ReduceVocalsDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kReduceVocalsTitle; }
    int32_t GetPresetComboId() override { return kReduceVocalsPresetComboId; }
    int32_t GetFactoryPresetCount() override { return 2; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    void EnableControlsForMode(int32_t mode);
    // The checked method: 0, 1, 2, or -1 when none is.
    int32_t SelectedMode() const;
    int32_t SelectedLevel() const;
    int32_t VocalLevelShown() const;
    void SetVocalLevel(int32_t db);
    // Levels 1 and 3 share one result.
    LCutListAudio& ResultForLevel(int32_t level);

    ReduceVocalsSettings* settings;
    bool editor;
    bool simpleMode = false;
    bool firstRequestSeen = false;
    // How many separations ran, for the cache's users to see.
    int32_t separations = 0;
    KRSliderEditDialog panPosWindow{-100, 100, kReduceVocalsPanPosId};
    KRSliderEditDialog panWidthWindow{0, 100, kReduceVocalsPanWidthId};
    KRSliderEditDialog bassWindow{0, 1000, kReduceVocalsBassId};
    LCutListAudio results[3];
    BubbleTip tip;
};

// ---- Isolate Vocals ----

enum : int32_t
{
    kIsolateVocalsLabelId = 16530,
    kIsolateVocalsQualityListId = 16531,
    kIsolateVocalsQualityCommand = 16532,
};

inline constexpr const char* kIsolateVocalsTitle = "Isolate Vocals";
inline constexpr float kIsolateVocalsWidthUnits = 62.5f;
inline constexpr float kIsolateVocalsHeightUnits = 11.5f;
extern const char* const kIsolateQualityNames[4];

class IsolateVocalsDialog : public KREffectDialog
{
public:
    IsolateVocalsDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                        bool editor);
    ~IsolateVocalsDialog() override;

    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kIsolateVocalsTitle; }

    int32_t SelectedLevel() const;

    bool editor;
    bool firstRequestSeen = false;
    int32_t separations = 0;
    // Levels 0 and 2, and the one of every other level.
    LCutListAudio results[3];
};

// ---- Amplify Vocals ----

enum : int32_t
{
    kAmplifyVocalsLabelId = 16540,
    kAmplifyVocalsQualityListId = 16541,
    kAmplifyVocalsQualityCommand = 16542,
    kAmplifyVocalsVoiceId = 16543,
    kAmplifyVocalsVoiceLabelId = 16544,
    kAmplifyVocalsMusicId = 16545,
    kAmplifyVocalsMusicLabelId = 16546,
    kAmplifyVocalsGainCommand = 16547,
};

inline constexpr const char* kAmplifyVocalsTitle = "Amplify Vocals";
inline constexpr const char* kAmplifyVocalsProgressTitle = "Splitting Vocals and Music";
inline constexpr float kAmplifyVocalsWidthUnits = 62.5f;
inline constexpr float kAmplifyVocalsHeightUnits = 17.0f;

class AmplifyVocalsDialog : public KREffectDialog
{
public:
    AmplifyVocalsDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player);
    ~AmplifyVocalsDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kAmplifyVocalsTitle; }

    int32_t SelectedLevel() const;

    bool firstRequestSeen = false;
    int32_t separations = 0;
    KRSliderEditDialog voiceWindow{1, 400, kAmplifyVocalsVoiceId};
    KRSliderEditDialog musicWindow{1, 400, kAmplifyVocalsMusicId};
    LCutListAudio vocals[3];
    LCutListAudio music[3];
};
