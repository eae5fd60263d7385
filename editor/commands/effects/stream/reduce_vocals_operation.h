#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "effects/processors/pitch_processes.h"

// The spectral vocal reducer over the selection; the caller fills its
// settings (from the stored ones or a batch command's block).
class ReduceVocalsOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Reduce Vocals"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    ReduceVocalsProcess process;
};
