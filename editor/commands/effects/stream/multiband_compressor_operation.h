#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "effects/processors/multiband_compressor.h"

// The multiband compressor over a copy of the band settings, with its 80 ms
// level window.
class MultibandCompressorOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Multiband Compressor"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    MultibandCompressorSettings settings;
};
