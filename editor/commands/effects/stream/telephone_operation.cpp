/*
 * The processor is a temporary, gone once it has created the stream.
 */
#include "editor/commands/effects/stream/telephone_operation.h"

#include "effects/processors/radio_effects.h"

void TelephoneOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    TelephoneProcess().CreateStream(out, input);
}
