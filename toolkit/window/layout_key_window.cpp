/*
 * Links a window to the key input of its view. AttachKeyHandler puts the handler member on the
 * view, and a key press comes back through that handler's window pointer to TranslateStandardKey.
 * The destructor undoes the link.
 */
#include "toolkit/window/layout_key_window.h"

#include "toolkit/window/view_base.h"

LLayoutKeyWindow::LLayoutKeyWindow() = default;

LLayoutKeyWindow::~LLayoutKeyWindow()
{
    if (keyHandler_.window || keyHandler_.view) {
        // The view may hold a different handler by now, so it is cleared only while it is still
        // this window's own.
        if (auto* base = dynamic_cast<LCocoaViewBase*>(keyHandler_.view);
            base && base->KeyHandler() == &keyHandler_)
            base->SetKeyHandler(nullptr);
        keyHandler_.window = nullptr;
        keyHandler_.view = nullptr;
    }
}

void LLayoutKeyWindow::AttachKeyHandler()
{
    keyHandler_.window = this;
    keyHandler_.view = view.get();
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()))
        base->SetKeyHandler(&keyHandler_);
}

bool LLayoutKeyWindow::TranslateKey(LKey key)
{
    return TranslateStandardKey(key);
}

bool LLayoutKeyWindow::TranslateStandardKey(LKey)
{
    // The menu layer's key translation takes over here once it is in.
    return false;
}

bool LLayoutKeyWindow::KeyHandler::OnKeyDown(LKey key)
{
    auto* owner = static_cast<LLayoutKeyWindow*>(window);
    return owner && owner->TranslateStandardKey(key);
}
