/*
 * Routes each event from a native view to the handler bound to it, and falls back to the
 * platform's own handling when no handler takes it. LMouseHandler::Attach ties a handler to a view
 * and Detach unties it; either side may die first, so both destructors go through Detach. While a
 * handler holds the shared capture, a local event monitor feeds mouse events to the captured view,
 * whose methods then pass button releases and drags to the holder. The dragged view, the hover
 * timer and the capture are single for the whole application, so a change made through one view
 * affects all the others.
 */
#include "toolkit/window/base/view_base.h"

#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"

#include <cmath>

// The address serves as the key, not the value. Attach looks it up on the window's view: anything
// but 0 stored there selects the local monitor instead of the view's own events.
const char kMonitoringMarkKey = 0;

namespace {

constexpr uint32_t kControlFlag = platform::kFlagControl;
constexpr uint32_t kHandlerTrackingOptions = 0x743;
// Rest time before a hover is reported; each move that reaches an enabled hover handler starts the
// wait again.
constexpr unsigned kHoverMilliseconds = 400;

// Set while a drag runs and cleared by the next press or release. Other views consult it to keep
// quiet about enters and leaves during the drag. It is a strong reference, so the view outlives
// its own drag.
platform::Ref<platform::View> gDraggedView;
platform::RunLoop::Id gHoverTimer = 0;

platform::Application& App()
{
    return platform::Application::Shared();
}

// Packs the platform flags into the layout LKey keeps from bit 16 up: command 1, shift 2, option
// 8, control 0x10. Command with shift gives 3, stored in a key code as 0x30000.
uint32_t ModifierByte(uint32_t flags)
{
    return ((flags & platform::kFlagCommand) ? 1 : 0) | ((flags & platform::kFlagShift) ? 2 : 0) |
           ((flags & platform::kFlagOption) ? 8 : 0) | ((flags & platform::kFlagControl) ? 0x10 : 0);
}

} // namespace

// Rounding away from zero means a small turn is never lost: 0.3 becomes 1, so 8 for a notched
// wheel, and -0.3 becomes -8. A precise 2.2 becomes 3.
int WheelDelta(double delta, bool precise)
{
    float f = float(delta);
    int d = int(f < 0 ? std::floor(f) : std::ceil(f));
    return precise ? d : d * 8;
}

// The monitor path rounds half away from zero instead.
static int MonitorWheelDelta(double delta, bool precise)
{
    // Small turns can vanish here, unlike in WheelDelta: 0.3 gives 0, while 1.5 gives 2 and so 16
    // for a notched wheel.
    int d = int(std::round(float(delta)));
    return precise ? d : d * 8;
}

// View ---------------------------------------------------------------------

LCocoaViewBase::LCocoaViewBase(platform::Rect frame, LWindow* window) : platform::View(frame), pWindow(window) {}

LCocoaViewBase::~LCocoaViewBase()
{
    if (pMouseHandler && pMouseHandler->hoverEnabled)
        InvalidateHoverTimer();
    // Detach calls back into SetMouseHandler(nullptr), which also drops the tracking area, and
    // clears the handler's pointer to this view. Without it the handler would keep a dangling
    // view.
    if (pMouseHandler)
        pMouseHandler->Detach();
    pMouseHandler = nullptr;
    pKeyHandler = nullptr;
    pDragSource = nullptr;
    pDropTarget = nullptr;
    pDragDropHandler = nullptr;
    pWindow = nullptr;
    // Usually gone already through Detach. An area still registered here names this view as its
    // owner, so it must not outlive it.
    if (trackingArea)
        RemoveTrackingArea(trackingArea.get());
}

platform::View* LCocoaViewBase::DraggedView()
{
    return gDraggedView.get();
}

// Cancels the one pending hover whichever view started it, and does nothing when none is pending.
void LCocoaViewBase::InvalidateHoverTimer()
{
    if (gHoverTimer)
        platform::RunLoop::Cancel(gHoverTimer);
    gHoverTimer = 0;
}

