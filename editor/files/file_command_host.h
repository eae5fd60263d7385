#pragma once

// What the file commands need of the main window. The commands library sits
// below the application, so the main window implements this interface and
// hands itself to the commands; the containers and tabs stay its own.

#include "editor/filewindow/edit_document.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
}
class KRFileWindow;
class LWindow;

class LFileCommandHost
{
public:
    virtual ~LFileCommandHost() = default;

    // The view that owns message boxes and receives events; the window that
    // owns progress windows. Null while the main window has no native view.
    virtual platform::View* CommandView() = 0;
    virtual LWindow* CommandWindow() = 0;
    // False while the main window is not shown or is being closed.
    virtual bool CanLoadFiles() = 0;

    // Shows a loaded document: in the active empty untouched window when
    // there is one, else in a new file window (in a new tab container when
    // asked); adds it to the project. False when no file window is active
    // afterwards.
    virtual bool ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer,
                                    bool readOnly) = 0;

    // The open file windows (not being closed), one list per container in
    // the main window's order. Windows closed between BeginWindowWalk and
    // EndWindowWalk keep their place until the walk ends.
    virtual std::vector<std::vector<KRFileWindow*>> OpenFileWindows() = 0;
    virtual void BeginWindowWalk() = 0;
    virtual void EndWindowWalk() = 0;
    virtual KRFileWindow* ActiveFileWindow() = 0;
    virtual void BringFileWindowForward(KRFileWindow* window) = 0;
    // The first open window whose document's file name is name (letter case ignored).
    virtual KRFileWindow* FindWindowByFileName(const char* name) = 0;
    // The window's tab shows its document's file name again.
    virtual void RefreshTabTitle(KRFileWindow* window) = 0;
    virtual int CountOpenFiles() = 0;
    // Shows the limit message when full.
    virtual bool AllowAnotherFile() = 0;
    virtual void AddRecentFile(const char* path) = 0;

    // Optional neighbours of an open.
    virtual void CascadeWindows() {}
    virtual void TileHorizontally() {}
    virtual void PlayFromCursor() {}
    virtual void UpdateSelectionStatus() {}
    virtual void RefreshHistory() {}
    // An ".mp3" file that is an MP4 file: brand in capitals.
    virtual void ShowWrongExtensionNotice(const char* fileName, const char* brand) = 0;
    // A note on the document just shown, in the message bar (no box to answer).
    virtual void ShowOpenNotice(const char* text) = 0;

    // New files and the Open File dialog.
    // Stops playback and recording; false when that was refused.
    virtual bool StopTransport() { return true; }
    // The document area is hidden (the one container is not shown); showing it.
    virtual bool IsDocumentAreaHidden() { return false; }
    virtual void ShowDocumentArea() {}
    virtual bool HasActiveContainer() { return true; }
    // The active container's frame is resizable and zoomed.
    virtual bool IsActiveFrameZoomed() { return false; }
    // Takes a new window into the active container (a new container when
    // asked or when none is active) and adds its document to the project
    // with the modified mark; false when the window could not be taken.
    virtual bool AddNewFileWindow(std::unique_ptr<KRFileWindow>, bool) { return false; }
    virtual void UpdateFileDependentViews(bool /*newFile*/) {}
    // Projects: loading one (false when it failed) and the open one's title.
    virtual bool LoadProject(const char* /*path*/) { return false; }
    virtual std::string ProjectTitle() { return std::string(); }
    // The main window is being closed.
    virtual bool IsClosing() { return false; }
    virtual void HideBubbleTip() {}
};
