#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "effects/processors/curve_compressor.h"

#include <cstdint>

// The curve compressor with the stored settings; see
// BuildCompressorParameters for the flag and the value. No curve, no stream.
class CompressorOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Dynamic Range Compressor"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const DRCCurve* settings = nullptr;
    uint8_t flag = 0;
    int32_t value = 0;
};
