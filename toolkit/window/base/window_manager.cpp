#include "toolkit/window/base/window_manager.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/view_base.h"

#include <algorithm>
#include <cmath>

namespace {

// The native window keeps its manager alive until it closes.
const char kManagerKey = 0;
LMacWindowManager::ToolbarValidator gToolbarValidator = nullptr;

void ValidateToolbar(platform::Window* window)
{
    if (gToolbarValidator && window && window->GetToolbar() && window->GetToolbar()->IsVisible())
        gToolbarValidator(window);
}

LPaintControlInput* FocusedPaintControl(platform::Window* window)
{
    auto* v = window ? dynamic_cast<LCocoaViewBase*>(window->FirstResponder()) : nullptr;
    return v && v->IsPaintControlView() ? v->PaintControl() : nullptr;
}

} // namespace

LMacWindowManager* GetWindowManager(const LWindow* window)
{
    return window ? dynamic_cast<LMacWindowManager*>(window->windowManager.get()) : nullptr;
}

void LMacWindowManager::SetToolbarValidator(ToolbarValidator validator)
{
    gToolbarValidator = validator;
}

LMacWindowManager::LMacWindowManager(platform::Window* window, LWindow* windowObject)
    : pWindow(windowObject), nativeWindow_(window)
{
    if (window) {
        window->SetDelegate(this);
        window->SetAssociatedObject(&kManagerKey, this);
    }
    UpdateCharacterSize();
}

LMacWindowManager::~LMacWindowManager()
{
    auto& center = platform::NotificationCenter::Default();
    if (activationObserver_)
        center.RemoveObserver(activationObserver_);
    if (deactivationObserver_)
        center.RemoveObserver(deactivationObserver_);
}

void LResizable::FitToScreen(LResizable* handler, LWindow* window)
{
    if (!handler || !window || !window->isOpen || !window->IsAlive() || !window->nsWindow)
        return;
    platform::Window* native = window->nsWindow.get();
    const platform::Screen* screen = native->GetScreen();
    if (!screen)
        return;
    platform::Rect f = native->Frame(), area = screen->VisibleFrame();
    f.width = std::min(f.width, area.width);
    f.height = std::min(f.height, area.height);
    f.x = std::clamp(f.x, area.x, area.MaxX() - f.width);
    f.y = std::clamp(f.y, area.y, area.MaxY() - f.height);
    native->SetFrame(screen->BackingAlignedRect(f, platform::Align::Inward), true);
    int w, h;
    window->GetSize(&w, &h);
    window->layoutIdle = false;
    handler->OnSize(w, h);
    window->layoutIdle = true;
}

void LMacWindowManager::CloseWindow(platform::Window* window)
{
    platform::Ref<LMacWindowManager> keep(this);
    pWindow = nullptr;
    pResizableHandler = nullptr;
    if (!window)
        window = nativeWindow_;
    if (!window)
        return;
    platform::Ref<platform::Window> keepWindow(window);
    for (platform::Window* child : std::vector<platform::Window*>(window->Children()))
        window->RemoveChildWindow(child);
    if (window->Parent())
        window->Parent()->RemoveChildWindow(window);
    if (bTogglingFullScreenOut) {
        bCloseOnExitingFromFullScreen = true;
        return;
    }
    if (window->IsInFullScreen()) {
        // The window closes once it has left full screen.
        bCloseOnExitingFromFullScreen = true;
        window->ToggleFullScreen();
        return;
    }
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(window); panel && panel->IsFloatingPanel())
        panel->SetFloatingPanel(false);
    window->SetContentView(nullptr);
    window->Close();
}

void LMacWindowManager::RelayoutControls()
{
    if (pResizableHandler)
        LResizable::FitToScreen(pResizableHandler, pResizableHandler->window);
}

void LMacWindowManager::AddEmbeddedWindow(LWindow* pane)
{
    arrEmbeddedWindows.push_back(pane);
}

void LMacWindowManager::RemoveEmbeddedWindow(LWindow* pane)
{
    auto it = std::find(arrEmbeddedWindows.begin(), arrEmbeddedWindows.end(), pane);
    if (it != arrEmbeddedWindows.end())
        arrEmbeddedWindows.erase(it);
}

