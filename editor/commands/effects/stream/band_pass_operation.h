/*
 * Holds the band-pass settings, which the caller may change until CreateStream reads them; the
 * defaults pass 85 to 255 Hz.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

class BandPassOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Band-Pass Filter"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t lowHz = 85;
    int32_t highHz = 255;
    uint64_t order = 2;
};
