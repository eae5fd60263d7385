/*
 * Runs a pan processor over the input, copying in the caller's points when set.
 */
#include "editor/commands/effects/stream/stereo_pan_operation.h"

void StereoPanOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    StereoPanProcess pan;
    if (points)
        pan.points = *points;
    pan.CreateStream(out, input);
}
