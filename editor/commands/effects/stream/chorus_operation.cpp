/*
 * Builds the effect object's stream, then converts it back; a missing or failed stream skips the
 * conversion.
 */
#include "editor/commands/effects/stream/chorus_operation.h"

#include "audio/stream/resample.h"

void ChorusOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    EffectObjectOperation::CreateStream(out, input);
    if (!out.IsEmpty() && out->GetStatus() == kStreamOk && !input.IsEmpty())
        ConvertSourceFormat(input->GetRate(), input->GetChannels(), out);
}
