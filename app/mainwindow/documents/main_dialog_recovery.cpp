// Bringing files back into the editor: the crash-recovery offer over the
// auto-save project and its backup, and opening a whole folder.

#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/frame/window_layout.h"

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/shown_cmdline_dialogs.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/frame/main_dialog_services_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/startup/process_state.h"
#include "editor/files/file_command_host.h"
#include "toolkit/window/frames/main_window.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/unattended_run.h"
#include "editor/files/crash_recovery.h"
#include "editor/files/folder_loading.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/time_ruler.h"

namespace {

// The open file windows that are not closing, taken under the list lock.
std::vector<KRFileWindow*> OpenWindows(LFileCommandHost& files)
{
    // The windows are copied into one flat list of borrowed pointers, so a caller's loop does not
    // walk the containers' own lists while it activates windows. The pointers do not keep the
    // windows alive, so the lock has to be held until the loop is over.
    std::vector<KRFileWindow*> all;
    for (const auto& container : files.FileWindowList().OpenFileWindows())
        all.insert(all.end(), container.begin(), container.end());
    return all;
}

} // namespace

void MainDialogCmdlineFacet::OfferCrashRecovery()
{
    // Beside a running instance its auto-save files are its work in hand,
    // not a left-over: an unattended run says nothing of them.
    if (IsUnattendedRun() && IsRunMarkerHeld())
        return;
    // Both paths are filled together from the working folder, and only while the auto-save path is
    // still empty; a path set earlier is kept.
    if (facets_.frame.autoSave.autoSavePath.empty()) {
        std::string folder = GetWorkingFolder();
        facets_.frame.autoSave.autoSavePath = AutoSavePathIn(folder);
        facets_.frame.autoSave.backupPath = AutoSaveBackupPathIn(folder);
    }
    KRAutoSave& autoSave = facets_.frame.autoSave;
    // The leading :: picks the free function; without it the name would mean this method. Any
    // result but Recovered ends here, before a project is loaded or a window opened.
    if (::OfferCrashRecovery(window_.view.get(), autoSave.autoSavePath, autoSave.backupPath,
                             &autoSave.overwriteAllowed) != CrashRecoveryResult::Recovered)
        return;
    LCrashRecoveryFiles recoveryFiles(autoSave.autoSavePath, autoSave.backupPath);
    std::string path;
    bool loaded = false;
    // loaded is tested before Next, so once a candidate loads, path still names that one. With the
    // tests swapped, Next would move path on to the following candidate before the loop stopped.
    while (!loaded && recoveryFiles.Next(&path))
        loaded = dialogs_->LoadRecoveryProject(path.c_str());
    if (!loaded) {
        ReportCrashRecoveryFailed(window_.view.get());
        return;
    }
    RecoveredFrom(path);

    dialogs_->OpenProjectWindows();
    facets_.layout.RequestArrange();
    facets_.services.SetWindowTitle();
    files_.FileCommandWindow().UpdateFileDependentViews(false);
    window_.UpdateControls();
    CountCrashRecovered();
    // This pass ends before the post-open checks begin, and each pass takes the lock and a new
    // window list for itself. Both activate every window in turn, so the last one in the list was
    // activated last.
    if (IsShowBeatMarksEnabled()) {
        documents_.LockFileWindowList();
        for (KRFileWindow* window : OpenWindows(files_)) {
            window->ShowBeatMarks(true);
            documents_.ActivateFileWindow(window);
            facets_.layout.SetBeatMarks(true);
        }
        documents_.UnlockFileWindowList();
    }
    documents_.LockFileWindowList();
    for (KRFileWindow* window : OpenWindows(files_)) {
        facets_.pasteCommands.RunPostOpenChecks(window);
        documents_.ActivateFileWindow(window);
    }
    documents_.UnlockFileWindowList();
    // Set only at the end: each early return above leaves the flag as it was.
    facets_.life.workRestored = true;
}

void ShownCmdlineDialogs::OfferCrashRecovery()
{
    cmdline_.OfferCrashRecovery();
}

void MainDialogCmdlineFacet::LoadFolderOfFiles(const char* folder)
{
    LFolderWalk walk(folder);
    LFolderEntry entry;
    while (walk.Next(&entry)) {
        // Asked before every name, skipped ones too.
        if (!documents_.CheckOpenFileLimit()) {
            walk.EndAtLimit();
            return;
        }
        // What the loaders return is not looked at, so an entry that fails to open does not stop
        // the walk. Files opened before the limit stay open.
        if (entry.kind == LFolderEntry::Project)
            files_.FileCommandWindow().LoadProject(entry.path.c_str());
        else if (entry.kind == LFolderEntry::Audio)
            window_.OpenDocument(entry.path.c_str());
    }
}
