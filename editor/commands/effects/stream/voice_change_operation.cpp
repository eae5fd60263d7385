/*
 * Picks one of two stream builders: a set preset wins and the shifter is then ignored.
 */
#include "editor/commands/effects/stream/voice_change_operation.h"

#include "effects/processors/sound_process_multi.h"

void VoiceChangeOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (voicePreset)
        voicePreset->CreateStream(out, input);
    else
        shifter.CreateStream(out, input);
}
