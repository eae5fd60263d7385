#pragma once

// The progress task of Load Project: the project reader in a "Loading
// Project" window on the main thread.

#include "editor/projects/aup_import.h"
#include "editor/projects/layron_import.h"
#include "editor/projects/project_reader.h"
#include "editor/projects/project_writer.h"
#include "toolkit/window/dialogs/progress_window.h"

class KRProjectLoadTask : public LTaskWorker
{
public:
    KRProjectLoadTask(LWindow* owner, const ProjectLoadRequest& request)
        : LTaskWorker(owner, "Loading Project", 0), request(request)
    {
    }
    void Run() override { result = ReadProjectFile(this, request); }

    ProjectLoadRequest request;
    int result = kProjectFailed;
};

// The Audacity import in the same kind of window.
class KRAupImportTask : public LTaskWorker
{
public:
    KRAupImportTask(LWindow* owner, const AupImportRequest& request)
        : LTaskWorker(owner, "Loading Project", 0), request(request)
    {
    }
    void Run() override { result = ImportAupProject(this, request); }

    AupImportRequest request;
    int result = kProjectFailed;
};

class KRLayronImportTask : public LTaskWorker
{
public:
    KRLayronImportTask(LWindow* owner, const LayronImportRequest& request)
        : LTaskWorker(owner, "Loading Layron Project", 0), request(request)
    {
    }
    void Run() override { result = ImportLayronProject(this, request); }

    LayronImportRequest request;
    int result = kProjectFailed;
};
