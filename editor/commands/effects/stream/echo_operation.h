#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

// The echo with its time held to 1..4000 ms.
class EchoOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Echo"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    uint32_t gain = 50;
    int64_t timeMs = 1000;
};
