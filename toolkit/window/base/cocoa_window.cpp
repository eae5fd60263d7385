/*
 * Lets native windows and panels pass keys to their content view, and lets a content view switch
 * its whole tree of controls off and on without losing which ones were off before. Key presses and
 * releases try the content view first and fall back to the platform class. SetEnabled,
 * DeferToDisabledPane and arrDisabledChildren work as one: the first takes the snapshot, the
 * second edits it while the pane is off, and switching on uses it up. Panels and content views
 * also hold notification observers that capture the object itself, so their destructors remove
 * them.
 */
#include "toolkit/window/base/cocoa_window.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/pane_enable.h"
#include "toolkit/window/paint/background_painter.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <vector>

// The address of this constant is the key for an associated value, and its content is not read.
// The same holds for the next one, under which the painter's pointer is stored as an integer.
const char kWorksWhenModalKey = 0;
const char kBackgroundPainterKey = 0;

namespace {

// A space typed into a text the window is editing is that text's, not
// the window's play key.
bool EditsText(platform::Window* w)
{
    platform::View* focused = w->FirstResponder();
    // A text view settles the question by its editable flag, so a read-only one leaves the space
    // to the window. With no first responder every cast below gives null and the answer is false.
    if (auto* text = dynamic_cast<platform::TextView*>(focused))
        return text->editable;
    auto* base = dynamic_cast<LCocoaViewBase*>(focused);
    return (base && base->IsEditableText()) || dynamic_cast<platform::TextField*>(focused);
}

bool IsBareSpace(platform::Window* w, const platform::Event& e)
{
    // A modifier bit at 0x10000 or above means the press is not bare; lower bits are ignored.
    return e.type == platform::EventType::KeyDown && e.characters == u" " && e.modifierFlags < 0x10000 &&
           !EditsText(w);
}

bool RouteKeyDown(platform::Window* w, const platform::Event& e)
{
    // A content view of another class, or none, counts as not handled, and the caller then hands
    // the event to the platform.
    auto* content = dynamic_cast<LCocoaViewBase*>(w->ContentView());
    return content && content->HandleKeyDown(e);
}

bool RouteKeyUp(platform::Window* w, const platform::Event& e)
{
    auto* content = dynamic_cast<LCocoaViewBase*>(w->ContentView());
    return content && content->HandleKeyUp(e);
}

} // namespace

bool LCocoaWindowImpl::CanBecomeKey() const
{
    return IsEnabled() && platform::Window::CanBecomeKey();
}

bool LCocoaWindowImpl::CanBecomeMain() const
{
    return IsEnabled() && platform::Window::CanBecomeMain();
}

void LCocoaWindowImpl::KeyDown(const platform::Event& e)
{
    if (!RouteKeyDown(this, e))
        platform::Window::KeyDown(e);
}

void LCocoaWindowImpl::KeyUp(const platform::Event& e)
{
    if (!RouteKeyUp(this, e))
        platform::Window::KeyUp(e);
}

bool LCocoaWindowImpl::PerformKeyEquivalent(const platform::Event& e)
{
    // Without a delegate the space takes the normal path. Returning true ends the search for a key
    // equivalent, so no later candidate sees the press as well.
    if (IsBareSpace(this, e) && Delegate()) {
        Delegate()->SpaceKeyDown(this, e);
        return true;
    }
    return platform::Window::PerformKeyEquivalent(e);
}

// Both callbacks use the panel's pointer and must not outlive it. A token of 0 means nothing is
// registered.
LCocoaPanelImpl::~LCocoaPanelImpl()
{
    auto& center = platform::NotificationCenter::Default();
    if (appDeactivationObserver)
        center.RemoveObserver(appDeactivationObserver);
    if (appActivationObserver)
        center.RemoveObserver(appActivationObserver);
}

void LCocoaPanelImpl::SetAutoCloseOnFocusLost(bool autoClose)
{
    // A repeated "on" must stop here: it would remember the pop-up-menu level as the ordinary one,
    // and switching off could no longer lower the panel.
    if (autoClose == bAutoCloseOnFocusLost)
        return;
    bAutoCloseOnFocusLost = autoClose;
    if (autoClose) {
        iNonAutoCloseLevel = Level();
        SetLevel(platform::kLevelPopUpMenu);
    } else {
        // A panel that was at level 0 when auto-close went on therefore comes back floating, while
        // one that was at 5 returns to 5.
        if (iNonAutoCloseLevel < 1)
            iNonAutoCloseLevel = platform::kLevelFloating;
        SetLevel(iNonAutoCloseLevel);
    }
}

// Records the level in force now rather than the wish of the caller, so IsFloatingPanel() is false
// while a visible panel is lowered for an inactive application.
void LCocoaPanelImpl::SetPlatformFloating(bool floating)
{
    floating_ = floating;
    SetLevel(floating ? platform::kLevelFloating : platform::kLevelNormal);
}

