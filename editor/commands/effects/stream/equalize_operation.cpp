/*
 * Hands the curve to the equaliser by reference, so a null pointer is turned away first.
 */
#include "editor/commands/effects/stream/equalize_operation.h"

#include "effects/processors/equalizer.h"

void EqualizeOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!curve) {
        out.Reset();
        return;
    }
    MakeEqualizerStream(out, input, *curve);
}
