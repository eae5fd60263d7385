/*
 * Finds auto-save files left by an earlier run, asks whether to recover them, and hands them out
 * for loading. gOfferMade is shared by the whole process and lets the offer run once. Loading is
 * left to the caller, so the file is deleted and the recovery counted by separate calls made
 * afterwards.
 */
#include "editor/files/crash_recovery.h"

#include "core/settings/unattended_run.h"
#include "core/settings/usage_counter.h"
#include "toolkit/window/dialogs/message_box.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool gOfferMade = false;

bool Exists(const std::string& path)
{
    struct stat st;
    // An empty path counts as absent without asking the file system.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

void Delete(const std::string& path)
{
    if (Exists(path))
        unlink(path.c_str());
}

std::string Join(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    // "/tmp" and "/tmp/" both give "/tmp/autosave".
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

} // namespace

std::string AutoSavePathIn(const std::string& folder)
{
    return Join(folder, "autosave");
}

std::string AutoSaveBackupPathIn(const std::string& folder)
{
    return Join(folder, "autosavebak");
}

bool CrashRecoveryAnswered(CrashRecoveryResult result)
{
    return result == CrashRecoveryResult::Discarded || result == CrashRecoveryResult::Recovered;
}

void ResetCrashRecoveryOfferForTesting()
{
    gOfferMade = false;
}

CrashRecoveryResult OfferCrashRecovery(platform::View* owner, const std::string& autoSavePath,
                                       const std::string& backupPath, bool* handled)
{
    if (gOfferMade)
        return CrashRecoveryResult::AlreadyRan;
    // Set before the unattended test, so such a run uses up its one offer too.
    gOfferMade = true;
    if (IsUnattendedRun()) {
        // Nobody could choose: the files stay as they are, and this run may
        // not overwrite or remove them, for the next start with a person.
        for (const std::string* path : {&autoSavePath, &backupPath})
            if (Exists(*path))
                ReportUnattendedAnswer(*path, "work a run left behind is kept for the next start with a person "
                                              "(\"Recover work from last time?\" not asked)");
        // *handled is left as it was, since the files are still waiting for an answer.
        return CrashRecoveryResult::NothingToOffer;
    }
    // Set before the files are looked for, so it is true even when there was nothing to offer.
    if (handled)
        *handled = true;
    if (!Exists(autoSavePath) && !Exists(backupPath))
        return CrashRecoveryResult::NothingToOffer;

    char text[512];
    snprintf(
        text, sizeof text,
        "%s did not shut down properly the last time it was run. Would you like to recover the files you "
        "were working on last time?",
        "Klangor");
    LMessageBox box(owner, text, "Recover work from last time?");
    strcpy(box.button1, "Recover");
    strcpy(box.button2, "Discard");
    // Any answer but the first button counts as Discard.
    if (box.Show() != 1) {
        Delete(autoSavePath);
        // Choice 1 is the discard; CountCrashRecovered records 0 for a recovery.
        RecordUsageChoice("AutoSvRcvr", 1);
        return CrashRecoveryResult::Discarded;
    }
    return CrashRecoveryResult::Recovered;
}

LCrashRecoveryFiles::LCrashRecoveryFiles(const std::string& autoSavePath, const std::string& backupPath)
    : files_{autoSavePath, backupPath}
{
}

bool LCrashRecoveryFiles::Next(std::string* path)
{
    // Asked for when it is its turn: a failed load of the first file may
    // have changed what is there.
    while (next_ < 2) {
        // Stepped on before the test, so a file is handed out at most once: with both there, the
        // auto-save file, the backup, then false.
        const std::string& file = files_[next_++];
        if (Exists(file)) {
            *path = file;
            return true;
        }
    }
    return false;
}

void RecoveredFrom(const std::string& path)
{
    Delete(path);
}

void ReportCrashRecoveryFailed(platform::View* owner)
{
    ShowCriticalMessage(owner, "File recovery process was unsuccessful.", "Unable to recover");
}

void CountCrashRecovered()
{
    RecordUsageChoice("AutoSvRcvr", 0);
}
