/*
 * Forwards to the caller's effect object; a null one empties the output and yields no stream.
 */
#include "editor/commands/effects/stream/effect_object_operation.h"

#include "audio/stream/sound_process.h"

void EffectObjectOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!effect) {
        out.Reset();
        return;
    }
    effect->CreateStream(out, input);
}
