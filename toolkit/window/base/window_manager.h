#pragma once

// The window manager: the delegate of every top-level native window. It is
// the only path by which the platform tells a window object about key status,
// closing, miniaturising, zooming, live resizing, full screen, backing-scale
// and occlusion changes, and forwards each to the window object in a fixed
// order. It also keeps the window's character cell, the embedded panes hosted
// in the window, the resize handler and the actions deferred until full
// screen has been left.

#include "platform/ui/window.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <vector>

// The resize handler of resizable window classes: the window manager hands
// it the new client size (pixels) after size and screen changes.
class LResizable
{
public:
    virtual ~LResizable() = default;
    virtual void ResizableReserved() {}
    virtual void OnSize(int32_t /*clientWidth*/, int32_t /*clientHeight*/) {}

    // Keeps the window on its screen and hands the handler the client size,
    // with the window's layoutIdle cleared meanwhile.
    static void FitToScreen(LResizable* handler, LWindow* window);

    LWindow* window = nullptr;
    int32_t lastWidth = 0, lastHeight = 0; // outer frame in pixels last seen
    int32_t sizingMessageId = -1;          // negative: no live sizing messages
    int32_t zoomCommand = -1;              // below 1: none
    int32_t unzoomCommand = -1;
    int32_t miniaturiseCommand = -1;
    int32_t minClientWidth = 0, minClientHeight = 0;
};

// The edges a live resize moved, as the sizing message reports them.
enum : int32_t
{
    kSizingLeft = 1,
    kSizingRight = 2,
    kSizingTop = 3,
    kSizingTopLeft = 4,
    kSizingTopRight = 5,
    kSizingBottom = 6,
    kSizingBottomLeft = 7,
    kSizingBottomRight = 8,
};

class LMacWindowManager : public LWindowManagerBase, public platform::WindowDelegate
{
public:
    // Becomes the native window's delegate and stays alive with it until it
    // closes.
    LMacWindowManager(platform::Window* window, LWindow* windowObject);
    ~LMacWindowManager() override;

    platform::Window* NativeWindow() const { return nativeWindow_; }
    LWindow* WindowObject() const { return pWindow; }
    void SetWindowObject(LWindow* window) { pWindow = window; }
    LResizable* ResizableHandler() const { return pResizableHandler; }
    void SetResizableHandler(LResizable* handler) { pResizableHandler = handler; }
    float CharWidthPixels() const { return fCharWidthPixels; }
    float CharHeightPixels() const { return fCharHeightPixels; }
    float CharWidthPoints() const { return fCharWidthPoints; }
    float CharHeightPoints() const { return fCharHeightPoints; }
    bool CloseWindowByEsc() const { return _closeWindowByEsc; }
    void SetCloseWindowByEsc(bool close) { _closeWindowByEsc = close; }

    // Closes the native window for the window object (its destruction).
    void CloseWindow(platform::Window* window) override;
    void ForgetWindowObject() override { pWindow = nullptr; }
    bool IsTogglingFullScreen() const override { return bTogglingFullScreenOut; }
    void RedrawAfterFullScreen() override { bRedrawOnExitingFromFullScreen = true; }

    void RelayoutControls();
    void AddEmbeddedWindow(LWindow* pane);
    void RemoveEmbeddedWindow(LWindow* pane);
    const std::vector<LWindow*>& EmbeddedWindows() const { return arrEmbeddedWindows; }
    void UpdateCharacterSize();
    // Sends the command to the window when the application becomes (stops
    // being) active; 0 sends nothing.
    void HandleAppActivation(uint32_t command);
    void HandleAppDeactivation(uint32_t command);
    // Posts the named notification for every subview, depth first.
    static void NotifySubviewsOfView(platform::View* view, const char* name);

    bool IsWindowInFullScreen() const;
    bool IsWindowTogglingFullScreen() const { return bTogglingFullScreenOut; }
    void CloseWindowOnExitingFullScreen() { bCloseOnExitingFromFullScreen = true; }
    void HideWindowOnExitingFullScreen() { bHideOnExitingFromFullScreen = true; }
    void RedrawWindowOnExitingFullScreen() { bRedrawOnExitingFromFullScreen = true; }
    void SetWindowFrameOnExitingFullScreen(const platform::Rect& frame) { rcFrameAfterFullScreenExiting = frame; }

    // Delegate operations.
    bool ShouldClose(platform::Window* window) override;
    void WillClose(platform::Window* window) override;
    void DidBecomeKey(platform::Window* window) override;
    void DidResignKey(platform::Window* window) override;
    void WillMiniaturize(platform::Window* window) override;
    void DidDeminiaturize(platform::Window* window) override;
    bool ShouldZoom(platform::Window* window, const platform::Rect& frame) override;
    platform::Size WillResize(platform::Window* window, platform::Size proposed) override;
    void DidResize(platform::Window* window) override;
    void DidChangeBackingProperties(platform::Window* window, double oldScale) override;
    void DidChangeOcclusionState(platform::Window* window) override;
    void WillEnterFullScreen(platform::Window* window) override;
    void DidEnterFullScreen(platform::Window* window) override;
    void WillExitFullScreen(platform::Window* window) override;
    void DidExitFullScreen(platform::Window* window) override;
    // Escape that no responder took.
    void Cancel(platform::Window* window) override;
    bool SpaceKeyDown(platform::Window* window, const platform::Event& e) override;

    // The tool bar's visible items are validated on key changes (the menus
    // layer installs the validator).
    using ToolbarValidator = void (*)(platform::Window* window);
    static void SetToolbarValidator(ToolbarValidator validator);

    // The character cell in points every window gets: the dialog metrics of
    // the toolkit are defined on it, whatever fonts are installed.
    static constexpr float kCharWidthPoints = 8;
    static constexpr float kCharHeightPoints = 17;

private:
    bool HandlerServes(platform::Window* window) const;
    void RunDeferredExitAction();

    LWindow* pWindow = nullptr;
    LResizable* pResizableHandler = nullptr;
    platform::Window* nativeWindow_ = nullptr;
    float fCharWidthPixels = 8, fCharHeightPixels = 17, fCharWidthPoints = 8, fCharHeightPoints = 17;
    std::vector<LWindow*> arrEmbeddedWindows;
    platform::Rect rcPreviousFrame;
    bool bTogglingFullScreenOut = false;
    bool bCloseOnExitingFromFullScreen = false;
    bool bHideOnExitingFromFullScreen = false;
    bool bRedrawOnExitingFromFullScreen = false;
    platform::Rect rcFrameAfterFullScreenExiting;
    bool _closeWindowByEsc = false;
    bool inSizingMessage_ = false;
    uint64_t activationObserver_ = 0, deactivationObserver_ = 0;
    uint32_t activationCommand_ = 0, deactivationCommand_ = 0;
};

// The window manager of a window object's native window, or null.
LMacWindowManager* GetWindowManager(const LWindow* window);
