#pragma once

// The offer to bring back the work of a run that did not end cleanly: the
// auto-save project ("autosave") or its backup ("autosavebak") in the
// working folder is still there when the program starts.

#include <string>
#include <vector>

class KRFileWindow;
namespace platform {
class View;
}

// What the offer asks of the main window.
class LCrashRecoveryHost
{
public:
    virtual ~LCrashRecoveryHost() = default;
    virtual platform::View* RecoveryOwnerView() = 0;
    // The project loader over the main window's project, never cancelled;
    // false when the file could not be loaded.
    virtual bool LoadRecoveryProject(const std::string& path) = 0;
    virtual void OpenProjectWindows() = 0;
    // The file windows are re-arranged at the next layout.
    virtual void RequestArrange() = 0;
    virtual void SetWindowTitle() = 0;
    virtual void UpdateFileDependentViews() = 0;
    virtual void UpdateControls() = 0;
    // The open file windows that are not closing, taken under the list lock.
    virtual void LockFileWindows() = 0;
    virtual void UnlockFileWindows() = 0;
    virtual std::vector<KRFileWindow*> OpenFileWindows() = 0;
    virtual void ShowBeatMarks(KRFileWindow* window) = 0;
    virtual void ActivateFileWindow(KRFileWindow* window) = 0;
    virtual void SetBeatMarks(bool on) = 0;
    virtual void RunPostOpenChecks(KRFileWindow* window) = 0;
};

enum class CrashRecoveryResult
{
    AlreadyRan,
    NothingToOffer,
    Discarded,
    Recovered,
    Failed,
};

// "autosave" and "autosavebak" joined to the folder.
std::string AutoSavePathIn(const std::string& folder);
std::string AutoSaveBackupPathIn(const std::string& folder);

// Once per process. Sets *handled, so the auto-save file may be replaced or
// deleted from now on. Discard deletes the auto-save file only; Recover loads
// the auto-save file, else the backup, and deletes the file it loaded.
CrashRecoveryResult OfferCrashRecovery(LCrashRecoveryHost& host, const std::string& autoSavePath,
                                       const std::string& backupPath, bool* handled);
// The result as the main window reports it: the offer was answered or the
// work came back.
bool CrashRecoveryAnswered(CrashRecoveryResult result);

// Lets a test run the offer again.
void ResetCrashRecoveryOfferForTesting();
