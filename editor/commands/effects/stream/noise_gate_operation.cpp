/*
 * Copies the gate values into a fresh process, which builds the stream.
 */
#include "editor/commands/effects/stream/noise_gate_operation.h"

void NoiseGateOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseGateFilterProcess process;
    process.values = values;
    process.CreateStream(out, input);
}
