/*
 * Trims the sound directly through TrimSilences instead of the base class's stream render.
 */
#include "editor/commands/effects/stream/trim_silences_operation.h"

int TrimSilencesOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!settings || !sound)
        return kEffectFailed;
    return int(TrimSilences(task, {settings, sound}));
}
