#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <string>

// The caller's limiter threshold under the caller's name.
class PeakLimiterOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return name.c_str(); }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    std::string name = "Peak Limiter";
    float threshold = 1.0f;
};
