#pragma once

// A view window that floats: a view that needs a part outside its own box
// (a drop-down's list, a submenu) keeps an LViewPopupWindow and opens it in
// a borderless child window of its window, placed at screen pixels. While
// open the popup holds the mouse capture, so a press anywhere outside it
// closes it; a command from its content tells the owner view (0x1140B).
// A closed host window is deleted later through the owner window's delete
// list, since closing happens inside the host's own input handling.

#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/dialogs/modeless_dialog.h"

namespace viewmsg {
// Sent to the owner view when the user chose something in the popup.
constexpr uint32_t kPopupDone = 0x1140B;
} // namespace viewmsg

class LViewPopupWindow;

// The borderless window showing a popup view window in its control 1.
class LViewPopupHostWindow : public LModelessDialog
{
public:
    static constexpr int32_t kControlId = 1;

    // The rectangle in screen pixels.
    LViewPopupHostWindow(LViewPopupWindow* popup, const LViewBox& rect);
    ~LViewPopupHostWindow() override;

    void Create() override;
    void OnDestroy() override;
    void OnOwnerDestroyed() override;
    // A new size of the window and its control, in pixels.
    void SizeContent(int width, int height);

    LViewBox rect;
    LViewPopupWindow* popup; // not owned; cleared when the popup lets go
};

// Deletes its window when the list it sits in is processed.
class LDeferredWindowDelete : public LWindowDeleteChildSafeListItemBase
{
public:
    explicit LDeferredWindowDelete(LWindow* window) : window(window) {}
    ~LDeferredWindowDelete() override { delete window; }
    LWindow* window;
};

class LViewPopupWindow : public LViewWindow
{
public:
    LViewPopupWindow() = default;
    // An open popup closes first: its window and its capture never outlive it.
    ~LViewPopupWindow() override;

    // Opens the host window at the rectangle given relative to the owner
    // view's top-left corner; nothing when the owner is in no window. An
    // open popup is closed first.
    void OpenPopup(LHandle owner, const LViewBox& rect);
    // Releases the capture, closes the host and queues its deletion on the
    // owner window; nothing when closed.
    void ClosePopup();
    bool IsOpen() const { return popupHost != nullptr; }

    // The capture stays with the popup while it is open: a release hands it
    // back to the popup itself.
    bool SetCapture(LHandle handle) override;
    bool ReleaseCapture() override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    void OnResized() override;

    // The host window's closing, however it came.
    void HostClosing(LViewPopupHostWindow* closing);
    // The host object is going away: let go of it and the capture.
    void Forget(LViewPopupHostWindow* dying);

    LHandle owner = 0;
    LViewPopupHostWindow* popupHost = nullptr;
    LWindow* ownerWindow = nullptr; // the window the host is a child of, while open
    // The host becomes the key window (a submenu leaves the keys where they are).
    bool activateOnOpen = true;

private:
    void DropCapture();
    static void DisposeHost(LViewPopupHostWindow* host, LWindow* ownerWindow);
};

// The window hosting the view's tree (query 0x1000010C); null when none.
LWindow* GetViewHostWindow(LView* view);
