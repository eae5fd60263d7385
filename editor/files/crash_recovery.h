#pragma once

// The offer to bring back the work of a run that did not end cleanly: the
// auto-save project ("autosave") or its backup ("autosavebak") in the
// working folder is still there when the program starts.

#include <string>

namespace platform {
class View;
}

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

// The recovery, in the main window's order: OfferCrashRecovery; after
// Recover the project loader over each file LCrashRecoveryFiles hands out
// until one loads, and when none did ReportCrashRecoveryFailed; else
// RecoveredFrom the file that loaded, the project's windows opened and
// arranged, the title, the file-dependent views and the controls updated,
// CountCrashRecovered, the beat marks shown where IsShowBeatMarksEnabled,
// and the post-open checks of each window.

// Once per process. Sets *handled, so the auto-save file may be replaced or
// deleted from now on. Discard deletes the auto-save file only and counts
// the choice; Recover answers Recovered, before anything loaded.
CrashRecoveryResult OfferCrashRecovery(platform::View* owner, const std::string& autoSavePath,
                                       const std::string& backupPath, bool* handled);

// The files a recovery loads from: the auto-save file, else the backup.
class LCrashRecoveryFiles
{
public:
    LCrashRecoveryFiles(const std::string& autoSavePath, const std::string& backupPath);
    // The next one that is there; false when none is left.
    bool Next(std::string* path);

private:
    std::string files_[2];
    size_t next_ = 0;
};

// The file that loaded is deleted.
void RecoveredFrom(const std::string& path);
void ReportCrashRecoveryFailed(platform::View* owner);
// Counts the Recover choice once the work is back.
void CountCrashRecovered();

// The result as the main window reports it: the offer was answered or the
// work came back.
bool CrashRecoveryAnswered(CrashRecoveryResult result);

// Lets a test run the offer again.
void ResetCrashRecoveryOfferForTesting();
