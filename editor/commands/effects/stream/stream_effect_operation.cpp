/*
 * Turns an effect's stream into a replacement sound: Process opens a source over the cut list, has
 * WrapStream build the stream and renders it into a second cut list.
 */
#include "editor/commands/effects/stream/stream_effect_operation.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "core/threads/task_context.h"

bool KRStreamEffectOperation::IsStereo(const LSoundSource& input)
{
    // IsEmpty comes first because the later tests call through the source.
    return !input.IsEmpty() && input->GetStatus() == kStreamOk && input->GetChannels() == 2;
}

void KRStreamEffectOperation::WrapStream(LTaskContext*, LSoundSource& out, const LSoundSource& input)
{
    CreateStream(out, input);
}

int KRStreamEffectOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    LSoundSource input, stream;
    CreateCutListSource(input, *sound);
    if (task && task->IsCancelled())
        return kEffectCancelled;
    WrapStream(task, stream, input);
    if (task && task->IsCancelled())
        return kEffectCancelled;
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return kEffectFailed;
    LCutListAudio rendered;
    const int status = RenderStreamToAudio(task, {&rendered, stream.Get()});
    // The caller's sound has not been written yet, so a failed render leaves it as it was.
    if (status != 0)
        return status;
    *sound = rendered;
    return kEffectDone;
}