void LCocoaPanelImpl::SetFloatingPanel(bool floating)
{
    SetPlatformFloating(floating);
    auto& center = platform::NotificationCenter::Default();
    if (floating) {
        // The token check keeps a second call with true from adding another observer.
        if (!appDeactivationObserver)
            appDeactivationObserver = center.AddObserver(platform::notify::kAppWillResignActive, nullptr,
                                                         [this](const platform::Notification&) {
                                                             // A full-screen panel keeps its level in both
                                                             // directions.
                                                             if (IsInFullScreen())
                                                                 return;
                                                             // Remembered for the activation callback. A panel
                                                             // hidden at this moment is not lowered, so it has
                                                             // nothing to restore later.
                                                             wasVisible = IsVisible();
                                                             if (wasVisible) {
                                                                 // Stays in front of our own windows, not of
                                                                 // others'.
                                                                 SetPlatformFloating(false);
                                                                 OrderFront();
                                                             }
                                                         });
        if (!appActivationObserver)
            appActivationObserver = center.AddObserver(platform::notify::kAppWillBecomeActive, nullptr,
                                                       [this](const platform::Notification&) {
                                                           if (!IsInFullScreen() && wasVisible)
                                                               SetPlatformFloating(true);
                                                       });
    } else {
        if (appDeactivationObserver)
            center.RemoveObserver(appDeactivationObserver);
        if (appActivationObserver)
            center.RemoveObserver(appActivationObserver);
        // Cleared so that the destructor does not remove them again and a later call with true
        // registers anew.
        appDeactivationObserver = appActivationObserver = 0;
    }
}

bool LCocoaPanelImpl::CanBecomeKey() const
{
    // A panel with neither title bar nor resizable frame skips the platform's own answer, so a
    // borderless one can take the keyboard whenever it is enabled.
    if ((Style() & (platform::kStyleTitled | platform::kStyleResizable)) == 0)
        return IsEnabled();
    return IsEnabled() && platform::Window::CanBecomeKey();
}

// Three cases keep a panel usable during a modal session: it carries the mark, it is a child of
// the modal window itself, or it closes itself on losing focus.
bool LCocoaPanelImpl::WorksWhenModal() const
{
    if (AssociatedValue(&kWorksWhenModalKey) != 0)
        return true;
    if (Parent() && Parent() == platform::Application::Shared().ModalWindow())
        return true;
    return bAutoCloseOnFocusLost;
}

bool LCocoaPanelImpl::PerformKeyEquivalent(const platform::Event& e)
{
    if (IsBareSpace(this, e) && Delegate()) {
        Delegate()->SpaceKeyDown(this, e);
        return true;
    }
    if (platform::Window::PerformKeyEquivalent(e))
        return true;
    // Key equivalents are swallowed while text is being edited.
    auto* editing = dynamic_cast<LCocoaViewBase*>(FirstResponder());
    // True claims the key as handled although nothing ran, which happens only after the platform
    // found no taker.
    return editing && editing->IsEditableText();
}

void LCocoaPanelImpl::KeyDown(const platform::Event& e)
{
    if (!RouteKeyDown(this, e))
        platform::Window::KeyDown(e);
}

void LCocoaPanelImpl::KeyUp(const platform::Event& e)
{
    if (!RouteKeyUp(this, e))
        platform::Window::KeyUp(e);
}

LCocoaWindowContentView::LCocoaWindowContentView(platform::Rect frame, LWindow* window)
    : LCocoaViewBase(frame, window)
{
    SetOpaque(true);
    // Registered for this view's own frame changes; the token is kept for the destructor because
    // the callback captures this.
    frameObserver_ = platform::NotificationCenter::Default().AddObserver(
        platform::notify::kViewFrameChanged, this, [this](const platform::Notification&) { HandleFrameChange(); });
}

LCocoaWindowContentView::~LCocoaWindowContentView()
{
    platform::NotificationCenter::Default().RemoveObserver(frameObserver_);
}

