#pragma once

// The main window around an open or a new file: where its messages and
// progress windows go, the notices of an open, the transport stopped first,
// the views refreshed after, the recent-files list and the project.

#include <string>

namespace platform {
class View;
}
class LWindow;

class LFileCommandWindow
{
public:
    virtual ~LFileCommandWindow() = default;

    // The view that owns message boxes and receives events; the window that
    // owns progress windows. Null while the main window has no native view.
    virtual platform::View* CommandView() = 0;
    virtual LWindow* CommandWindow() = 0;
    // False while the main window is not shown or is being closed.
    virtual bool CanLoadFiles() = 0;
    // The main window is being closed.
    virtual bool IsClosing() { return false; }
    virtual void AddRecentFile(const char* path) = 0;
    // An ".mp3" file that is an MP4 file: brand in capitals.
    virtual void ShowWrongExtensionNotice(const char* fileName, const char* brand) = 0;
    // A note on the document just shown, in the message bar (no box to answer).
    virtual void ShowOpenNotice(const char* text) = 0;
    virtual void HideBubbleTip() {}

    // Stops playback and recording; false when that was refused.
    virtual bool StopTransport() { return true; }
    // Neighbours of an open.
    virtual void PlayFromCursor() {}
    virtual void UpdateSelectionStatus() {}
    virtual void RefreshHistory() {}
    virtual void UpdateFileDependentViews(bool /*newFile*/) {}

    // Projects: loading one (false when it failed) and the open one's title.
    virtual bool LoadProject(const char* /*path*/) { return false; }
    virtual std::string ProjectTitle() { return std::string(); }
};
