// Undo (9401) and Redo (9402) of the main window.

#include "app/mainwindow/main_dialog.h"

#include "editor/filewindow/file_window.h"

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
    // The transcript editor's own Undo comes with the transcript editor.
    RestoreUndoStateForActive(kUndoNewest);
}

void MainDialog::RedoCommand()
{
    if (!RequireOpenFile(false, 9402))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document() || !window->Document()->CanRedo())
        ShowToolbarButtonCallout(9402, 1, "No changes detected to Redo");
    RedoUndoState(kUndoNewest);
}