void LMacWindowManager::UpdateCharacterSize()
{
    if (!pWindow)
        return;
    fCharWidthPoints = std::round(kCharWidthPoints);
    fCharHeightPoints = std::round(kCharHeightPoints);
    if (nativeWindow_ && nativeWindow_->GetScreen()) {
        double s = nativeWindow_->BackingScale();
        fCharWidthPixels = float(fCharWidthPoints * s);
        fCharHeightPixels = float(fCharHeightPoints * s);
    }
    auto copy = [this](LWindow* w) {
        w->charWidthPixels = fCharWidthPixels;
        w->charHeightPixels = fCharHeightPixels;
        w->charWidthPoints = fCharWidthPoints;
        w->charHeightPoints = fCharHeightPoints;
    };
    copy(pWindow);
    for (LWindow* pane : arrEmbeddedWindows)
        copy(pane);
}

void LMacWindowManager::HandleAppActivation(uint32_t command)
{
    activationCommand_ = command;
    if (!activationObserver_)
        activationObserver_ = platform::NotificationCenter::Default().AddObserver(
            platform::notify::kAppDidBecomeActive, nullptr, [this](const platform::Notification&) {
                if (pWindow && activationCommand_)
                    SendCommandToView(pWindow->view.get(), int32_t(activationCommand_));
            });
}

void LMacWindowManager::HandleAppDeactivation(uint32_t command)
{
    deactivationCommand_ = command;
    if (!deactivationObserver_)
        deactivationObserver_ = platform::NotificationCenter::Default().AddObserver(
            platform::notify::kAppDidResignActive, nullptr, [this](const platform::Notification&) {
                if (pWindow && deactivationCommand_)
                    SendCommandToView(pWindow->view.get(), int32_t(deactivationCommand_));
            });
}

void LMacWindowManager::NotifySubviewsOfView(platform::View* view, const char* name)
{
    if (!view)
        return;
    std::vector<platform::Ref<platform::View>> subs = view->Subviews();
    for (auto& sub : subs) {
        platform::NotificationCenter::Default().Post({name, sub.get(), 0});
        NotifySubviewsOfView(sub.get(), name);
    }
}

bool LMacWindowManager::IsWindowInFullScreen() const
{
    return nativeWindow_ && nativeWindow_->IsInFullScreen();
}

bool LMacWindowManager::ShouldClose(platform::Window* window)
{
    if (!pWindow)
        return true;
    window->MakeKeyAndOrderFront();
    if (!pWindow->CanClose())
        return false;
    if (window->IsInFullScreen()) {
        bCloseOnExitingFromFullScreen = true;
        window->ToggleFullScreen();
        return false;
    }
    // The window object ends itself and closes the native window.
    pWindow->Close();
    return false;
}

void LMacWindowManager::WillClose(platform::Window* window)
{
    platform::Ref<LMacWindowManager> keep(this);
    pResizableHandler = nullptr;
    auto& center = platform::NotificationCenter::Default();
    if (activationObserver_)
        center.RemoveObserver(activationObserver_);
    if (deactivationObserver_)
        center.RemoveObserver(deactivationObserver_);
    activationObserver_ = deactivationObserver_ = 0;
    if (window) {
        window->SetDelegate(nullptr);
        window->RemoveAssociation(&kManagerKey);
    }
    nativeWindow_ = nullptr;
}

void LMacWindowManager::DidBecomeKey(platform::Window* window)
{
    if (!pWindow)
        return;
    // The window's handlers may close it and so release this manager.
    platform::Ref<LMacWindowManager> keep(this);
    LWindow::HideBubbleTip(pWindow, &pWindow->bubbleTip);
    if (pWindow->isOpen) {
        pWindow->UpdateControls();
        pWindow->Redraw();
    }
    ValidateToolbar(window);
    pWindow->OnActivate();
    if (pWindow)
        if (LPaintControlInput* control = FocusedPaintControl(window))
            control->OnSetFocus();
}

