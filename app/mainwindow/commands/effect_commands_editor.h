#pragma once

// The records the editor's effect commands and the surround mix hand to the
// dialogs, wizard and engines they run (MainDialog's seams for them).

#include "audio/storage/cut_list.h"
#include "editor/commands/effects/noise_removal.h"
#include "effects/framework/dialogs/amplify_dialog.h"
#include "effects/framework/dialogs/surround/surround_sound_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

// "AdvAmplify" into the record for a sound of channels channels ("bMultichannel"
// on unless empty or "0..."; "SPGain" and "SPGain%d" default 1.0), and back.
void ReadAmplifySettings(AmplifySettings* settings, int32_t channels);
void WriteAmplifySettings(const AmplifySettings& settings, int32_t channels);

// What the noise removal wizard hands back.
struct NoiseWizardResult
{
    bool done = false;
    int32_t noiseType = 0;
    LCutListAudio sound; // the whole processed document
};

// The Reduce Vocals dialog's answer (method 0 parametric, 1 AI separation,
// 2 channel subtraction; "RemVocal" keeps the rest).
struct ReduceVocalsAnswer
{
    int32_t method = 1;
};

// The surround editor's answer: which sources it used, the output channels
// (one per speaker, by channel number) and what the mix is made of; nothing
// is generated without outputs.
struct SurroundEditorOutput
{
    std::vector<bool> usedSources;
    std::vector<int32_t> outputChannels;
    SurroundEditorResult placed;
};
