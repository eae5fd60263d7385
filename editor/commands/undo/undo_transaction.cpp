/*
 * Ties one edit to its undo point through the frame: whatever Begin started and Commit did not
 * finish, End reverts.
 */
#include "editor/commands/undo/undo_transaction.h"

bool UndoTransaction::Begin(const char* actionName)
{
    if (!frame_ || begun_)
        return false;
    if (window_) {
        if (!IsUsableFileWindow(window_))
            return false;
        ok_ = frame_->CreateUndoPoint(window_, actionName, true, true, task_);
        // Set even when ok_ is false: the point may have been pushed before the channel extraction
        // failed, and End must still take it back.
        begun_ = true;
    } else {
        active_ = true;
        ok_ = frame_->CreateUndoPointForActive(actionName, true, &window_);
        begun_ = window_ != nullptr;
    }
    return ok_;
}

bool UndoTransaction::Commit()
{
    if (!ok_)
        return false;
    committed_ = active_ ? frame_->FinishEditForActive() : frame_->FinishEditAction(window_, task_);
    return committed_;
}

void UndoTransaction::End()
{
    if (!begun_ || committed_)
        return;
    // Once only: a second End (the destructor) finds nothing to do.
    begun_ = false;
    if (active_ && window_ != frame_->EditorDocuments().GetActiveFileWindow())
        return; // the window went meanwhile
    frame_->RevertUncommittedEdit(window_);
}
