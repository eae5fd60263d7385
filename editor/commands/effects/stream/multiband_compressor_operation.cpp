/*
 * Builds the stream from the operation's own settings, so none can be missing.
 */
#include "editor/commands/effects/stream/multiband_compressor_operation.h"

void MultibandCompressorOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    MultibandCompressorProcess(&settings, 80).CreateStream(out, input);
}
