/*
 * Builds the stream from a temporary AMRadioProcess with its default settings.
 */
#include "editor/commands/effects/stream/am_radio_operation.h"

#include "effects/processors/radio_effects.h"

void AMRadioOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    AMRadioProcess().CreateStream(out, input);
}