// Callers rely on this before they dereference pMouseHandler. IsEnabled is virtual, so a content
// view can switch its handler off without unbinding it.
bool LCocoaViewBase::HandlerEnabled() const
{
    return pMouseHandler && IsEnabled();
}

bool LCocoaViewBase::BlockedByModal() const
{
    // All three conditions count: a modal window that is open but not key blocks nothing.
    // MouseMoved makes one more exception, for windows the modal window owns.
    platform::Window* modal = App().ModalWindow();
    return modal && modal != GetWindow() && modal->IsKeyWindow();
}

bool LCocoaViewBase::InCustomScrollView() const
{
    return IsInCustomScrollView(Superview());
}

// A view with a handler of its own accepts at once. Any other view accepts only on behalf of the
// window that owns its window, when that owner's view has a key handler and sits in the main
// window.
bool LCocoaViewBase::AcceptsFirstResponder() const
{
    if (pMouseHandler || pKeyHandler)
        return true;
    if (!pWindow || !pWindow->view)
        return false;
    auto* owner = reinterpret_cast<LWindow*>(LAssociatedData::GetData(pWindow->view.get(), &kOwnerWindowKey));
    // The last test matters when the owner's view is in no window and there is no main window:
    // both sides are then null and would compare equal.
    if (!owner || !owner->view || owner->view->GetWindow() != App().MainWindow() || !App().MainWindow())
        return false;
    if (GetWindow() && GetWindow() == App().ModalWindow())
        return false;
    auto* ownerView = dynamic_cast<LCocoaViewBase*>(owner->view.get());
    return ownerView && ownerView->KeyHandler();
}

void LCocoaViewBase::SetKeyHandler(LKeyHandler* handler)
{
    // The refusal is silent. To hand the keys to another handler, set null first.
    if (handler && pKeyHandler && pKeyHandler != handler)
        return;
    pKeyHandler = handler;
}

void LCocoaViewBase::SetMouseHandler(LMouseHandler* handler)
{
    // Binding the same handler again must not rebuild the area or send it a second enter.
    if (handler == pMouseHandler)
        return;
    pMouseHandler = handler;
    if (trackingArea) {
        RemoveTrackingArea(trackingArea.get());
        trackingArea = platform::Ref<platform::TrackingArea>();
    }
    if (!handler)
        return;
    CreateTrackingArea();
    // The platform sends no enter for an area made under the pointer.
    if (platform::Window* w = GetWindow()) {
        // The pointer goes from screen to window to view coordinates and is tested against the
        // visible part, so a scrolled-away or clipped part gets no enter. The empty event will do,
        // as MouseEntered only passes it on.
        platform::Point p = ConvertPointFromWindow(w->ConvertPointFromScreen(App().MouseLocation()));
        if (VisibleRect().Contains(p))
            MouseEntered(platform::Event{});
    }
}

void LCocoaViewBase::CreateTrackingArea()
{
    if (trackingArea)
        RemoveTrackingArea(trackingArea.get());
    // The area copies the bounds of this moment, so it has to be rebuilt when they change;
    // UpdateTrackingAreas does that for views with a handler.
    trackingArea = platform::MakeRef<platform::TrackingArea>(Bounds(), kHandlerTrackingOptions, this);
    AddTrackingArea(trackingArea.get());
}

void LCocoaViewBase::UpdateTrackingAreas()
{
    if (pMouseHandler)
        CreateTrackingArea();
}

void LCocoaViewBase::MouseDown(const platform::Event& e)
{
    // A handler may close the window or drop the view during the call. This reference keeps the
    // view's members valid until the method returns; the other event methods do the same.
    platform::Ref<platform::View> keep(this);
    // Runs before the handler sees the press, so a field being edited has committed its text by
    // the time the press acts on it.
    LoseEditControlFocus(this);
    gDraggedView = platform::Ref<platform::View>();
    if (HandlerEnabled()) {
        // Set even if the handler declines the press, since later drags and the release reach the
        // handler only while this is true.
        bMouseDown = true;
        int x, y;
        if (pMouseHandler->GetEventPoint(e, &x, &y)) {
            bool taken;
            // Control with the left button counts as the right button, and DispatchButtonUp makes
            // the same choice for the release. As control is tested first, a double click with
            // control held is a plain right press.
            if (e.modifierFlags & kControlFlag)
                taken = pMouseHandler->OnRButtonDown(x, y);
            else if (e.clickCount == 2)
                taken = pMouseHandler->OnLButtonDblClk(x, y);
            else
                taken = pMouseHandler->OnLButtonDown(x, y);
            if (taken)
                return;
        }
    }
    // During a capture an untaken press ends here instead of going up to the platform's handling.
    if (LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture())
        return;
    platform::View::MouseDown(e);
}

