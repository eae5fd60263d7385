/*
 * Runs a prepared effect operation over a window's selection inside an undo transaction, and
 * builds the one-click reverb and noise commands on top of that. A command fills an operation with
 * fixed values; ApplyNamed then adds a progress runner that uses one string as both undo name and
 * progress title. The undo point must be taken before the operation runs, and the transaction
 * committed before it is ended.
 */
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/effects/enhancer_operations.h"
#include "editor/commands/effects/noise_reduction.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/commands/effects/operation_undo_step.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"

bool ApplyOperationAsTransaction(KREditorFrame* frame, KRFileWindow* window, KREffectOperation& operation,
                                 const char* undoName, const OperationRunner& runner)
{
    if (!IsUsableFileWindow(window))
        return false;
    UndoTransaction undo(frame, window, nullptr);
    if (!undo.Begin(undoName))
        return false;
    KREditDocument& d = *window->Document();
    TakeSelection(&operation, d);
    // The callable holds the operation by reference and the selection end is read straight after,
    // so the runner must return only once the run has finished.
    if (runner([&operation](LTaskContext* task) { return operation.ApplyToSelection(task); }) != kEffectDone)
        return false; // the transaction's end puts the document back
    d.selectionEnd = operation.selectionEnd;
    window->SyncWithDocument();
    if (!undo.Commit())
        return false;
    undo.End();
    return true;
}

namespace {

// One undo step under a progress window of the frame named after it.
bool ApplyNamed(KREditorFrame* frame, KRFileWindow* window, KREffectOperation& operation, const char* name)
{
    return ApplyOperationAsTransaction(frame, window, operation, name,
                                       [frame, name](const std::function<int(LTaskContext*)>& run) {
                                           return RunProgressTask(frame, name, run);
                                       });
}

} // namespace

bool KREditorFrame::ReduceReverb()
{
    // A refusal here leaves before any undo point is taken.
    if (!StopTransport(true))
        return false;
    DereverbOperation operation;
    // 10^(-8/20) = 0.398, the decibel value as a linear factor.
    operation.level = 0.39810717f; // -8 dB
    return ApplyNamed(this, GetEditableFileWindow(), operation, "Reduce Reverb");
}

bool KREditorFrame::RemoveNoise()
{
    AutoNoiseReductionOperation operation;
    operation.percentile = 15;
    return ApplyNamed(this, GetEditableFileWindow(), operation, "Remove noise");
}
