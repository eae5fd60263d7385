/*
 * Copies the operation's limits and order into a fresh band-pass process, which then builds the
 * stream.
 */
#include "editor/commands/effects/stream/band_pass_operation.h"

#include "audio/stream/band_pass.h"

void BandPassOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    BandPassProcess band;
    band.low_hz = double(lowHz);
    band.high_hz = double(highHz);
    band.sections = order;
    band.CreateStream(out, input);
}
