#include "toolkit/window/base/cocoa_window.h"

#include "platform/ui/application.h"
#include "toolkit/window/paint/background_painter.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

const char kWorksWhenModalKey = 0;
const char kBackgroundPainterKey = 0;

namespace {

bool IsBareSpace(const plat::Event& e)
{
    return e.type == plat::EventType::KeyDown && e.characters == u" " && e.modifierFlags < 0x10000;
}

bool RouteKeyDown(plat::Window* w, const plat::Event& e)
{
    auto* content = dynamic_cast<LCocoaViewBase*>(w->ContentView());
    return content && content->HandleKeyDown(e);
}

bool RouteKeyUp(plat::Window* w, const plat::Event& e)
{
    auto* content = dynamic_cast<LCocoaViewBase*>(w->ContentView());
    return content && content->HandleKeyUp(e);
}

} // namespace

bool LCocoaWindowImpl::CanBecomeKey() const
{
    return IsEnabled() && plat::Window::CanBecomeKey();
}

bool LCocoaWindowImpl::CanBecomeMain() const
{
    return IsEnabled() && plat::Window::CanBecomeMain();
}

void LCocoaWindowImpl::KeyDown(const plat::Event& e)
{
    if (!RouteKeyDown(this, e))
        plat::Window::KeyDown(e);
}

void LCocoaWindowImpl::KeyUp(const plat::Event& e)
{
    if (!RouteKeyUp(this, e))
        plat::Window::KeyUp(e);
}

bool LCocoaWindowImpl::PerformKeyEquivalent(const plat::Event& e)
{
    if (IsBareSpace(e) && Delegate()) {
        Delegate()->SpaceKeyDown(this, e);
        return true;
    }
    return plat::Window::PerformKeyEquivalent(e);
}

LCocoaPanelImpl::~LCocoaPanelImpl()
{
    auto& center = plat::NotificationCenter::Default();
    if (appDeactivationObserver)
        center.RemoveObserver(appDeactivationObserver);
    if (appActivationObserver)
        center.RemoveObserver(appActivationObserver);
}

void LCocoaPanelImpl::SetAutoCloseOnFocusLost(bool autoClose)
{
    if (autoClose == bAutoCloseOnFocusLost)
        return;
    bAutoCloseOnFocusLost = autoClose;
    if (autoClose) {
        iNonAutoCloseLevel = Level();
        SetLevel(plat::kLevelPopUpMenu);
    } else {
        if (iNonAutoCloseLevel < 1)
            iNonAutoCloseLevel = plat::kLevelFloating;
        SetLevel(iNonAutoCloseLevel);
    }
}

void LCocoaPanelImpl::SetPlatformFloating(bool floating)
{
    floating_ = floating;
    SetLevel(floating ? plat::kLevelFloating : plat::kLevelNormal);
}

void LCocoaPanelImpl::SetFloatingPanel(bool floating)
{
    SetPlatformFloating(floating);
    auto& center = plat::NotificationCenter::Default();
    if (floating) {
        if (!appDeactivationObserver)
            appDeactivationObserver = center.AddObserver(plat::notify::kAppWillResignActive, nullptr,
                                                         [this](const plat::Notification&) {
                                                             if (IsInFullScreen())
                                                                 return;
                                                             wasVisible = IsVisible();
                                                             if (wasVisible) {
                                                                 // Stays in front of our own windows, not of
                                                                 // others'.
                                                                 SetPlatformFloating(false);
                                                                 OrderFront();
                                                             }
                                                         });
        if (!appActivationObserver)
            appActivationObserver = center.AddObserver(plat::notify::kAppWillBecomeActive, nullptr,
                                                       [this](const plat::Notification&) {
                                                           if (!IsInFullScreen() && wasVisible)
                                                               SetPlatformFloating(true);
                                                       });
    } else {
        if (appDeactivationObserver)
            center.RemoveObserver(appDeactivationObserver);
        if (appActivationObserver)
            center.RemoveObserver(appActivationObserver);
        appDeactivationObserver = appActivationObserver = 0;
    }
}

