#include "toolkit/window/base/cocoa_window.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/pane_enable.h"
#include "toolkit/window/paint/background_painter.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <vector>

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

namespace {

// The controls a content view's state reaches: those that answer for their
// own state, and the texts and group frames among them, through the plain
// views and frames that hold them (a group's radio buttons are the frame's).
void CollectEnableable(plat::View* parent, std::vector<plat::View*>& out)
{
    for (const auto& sub : parent->Subviews()) {
        plat::View* v = sub.get();
        if (v->AnswersEnabled()) {
            out.push_back(v);
            continue;
        }
        if (auto* label = dynamic_cast<plat::TextLabel*>(v)) {
            if (!dynamic_cast<plat::HyperLink*>(label))
                out.push_back(v);
            continue;
        }
        if (dynamic_cast<plat::GroupBox*>(v))
            out.push_back(v);
        CollectEnableable(v, out);
    }
}

bool ControlEnabled(plat::View* v)
{
    if (auto* label = dynamic_cast<plat::TextLabel*>(v))
        return label->enabled;
    if (auto* box = dynamic_cast<plat::GroupBox*>(v))
        return box->enabled;
    return v->IsEnabled();
}

void EnableControl(plat::View* v, bool enable)
{
    if (auto* label = dynamic_cast<plat::TextLabel*>(v)) {
        label->enabled = enable;
        LControl::EnableView(label, enable);
        plat::ControlChanged(label);
    } else if (auto* box = dynamic_cast<plat::GroupBox*>(v)) {
        box->enabled = enable;
        plat::ControlChanged(box);
    } else if (auto* group = dynamic_cast<LCocoaRadioButtonGroupImpl*>(v)) {
        group->setEnabled(enable);
    } else {
        v->SetEnabled(enable);
    }
}

} // namespace

void LCocoaWindowContentView::SetEnabled(bool enable)
{
    if (bool(enabled) == enable)
        return;
    std::vector<plat::View*> controls;
    CollectEnableable(this, controls);
    // The flag goes off after the controls and on before them, so that the
    // pane's own changes are not taken for ones to wait.
    if (!enable) {
        arrDisabledChildren.clear();
        for (plat::View* c : controls) {
            if (!ControlEnabled(c))
                arrDisabledChildren.emplace_back(c);
            else
                EnableControl(c, false);
        }
        enabled = 0;
    } else {
        enabled = 1;
        for (plat::View* c : controls) {
            bool remembered = false;
            for (const auto& d : arrDisabledChildren)
                remembered |= d.get() == c;
            if (!remembered)
                EnableControl(c, true);
        }
        arrDisabledChildren.clear();
    }
    SetNeedsDisplay();
}

bool DeferToDisabledPane(plat::View* control, bool enable)
{
    LCocoaWindowContentView* pane = nullptr;
    for (plat::View* p = control ? control->Superview() : nullptr; p && !pane; p = p->Superview())
        if (auto* cv = dynamic_cast<LCocoaWindowContentView*>(p); cv && !cv->IsEnabled())
            pane = cv;
    if (!pane)
        return false;
    auto& held = pane->arrDisabledChildren;
    auto it = std::find_if(held.begin(), held.end(), [&](const auto& d) { return d.get() == control; });
    if (enable) {
        if (it != held.end())
            held.erase(it);
        return true;
    }
    if (it == held.end())
        held.emplace_back(control);
    return false;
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
