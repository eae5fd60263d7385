/*
 * Runs an operation or takes a noise sample within a progress task and leaves the outcome in
 * status; a null operation or document counts as failed.
 */
#include "editor/commands/effects/effect_operation_task.h"

void KREffectOperationTask::Run()
{
    status = operation ? operation->ApplyToSelection(this) : kEffectFailed;
    if (status != kEffectDone || !copySelectionEnd)
        return;
    // A stream operation without a document leaves the selection alone.
    if (auto* stream = dynamic_cast<KRStreamEffectOperation*>(operation); stream && stream->document)
        stream->document->selectionEnd = operation->selectionEnd;
}

void NoiseSampleTask::Run()
{
    status = document ? TakeNoiseSample(this, document->sound, document->selectionStart, document->selectionEnd)
                      : kEffectFailed;
}
