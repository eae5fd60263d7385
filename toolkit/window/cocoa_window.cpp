/*
 * Offers key presses and releases to the content view first and lets the base window handle what
 * it declines; a bare space bar goes to the delegate instead.
 */
#include "toolkit/window/cocoa_window.h"

#include "toolkit/window/view_base.h"

void LCocoaWindowImpl::KeyDown(const plat::Event& e)
{
    auto* content = dynamic_cast<LCocoaViewBase*>(ContentView());
    if (!content || !content->HandleKeyDown(e))
        plat::Window::KeyDown(e);
}

void LCocoaWindowImpl::KeyUp(const plat::Event& e)
{
    auto* content = dynamic_cast<LCocoaViewBase*>(ContentView());
    if (!content || !content->HandleKeyUp(e))
        plat::Window::KeyUp(e);
}

bool LCocoaWindowImpl::PerformKeyEquivalent(const plat::Event& e)
{
    // Any modifier flag leaves the space bar to the base class.
    if (e.keyCode == plat::kKeySpace && e.modifierFlags == 0 && Delegate()) {
        Delegate()->SpaceKeyDown(this, e);
        return true;
    }
    return plat::Window::PerformKeyEquivalent(e);
}