void LCocoaViewBase::RightMouseDown(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    gDraggedView = platform::Ref<platform::View>();
    if (HandlerEnabled()) {
        bMouseDown = true;
        int x, y;
        if (pMouseHandler->GetEventPoint(e, &x, &y) && pMouseHandler->OnRButtonDown(x, y))
            return;
    }
    platform::View::RightMouseDown(e);
}

void LCocoaViewBase::MouseUp(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // During a capture the release belongs to the holder, even if this view has another handler.
    // The state is cleared before the call because the holder may release the capture or open a
    // window from it.
    if (LMouseHandler* holder = capture.GetCapture()) {
        gDraggedView = platform::Ref<platform::View>();
        bMouseDown = false;
        holder->DispatchButtonUp(e);
        return;
    }
    // A release whose press this view did not see is not reported to the handler.
    if (bMouseDown && HandlerEnabled()) {
        bMouseDown = false;
        bool taken = pMouseHandler->DispatchButtonUp(e);
        // The handler may have unbound itself during the release, hence the new null test before
        // the leave is sent. A pointer that is still inside gets no leave.
        if (bMouseDragging) {
            gDraggedView = platform::Ref<platform::View>();
            bMouseDragging = false;
            // The leave held back during the drag.
            if (!bMouseIn && pMouseHandler)
                pMouseHandler->OnMouseLeave();
        }
        if (taken)
            return;
    }
    platform::View::MouseUp(e);
}

void LCocoaViewBase::RightMouseUp(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (LMouseHandler* holder = capture.GetCapture()) {
        gDraggedView = platform::Ref<platform::View>();
        bMouseDown = false;
        holder->DispatchRightButtonUp(e);
        return;
    }
    if (bMouseDown && HandlerEnabled()) {
        bMouseDown = false;
        if (pMouseHandler->DispatchRightButtonUp(e))
            return;
    }
    platform::View::RightMouseUp(e);
}

void LCocoaViewBase::OtherMouseDown(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    int x, y;
    if (HandlerEnabled() && pMouseHandler->GetEventPoint(e, &x, &y) && pMouseHandler->OnAuxButtonDown(x, y))
        return;
    platform::View::OtherMouseDown(e);
}

void LCocoaViewBase::OtherMouseUp(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    int x, y;
    // A control that captured the mouse on the press gets the release wherever it is.
    if (LMouseHandler* holder = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture()) {
        // The event ends here whatever the holder answers, and also when no point can be worked
        // out, so no other control sees a stray release.
        if (holder->GetEventPoint(e, &x, &y))
            holder->OnAuxButtonUp(x, y);
        return;
    }
    if (HandlerEnabled() && pMouseHandler->GetEventPoint(e, &x, &y) && pMouseHandler->OnAuxButtonUp(x, y))
        return;
    platform::View::OtherMouseUp(e);
}

// Shared by left and right drags. True means the event is used up; false sends the caller on to
// the platform's handling.
bool LCocoaViewBase::MouseDraggedCommon(const platform::Event& e)
{
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (LMouseHandler* holder = capture.GetCapture()) {
        gDraggedView = this;
        holder->DispatchMove(e);
        return true;
    }
    if (!bMouseDown || !HandlerEnabled())
        return false;
    bMouseDragging = true;
    gDraggedView = this;
    // A view without a drag source lets its nearest content view stand as the dragged view, if
    // that one has a source. The search stops at the first content view, so an embedded pane never
    // reaches past itself to the outer window.
    if (!pDragSource)
        for (platform::View* v = Superview(); v; v = v->Superview())
            if (auto* content = dynamic_cast<LCocoaWindowContentView*>(v)) {
                if (content->DragSource())
                    gDraggedView = content;
                break;
            }
    return pMouseHandler->DispatchMove(e);
}

