#pragma once

// Makes the tasks a project's save and load run in, each in a progress
// window over the main window (a test makes tasks that cancel or step).

#include <memory>

class KRProjectLoadTask;
class KRProjectSaveTask;
struct KRProjectSaveRequest;
struct ProjectLoadRequest;

class MainDialogProjectTasks
{
public:
    virtual ~MainDialogProjectTasks() = default;
    virtual std::unique_ptr<KRProjectSaveTask> MakeProjectSaveTask(const KRProjectSaveRequest& request) = 0;
    virtual std::unique_ptr<KRProjectLoadTask> MakeProjectLoadTask(const ProjectLoadRequest& request) = 0;
};
