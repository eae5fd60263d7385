#pragma once

// Effect operations that render a processing stream over the selection: the
// stream is built over the copy of the selection, rendered into a new cache
// and put back in its place. The high-pass filter, the noise gate and the
// manual click/pop repair use the effect processors as they are.

#include "audio/stream/sound_source.h"
#include "effects/framework/effect_operation.h"
#include "effects/processors/noise_gate.h"

#include <cstdint>

class KREditDocument;

class KRStreamEffectOperation : public KREffectOperation
{
public:
    // The effect's stream over the input.
    virtual void CreateStream(LSoundSource& out, const LSoundSource& input) = 0;
    // The stream Process renders; by default the effect's stream.
    virtual void WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input);
    // Renders the wrapped stream over the copy into a new cache and puts it
    // in the copy's place; the copy is unchanged unless 0.
    int Process(LTaskContext* task, LCutListAudio* sound) override;

    KREditDocument* document = nullptr; // the document the operation was built for
};

// A second-order high-pass at the cut-off.
class HighPassOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "High-Pass Filter"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t cutoffHz = 100;
};

class NoiseGateOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Noise Gate"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    NoiseGateValues values;
};

// The click-repair stream with its sensitivity and longest click (ms).
struct ClickRepairParams
{
    uint32_t sensitivity = 50;
    uint32_t maxLengthMs = 8;
};

class ClickRepairOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Manual Click/Pop Repair"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const ClickRepairParams* params = nullptr; // null: the defaults
};
