/*
 * Keeps the gate values inside the operation, so the caller fills them in place and no null case
 * arises.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "effects/processors/noise_gate.h"

class NoiseGateOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Noise Gate"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    NoiseGateValues values;
};
