#pragma once

// Windows that stay open while the user works elsewhere: modeless dialogs
// and tool windows that follow their owner (closing, miniaturising and
// coming back with it) and may close themselves when they lose the focus.
// DoModal shows them and returns at once; no modal loop runs.

#include "platform/ui/object.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"

#include <cstdint>

class LModelessDialog : public LLayoutWindow
{
public:
    LModelessDialog() = default;
    ~LModelessDialog() override;

    // Shows the window over the owner (a child window above it) and
    // returns true unless it closed itself meanwhile.
    bool DoModal(LWindow* owner, int position) override;
    void EndDialog(int code) override;
    void Close() override;
    // With auto-close: hides and cancels unless the new key window is one
    // of this window's children.
    void OnDeactivate() override;

    void SetAutoClose(bool autoClose);
    // False when the window is closing after the show.
    bool ShowModeless(LWindow* owner, int position, bool activate);
    // A pop-up panel: the created window (borderless, as a panel) shows above
    // every normal window with its top-left corner at the screen pixel (x, y),
    // keyed and without a modal loop. False when it closed meanwhile.
    bool ShowAsPopupPanel(LWindow* owner, int x, int y);
    // A borderless child window of the owner's window, ordered above it,
    // its frame at the screen pixels (x, y, width, height), shown (made key
    // when asked) without a modal loop; the native window is made here when
    // there is none. It ends itself when the owner window is destroyed, so
    // it never outlives it. False when it closed meanwhile.
    bool ShowBorderless(LWindow* owner, int x, int y, int width, int height, bool activate = true);
    // The owner window of a borderless window is being destroyed.
    virtual void OnOwnerDestroyed();
    void InstallAutoCloseObservers();

    bool autoCloseOnFocusLost = false;
    bool activateOnShow = true;

private:
    void RemoveAutoCloseObservers();
    void RemoveOwnerObservers();

    uint64_t autoCloseObservers_[4] = {};
    uint64_t ownerObservers_[3] = {};
    uint64_t ownerDestroyObserver_ = 0;
};

// A modeless dialog whose view maps keys through the window's key map.
class LModelessKeyDialog : public LModelessDialog
{
public:
    LModelessKeyDialog();
    ~LModelessKeyDialog() override;

    // The standard key map of the window; true when the key was taken.
    using LWindow::TranslateKey;
    virtual bool TranslateKey(LKey key);
    // Installs (null view: removes) the key handler on the view.
    void InstallKeyHandler();
    void RemoveKeyHandler();

    class KeyHandler : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
        LModelessKeyDialog* dialog = nullptr;
    } keyHandler;

private:
    platform::Ref<platform::View> keyView_; // the view holding the handler
};
