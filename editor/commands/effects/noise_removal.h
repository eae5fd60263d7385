#pragma once

// What the noise removal wizard's noise types stand for: a copy of the
// document's sound is processed over the selection (the whole sound without
// one; at most its first 30 seconds for a preview) by the steps of the type,
// and the copy becomes the wizard's processed sound. Each step is an effect
// operation applied to the range, whose end follows the step's new length.

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>

class LTaskContext;
struct KRNoiseRemovalWizardData;

// Noise types of the noise removal wizard, by index: "nil", "static", "hum",
// "click", "pop", "traff", "lowvol", "auto"; "" past the table.
const char* NoiseTypeName(int32_t type);

// The longest stretch a preview processes, in seconds.
constexpr LSoundTime kNoisePreviewSeconds = 30;

// "Low-Pass Filter": the one-pole low-pass at the cut-off.
class LowPassFilterOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Low-Pass Filter"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t cutoffHz = 1600;
};

// The operation applied to [work.selectionStart, work.selectionEnd) of
// work.sound; on success the range end follows the new length.
int ApplyNoiseStep(LTaskContext* task, KREffectOperation& operation, KREditState* work);

// Spectral subtraction (its profile at the percentile 30), the gate (-60 dB, floor -100 dB, hold 200 ms),
// high-pass 200 Hz and low-pass 1600 Hz over the work's range, stopping at
// the first step that does not answer 0.
int ProcessStaticNoiseChain(LTaskContext* task, KREditState* work);

// 0 done (the wizard's processed sound replaced by the processed copy, and
// the range it covers noted), 1 cancelled, else failure (the processed sound
// as it was). Type 0 or an unknown type processes nothing.
int ProcessNoiseRemoval(LTaskContext* task, KRNoiseRemovalWizardData* data, bool preview);

// Hands the removal and the preview page to the wizard. Once per process.
void InstallNoiseRemovalSeams();
