#pragma once

// One recorded edit: Begin saves the undo point, Commit runs the checks after
// the edit, End puts the document back and drops the point unless the edit
// was committed. A command always calls End, after a good Commit too.

#include "editor/commands/editor_frame.h"

#include <cstdint>

class UndoTransaction
{
public:
    // A null window means the active one, looked up by Begin.
    UndoTransaction(KREditorFrame* frame, KRFileWindow* window = nullptr, LTaskContext* task = nullptr)
        : frame_(frame), window_(window), task_(task)
    {
    }
    ~UndoTransaction() { End(); }
    UndoTransaction(const UndoTransaction&) = delete;
    UndoTransaction& operator=(const UndoTransaction&) = delete;

    // True when the undo point stands and the edit may run.
    bool Begin(const char* actionName);
    // False when the point was never made or the checks refused (End restores).
    bool Commit();
    void End();

    KRFileWindow* Window() const { return window_; }
    bool Begun() const { return begun_; }
    bool Ok() const { return ok_; }
    bool Committed() const { return committed_; }

private:
    KREditorFrame* frame_;
    KRFileWindow* window_;
    LTaskContext* task_;
    bool begun_ = false;
    bool ok_ = false;
    bool committed_ = false;
    // The window was looked up by Begin (the active-window forms apply).
    bool active_ = false;
};