void LCocoaViewBase::MouseDragged(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (!MouseDraggedCommon(e))
        platform::View::MouseDragged(e);
}

void LCocoaViewBase::RightMouseDragged(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (!MouseDraggedCommon(e))
        platform::View::RightMouseDragged(e);
}

void LCocoaViewBase::MouseMoved(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (!pWindow || !pWindow->IsAlive())
        return;
    // Moves still get through when the owner of this window is the modal window's own object, so a
    // popup that belongs to a running dialog keeps tracking the pointer.
    if (BlockedByModal()) {
        platform::Window* modal = App().ModalWindow();
        LWindow* modalObject = modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        auto* owner =
            reinterpret_cast<LWindow*>(LAssociatedData::GetData(pWindow->view.get(), &kOwnerWindowKey));
        if (!modalObject || owner != modalObject)
            return;
    }
    if (HandlerEnabled()) {
        if (pMouseHandler->hoverEnabled) {
            InvalidateHoverTimer();
            // The timer holds a reference to the view, so the view cannot die before the timer is
            // cancelled.
            platform::Ref<LCocoaViewBase> target(this);
            gHoverTimer = platform::RunLoop::AddRepeatingTimer(kHoverMilliseconds, [target] {
                target->HandleHoverTimer();
                return true;
            });
        }
        if (pMouseHandler->DispatchMove(e))
            return;
    }
    platform::View::MouseMoved(e);
}

void LCocoaViewBase::HandleHoverTimer()
{
    if (!HandlerEnabled() || !pMouseHandler->hoverEnabled)
        return; // keeps firing until a move, an exit or the view's end
    // Cancelled before the handler is called, so one rest gives at most one hover. The next needs
    // a new move.
    InvalidateHoverTimer();
    // The timer carries no position, so it comes from the application's current event. Without
    // one, or without a usable point, this rest reports nothing.
    const platform::Event* current = App().CurrentEvent();
    int x, y;
    if (current && pMouseHandler->GetEventPoint(*current, &x, &y))
        pMouseHandler->OnMouseHover(x, y);
}

void LCocoaViewBase::MouseEntered(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (BlockedByModal())
        return;
    if (HandlerEnabled()) {
        // Recorded before the drag test: an enter during another view's drag is remembered
        // although the handler is not told.
        bMouseIn = true;
        if (gDraggedView && gDraggedView.get() != this)
            return;
        if (pMouseHandler->OnMouseEnter())
            return;
    }
    platform::View::MouseEntered(e);
}

void LCocoaViewBase::MouseExited(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (BlockedByModal())
        return;
    if (HandlerEnabled()) {
        bMouseIn = false;
        if (gDraggedView && gDraggedView.get() != this)
            return;
        InvalidateHoverTimer();
        // A leave during this view's own drag is held back, and MouseUp sends it if the pointer is
        // still outside by then.
        if (!bMouseDragging && pMouseHandler->OnMouseLeave())
            return;
    }
    platform::View::MouseExited(e);
}

void LCocoaViewBase::ScrollWheel(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    int x, y;
    if (HandlerEnabled() && pMouseHandler->GetEventPoint(e, &x, &y)) {
        bool taken;
        // One event reports one axis. The vertical one wins, and the horizontal one is used only
        // when the vertical delta is exactly 0.
        if (e.scrollingDeltaY != 0) {
            taken =
                pMouseHandler->OnMouseWheel(x, y, WheelDelta(e.scrollingDeltaY, e.hasPreciseScrollingDeltas));
        } else if (e.scrollingDeltaX != 0) {
            taken = pMouseHandler->OnMouseHWheel(x, y,
                                                 WheelDelta(e.scrollingDeltaX, e.hasPreciseScrollingDeltas));
        } else {
            platform::View::ScrollWheel(e);
            return;
        }
        // The enclosing scroll view keeps scrolling.
        if (taken && !InCustomScrollView())
            return;
    }
    platform::View::ScrollWheel(e);
}

