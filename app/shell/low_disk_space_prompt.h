#pragma once

// The prompt a save that ran out of disk space shows: the task dialog "Low
// Disk Space" offering to empty the trash, delete temporary files, choose
// another location, look at the disk or try again. The core's low-disk
// handler asks it and acts on the choice; the progress of the clean-ups
// shows in a progress window.

#include "core/files/low_disk_space.h"

#include <functional>
#include <memory>
#include <string>

class LWindow;
class LTaskWorker;

class LowDiskSpacePrompt : public LLowDiskSpaceDialog
{
public:
    // The texts are the save's ("Save Failed", "Save failed due to
    // insufficient free space."); folder is where the save went.
    LowDiskSpacePrompt(LWindow* owner, const char* folder, const char* heading, const char* message);
    ~LowDiskSpacePrompt() override;

    // The chosen option (300-304), or -1 when the dialog was closed or
    // could not be shown.
    virtual int Ask();

    int Run() override { return Ask(); }
    const char* Folder() const override { return folder_.c_str(); }
    LTaskContext* BeginProgress(const char* title, bool indeterminate) override;
    void EndProgress() override;

private:
    LWindow* owner_;
    std::string folder_, heading_, message_;
    std::unique_ptr<LTaskWorker> progress_;
};

// What the save commands hand to the save: makes the prompt over the owner.
std::function<std::unique_ptr<LLowDiskSpaceDialog>(const char* folder, const char* title, const char* text)>
MakeLowDiskSpacePromptMaker(LWindow* owner);
