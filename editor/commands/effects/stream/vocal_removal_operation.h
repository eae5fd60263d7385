#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

// Left minus right (the centre cancels) on both channels.
class VocalRemovalOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Reduce Vocals"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};