// Keys ---------------------------------------------------------------------

bool LCocoaViewBase::HandleKeyDown(const platform::Event& e)
{
    // A custom-drawn control gets its keys directly and pKeyHandler is not asked.
    if (IsPaintControlView()) {
        LKey key = LKey::Unpack(TranslateKeyEvent(e));
        LPaintControlInput* control = PaintControl();
        if (!control)
            return false;
        // A repeat ends here, taken or not, so no character follows it. The key handler path below
        // does send one.
        if (e.isRepeat)
            return control->OnKeyRepeat(key);
        if (control->OnKeyDown(key))
            return true;
        // With command held the key is a shortcut, not text, so no character is sent.
        if (key.Modifiers() & 1)
            return false;
        uint16_t ch = LKey::GetCharacter(key);
        // OnChar takes a single byte, so a wider character is left to the platform.
        if (ch > 255)
            return false;
        return control->OnChar(static_cast<signed char>(ch));
    }
    if (!pKeyHandler || !IsEnabled())
        return false;
    LKey& last = LastKeyRecord();
    // Stored before the handler runs. FlagsChanged later compares against the modifiers kept in
    // this record.
    last = LKey::Unpack(TranslateKeyEvent(e));
    if (e.isRepeat ? pKeyHandler->OnKeyRepeat(last) : pKeyHandler->OnKeyDown(last))
        return true;
    if (last.Modifiers() & 1)
        return false;
    return pKeyHandler->OnChar(static_cast<signed char>(LKey::GetCharacter(last) & 0xFF));
}

bool LCocoaViewBase::HandleKeyUp(const platform::Event& e)
{
    if (IsPaintControlView()) {
        LPaintControlInput* control = PaintControl();
        return control && control->OnKeyUp(LKey::Unpack(TranslateKeyEvent(e)));
    }
    if (!pKeyHandler || !IsEnabled())
        return false;
    LKey key = LKey::Unpack(TranslateKeyEvent(e));
    // Releases are reported without modifiers: a code of 0x41 with command held, 0x10041, arrives
    // as 0x41. For a modifier alone nothing remains, and the record is left as it is.
    LKey bare = LKey::Raw(key.code & ~uint32_t(kLKeyModifierMask), key.capsLock, key.shifted);
    if (bare.code != 0)
        LastKeyRecord().code &= kLKeyModifierMask;
    return e.isRepeat ? pKeyHandler->OnKeyRepeat(bare) : pKeyHandler->OnKeyUp(bare);
}

void LCocoaViewBase::KeyDown(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (HandleKeyDown(e))
        return;
    // A bare F1 nobody took, the menus' own included (they are off while a
    // modal window runs): the help of the window whose content this is.
    const bool bare = !(e.modifierFlags & (platform::kFlagCommand | platform::kFlagControl | platform::kFlagOption |
                                           platform::kFlagShift));
    if (e.keyCode == platform::kKeyF1 && bare && GetWindow() && GetWindow()->ContentView() == this)
        if (LWindow* window = GetBoundWindow(this); window && window->IsAlive()) {
            SendCommandToView(this, kCmdHelp);
            return;
        }
    platform::View::KeyDown(e);
}

void LCocoaViewBase::KeyUp(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (!HandleKeyUp(e))
        platform::View::KeyUp(e);
}

