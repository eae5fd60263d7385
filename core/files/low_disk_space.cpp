/*
 * Turns the option picked in the dialog into an action and a result code for the save that ran out
 * of space. HandleLowDiskSpace asks the dialog in a loop: exploring the disk leads back to the
 * question, and any other answer returns. Emptying the trash runs an external command that is
 * polled under the dialog's progress task, so the user can stop waiting for it. Outcomes are noted
 * in the usage counter and the "UsageStats" settings.
 */
#include "core/files/low_disk_space.h"

#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/process.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/threads/task_context.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

// HandleLowDiskSpace switches on the codes, not the positions, so rows can be reordered without
// touching it. The row count is repeated in the header's declaration.
const LLowDiskSpaceOption kLowDiskSpaceOptions[6] = {
    {kLowDiskEmptyTrash, "Empty recycle bin and try again",
     "Free up some space by emptying the recycle bin and try again"},
    {kLowDiskDeleteTemporary, "Delete temporary files and try again",
     "Free up some space by deleting temporary files and try again"},
    {kLowDiskChooseLocation, "Choose a different location",
     "Choose another disk, such as a USB drive with sufficient free space"},
    {kLowDiskExplore, "Explore your hard drive", "Open Finder to manually delete files and make more space"},
    {kLowDiskTryAgain, "Try again", "Free up some space manually and try again"},
    {kLowDiskCancel, "Cancel", "Close this dialog and do not save"},
};

namespace {

constexpr const char* kUsageFeature = "LowDiskSpc";
constexpr uint32_t kTrashPollMs = 100;

const char* const kDefaultEmptyTrash[] = {"gio", "trash", "--empty", nullptr};
// Holds only the pointer, so an array given to SetEmptyTrashCommand must outlive its use here.
std::atomic<const char* const*> emptyTrashCommand{kDefaultEmptyTrash};

void RecordFailure(const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", kUsageFeature);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// Runs the trash emptier, following cancellation; true when it ran and
// succeeded.
bool EmptyTrash(LTaskContext* task)
{
    // Zero is not negative, so OpenShellPipe makes no pipes and there is nothing to close
    // afterwards.
    int pid, readEnd = 0, writeEnd = 0;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, emptyTrashCommand.load()))
        return false;
    for (;;) {
        int status;
        // WNOHANG gives 0 while the child still runs, which falls through to the sleep. Once the
        // pid itself comes back the child is reaped and must not be waited for again.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // An interrupted call is simply tried again on the next round; after any other error no
        // exit status can be had.
        if (r < 0 && errno != EINTR)
            return false;
        if (task && task->Sleep(kTrashPollMs) == kWaitCancelled) {
            // The emptier finishes on its own and is reaped when it does.
            ReapInBackground(pid);
            return false;
        }
    }
}

} // namespace

void SetEmptyTrashCommand(const char* const* argv)
{
    emptyTrashCommand = argv ? argv : kDefaultEmptyTrash;
}

int HandleLowDiskSpace(LLowDiskSpaceDialog* dialog)
{
    for (;;) {
        int code = dialog->Run();
        switch (code) {
        case kLowDiskEmptyTrash: {
            LTaskContext* task = dialog->BeginProgress("Emptying Trash", true);
            bool ok = false;
            if (task) {
                task->SetStatusText("Waiting for Finder to empty the Trash folder...", 0);
                // A cancel that came before the start means the command is not run at all.
                if (!task->IsCancelled())
                    ok = EmptyTrash(task);
            }
            dialog->EndProgress();
            if (ok)
                IncrementUsageCounter(kUsageFeature);
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", kUsageFeature);
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "EmptyRecycleBin");
            return 1;
        }
        case kLowDiskChooseLocation:
            return 3;
        case kLowDiskExplore: {
            char first[260];
            GetFirstPathComponent(first, dialog->Folder());
            OpenURL(first);
            // Continues the outer loop, not the switch, so the dialog is shown again.
            continue;
        }
        case kLowDiskTryAgain:
            return 1;
        case kLowDiskDeleteTemporary: {
            // Only the program's own caches: other programs' files are theirs.
            std::string caches;
            GetCachesFolder(caches);
            LTaskContext* task = dialog->BeginProgress("Deleting Temporary Files", false);
            if (task)
                DeleteOldFilesWithProgress(task, caches.c_str());
            dialog->EndProgress();
            IncrementUsageCounter(kUsageFeature);
            return 2;
        }
        case kLowDiskCancel:
            RecordFailure("NoFreeSpace");
            return 0;
        // An unknown code gives up like a cancel, but records no failure.
        default:
            return 0;
        }
    }
}
