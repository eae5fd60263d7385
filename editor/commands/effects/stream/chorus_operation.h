#pragma once

#include "editor/commands/effects/stream/effect_object_operation.h"

// The chorus may widen the sound: it comes back in the input's format.
class ChorusOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "Chorus"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};
