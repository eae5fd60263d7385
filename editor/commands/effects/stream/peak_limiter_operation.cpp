/*
 * Builds the stream from a temporary limiter made with the caller's threshold.
 */
#include "editor/commands/effects/stream/peak_limiter_operation.h"

#include "audio/stream/peak_limiter.h"

void PeakLimiterOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    PeakLimiterProcess(threshold).CreateStream(out, input);
}
