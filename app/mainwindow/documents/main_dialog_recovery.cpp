// Bringing files back into the editor: the crash-recovery offer over the
// auto-save project and its backup, and opening a whole folder.

#include "app/mainwindow/main_dialog.h"
#include "app/startup/process_state.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/unattended_run.h"
#include "editor/files/crash_recovery.h"
#include "editor/files/folder_loading.h"
#include "editor/filewindow/file_window.h"

namespace {

class MainDialogRecovery : public LCrashRecoveryHost
{
public:
    explicit MainDialogRecovery(MainDialog& w) : w_(w) {}
    platform::View* RecoveryOwnerView() override { return w_.view.get(); }
    bool LoadRecoveryProject(const std::string& path) override
    {
        return w_.LoadRecoveryProject(path.c_str());
    }
    void OpenProjectWindows() override { w_.OpenProjectWindows(); }
    void RequestArrange() override { w_.RequestArrange(); }
    void SetWindowTitle() override { w_.servicesFacet.SetWindowTitle(); }
    void UpdateFileDependentViews() override { w_.UpdateFileDependentViews(false); }
    void UpdateControls() override { w_.UpdateControls(); }
    void LockFileWindows() override { w_.LockFileWindowList(); }
    void UnlockFileWindows() override { w_.UnlockFileWindowList(); }
    std::vector<KRFileWindow*> OpenFileWindows() override
    {
        std::vector<KRFileWindow*> all;
        for (const auto& container : w_.OpenFileWindows())
            all.insert(all.end(), container.begin(), container.end());
        return all;
    }
    void ShowBeatMarks(KRFileWindow* window) override { window->ShowBeatMarks(true); }
    void ActivateFileWindow(KRFileWindow* window) override { w_.creationFacet.ActivateFileWindow(window); }
    void SetBeatMarks(bool on) override { w_.SetBeatMarks(on); }
    void RunPostOpenChecks(KRFileWindow* window) override { w_.pasteCommandsFacet.RunPostOpenChecks(window); }

private:
    MainDialog& w_;
};

class MainDialogFolderLoad : public LFolderLoadHost
{
public:
    explicit MainDialogFolderLoad(MainDialog& w) : w_(w) {}
    bool CheckOpenFileLimit() override { return w_.creationFacet.CheckOpenFileLimit(); }
    void LoadProject(const std::string& path) override { w_.LoadProject(path.c_str()); }
    void OpenFile(const std::string& path) override { w_.OpenDocument(path.c_str()); }

private:
    MainDialog& w_;
};

} // namespace

void MainDialog::OfferCrashRecovery()
{
    // Beside a running instance its auto-save files are its work in hand,
    // not a left-over: an unattended run says nothing of them.
    if (IsUnattendedRun() && IsRunMarkerHeld())
        return;
    if (frameFacet.autoSave.autoSavePath.empty()) {
        std::string folder = GetWorkingFolder();
        frameFacet.autoSave.autoSavePath = AutoSavePathIn(folder);
        frameFacet.autoSave.backupPath = AutoSaveBackupPathIn(folder);
    }
    MainDialogRecovery host(*this);
    const CrashRecoveryResult result =
        ::OfferCrashRecovery(host, frameFacet.autoSave.autoSavePath, frameFacet.autoSave.backupPath, &frameFacet.autoSave.overwriteAllowed);
    if (result == CrashRecoveryResult::Recovered)
        lifeFacet.workRestored = true;
}

void MainDialog::LoadFolderOfFiles(const char* folder)
{
    MainDialogFolderLoad host(*this);
    ::LoadFolderOfFiles(host, folder);
}
