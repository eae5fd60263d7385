#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "effects/processors/normalize.h"

// Measures the level by the settings' method (with the task's progress) and
// renders the copy scaled to the target. A level that cannot be measured
// fails the operation rather than render the copy unchanged.
class NormalizeOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Normalizing"; }
    void WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input) override;
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    NormalizeSettings settings;
};
