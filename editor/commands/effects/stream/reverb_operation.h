/*
 * Holds the reverb values a caller may set; the wet and dry levels are whole decibels in a signed
 * byte.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

class ReverbOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Reverb"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t decayMs = 250;
    int32_t predelayMs = 25;
    uint8_t diffusion = 50;
    int8_t wetDb = 0;
    int8_t dryDb = 0;
};
