#pragma once

// Recovery offered when a save finds the disk full: the application shell's
// "Low Disk Space" dialog lists the options below; this runs the one chosen.

#include <cstdint>

class LTaskContext;

enum : int
{
    kLowDiskEmptyTrash = 300,
    kLowDiskChooseLocation = 301,
    kLowDiskExplore = 302,
    kLowDiskTryAgain = 303,
    kLowDiskDeleteTemporary = 304,
    kLowDiskCancel = -1,
};

struct LLowDiskSpaceOption
{
    int code;
    const char* title;
    const char* description;
};

// In the order the dialog shows them.
extern const LLowDiskSpaceOption kLowDiskSpaceOptions[6];

// The dialog and the progress window come from the application shell.
class LLowDiskSpaceDialog
{
public:
    virtual ~LLowDiskSpaceDialog() = default;
    // The chosen option's code, or -1 for "Cancel".
    virtual int Run() = 0;
    // The folder the failed save went to.
    virtual const char* Folder() const = 0;
    // Shows a progress window (with the wait cursor) and returns its context.
    virtual LTaskContext* BeginProgress(const char* title, bool indeterminate) = 0;
    virtual void EndProgress() = 0;
};

// Results: 0 give up, 1 try again, 2 try again after deleting temporary
// files, 3 let the user choose another location.
int HandleLowDiskSpace(LLowDiskSpaceDialog* dialog);

// Tests replace the trash-emptying command; null restores "gio trash --empty".
void SetEmptyTrashCommand(const char* const* argv);
