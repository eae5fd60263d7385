#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

// An effect object held by the operation itself; the caller sets its values.
template <class P> class EmbeddedProcessOperation : public KRStreamEffectOperation
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override
    {
        process.CreateStream(out, input);
    }
    P process;
};
