// Peak Finder (10006): the settings dialog, then the scan in a progress
// window; the bookmark option takes an undo point first.

#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/commands/shown_view_dialogs.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"

#include "editor/commands/editor_frame.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"
#include "tools/peak/peak_finder.h"

#include <cstring>

bool ShownViewDialogs::RunPeakFinderSettings()
{
    return ::RunPeakFinderDialog(window_.view.get());
}

// False when there is no usable window or the settings were not confirmed. A scan that finds
// nothing still returns true, after telling the user.
bool MainDialogViewCommandsFacet::RunPeakFinderDialog()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !dialogs_->RunPeakFinderSettings())
        return false;
    // Read after the dialog, so the choice just confirmed decides between bookmarks and moving the
    // cursor.
    const bool bookmarks = !ReadPeakFinderSettings().markCursor;
    // The count before the scan shows afterwards whether bookmarks were added: 4 before and 4
    // after means the undo point is dropped again.
    const size_t before = window->Document()->bookmarks.size();
    if (bookmarks)
        frame_.CreateUndoPoint(window, "Mark peak bookmarks", true, false, nullptr);
    // The undo point has to be in place by now, since the scan changes the bookmarks it should
    // bring back.
    PeakFinderTask task(window);
    task.RunWithProgress(window_.view.get());
    if (bookmarks) {
        // A step that undoes nothing is no step.
        if (window->Document()->bookmarks.size() == before)
            frame_.DiscardLastUndoState(window);
        regions_.RefreshBookmarkListDialog();
    }
    if (task.result == kPeakNone) {
        LMessageBox box(window_.view.get(), "No peak was found: the audio is silent or empty.", "Peak Finder");
        strcpy(box.button1, "OK");
        box.Show();
    }
    return true;
}