void LCocoaViewBase::FlagsChanged(const platform::Event& e)
{
    platform::Ref<platform::View> keep(this);
    if (!pKeyHandler || !IsEnabled()) {
        platform::View::FlagsChanged(e);
        return;
    }
    LKey& last = LastKeyRecord();
    uint32_t now = ModifierByte(e.modifierFlags);
    if (e.modifierFlags & platform::kFlagCapsLock)
        last.capsLock = true;
    // Must be read before the next statement overwrites the modifiers, or no change would ever be
    // found.
    uint32_t before = last.Modifiers();
    last.code = (last.code & ~uint32_t(kLKeyModifierMask)) | now << 16;
    // One event reports at most one modifier, in this order.
    for (uint32_t bit : {1u, 2u, 8u, 0x10u}) {
        // If command and shift go down in one event, only command is reported, as a key code of
        // 0x10000, though the record already holds both.
        if ((before & bit) == (now & bit))
            continue;
        LKey key = LKey::Raw(bit << 16);
        bool taken = (now & bit) ? pKeyHandler->OnKeyDown(key) : pKeyHandler->OnKeyUp(key);
        if (taken)
            return;
        break;
    }
    platform::View::FlagsChanged(e);
}

namespace {
const char kResignDoneKey = 0;
} // namespace

// The mark lives on the window, so each window has its own turn of ending edits.
void SetFirstResponderResignDone(platform::Window* window, bool done)
{
    if (window)
        window->SetAssociatedValue(&kResignDoneKey, done ? 1 : 0);
}

bool FirstResponderResignDone(const platform::Window* window)
{
    return window && window->AssociatedValue(&kResignDoneKey) != 0;
}

void LoseEditControlFocus(platform::View* view)
{
    platform::Window* w = view ? view->GetWindow() : nullptr;
    if (!w || FirstResponderResignDone(w))
        return;
    platform::View* fr = w->FirstResponder();
    auto* editing = dynamic_cast<LCocoaViewBase*>(fr);
    // Text fields of the native-control layer edit themselves.
    bool editable = (editing && editing->IsEditableText()) || dynamic_cast<platform::TextField*>(fr);
    // A press inside the field being edited must not end its editing, hence the comparison with
    // the view itself.
    if (fr && fr != view && editable) {
        // The edit ends either way: the field commits as it resigns.
        if (!w->MakeFirstResponder(view))
            w->MakeFirstResponder(nullptr);
    }
    // Set even when there was nothing to commit. The posted call clears it on a later turn and
    // holds the window until then.
    SetFirstResponderResignDone(w, true);
    platform::Ref<platform::Window> keep(w);
    platform::RunLoop::Post([keep] { SetFirstResponderResignDone(keep.get(), false); });
}

void DetachPaintControlsInView(platform::View* view)
{
    if (!view)
        return;
    // Works on a copy of the list, since Detach can change the children while the loop runs. The
    // view passed in is not detached itself, only what lies below it.
    for (auto& sub : std::vector<platform::Ref<platform::View>>(view->Subviews())) {
        DetachPaintControlsInView(sub.get());
        auto* base = dynamic_cast<LCocoaViewBase*>(sub.get());
        if (base && base->IsPaintControlView())
            if (LPaintControlInput* control = base->PaintControl())
                control->Detach();
    }
}

// Mouse handler --------------------------------------------------------------

LMouseHandler::~LMouseHandler()
{
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // The capture holds a raw pointer, so a handler that dies while holding it has to let go
    // first.
    if (capture.GetCapture() == this)
        capture.ReleaseCapture(); // never leave a dangling holder
    Detach();
}

// Gives the point in backing pixels. False means there is no usable point; an unattached handler
// leaves both outputs untouched.
bool LMouseHandler::GetEventPoint(const platform::Event& e, int* x, int* y) const
{
    if (!window || !view)
        return false;
    platform::Window* own = view->GetWindow();
    platform::Point p = e.location;
    // An event of another window goes through screen coordinates, as happens when a captured drag
    // crosses windows. An event without a window is taken to be in screen coordinates already.
    if (e.window != own) {
        platform::Point screen = e.window ? e.window->ConvertPointToScreen(p) : p;
        p = own ? own->ConvertPointFromScreen(screen) : screen;
    }
    // The document of a scroll view hears points of the scroll view, so a
    // handler sees what is visible whatever the scroll offset.
    const platform::View* space = view;
    if (!own || own->ContentView() != view)
        if (auto* clip = dynamic_cast<platform::ClipView*>(view->Superview()))
            if (auto* scroll = dynamic_cast<platform::ScrollView*>(clip->Superview());
                scroll && scroll->DocumentView() == view)
                space = scroll;
    platform::Point v = space->ConvertPointFromWindow(p);
    // With a scale of 2, a view point of (10.5, 21) gives x = 21 and y = (21 - 1) * 2 = 40.
    double s = GetBackingScaleFactor(window->view.get());
    *x = int(s * v.x);
    *y = int((v.y - 1.0) * s);
    // The content view starts below the tool bar while handlers count from its top, so the height
    // is added. A point above the content is refused, although both outputs have been written.
    if (own && own->ContentView() == view) {
        *y += GetToolbarHeight(view);
        return v.y >= 0;
    }
    return true;
}

