/*
 * Builds the stream from a temporary biquad process at the cut-off.
 */
#include "editor/commands/effects/stream/high_pass_operation.h"

#include "audio/stream/biquad.h"

void HighPassOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    HighPassBiquadProcess(cutoffHz).CreateStream(out, input);
}