void LMacWindowManager::DidResignKey(platform::Window* window)
{
    // The window's handlers may close it and so release this manager.
    platform::Ref<LMacWindowManager> keep(this);
    if (pWindow) {
        LWindow::HideBubbleTip(pWindow, &pWindow->bubbleTip);
        platform::Window* bound = pWindow->view ? pWindow->view->GetWindow() : nullptr;
        if (pWindow->isOpen && !(bound && bound->IsMiniaturized())) {
            pWindow->UpdateControls();
            pWindow->Redraw();
        }
        pWindow->OnDeactivate();
        ValidateToolbar(window);
        if (pWindow && pWindow->view && GetBoundWindow(pWindow->view.get()) == pWindow)
            if (LPaintControlInput* control = FocusedPaintControl(window))
                control->OnKillFocus();
    }
    LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
}

bool LMacWindowManager::HandlerServes(platform::Window* window) const
{
    LResizable* h = pResizableHandler;
    return h && h->window && h->window->IsAlive() && h->window->view->GetWindow() == window;
}

void LMacWindowManager::WillMiniaturize(platform::Window* window)
{
    if (pWindow) {
        LWindow::HideBubbleTip(pWindow, &pWindow->bubbleTip);
        pWindow->OnMinimize();
    }
    if (HandlerServes(window) && pResizableHandler->miniaturiseCommand >= 1)
        SendCommandToView(pResizableHandler->window->view.get(), pResizableHandler->miniaturiseCommand);
}

void LMacWindowManager::DidDeminiaturize(platform::Window*)
{
    if (pWindow)
        pWindow->OnRestore();
}

bool LMacWindowManager::ShouldZoom(platform::Window* window, const platform::Rect&)
{
    if (!pResizableHandler)
        return true;
    if (!HandlerServes(window))
        return false;
    int32_t command = window->IsZoomed() ? pResizableHandler->unzoomCommand : pResizableHandler->zoomCommand;
    if (command < 1)
        return true;
    SendCommandToView(pResizableHandler->window->view.get(), command);
    return false;
}

platform::Size LMacWindowManager::WillResize(platform::Window* window, platform::Size proposed)
{
    if (pWindow && pWindow->nsWindow && pWindow->nsWindow->GetToolbar()) {
        LRectangle area;
        GetScreenWorkArea(pWindow->view.get(), &area);
        double s = GetBackingScaleFactor(pWindow->view.get());
        proposed.height = std::min(proposed.height, area.Height() / s);
    }
    if (pResizableHandler)
        rcPreviousFrame = window->Frame();
    return proposed;
}

namespace {

// Which edges moved, from the frames in platform coordinates (y up).
int32_t SizingEdge(const platform::Rect& now, const platform::Rect& before)
{
    bool xMoved = now.x != before.x, yMoved = now.y != before.y;
    if (now.width == before.width)
        return !xMoved && !yMoved ? kSizingTop : kSizingBottom;
    if (now.height == before.height)
        return !xMoved && !yMoved ? kSizingRight : kSizingLeft;
    if (xMoved && yMoved)
        return kSizingBottomLeft;
    if (yMoved)
        return kSizingBottomRight;
    if (xMoved)
        return kSizingTopLeft;
    return kSizingTopRight;
}

} // namespace

void LMacWindowManager::DidResize(platform::Window* window)
{
    if (!HandlerServes(window))
        return;
    LResizable* handler = pResizableHandler;
    LWindow* target = handler->window;
    if (handler->sizingMessageId >= 0 && !inSizingMessage_) {
        const platform::Screen* screen = window->GetScreen();
        if (platform::Screen::All().empty() || !screen)
            return;
        platform::Rect frame = window->Frame();
        int32_t edge = SizingEdge(frame, rcPreviousFrame);
        LRectangle r = ConvertScreenRectToScreenPixels(frame, *screen);
        // The receiver may change the rectangle to enforce its limits.
        SendInterWinMessage(target->view.get(), handler->sizingMessageId, edge, int64_t(intptr_t(&r)));
        platform::Rect back = ConvertPixelsToScreenRect(r);
        if (back != frame && !back.IsEmpty()) {
            inSizingMessage_ = true;
            window->SetFrame(back, true);
            inSizingMessage_ = false;
        }
        if (!HandlerServes(window))
            return;
    }
    int w, h;
    target->GetFrameSize(&w, &h);
    if (w != handler->lastWidth || h != handler->lastHeight) {
        LResizable::FitToScreen(handler, target);
        handler->lastWidth = w;
        handler->lastHeight = h;
    }
    if (HandlerServes(window))
        target->Redraw();
}

