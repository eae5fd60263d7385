#pragma once

// What opening files, the tab containers and dropped files need of the rest
// of the main window (the document list itself comes as MainDialogDocuments):
// the transport, the project loads and the refreshes after an open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MainDialogFilesHost
{
public:
    virtual ~MainDialogFilesHost() = default;

    virtual void StopPlayback() = 0;

    // After a document was shown or opened.
    virtual void UpdateFileDependentViews(bool newFile) = 0;
};
