// The undo history window of the main window: which file it shows, its
// rows, and the jumps it asks for (events 820, 821 and 822, command 2072).

#include "app/mainwindow/main_dialog.h"

#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "tools/history/history_manager.h"

#include <cstring>

KRHistoryManagerDlg* MainDialog::HistoryDialog()
{
    return dynamic_cast<KRHistoryManagerDlg*>(windowTabsFacet.historyWindow.get());
}

void MainDialog::FillHistoryFileNames()
{
    historyFileNames.clear();
    for (KRTabbedFileWindow* container : LockFileWindowList())
        for (auto& w : container->windows)
            if (!w->recording && w->Document() && historyFileNames.size() < size_t(kHistoryMaxFileNames))
                historyFileNames.push_back(GetFileNamePart(w->Document()->Path()));
    UnlockFileWindowList();
}

void MainDialog::UpdateHistoryDialog()
{
    KRHistoryManagerDlg* dialog = HistoryDialog();
    if (!dialog || !dialog->view || dialog->view->IsHidden())
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || window->recording || !window->Document() || !creationFacet.activeContainer ||
        creationFacet.activeContainer->windows.empty())
        return;
    FillHistoryFileNames();
    dialog->fileNames = historyFileNames;
    dialog->SetDocument(window->document);
    dialog->FillFileChooser();
    dialog->FillList();
}

void MainDialog::ShowHistoryManager()
{
    if (!GetActiveFileWindow())
        return;
    KRHistoryManagerDlg* dialog = HistoryDialog();
    if (dialog && dialog->view) {
        ActivateMDIChild(dialog->view.get());
    } else {
        if (!dialog) {
            auto made = std::make_unique<KRHistoryManagerDlg>();
            dialog = made.get();
            windowTabsFacet.historyWindow = std::move(made);
        }
        dialog->hostView = view.get();
        // 70 x 15 layout units, or where the pane was last placed.
        const int width = int(70 * charWidthPixels + 0.5), height = int(15 * charHeightPixels + 0.5);
        dialog->CreateFrame(view.get(), width, height, kHistoryPlacementKey);
        dialog->RestoreFramePlacement(kHistoryPlacementKey, width, height);
        AutoArrangeIfEnabled();
    }
    UpdateHistoryDialog();
    UpdateControls();
}

void MainDialog::OnHistoryEvent(int32_t code, int64_t p1)
{
    switch (code) {
    case kEventHistoryClosed:
        eventsFacet.CloseToolWindow(windowTabsFacet.historyWindow);
        break;
    case kEventHistoryJump:
        if (p1 >= 0 && p1 < int64_t(kUndoRingSize))
            RestoreUndoStateForActive(int(p1));
        UpdateHistoryDialog();
        break;
    case kEventHistoryShowFile:
        eventsFacet.ActivateFileByName(reinterpret_cast<const char*>(intptr_t(p1)));
        break;
    default:
        break;
    }
}