void LMacWindowManager::DidChangeBackingProperties(platform::Window* window, double oldScale)
{
    if (int(oldScale) == int(window->BackingScale()) || !pWindow)
        return;
    UpdateCharacterSize();
    NotifySubviewsOfView(window->ContentView(), platform::notify::kViewFrameChanged);
    if (pResizableHandler)
        LResizable::FitToScreen(pResizableHandler, pResizableHandler->window);
    if (pWindow)
        pWindow->Redraw();
}

void LMacWindowManager::DidChangeOcclusionState(platform::Window*)
{
    if (pWindow && pWindow->view && IsWindowVisibleOnScreen(pWindow->view.get())) {
        pWindow->Redraw();
        RedisplayViewTree(pWindow->view.get());
    }
}

void LMacWindowManager::WillEnterFullScreen(platform::Window*)
{
    if (!pWindow)
        return;
    if (platform::View* caption = CaptionToolbarViewForWindow(pWindow))
        caption->SetHidden(true);
    if (pWindow->darkTitleLabel) {
        pWindow->darkTitleLabel->SetHidden(true);
        pWindow->darkTitleLabel->SetNeedsDisplay();
    }
}

void LMacWindowManager::WillExitFullScreen(platform::Window*)
{
    bTogglingFullScreenOut = true;
}

void LMacWindowManager::DidEnterFullScreen(platform::Window*)
{
    platform::Ref<LMacWindowManager> keep(this);
    platform::RunLoop::Post([keep] { keep->RelayoutControls(); });
}

void LMacWindowManager::DidExitFullScreen(platform::Window*)
{
    bTogglingFullScreenOut = false;
    if (pWindow) {
        if (platform::View* caption = CaptionToolbarViewForWindow(pWindow)) {
            caption->SetHidden(false);
            caption->SetNeedsDisplay();
        }
        if (pWindow->darkTitleLabel) {
            pWindow->darkTitleLabel->SetHidden(false);
            pWindow->darkTitleLabel->SetNeedsDisplay();
        }
    }
    platform::Ref<LMacWindowManager> keep(this);
    platform::Ref<platform::Window> window(nativeWindow_);
    platform::RunLoop::Post([keep, window] {
        (void)window;
        keep->RunDeferredExitAction();
    });
}

void LMacWindowManager::RunDeferredExitAction()
{
    platform::Window* window = nativeWindow_;
    if (bCloseOnExitingFromFullScreen) {
        bCloseOnExitingFromFullScreen = false;
        if (pWindow && pWindow->IsAlive()) {
            pWindow->Close();
        } else if (window) {
            window->SetContentView(nullptr);
            window->Close();
        }
        return;
    }
    if (bHideOnExitingFromFullScreen) {
        bHideOnExitingFromFullScreen = false;
        if (window)
            window->OrderOut();
        return;
    }
    if (!rcFrameAfterFullScreenExiting.IsEmpty()) {
        if (window)
            window->SetFrame(rcFrameAfterFullScreenExiting, true);
        rcFrameAfterFullScreenExiting = {};
        return;
    }
    if (bRedrawOnExitingFromFullScreen) {
        bRedrawOnExitingFromFullScreen = false;
        if (pWindow && pWindow->view && IsWindowVisibleOnScreen(pWindow->view.get()))
            pWindow->Redraw();
    }
}

void LMacWindowManager::Cancel(platform::Window* window)
{
    const platform::Event* current = platform::Application::Shared().CurrentEvent();
    auto* content = dynamic_cast<LCocoaViewBase*>(window ? window->ContentView() : nullptr);
    if (current && current->type == platform::EventType::KeyDown && content && content->KeyHandler())
        if (content->KeyHandler()->OnKeyDown(LKey::Raw(uint32_t(platform::kKeyEscape) << 24)))
            return;
    if (_closeWindowByEsc && pWindow)
        SendCommandToView(pWindow->view.get(), kCmdCancel);
}

bool LMacWindowManager::SpaceKeyDown(platform::Window* window, const platform::Event& e)
{
    // The window's own key routing gets the space bar before any menu or
    // focused button does.
    auto* content = dynamic_cast<LCocoaViewBase*>(window ? window->ContentView() : nullptr);
    return content && content->HandleKeyDown(e);
}
