// Undo (9401) and Redo (9402) of the main window.

#include "app/mainwindow/main_dialog.h"

#include "editor/filewindow/file_window.h"

namespace {

// The transcript editor takes Undo and Redo while its page shows the active
// file's transcript and it waits for no edit of its own.
KRTranscriptDlg* TranscriptEditorFor(MainDialog& m)
{
    KRTranscriptDlg* t = m.transcriptDialog.get();
    KRFileWindow* window = m.GetActiveFileWindow();
    if (!t || !window || !t->HasPage() || t->pendingOperation != 0 || t->CurrentWindow() != window)
        return nullptr;
    return t;
}

} // namespace

bool MainDialog::HandleUndoRedoCommand(int command)
{
    if (command == 9401)
        UndoCommand();
    else if (command == 9402)
        RedoCommand();
    else
        return false;
    return true;
}

void MainDialog::UndoCommand()
{
    if (!RequireOpenFile(false, 9401))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document() || !window->Document()->CanUndo()) {
        ShowToolbarButtonCallout(9401, 1, "No changes detected to Undo");
        return;
    }
    if (KRTranscriptDlg* t = TranscriptEditorFor(*this)) {
        t->Undo();
        return;
    }
    RestoreUndoStateForActive(kUndoNewest);
}

void MainDialog::RedoCommand()
{
    if (!RequireOpenFile(false, 9402))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document() || !window->Document()->CanRedo())
        ShowToolbarButtonCallout(9402, 1, "No changes detected to Redo");
    if (KRTranscriptDlg* t = TranscriptEditorFor(*this)) {
        t->Redo();
        return;
    }
    RedoUndoState(kUndoNewest);
}
