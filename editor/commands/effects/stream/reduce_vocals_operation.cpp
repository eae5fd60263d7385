/*
 * Forwards to the embedded process with whatever settings the caller stored.
 */
#include "editor/commands/effects/stream/reduce_vocals_operation.h"

void ReduceVocalsOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    process.CreateStream(out, input);
}
