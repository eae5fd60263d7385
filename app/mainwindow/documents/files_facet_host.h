#pragma once

// What opening files, the tab containers and dropped files need of the rest
// of the main window (the document list itself comes as MainDialogDocuments):
// where a new container and the recent names are kept, the transport, the
// project loads, the closes and the refreshes after an open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KREditDocument;
class KRFileWindow;
class KRTabbedFileWindow;
struct CloseAnswers;

class MainDialogFilesHost
{
public:
    virtual ~MainDialogFilesHost() = default;

    // Keeps the new container and lists it last; answers it.
    virtual KRTabbedFileWindow* AdoptContainer(std::unique_ptr<KRTabbedFileWindow> container) = 0;
    // The recent names the window menu shows, newest first.
    virtual std::vector<std::string>& RecentFiles() = 0;

    // Opens and loads a dropped name goes to.
    virtual void OpenDocument(const char* path) = 0;
    virtual bool LoadProject(const char* path) = 0;
    virtual void LoadFolderOfFiles(const char* folder) = 0;
    virtual bool IsPlaying() = 0;
    virtual void StopPlayback() = 0;

    // The closes a container's events ask for.
    virtual bool CloseTabbedWindow(KRTabbedFileWindow* container) = 0;
    virtual bool CloseFileWindow(KRTabbedFileWindow* container, KRFileWindow* window,
                                 CloseAnswers* answers) = 0;
    // The tab menu's entries (the life facet's tab events).
    virtual void OnTabEvent(int32_t code, int64_t p1, int64_t p2) = 0;

    // After a document was shown or opened.
    virtual void RegisterLosslessListener(KREditDocument* document) = 0;
    virtual void LayoutLogoBackground() = 0;
    virtual void UpdateFileDependentViews(bool newFile) = 0;
};
