#include "toolkit/window/frames/layout_key_window.h"

#include "toolkit/window/base/view_base.h"

LLayoutKeyWindow::LLayoutKeyWindow() = default;

LLayoutKeyWindow::~LLayoutKeyWindow()
{
    if (keyHandler_.window || keyHandler_.view) {
        if (auto* base = dynamic_cast<LCocoaViewBase*>(keyHandler_.view);
            base && base->KeyHandler() == &keyHandler_)
            base->SetKeyHandler(nullptr);
        keyHandler_.window = nullptr;
        keyHandler_.view = nullptr;
        keyView_ = nullptr;
    }
}

void LLayoutKeyWindow::AttachKeyHandler()
{
    keyHandler_.window = this;
    keyHandler_.view = view.get();
    keyView_ = view;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()))
        base->SetKeyHandler(&keyHandler_);
}

bool LLayoutKeyWindow::TranslateKey(LKey key)
{
    return TranslateStandardKey(key);
}

bool LLayoutKeyWindow::TranslateStandardKey(LKey key)
{
    return LWindow::TranslateKey(this, key, nullptr, 0);
}

bool LLayoutKeyWindow::KeyHandler::OnKeyDown(LKey key)
{
    auto* owner = static_cast<LLayoutKeyWindow*>(window);
    return owner && owner->TranslateStandardKey(key);
}
