// Preview Waveform from Previous Save: the saved file opened again from
// disk and played in a modal player window.

#include "playback/preview/saved_file_player.h"

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/shown_cmdline_dialogs.h"
#include "toolkit/window/frames/main_window.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/window.h"
#include "toolkit/window/dialogs/message_box.h"

// Plays the last saved state of a file by opening it again from disk, apart from the document
// being edited. The owner view is looked up first and then serves the source provider, the error
// box and the player alike. It belongs to the active file window if that is usable, else it is the
// main window's view.
platform::View* MainDialogPasteCommandsFacet::PreviewOwnerView()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (window && !window->closing && window->Document() && window->view)
        if (platform::View* owner = GetOwnerView(window->view.get()))
            return owner;
    return window_.view.get();
}

bool ShownCmdlineDialogs::OpenPreviewPlayer(const char* path)
{
    if (!path || !*path)
        return false;
    platform::View* owner = pasteCommands_.PreviewOwnerView();
    KRFileSourceProvider provider(path, owner);
    LSoundSource first;
    provider.GetSource(first);
    // The order matters: the source is dereferenced for its status only after the empty and null
    // sources are ruled out. The player never starts on a file that failed here.
    if (first.IsEmpty() || first.Get() == GetNullSoundSource() || first->GetStatus() != kStreamOk) {
        std::string text = "Cannot open file " + std::string(path);
        LMessageBox box(owner, text.c_str(), "Klangor Audio Editor");
        box.Show();
        return false;
    }
    int trackResult = 1;
    {
        KRSavedFilePlayDlg dialog(&provider, &trackResult);
        RunSavedFilePlayer(&dialog, owner);
    }
    IncrementUsageCounter("PvwLstSvdF");
    return true;
}
