/*
 * Renders a chain of effects over a cut list into a new cache, and runs an effect operation over a
 * document's selection. Process assigns the caller's audio only after a complete render, so the
 * operation can be abandoned at any earlier point.
 */
#include "editor/commands/effects/effect_chain.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "editor/filewindow/edit_document.h"
#include "effects/processors/sound_process_multi.h"

#include <algorithm>

int KRChainOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    LSoundSource input;
    CreateCutListSource(input, *sound);
    LSoundSource output;
    chain_.CreateStream(output, input);
    if (output.IsEmpty() || output->GetStatus() != kStreamOk)
        return kEffectFailed;
    LCutListAudio result;
    const int status = RenderStreamToNewCache(task, output.Get(), &result);
    // The renderer's 1 means cancelled and any other nonzero code means failed. Both return before
    // the caller's audio is assigned.
    if (status != 0)
        return status == 1 ? kEffectCancelled : kEffectFailed;
    *sound = result;
    return kEffectDone;
}

int ApplyEffectsTask(LTaskContext* task, KREffectOperation& operation, KREditDocument& d)
{
    operation.sound = &d.sound;
    operation.selectionStart = std::min(d.selectionStart, d.selectionEnd);
    operation.selectionEnd = std::max(d.selectionStart, d.selectionEnd);
    operation.firstChannel = d.firstChannel;
    operation.lastChannel = d.lastChannel;
    operation.channelMode = uint8_t(d.channelMode);
    const int status = operation.ApplyToSelection(task);
    if (status == kEffectDone)
        d.selectionEnd = operation.selectionEnd;
    return status;
}
