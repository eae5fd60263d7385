/*
 * Holds the cut-off in whole hertz, 100 by default, which is read when the stream is created.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

// A second-order high-pass at the cut-off.
class HighPassOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "High-Pass Filter"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t cutoffHz = 100;
};
