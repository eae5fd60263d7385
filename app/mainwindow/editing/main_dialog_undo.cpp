// Undo (9401) and Redo (9402) of the main window.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "toolkit/window/menus/menu.h"

#include <cstring>
#include <string>

namespace {

// The transcript editor takes Undo and Redo while its page shows the active
// file's transcript and it waits for no edit of its own.
KRTranscriptDlg* TranscriptEditorFor(KRTranscriptDlg* t, KRFileWindow* window)
{
    // The null tests come first because the later ones call through the pointer. A pending
    // operation, or a transcript that belongs to another file window, gives null, and the caller
    // then goes on to the main window's own undo state.
    if (!t || !window || !t->HasPage() || t->pendingOperation != 0 || t->CurrentWindow() != window)
        return nullptr;
    return t;
}

// "Undo" alone when there is nothing to name.
std::string UndoRowTitle(const char* verb, const char* action)
{
    std::string title = verb;
    // An action "Cut" gives "Undo Cut"; a null or empty action adds nothing, so no trailing space
    // is left.
    if (action && *action)
        title.append(" ").append(action);
    return title;
}

// The tip a built-in button was made with.
const char* BuiltInToolTip(int32_t command)
{
    // The walk stops at the entry whose descriptors pointer is null, so that entry has to stay
    // last. A command found on no tab gives an empty string, not null.
    for (const ToolBarTabDescriptor* tab = kToolBarTabTable; tab->descriptors; ++tab)
        for (uint32_t i = 0; i < tab->count; ++i)
            if (tab->descriptors[i].command == command)
                return tab->descriptors[i].toolTip;
    return "";
}

} // namespace

// Without an active document the rows and tips stay as they were.
void MainDialogRefreshFacet::UpdateUndoRedoLabels()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    const KREditDocument* document = window ? window->Document() : nullptr;
    if (!document)
        return;
    // Loaded while empty and reused by later refreshes, since each title change also passes the
    // shortcut table.
    if (menuShortcutKeys.empty())
        menuShortcutKeys = MainWindowShortcutKeys();
    const std::pair<int32_t, const char*> rows[] = {{9401, document->UndoActionName()},
                                                    {9402, document->RedoActionName()}};
    for (const auto& [command, action] : rows) {
        const std::string title = UndoRowTitle(command == 9401 ? "Undo" : "Redo", action);
        // Runs at every refresh: a row only changes when its step does.
        char shown[kMenuTitleSize] = {}, wanted[kMenuTitleSize] = {};
        // The comparison uses the cleaned title, while the setter gets the raw one. A row whose
        // title cannot be read counts as changed and is written.
        CleanMenuTitle(title.c_str(), wanted);
        platform::Menu* menu = GetMainMenu();
        if (menu && (!LCocoaMenuImpl::GetItemTitle(menu, command, shown) || std::strcmp(shown, wanted) != 0))
            window_.SetMenuItemTextAndShortcut(command, title.c_str(), menuShortcutKeys.data(),
                                               int(menuShortcutKeys.size()));
        // With an empty action name the button goes back to its built-in tip instead of showing
        // the bare verb.
        if (toolBarModel)
            toolBarModel->SetButtonToolTip(command, *action ? title.c_str() : BuiltInToolTip(command));
    }
    if (toolBarModel)
        toolBarModel->SetButtonToolTip(2072, "Return to a previous action");
}

// True means the command was one of these two, even if there was no step to take; false leaves it
// to the caller.
bool MainDialogFrameFacet::HandleUndoRedoCommand(int command)
{
    if (command == 9401)
        UndoCommand();
    else if (command == 9402)
        RedoCommand();
    else
        return false;
    return true;
}

// The order of the checks matters: the document's CanUndo is tested before the transcript editor
// is considered, so the editor is offered the command only when the file itself has a step to
// undo.
void MainDialogFrameFacet::UndoCommand()
{
    if (!documents_.RequireOpenFile(false, 9401))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document() || !window->Document()->CanUndo()) {
        ShowToolbarButtonCallout(9401, 1, "No changes detected to Undo");
        return;
    }
    if (KRTranscriptDlg* t = TranscriptEditorFor(toolEvents_.transcriptDialog.get(), window)) {
        t->Undo();
        return;
    }
    frame_.RestoreUndoStateForActive(kUndoNewest);
}

void MainDialogFrameFacet::RedoCommand()
{
    if (!documents_.RequireOpenFile(false, 9402))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document() || !window->Document()->CanRedo())
        ShowToolbarButtonCallout(9402, 1, "No changes detected to Redo");
    // Same routing as for undo: when the editor takes the step, the return keeps the main window
    // from also redoing one of its own.
    if (KRTranscriptDlg* t = TranscriptEditorFor(toolEvents_.transcriptDialog.get(), window)) {
        t->Redo();
        return;
    }
    frame_.RedoUndoState(kUndoNewest);
}
