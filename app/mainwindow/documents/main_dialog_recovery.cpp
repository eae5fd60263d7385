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

namespace {

class MainDialogRecovery : public LCrashRecoveryHost
{
public:
    MainDialogRecovery(LDocumentHostMainWindow& window, LFileCommandHost& files, MainDialogCmdlineHost& host,
                       MainDialogDocuments& documents, MainDialogCmdlineDialogs& dialogs,
                       MainDialogCmdlineFacet::Neighbours facets)
        : window_(window), files_(files), host_(host), documents_(documents), dialogs_(dialogs),
          facets_(facets)
    {
    }
    platform::View* RecoveryOwnerView() override { return window_.view.get(); }
    bool LoadRecoveryProject(const std::string& path) override
    {
        return dialogs_.LoadRecoveryProject(path.c_str());
    }
    void OpenProjectWindows() override { dialogs_.OpenProjectWindows(); }
    void RequestArrange() override { facets_.layout.RequestArrange(); }
    void SetWindowTitle() override { facets_.services.SetWindowTitle(); }
    void UpdateFileDependentViews() override { files_.FileCommandWindow().UpdateFileDependentViews(false); }
    void UpdateControls() override { window_.UpdateControls(); }
    void LockFileWindows() override { documents_.LockFileWindowList(); }
    void UnlockFileWindows() override { documents_.UnlockFileWindowList(); }
    std::vector<KRFileWindow*> OpenFileWindows() override
    {
        std::vector<KRFileWindow*> all;
        for (const auto& container : files_.FileWindowList().OpenFileWindows())
            all.insert(all.end(), container.begin(), container.end());
        return all;
    }
    void ShowBeatMarks(KRFileWindow* window) override { window->ShowBeatMarks(true); }
    void ActivateFileWindow(KRFileWindow* window) override { documents_.ActivateFileWindow(window); }
    void SetBeatMarks(bool on) override { facets_.layout.SetBeatMarks(on); }
    void RunPostOpenChecks(KRFileWindow* window) override { facets_.pasteCommands.RunPostOpenChecks(window); }

private:
    LDocumentHostMainWindow& window_;
    LFileCommandHost& files_;
    MainDialogCmdlineHost& host_;
    MainDialogDocuments& documents_;
    MainDialogCmdlineDialogs& dialogs_;
    MainDialogCmdlineFacet::Neighbours facets_;
};

class MainDialogFolderLoad : public LFolderLoadHost
{
public:
    MainDialogFolderLoad(LDocumentHostMainWindow& window, LFileCommandHost& files,
                         MainDialogDocuments& documents)
        : window_(window), files_(files), documents_(documents)
    {
    }
    bool CheckOpenFileLimit() override { return documents_.CheckOpenFileLimit(); }
    void LoadProject(const std::string& path) override { files_.FileCommandWindow().LoadProject(path.c_str()); }
    void OpenFile(const std::string& path) override { window_.OpenDocument(path.c_str()); }

private:
    LDocumentHostMainWindow& window_;
    LFileCommandHost& files_;
    MainDialogDocuments& documents_;
};

} // namespace

void MainDialogCmdlineFacet::OfferCrashRecovery()
{
    // Beside a running instance its auto-save files are its work in hand,
    // not a left-over: an unattended run says nothing of them.
    if (IsUnattendedRun() && IsRunMarkerHeld())
        return;
    if (facets_.frame.autoSave.autoSavePath.empty()) {
        std::string folder = GetWorkingFolder();
        facets_.frame.autoSave.autoSavePath = AutoSavePathIn(folder);
        facets_.frame.autoSave.backupPath = AutoSaveBackupPathIn(folder);
    }
    MainDialogRecovery host(window_, files_, host_, documents_, *dialogs_, facets_);
    const CrashRecoveryResult result =
        ::OfferCrashRecovery(host, facets_.frame.autoSave.autoSavePath, facets_.frame.autoSave.backupPath,
                             &facets_.frame.autoSave.overwriteAllowed);
    if (result == CrashRecoveryResult::Recovered)
        facets_.life.workRestored = true;
}

void ShownCmdlineDialogs::OfferCrashRecovery()
{
    cmdline_.OfferCrashRecovery();
}

void MainDialogCmdlineFacet::LoadFolderOfFiles(const char* folder)
{
    MainDialogFolderLoad host(window_, files_, documents_);
    ::LoadFolderOfFiles(host, folder);
}
