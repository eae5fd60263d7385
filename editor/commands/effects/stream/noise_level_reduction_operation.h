#pragma once

#include "audio/stream/decibel.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

// Hum and hiss reduction with the band levels min(L + 3, 127), L,
// max(L - 3, -127), L of the gate level L held to -127..127.
class NoiseLevelReductionOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Noise Reduction"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    static void BandLevels(int32_t level, LdB<signed char> out[4]);
    int32_t level = -30;
};