bool LCocoaPanelImpl::CanBecomeKey() const
{
    if ((Style() & (plat::kStyleTitled | plat::kStyleResizable)) == 0)
        return IsEnabled();
    return IsEnabled() && plat::Window::CanBecomeKey();
}

bool LCocoaPanelImpl::WorksWhenModal() const
{
    if (AssociatedValue(&kWorksWhenModalKey) != 0)
        return true;
    if (Parent() && Parent() == plat::Application::Shared().ModalWindow())
        return true;
    return bAutoCloseOnFocusLost;
}

bool LCocoaPanelImpl::PerformKeyEquivalent(const plat::Event& e)
{
    if (IsBareSpace(e) && Delegate()) {
        Delegate()->SpaceKeyDown(this, e);
        return true;
    }
    if (plat::Window::PerformKeyEquivalent(e))
        return true;
    // Key equivalents are swallowed while text is being edited.
    auto* editing = dynamic_cast<LCocoaViewBase*>(FirstResponder());
    return editing && editing->IsEditableText();
}

void LCocoaPanelImpl::KeyDown(const plat::Event& e)
{
    if (!RouteKeyDown(this, e))
        plat::Window::KeyDown(e);
}

void LCocoaPanelImpl::KeyUp(const plat::Event& e)
{
    if (!RouteKeyUp(this, e))
        plat::Window::KeyUp(e);
}

LCocoaWindowContentView::LCocoaWindowContentView(plat::Rect frame, LWindow* window)
    : LCocoaViewBase(frame, window)
{
    SetOpaque(true);
    frameObserver_ = plat::NotificationCenter::Default().AddObserver(
        plat::notify::kViewFrameChanged, this, [this](const plat::Notification&) { HandleFrameChange(); });
}

LCocoaWindowContentView::~LCocoaWindowContentView()
{
    plat::NotificationCenter::Default().RemoveObserver(frameObserver_);
}

void LCocoaWindowContentView::SetEnabled(bool enable)
{
    if (bool(enabled) == enable)
        return;
    enabled = enable;
    if (!enable) {
        arrDisabledChildren.clear();
        for (const auto& sub : Subviews()) {
            if (!sub->AnswersEnabled())
                continue;
            if (!sub->IsEnabled())
                arrDisabledChildren.push_back(sub);
            else
                sub->SetEnabled(false);
        }
    } else {
        for (const auto& sub : Subviews()) {
            if (!sub->AnswersEnabled())
                continue;
            bool remembered = false;
            for (const auto& d : arrDisabledChildren)
                remembered |= d.get() == sub.get();
            if (!remembered)
                sub->SetEnabled(true);
        }
    }
    SetNeedsDisplay();
}

bool LCocoaWindowContentView::IsEnabled() const
{
    if (_isParentEmbeddedWindow && Superview() && Superview()->AnswersEnabled())
        return enabled && Superview()->IsEnabled();
    return enabled != 0;
}

void LCocoaWindowContentView::SetCurrentRadioButtonGroup(plat::View* group)
{
    if (!group)
        return;
    bool listed = false;
    for (const auto& g : arrRBGroups)
        listed |= g.get() == group;
    if (!listed)
        arrRBGroups.push_back(group);
    _currentRadioButtonGroup = group;
}

void LCocoaWindowContentView::SetHasDarkBackground(bool dark)
{
    _hasDarkBackground = dark;
    SetNeedsDisplay();
}

void LCocoaWindowContentView::HandleFrameChange()
{
    auto* painter = reinterpret_cast<LBackgroundPainter*>(AssociatedValue(&kBackgroundPainterKey));
    if (painter) {
        painter->rerender = true;
        painter->SetWindowFrame(Frame().width, Frame().height, BackingScale());
        painter->UpdateSize();
    }
    // Redraw the whole tree: a resized window shows stale pixels otherwise.
    std::vector<plat::View*> stack{this};
    while (!stack.empty()) {
        plat::View* v = stack.back();
        stack.pop_back();
        v->SetNeedsDisplay();
        for (const auto& sub : v->Subviews())
            stack.push_back(sub.get());
    }
}
