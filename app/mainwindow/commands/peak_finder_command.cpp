// Peak Finder (10006): the settings dialog, then the scan in a progress
// window; the bookmark option takes an undo point first.

#include "app/mainwindow/main_dialog.h"

#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "tools/peak/peak_finder.h"

#include <cstring>

bool MainDialog::RunPeakFinderDialog()
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !::RunPeakFinderDialog(view.get()))
        return false;
    const bool bookmarks = !ReadPeakFinderSettings().markCursor;
    const size_t before = window->Document()->bookmarks.size();
    if (bookmarks)
        CreateUndoPoint(window, "Mark peak bookmarks", true, false, nullptr);
    PeakFinderTask task(window);
    task.RunWithProgress(view.get());
    if (bookmarks) {
        // A step that undoes nothing is no step.
        if (window->Document()->bookmarks.size() == before)
            DiscardLastUndoState(window);
        RefreshBookmarkListDialog();
    }
    if (task.result == kPeakNone) {
        LMessageBox box(view.get(), "No peak was found: the audio is silent or empty.", "Peak Finder");
        strcpy(box.button1, "OK");
        box.Show();
    }
    return true;
}
