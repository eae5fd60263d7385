#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

// Mode 0 speed and pitch together, 1 speed alone, 2 pitch alone; the
// percentage is of the original.
class SpeedPitchOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override;
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    double percent = 100.0;
    int64_t mode = 0;
};
