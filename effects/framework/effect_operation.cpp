#include "effects/framework/effect_operation.h"

#include "core/threads/task_context.h"

int KREffectOperation::ApplyToSelection(LTaskContext* task)
{
    if (!sound || selectionEnd < selectionStart || (channelMode && firstChannel > lastChannel))
        return kEffectFailed;
    if (task) {
        task->SetStatusText(GetName(), 0);
        task->SetStatusText("Please Wait...", 1);
    }
    LCutListAudio copy;
    sound->CopyRangeTo(selectionStart, selectionEnd, &copy);
    const int status = Process(task, &copy);
    if (status != kEffectDone)
        return status;
    // The result has the target's format or it cannot take its place.
    if (copy.GetRate() != sound->GetRate() || copy.GetChannels() != sound->GetChannels())
        return kEffectFailed;
    sound->DeleteRange(selectionStart, selectionEnd);
    sound->Insert(selectionStart, copy);
    selectionEnd = selectionStart + copy.GetLength();
    return kEffectDone;
}