bool LMouseHandler::DispatchButtonUp(const platform::Event& e)
{
    int x, y;
    if (!GetEventPoint(e, &x, &y))
        return false;
    return (e.modifierFlags & kControlFlag) ? OnRButtonUp(x, y) : OnLButtonUp(x, y);
}

bool LMouseHandler::DispatchMove(const platform::Event& e)
{
    int x, y;
    return GetEventPoint(e, &x, &y) && OnMouseMove(x, y);
}

bool LMouseHandler::DispatchRightButtonUp(const platform::Event& e)
{
    int x, y;
    return GetEventPoint(e, &x, &y) && OnRButtonUp(x, y);
}

void LMouseHandler::Detach()
{
    // The monitor's callback captures this handler, so it must go before the handler does. Calling
    // Detach again is harmless, as everything is cleared on the way.
    if (eventMonitor) {
        App().RemoveMonitor(eventMonitor);
        eventMonitor = 0;
    }
    if (window || view) {
        // Only our own binding: a newer handler on the view stays.
        if (view && view->MouseHandler() == this)
            view->SetMouseHandler(nullptr);
        window = nullptr;
        view = nullptr;
    }
}

// An earlier binding is not undone here, so Detach comes first when a handler moves to another
// window.
void LMouseHandler::Attach(LWindow* target)
{
    platform::View* v = target ? target->view.get() : nullptr;
    auto* base = dynamic_cast<LCocoaViewBase*>(v);
    if (!base) {
        window = nullptr;
        return;
    }
    // Both must be set before SetMouseHandler, which may send OnMouseEnter at once if the pointer
    // is already inside.
    window = target;
    view = base;
    if (v->AssociatedValue(&kMonitoringMarkKey) == 0) {
        base->SetMouseHandler(this);
        return;
    }
    // The native window is fixed at this moment. If the view is in none yet, the monitor lets
    // every event pass.
    platform::Window* bound = v->GetWindow();
    uint64_t mask = 0x40033E;
    eventMonitor =
        App().AddLocalMonitor(mask, [this, bound](const platform::Event& e) -> std::optional<platform::Event> {
            auto& app = App();
            if (!bound)
                return e;
            // Takes events of its own window while that is enabled and key. As the main window it
            // also takes those of another key window, unless that one is modal.
            bool take = e.window == bound ? bound->IsEnabled() && bound->IsKeyWindow()
                                          : bound == app.MainWindow() && bound->IsEnabled() && e.window &&
                                                e.window->IsKeyWindow() && e.window != app.ModalWindow();
            if (!take || !window || !window->IsAlive())
                return e;
            const platform::Screen* main = platform::Screen::Main();
            if (!main || main->BackingScale() == 0)
                return e;
            double s = main->BackingScale();
            platform::Point m = app.MouseLocation();
            // These are screen pixels counted down from the top of the main screen, not
            // client-area points. With a scale of 2 and a height of 900, a pointer at (100, 850)
            // gives x = 200 and y = (900 - 850) * 2 = 100.
            int x = int(m.x * s), y = int((main->Frame().height - m.y) * s);
            LCocoaViewBase::InvalidateHoverTimer();
            bool taken = false;
            // Clicks are passed on plainly here: a double click arrives as two presses, and
            // control does not turn a left press into a right one.
            switch (e.type) {
            case platform::EventType::LeftMouseDown:
                taken = OnLButtonDown(x, y);
                break;
            case platform::EventType::LeftMouseUp:
                taken = OnLButtonUp(x, y);
                break;
            case platform::EventType::RightMouseDown:
                taken = OnRButtonDown(x, y);
                break;
            case platform::EventType::RightMouseUp:
                taken = OnRButtonUp(x, y);
                break;
            case platform::EventType::MouseMoved:
                taken = OnMouseMove(x, y);
                break;
            case platform::EventType::MouseEntered:
                taken = OnMouseEnter();
                break;
            case platform::EventType::MouseExited:
                taken = OnMouseLeave();
                break;
            case platform::EventType::ScrollWheel:
                if (e.scrollingDeltaY != 0)
                    taken =
                        OnMouseWheel(x, y, MonitorWheelDelta(e.scrollingDeltaY, e.hasPreciseScrollingDeltas));
                else if (e.scrollingDeltaX != 0)
                    taken = OnMouseHWheel(x, y,
                                          MonitorWheelDelta(e.scrollingDeltaX, e.hasPreciseScrollingDeltas));
                break;
            default:
                break;
            }
            // An empty result stops the event; returning it lets it travel on to its window.
            return taken ? std::nullopt : std::optional<platform::Event>(e);
        });
}