namespace {

// The controls a content view's state reaches: those that answer for their
// own state, and the texts and group frames among them, through the plain
// views and frames that hold them (a group's radio buttons are the frame's).
void CollectEnableable(platform::View* parent, std::vector<platform::View*>& out)
{
    for (const auto& sub : parent->Subviews()) {
        platform::View* v = sub.get();
        // A control that answers for itself is taken whole and its subviews are not visited, so
        // its inner parts are not switched separately.
        if (v->AnswersEnabled()) {
            out.push_back(v);
            continue;
        }
        if (auto* label = dynamic_cast<platform::TextLabel*>(v)) {
            // A hyperlink that reaches this point does not answer for its state, so it is left
            // out.
            if (!dynamic_cast<platform::HyperLink*>(label))
                out.push_back(v);
            continue;
        }
        // A group frame is taken and its contents are still searched.
        if (dynamic_cast<platform::GroupBox*>(v))
            out.push_back(v);
        CollectEnableable(v, out);
    }
}

// Labels and group frames carry their own flag, so it is read directly; the rest are asked through
// IsEnabled(). EnableControl sorts the types the same way.
bool ControlEnabled(platform::View* v)
{
    if (auto* label = dynamic_cast<platform::TextLabel*>(v))
        return label->enabled;
    if (auto* box = dynamic_cast<platform::GroupBox*>(v))
        return box->enabled;
    return v->IsEnabled();
}

void EnableControl(platform::View* v, bool enable)
{
    if (auto* label = dynamic_cast<platform::TextLabel*>(v)) {
        label->enabled = enable;
        // This goes through DeferToDisabledPane, which would hold back an enable while the pane
        // still counts as off. That is why SetEnabled raises its flag first.
        LControl::EnableView(label, enable);
        platform::ControlChanged(label);
    } else if (auto* box = dynamic_cast<platform::GroupBox*>(v)) {
        box->enabled = enable;
        platform::ControlChanged(box);
    } else if (auto* group = dynamic_cast<LCocoaRadioButtonGroupImpl*>(v)) {
        group->setEnabled(enable);
    } else {
        v->SetEnabled(enable);
    }
}

} // namespace

// With A on and B off, switching off remembers B and turns A off; switching on again brings back A
// and leaves B. If EnableView(B, true) comes in between, B leaves the list and comes on too, while
// EnableView(A, false) adds A and keeps it off.
void LCocoaWindowContentView::SetEnabled(bool enable)
{
    // A second disable would find all the controls off, remember every one as disabled, and the
    // next enable would bring none back.
    if (bool(enabled) == enable)
        return;
    std::vector<platform::View*> controls;
    CollectEnableable(this, controls);
    // The flag goes off after the controls and on before them, so that the
    // pane's own changes are not taken for ones to wait.
    if (!enable) {
        arrDisabledChildren.clear();
        for (platform::View* c : controls) {
            if (!ControlEnabled(c))
                arrDisabledChildren.emplace_back(c);
            else
                EnableControl(c, false);
        }
        enabled = 0;
    } else {
        enabled = 1;
        // The controls were collected afresh on this call, so one added while the pane was off is
        // enabled too unless it is in the list.
        for (platform::View* c : controls) {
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

// Returns true when the caller must leave the control alone because its pane is off and the wish
// has been noted. A disable is noted as well but returns false, so the caller still applies it at
// once.
bool DeferToDisabledPane(platform::View* control, bool enable)
{
    LCocoaWindowContentView* pane = nullptr;
    // Climbs to the nearest content view that is off. A null control or one without a superview
    // finds none, and the request goes ahead as usual.
    for (platform::View* p = control ? control->Superview() : nullptr; p && !pane; p = p->Superview())
        if (auto* cv = dynamic_cast<LCocoaWindowContentView*>(p); cv && !cv->IsEnabled())
            pane = cv;
    if (!pane)
        return false;
    auto& held = pane->arrDisabledChildren;
    auto it = std::find_if(held.begin(), held.end(), [&](const auto& d) { return d.get() == control; });
    if (enable) {
        // Leaving the list is enough: the pane enables whatever is not listed when it comes back
        // on.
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
    // An embedded pane is on only if both its own flag and its host view say so; SetEnabled
    // changes just its own flag.
    if (_isParentEmbeddedWindow && Superview() && Superview()->AnswersEnabled())
        return enabled && Superview()->IsEnabled();
    return enabled != 0;
}

void LCocoaWindowContentView::SetCurrentRadioButtonGroup(platform::View* group)
{
    // Null keeps the current group rather than clearing it. A group is listed once however often
    // it becomes current.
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
    // Zero means no painter was attached. Otherwise it gets the new size and backing scale before
    // UpdateSize() runs.
    auto* painter = reinterpret_cast<LBackgroundPainter*>(AssociatedValue(&kBackgroundPainterKey));
    if (painter) {
        painter->rerender = true;
        painter->SetWindowFrame(Frame().width, Frame().height, BackingScale());
        painter->UpdateSize();
    }
    // Redraw the whole tree: a resized window shows stale pixels otherwise.
    std::vector<platform::View*> stack{this};
    // An explicit stack replaces recursion. The order of visits does not matter, since each view
    // is only marked for redrawing.
    while (!stack.empty()) {
        platform::View* v = stack.back();
        stack.pop_back();
        v->SetNeedsDisplay();
        for (const auto& sub : v->Subviews())
            stack.push_back(sub.get());
    }
}
