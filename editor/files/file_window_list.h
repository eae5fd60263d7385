#pragma once

// The open file windows as the file commands see them: the walk over them,
// the active one, finding and counting them, and taking a new one in.

#include "editor/filewindow/edit_document.h"

#include <memory>
#include <vector>

class KRFileWindow;

class LFileWindowList
{
public:
    virtual ~LFileWindowList() = default;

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
    // Takes a new window into the active container (a new container when
    // asked or when none is active) and adds its document to the project
    // with the modified mark; false when the window could not be taken.
    virtual bool AddNewFileWindow(std::unique_ptr<KRFileWindow>, bool) { return false; }
};