// Capture --------------------------------------------------------------------

LCocoaMouseCaptureImpl& LCocoaMouseCaptureImpl::SharedMouseCapture()
{
    // Never deleted, so handlers destroyed during program exit can still ask for the capture.
    static LCocoaMouseCaptureImpl* shared = new LCocoaMouseCaptureImpl;
    return *shared;
}

LMouseHandler* LCocoaMouseCaptureImpl::SetCapture(LMouseHandler* handler, LCocoaViewBase* view)
{
    LMouseHandler* previous = pMouseHandler;
    // Removes the old monitor before a new one is added, or two would deliver each event. The
    // previous holder is not told; its pointer is only returned.
    if (previous)
        ReleaseCapture();
    pMouseHandler = handler;
    view_ = view;
    uint64_t mask = 0x203FE;
    lclEvMonitor = App().AddLocalMonitor(mask, [this](const platform::Event& e) -> std::optional<platform::Event> {
        // The handler may release the capture during the call, which clears view_. This local
        // reference keeps the view alive until the call returns.
        platform::Ref<platform::View> holder = view_;
        auto* v = static_cast<LCocoaViewBase*>(holder.get());
        if (!v)
            return e;
        switch (e.type) {
        case platform::EventType::LeftMouseDown:
            v->MouseDown(e);
            return std::nullopt;
        case platform::EventType::LeftMouseUp:
            v->MouseUp(e);
            return std::nullopt;
        case platform::EventType::RightMouseDown:
            v->RightMouseDown(e);
            return std::nullopt;
        case platform::EventType::RightMouseUp:
            v->RightMouseUp(e);
            return std::nullopt;
        case platform::EventType::MouseMoved:
            v->MouseMoved(e);
            return std::nullopt;
        case platform::EventType::LeftMouseDragged:
            v->MouseDragged(e);
            return std::nullopt;
        case platform::EventType::RightMouseDragged:
            v->RightMouseDragged(e);
            return std::nullopt;
        case platform::EventType::MouseEntered:
        case platform::EventType::MouseExited:
            // Only the captured view hears enters and exits, so other controls do not light up
            // while the pointer passes over them.
            if (e.trackingArea && e.trackingArea->Owner() == v)
                return e;
            return std::nullopt;
        case platform::EventType::CursorUpdate:
            return std::nullopt;
        default:
            return e;
        }
    });
    // Presses in other programs cannot be seen on Linux (no global monitor).
    return previous;
}

void LCocoaMouseCaptureImpl::ReleaseCapture()
{
    if (lclEvMonitor)
        App().RemoveMonitor(lclEvMonitor);
    lclEvMonitor = 0;
    pMouseHandler = nullptr;
    // Last, because this may drop the final reference to the view. Its destructor then runs with
    // no holder and no monitor left.
    view_ = platform::Ref<platform::View>();
}
