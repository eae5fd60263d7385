#pragma once

// A layout window that maps keys to commands: the base of the main window
// and of the dialogs with keyboard shortcuts. Its key handler sits on the
// window's view (or behind the application key monitor for the main window).

#include "platform/ui/view.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"

class LResizableKeyWindow;

class LLayoutKeyWindow : public LLayoutWindow
{
public:
    // Opens a resizable key window modeless over the owner view's window (or
    // none), sizes in characters; a window already alive is only shown.
    static void ShowResizable(LResizableKeyWindow* window, platform::View* ownerView, const char* section,
                              int width, int height, int minWidth, int minHeight);
    // The same as a modal dialog; true when it ended with 'ok  '. A window
    // already alive is shown and false returned at once.
    static bool RunModalResizable(LResizableKeyWindow* window, platform::View* ownerView, const char* section,
                                  int width, int height, int minWidth, int minHeight);

    LLayoutKeyWindow();
    ~LLayoutKeyWindow() override;

    // A key press to a command for this window; the default knows the
    // standard keys only (no shortcut table).
    virtual bool TranslateKey(LKey key);

    // The handler the view (or the key monitor) calls: key downs go to the
    // standard translation directly, not through TranslateKey.
    class KeyHandler : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
    };

    // Installs the handler on the window's view; the destructor removes it.
    void AttachKeyHandler();
    KeyHandler* GetKeyHandler() { return &keyHandler_; }

protected:
    // The translation without a shortcut table.
    bool TranslateStandardKey(LKey key);

private:
    KeyHandler keyHandler_;
    // Held so the destructor can take the handler off a view the window
    // has already let go of.
    platform::Ref<platform::View> keyView_;
};
