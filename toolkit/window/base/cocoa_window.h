#pragma once

// The toolkit's native window and panel classes: keys the responder chain
// leaves to the window go to the content view's key routing, a bare space bar
// press goes to the window manager before any menu, and a disabled window
// never becomes key. Panels may float over the application's own windows and
// close themselves when they lose the focus.

#include "platform/ui/window.h"

#include <cstdint>

class LCocoaWindowImpl : public platform::Window
{
public:
    using platform::Window::Window;

    bool CanBecomeKey() const override;
    bool CanBecomeMain() const override;
    void KeyDown(const platform::Event& e) override;
    void KeyUp(const platform::Event& e) override;
    // A bare space bar press goes to the delegate and counts as handled.
    bool PerformKeyEquivalent(const platform::Event& e) override;
};

// The mark that keeps a panel working while another window is modal.
extern const char kWorksWhenModalKey;

class LCocoaPanelImpl : public platform::Window
{
public:
    LCocoaPanelImpl(platform::Rect contentRect, uint32_t style) : platform::Window(contentRect, style, true) {}
    ~LCocoaPanelImpl() override;

    // On: remembers the level and rises to the pop-up-menu level. Off: back
    // to the remembered level, or the floating level when none was >= 1.
    void SetAutoCloseOnFocusLost(bool autoClose);
    bool IsAutoCloseOnFocusLost() const { return bAutoCloseOnFocusLost; }
    // A floating panel stops floating while the application is inactive and
    // floats again on reactivation when it was visible.
    void SetFloatingPanel(bool floating);
    bool IsFloatingPanel() const { return floating_; }
    bool IsTopMost() const { return _isTopMost; }
    void SetIsTopMost(bool topMost) { _isTopMost = topMost; }

    bool CanBecomeKey() const override;
    bool CanBecomeMain() const override { return platform::Window::CanBecomeMain(); }
    bool WorksWhenModal() const override;
    bool PerformKeyEquivalent(const platform::Event& e) override;
    void KeyDown(const platform::Event& e) override;
    void KeyUp(const platform::Event& e) override;

    signed char wasVisible = 0;
    uint64_t appDeactivationObserver = 0;
    uint64_t appActivationObserver = 0;
    bool bAutoCloseOnFocusLost = false;
    int32_t iNonAutoCloseLevel = 0;

private:
    void SetPlatformFloating(bool floating);
    bool floating_ = false;
    bool _isTopMost = false;
};
