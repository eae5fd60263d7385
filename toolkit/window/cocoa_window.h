#pragma once

// The toolkit's native window class: keys the responder chain leaves to the
// window go to the content view's key routing.

#include "platform/ui/window.h"

class LCocoaWindowImpl : public plat::Window
{
public:
    using plat::Window::Window;

    void KeyDown(const plat::Event& e) override;
    void KeyUp(const plat::Event& e) override;
    // A bare space bar press goes to the delegate and counts as handled.
    bool PerformKeyEquivalent(const plat::Event& e) override;
};
