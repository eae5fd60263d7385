#pragma once

// The Reduce Reverb dialog: the dereverberation level in whole dB over the
// caller's variable, three built-in presets that store into it at once, and
// a preview that runs the spectral dereverberation once per level for the
// dialog's life.

#include "audio/storage/cut_list.h"
#include "effects/framework/base/effect_dialog.h"

#include <cstdint>
#include <forward_list>
#include <memory>

enum : int32_t
{
    kReduceReverbLevelId = 16560,
    kReduceReverbLevelLabelId = 16561,
    kReduceReverbPresetComboId = 16562,
    kReduceReverbPresetLabelId = 16563,
    kReduceReverbLevelCommand = 1001,
};

inline constexpr const char* kReduceReverbTitle = "Dereverb";
inline constexpr const char* kReduceReverbEffectName = "ReduceReverb";
inline constexpr float kReduceReverbWidthUnits = 65.0f;
inline constexpr float kReduceReverbHeightUnits = 14.0f;

struct ReduceReverbPreset
{
    const char* name;
    int32_t level;
};
extern const ReduceReverbPreset kReduceReverbPresets[3];

// The reverb gain of a level: 10^(level / 20), -128 taken as -127.
float DereverbGain(int32_t level);
// Dereverberates the input from its current position into result (a cache
// at the input's format): 0 done, 1 cancelled, 2 failed, result unchanged
// unless done.
int RunDereverbJob(LTaskContext* task, const LSoundSource& input, float gain, LCutListAudio* result);

class ReduceReverbDialog : public KREffectDialog
{
public:
    ReduceReverbDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                       int32_t* level);
    ~ReduceReverbDialog() override;

    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kReduceReverbEffectName; }
    int32_t GetPresetComboId() override { return kReduceReverbPresetComboId; }
    int32_t GetFactoryPresetCount() override { return 4; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    int32_t LevelShown() const;
    void ShowLevel(int32_t level);

    struct Entry
    {
        signed char level;
        LCutListAudio result;
    };
    int32_t* level;
    // Newest first.
    std::forward_list<std::unique_ptr<Entry>> cache;
    int32_t jobs = 0;
};
