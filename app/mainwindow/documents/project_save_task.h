#pragma once

// The progress task of Save Project: the project writer in a "Saving Project"
// window on the main thread.

#include "editor/projects/project_writer.h"
#include "toolkit/window/dialogs/progress_window.h"

class MainDialogDocuments;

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

// The main window's document containers as the writer walks them: windows
// being closed answer no document.
class KRContainerWalk : public KRProjectWindowWalk
{
public:
    explicit KRContainerWalk(MainDialogDocuments* window) : window_(window) {}
    void LockWindows() override;
    void UnlockWindows() override;
    size_t ContainerCount() override;
    size_t WindowCount(size_t container) override;
    KREditDocumentPtr DocumentAt(size_t container, size_t window) override;

private:
    MainDialogDocuments* window_;
};
