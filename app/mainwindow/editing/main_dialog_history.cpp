// The undo history window of the main window: which file it shows, its
// rows, and the jumps it asks for (events 820, 821 and 822, command 2072).

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "tools/history/history_manager.h"

#include <cstring>

// Keeps the undo history window in step with the active file and turns its events into actions on
// the main window. ShowHistoryManager raises or creates the window, and both it and a jump event
// end in UpdateHistoryDialog, which refills the rows from the active document. The dialog is owned
// by windowTabs_.historyWindow and looked up through the cast here, so an empty slot or another
// type reads as no dialog.
KRHistoryManagerDlg* MainDialogPlayFacet::HistoryDialog()
{
    return dynamic_cast<KRHistoryManagerDlg*>(windowTabs_.historyWindow.get());
}

void MainDialogPlayFacet::FillHistoryFileNames()
{
    historyFileNames.clear();
    // The list stays locked for the whole walk, so the loop must not return early: the unlock
    // below has to run. Names past kHistoryMaxFileNames are dropped, not reported.
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (auto& w : container->windows)
            if (!w->recording && w->Document() && historyFileNames.size() < size_t(kHistoryMaxFileNames))
                historyFileNames.push_back(GetFileNamePart(w->Document()->Path()));
    documents_.UnlockFileWindowList();
}

void MainDialogPlayFacet::UpdateHistoryDialog()
{
    KRHistoryManagerDlg* dialog = HistoryDialog();
    if (!dialog || !dialog->view || dialog->view->IsHidden())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || window->recording || !window->Document() || !documents_.ActiveContainer() ||
        documents_.ActiveContainer()->windows.empty())
        return;
    FillHistoryFileNames();
    dialog->fileNames = historyFileNames;
    dialog->SetDocument(window->document);
    dialog->FillFileChooser();
    dialog->FillList();
}

void MainDialogPlayFacet::ShowHistoryManager()
{
    if (!documents_.GetActiveFileWindow())
        return;
    KRHistoryManagerDlg* dialog = HistoryDialog();
    if (dialog && dialog->view) {
        window_.ActivateMDIChild(dialog->view.get());
    } else {
        // A dialog can exist without a view; it is then reused and only gets a new frame. For a
        // new one the raw pointer is taken before the move, which leaves made null.
        if (!dialog) {
            auto made = std::make_unique<KRHistoryManagerDlg>();
            dialog = made.get();
            windowTabs_.historyWindow = std::move(made);
        }
        dialog->hostView = window_.view.get();
        // 70 x 15 layout units, or where the pane was last placed.
        const int width = int(70 * window_.charWidthPixels + 0.5),
                  height = int(15 * window_.charHeightPixels + 0.5);
        dialog->CreateFrame(window_.view.get(), width, height, kHistoryPlacementKey);
        dialog->RestoreFramePlacement(kHistoryPlacementKey, width, height);
        activeFile_.AutoArrangeIfEnabled();
    }
    UpdateHistoryDialog();
    window_.UpdateControls();
}

void MainDialogPlayFacet::OnHistoryEvent(int32_t code, int64_t p1)
{
    switch (code) {
    case kEventHistoryClosed:
        facets_.events.CloseToolWindow(windowTabs_.historyWindow);
        break;
    case kEventHistoryJump:
        // The check runs on the 64-bit value, before the cast to int could cut a large number down
        // to a valid-looking slot. An index out of range restores nothing, but the rows are still
        // refilled.
        if (p1 >= 0 && p1 < int64_t(kUndoRingSize))
            frame_.RestoreUndoStateForActive(int(p1));
        UpdateHistoryDialog();
        break;
    case kEventHistoryShowFile:
        facets_.events.ActivateFileByName(reinterpret_cast<const char*>(intptr_t(p1)));
        break;
    default:
        break;
    }
}
