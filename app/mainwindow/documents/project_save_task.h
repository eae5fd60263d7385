#pragma once

// The progress task of Save Project: the project writer in a "Saving Project"
// window on the main thread.

#include "editor/projects/project_writer.h"
#include "toolkit/window/dialogs/progress_window.h"

class KRProjectSaveTask : public LTaskWorker
{
public:
    KRProjectSaveTask(LWindow* owner, const KRProjectSaveRequest& request)
        : LTaskWorker(owner, "Saving Project", 0), request(request)
    {
    }
    void Run() override { result = WriteProjectFile(this, request); }

    KRProjectSaveRequest request;
    int result = kProjectFailed;
};
