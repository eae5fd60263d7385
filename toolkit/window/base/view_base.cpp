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

const char kMonitoringMarkKey = 0;

namespace {

constexpr uint32_t kControlFlag = plat::kFlagControl;
constexpr uint32_t kHandlerTrackingOptions = 0x743;
constexpr unsigned kHoverMilliseconds = 400;

plat::Ref<plat::View> gDraggedView;
platform::RunLoop::Id gHoverTimer = 0;

plat::Application& App()
{
    return plat::Application::Shared();
}

uint32_t ModifierByte(uint32_t flags)
{
    return ((flags & plat::kFlagCommand) ? 1 : 0) | ((flags & plat::kFlagShift) ? 2 : 0) |
           ((flags & plat::kFlagOption) ? 8 : 0) | ((flags & plat::kFlagControl) ? 0x10 : 0);
}

} // namespace

int WheelDelta(double delta, bool precise)
{
    float f = float(delta);
    int d = int(f < 0 ? std::floor(f) : std::ceil(f));
    return precise ? d : d * 8;
}

// The monitor path rounds half away from zero instead.
static int MonitorWheelDelta(double delta, bool precise)
{
    int d = int(std::round(float(delta)));
    return precise ? d : d * 8;
}

// View ---------------------------------------------------------------------

LCocoaViewBase::LCocoaViewBase(plat::Rect frame, LWindow* window) : plat::View(frame), pWindow(window) {}

LCocoaViewBase::~LCocoaViewBase()
{
    if (pMouseHandler && pMouseHandler->hoverEnabled)
        InvalidateHoverTimer();
    if (pMouseHandler)
        pMouseHandler->Detach();
    pMouseHandler = nullptr;
    pKeyHandler = nullptr;
    pDragSource = nullptr;
    pDropTarget = nullptr;
    pDragDropHandler = nullptr;
    pWindow = nullptr;
    if (trackingArea)
        RemoveTrackingArea(trackingArea.get());
}

plat::View* LCocoaViewBase::DraggedView()
{
    return gDraggedView.get();
}

void LCocoaViewBase::InvalidateHoverTimer()
{
    if (gHoverTimer)
        platform::RunLoop::Cancel(gHoverTimer);
    gHoverTimer = 0;
}

bool LCocoaViewBase::HandlerEnabled() const
{
    return pMouseHandler && IsEnabled();
}

bool LCocoaViewBase::BlockedByModal() const
{
    plat::Window* modal = App().ModalWindow();
    return modal && modal != GetWindow() && modal->IsKeyWindow();
}

bool LCocoaViewBase::InCustomScrollView() const
{
    return IsInCustomScrollView(Superview());
}

bool LCocoaViewBase::AcceptsFirstResponder() const
{
    if (pMouseHandler || pKeyHandler)
        return true;
    if (!pWindow || !pWindow->view)
        return false;
    auto* owner = reinterpret_cast<LWindow*>(LAssociatedData::GetData(pWindow->view.get(), &kOwnerWindowKey));
    if (!owner || !owner->view || owner->view->GetWindow() != App().MainWindow() || !App().MainWindow())
        return false;
    if (GetWindow() && GetWindow() == App().ModalWindow())
        return false;
    auto* ownerView = dynamic_cast<LCocoaViewBase*>(owner->view.get());
    return ownerView && ownerView->KeyHandler();
}

void LCocoaViewBase::SetKeyHandler(LKeyHandler* handler)
{
    if (handler && pKeyHandler && pKeyHandler != handler)
        return;
    pKeyHandler = handler;
}

void LCocoaViewBase::SetMouseHandler(LMouseHandler* handler)
{
    if (handler == pMouseHandler)
        return;
    pMouseHandler = handler;
    if (trackingArea) {
        RemoveTrackingArea(trackingArea.get());
        trackingArea = plat::Ref<plat::TrackingArea>();
    }
    if (!handler)
        return;
    CreateTrackingArea();
    // The platform sends no enter for an area made under the pointer.
    if (plat::Window* w = GetWindow()) {
        plat::Point p = ConvertPointFromWindow(w->ConvertPointFromScreen(App().MouseLocation()));
        if (VisibleRect().Contains(p))
            MouseEntered(plat::Event{});
    }
}

void LCocoaViewBase::CreateTrackingArea()
{
    if (trackingArea)
        RemoveTrackingArea(trackingArea.get());
    trackingArea = plat::MakeRef<plat::TrackingArea>(Bounds(), kHandlerTrackingOptions, this);
    AddTrackingArea(trackingArea.get());
}

void LCocoaViewBase::UpdateTrackingAreas()
{
    if (pMouseHandler)
        CreateTrackingArea();
}

void LCocoaViewBase::MouseDown(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    LoseEditControlFocus(this);
    gDraggedView = plat::Ref<plat::View>();
    if (HandlerEnabled()) {
        bMouseDown = true;
        int x, y;
        if (pMouseHandler->GetEventPoint(e, &x, &y)) {
            bool taken;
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
    if (LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture())
        return;
    plat::View::MouseDown(e);
}

void LCocoaViewBase::RightMouseDown(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    gDraggedView = plat::Ref<plat::View>();
    if (HandlerEnabled()) {
        bMouseDown = true;
        int x, y;
        if (pMouseHandler->GetEventPoint(e, &x, &y) && pMouseHandler->OnRButtonDown(x, y))
            return;
    }
    plat::View::RightMouseDown(e);
}

void LCocoaViewBase::MouseUp(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (LMouseHandler* holder = capture.GetCapture()) {
        gDraggedView = plat::Ref<plat::View>();
        bMouseDown = false;
        holder->DispatchButtonUp(e);
        return;
    }
    if (bMouseDown && HandlerEnabled()) {
        bMouseDown = false;
        bool taken = pMouseHandler->DispatchButtonUp(e);
        if (bMouseDragging) {
            gDraggedView = plat::Ref<plat::View>();
            bMouseDragging = false;
            // The leave held back during the drag.
            if (!bMouseIn && pMouseHandler)
                pMouseHandler->OnMouseLeave();
        }
        if (taken)
            return;
    }
    plat::View::MouseUp(e);
}

void LCocoaViewBase::RightMouseUp(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (LMouseHandler* holder = capture.GetCapture()) {
        gDraggedView = plat::Ref<plat::View>();
        bMouseDown = false;
        holder->DispatchRightButtonUp(e);
        return;
    }
    if (bMouseDown && HandlerEnabled()) {
        bMouseDown = false;
        if (pMouseHandler->DispatchRightButtonUp(e))
            return;
    }
    plat::View::RightMouseUp(e);
}

void LCocoaViewBase::OtherMouseDown(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    int x, y;
    if (HandlerEnabled() && pMouseHandler->GetEventPoint(e, &x, &y) && pMouseHandler->OnAuxButtonDown(x, y))
        return;
    plat::View::OtherMouseDown(e);
}

void LCocoaViewBase::OtherMouseUp(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    int x, y;
    // A control that captured the mouse on the press gets the release wherever it is.
    if (LMouseHandler* holder = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture()) {
        if (holder->GetEventPoint(e, &x, &y))
            holder->OnAuxButtonUp(x, y);
        return;
    }
    if (HandlerEnabled() && pMouseHandler->GetEventPoint(e, &x, &y) && pMouseHandler->OnAuxButtonUp(x, y))
        return;
    plat::View::OtherMouseUp(e);
}

bool LCocoaViewBase::MouseDraggedCommon(const plat::Event& e)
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
    if (!pDragSource)
        for (plat::View* v = Superview(); v; v = v->Superview())
            if (auto* content = dynamic_cast<LCocoaWindowContentView*>(v)) {
                if (content->DragSource())
                    gDraggedView = content;
                break;
            }
    return pMouseHandler->DispatchMove(e);
}

void LCocoaViewBase::MouseDragged(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (!MouseDraggedCommon(e))
        plat::View::MouseDragged(e);
}

void LCocoaViewBase::RightMouseDragged(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (!MouseDraggedCommon(e))
        plat::View::RightMouseDragged(e);
}

void LCocoaViewBase::MouseMoved(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (!pWindow || !pWindow->IsAlive())
        return;
    if (BlockedByModal()) {
        plat::Window* modal = App().ModalWindow();
        LWindow* modalObject = modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        auto* owner =
            reinterpret_cast<LWindow*>(LAssociatedData::GetData(pWindow->view.get(), &kOwnerWindowKey));
        if (!modalObject || owner != modalObject)
            return;
    }
    if (HandlerEnabled()) {
        if (pMouseHandler->hoverEnabled) {
            InvalidateHoverTimer();
            plat::Ref<LCocoaViewBase> target(this);
            gHoverTimer = platform::RunLoop::AddRepeatingTimer(kHoverMilliseconds, [target] {
                target->HandleHoverTimer();
                return true;
            });
        }
        if (pMouseHandler->DispatchMove(e))
            return;
    }
    plat::View::MouseMoved(e);
}

void LCocoaViewBase::HandleHoverTimer()
{
    if (!HandlerEnabled() || !pMouseHandler->hoverEnabled)
        return; // keeps firing until a move, an exit or the view's end
    InvalidateHoverTimer();
    const plat::Event* current = App().CurrentEvent();
    int x, y;
    if (current && pMouseHandler->GetEventPoint(*current, &x, &y))
        pMouseHandler->OnMouseHover(x, y);
}

void LCocoaViewBase::MouseEntered(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (BlockedByModal())
        return;
    if (HandlerEnabled()) {
        bMouseIn = true;
        if (gDraggedView && gDraggedView.get() != this)
            return;
        if (pMouseHandler->OnMouseEnter())
            return;
    }
    plat::View::MouseEntered(e);
}

void LCocoaViewBase::MouseExited(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (BlockedByModal())
        return;
    if (HandlerEnabled()) {
        bMouseIn = false;
        if (gDraggedView && gDraggedView.get() != this)
            return;
        InvalidateHoverTimer();
        if (!bMouseDragging && pMouseHandler->OnMouseLeave())
            return;
    }
    plat::View::MouseExited(e);
}

void LCocoaViewBase::ScrollWheel(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    int x, y;
    if (HandlerEnabled() && pMouseHandler->GetEventPoint(e, &x, &y)) {
        bool taken;
        if (e.scrollingDeltaY != 0) {
            taken =
                pMouseHandler->OnMouseWheel(x, y, WheelDelta(e.scrollingDeltaY, e.hasPreciseScrollingDeltas));
        } else if (e.scrollingDeltaX != 0) {
            taken = pMouseHandler->OnMouseHWheel(x, y,
                                                 WheelDelta(e.scrollingDeltaX, e.hasPreciseScrollingDeltas));
        } else {
            plat::View::ScrollWheel(e);
            return;
        }
        // The enclosing scroll view keeps scrolling.
        if (taken && !InCustomScrollView())
            return;
    }
    plat::View::ScrollWheel(e);
}

// Keys ---------------------------------------------------------------------

bool LCocoaViewBase::HandleKeyDown(const plat::Event& e)
{
    if (IsPaintControlView()) {
        LKey key = LKey::Unpack(TranslateKeyEvent(e));
        LPaintControlInput* control = PaintControl();
        if (!control)
            return false;
        if (e.isRepeat)
            return control->OnKeyRepeat(key);
        if (control->OnKeyDown(key))
            return true;
        if (key.Modifiers() & 1)
            return false;
        uint16_t ch = LKey::GetCharacter(key);
        if (ch > 255)
            return false;
        return control->OnChar(static_cast<signed char>(ch));
    }
    if (!pKeyHandler || !IsEnabled())
        return false;
    LKey& last = LastKeyRecord();
    last = LKey::Unpack(TranslateKeyEvent(e));
    if (e.isRepeat ? pKeyHandler->OnKeyRepeat(last) : pKeyHandler->OnKeyDown(last))
        return true;
    if (last.Modifiers() & 1)
        return false;
    return pKeyHandler->OnChar(static_cast<signed char>(LKey::GetCharacter(last) & 0xFF));
}

bool LCocoaViewBase::HandleKeyUp(const plat::Event& e)
{
    if (IsPaintControlView()) {
        LPaintControlInput* control = PaintControl();
        return control && control->OnKeyUp(LKey::Unpack(TranslateKeyEvent(e)));
    }
    if (!pKeyHandler || !IsEnabled())
        return false;
    LKey key = LKey::Unpack(TranslateKeyEvent(e));
    LKey bare = LKey::Raw(key.code & ~uint32_t(kLKeyModifierMask), key.capsLock, key.shifted);
    if (bare.code != 0)
        LastKeyRecord().code &= kLKeyModifierMask;
    return e.isRepeat ? pKeyHandler->OnKeyRepeat(bare) : pKeyHandler->OnKeyUp(bare);
}

void LCocoaViewBase::KeyDown(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (HandleKeyDown(e))
        return;
    // A bare F1 nobody took, the menus' own included (they are off while a
    // modal window runs): the help of the window whose content this is.
    const bool bare = !(e.modifierFlags & (plat::kFlagCommand | plat::kFlagControl | plat::kFlagOption |
                                           plat::kFlagShift));
    if (e.keyCode == plat::kKeyF1 && bare && GetWindow() && GetWindow()->ContentView() == this)
        if (LWindow* window = GetBoundWindow(this); window && window->IsAlive()) {
            SendCommandToView(this, kCmdHelp);
            return;
        }
    plat::View::KeyDown(e);
}

void LCocoaViewBase::KeyUp(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (!HandleKeyUp(e))
        plat::View::KeyUp(e);
}

void LCocoaViewBase::FlagsChanged(const plat::Event& e)
{
    plat::Ref<plat::View> keep(this);
    if (!pKeyHandler || !IsEnabled()) {
        plat::View::FlagsChanged(e);
        return;
    }
    LKey& last = LastKeyRecord();
    uint32_t now = ModifierByte(e.modifierFlags);
    if (e.modifierFlags & plat::kFlagCapsLock)
        last.capsLock = true;
    uint32_t before = last.Modifiers();
    last.code = (last.code & ~uint32_t(kLKeyModifierMask)) | now << 16;
    // One event reports at most one modifier, in this order.
    for (uint32_t bit : {1u, 2u, 8u, 0x10u}) {
        if ((before & bit) == (now & bit))
            continue;
        LKey key = LKey::Raw(bit << 16);
        bool taken = (now & bit) ? pKeyHandler->OnKeyDown(key) : pKeyHandler->OnKeyUp(key);
        if (taken)
            return;
        break;
    }
    plat::View::FlagsChanged(e);
}

namespace {
const char kResignDoneKey = 0;
} // namespace

void SetFirstResponderResignDone(plat::Window* window, bool done)
{
    if (window)
        window->SetAssociatedValue(&kResignDoneKey, done ? 1 : 0);
}

bool FirstResponderResignDone(const plat::Window* window)
{
    return window && window->AssociatedValue(&kResignDoneKey) != 0;
}

void LoseEditControlFocus(plat::View* view)
{
    plat::Window* w = view ? view->GetWindow() : nullptr;
    if (!w || FirstResponderResignDone(w))
        return;
    plat::View* fr = w->FirstResponder();
    auto* editing = dynamic_cast<LCocoaViewBase*>(fr);
    // Text fields of the native-control layer edit themselves.
    bool editable = (editing && editing->IsEditableText()) || dynamic_cast<plat::TextField*>(fr);
    if (fr && fr != view && editable) {
        // The edit ends either way: the field commits as it resigns.
        if (!w->MakeFirstResponder(view))
            w->MakeFirstResponder(nullptr);
    }
    SetFirstResponderResignDone(w, true);
    plat::Ref<plat::Window> keep(w);
    platform::RunLoop::Post([keep] { SetFirstResponderResignDone(keep.get(), false); });
}

void DetachPaintControlsInView(plat::View* view)
{
    if (!view)
        return;
    for (auto& sub : std::vector<plat::Ref<plat::View>>(view->Subviews())) {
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
    if (capture.GetCapture() == this)
        capture.ReleaseCapture(); // never leave a dangling holder
    Detach();
}

bool LMouseHandler::GetEventPoint(const plat::Event& e, int* x, int* y) const
{
    if (!window || !view)
        return false;
    plat::Window* own = view->GetWindow();
    plat::Point p = e.location;
    if (e.window != own) {
        plat::Point screen = e.window ? e.window->ConvertPointToScreen(p) : p;
        p = own ? own->ConvertPointFromScreen(screen) : screen;
    }
    // The document of a scroll view hears points of the scroll view, so a
    // handler sees what is visible whatever the scroll offset.
    const plat::View* space = view;
    if (!own || own->ContentView() != view)
        if (auto* clip = dynamic_cast<plat::ClipView*>(view->Superview()))
            if (auto* scroll = dynamic_cast<plat::ScrollView*>(clip->Superview());
                scroll && scroll->DocumentView() == view)
                space = scroll;
    plat::Point v = space->ConvertPointFromWindow(p);
    double s = GetBackingScaleFactor(window->view.get());
    *x = int(s * v.x);
    *y = int((v.y - 1.0) * s);
    if (own && own->ContentView() == view) {
        *y += GetToolbarHeight(view);
        return v.y >= 0;
    }
    return true;
}

bool LMouseHandler::DispatchButtonUp(const plat::Event& e)
{
    int x, y;
    if (!GetEventPoint(e, &x, &y))
        return false;
    return (e.modifierFlags & kControlFlag) ? OnRButtonUp(x, y) : OnLButtonUp(x, y);
}

bool LMouseHandler::DispatchMove(const plat::Event& e)
{
    int x, y;
    return GetEventPoint(e, &x, &y) && OnMouseMove(x, y);
}

bool LMouseHandler::DispatchRightButtonUp(const plat::Event& e)
{
    int x, y;
    return GetEventPoint(e, &x, &y) && OnRButtonUp(x, y);
}

void LMouseHandler::Detach()
{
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

void LMouseHandler::Attach(LWindow* target)
{
    plat::View* v = target ? target->view.get() : nullptr;
    auto* base = dynamic_cast<LCocoaViewBase*>(v);
    if (!base) {
        window = nullptr;
        return;
    }
    window = target;
    view = base;
    if (v->AssociatedValue(&kMonitoringMarkKey) == 0) {
        base->SetMouseHandler(this);
        return;
    }
    plat::Window* bound = v->GetWindow();
    uint64_t mask = 0x40033E;
    eventMonitor =
        App().AddLocalMonitor(mask, [this, bound](const plat::Event& e) -> std::optional<plat::Event> {
            auto& app = App();
            if (!bound)
                return e;
            bool take = e.window == bound ? bound->IsEnabled() && bound->IsKeyWindow()
                                          : bound == app.MainWindow() && bound->IsEnabled() && e.window &&
                                                e.window->IsKeyWindow() && e.window != app.ModalWindow();
            if (!take || !window || !window->IsAlive())
                return e;
            const plat::Screen* main = plat::Screen::Main();
            if (!main || main->BackingScale() == 0)
                return e;
            double s = main->BackingScale();
            plat::Point m = app.MouseLocation();
            int x = int(m.x * s), y = int((main->Frame().height - m.y) * s);
            LCocoaViewBase::InvalidateHoverTimer();
            bool taken = false;
            switch (e.type) {
            case plat::EventType::LeftMouseDown:
                taken = OnLButtonDown(x, y);
                break;
            case plat::EventType::LeftMouseUp:
                taken = OnLButtonUp(x, y);
                break;
            case plat::EventType::RightMouseDown:
                taken = OnRButtonDown(x, y);
                break;
            case plat::EventType::RightMouseUp:
                taken = OnRButtonUp(x, y);
                break;
            case plat::EventType::MouseMoved:
                taken = OnMouseMove(x, y);
                break;
            case plat::EventType::MouseEntered:
                taken = OnMouseEnter();
                break;
            case plat::EventType::MouseExited:
                taken = OnMouseLeave();
                break;
            case plat::EventType::ScrollWheel:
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
            return taken ? std::nullopt : std::optional<plat::Event>(e);
        });
}

// Capture --------------------------------------------------------------------

LCocoaMouseCaptureImpl& LCocoaMouseCaptureImpl::SharedMouseCapture()
{
    static LCocoaMouseCaptureImpl* shared = new LCocoaMouseCaptureImpl;
    return *shared;
}

LMouseHandler* LCocoaMouseCaptureImpl::SetCapture(LMouseHandler* handler, LCocoaViewBase* view)
{
    LMouseHandler* previous = pMouseHandler;
    if (previous)
        ReleaseCapture();
    pMouseHandler = handler;
    view_ = view;
    uint64_t mask = 0x203FE;
    lclEvMonitor = App().AddLocalMonitor(mask, [this](const plat::Event& e) -> std::optional<plat::Event> {
        plat::Ref<plat::View> holder = view_;
        auto* v = static_cast<LCocoaViewBase*>(holder.get());
        if (!v)
            return e;
        switch (e.type) {
        case plat::EventType::LeftMouseDown:
            v->MouseDown(e);
            return std::nullopt;
        case plat::EventType::LeftMouseUp:
            v->MouseUp(e);
            return std::nullopt;
        case plat::EventType::RightMouseDown:
            v->RightMouseDown(e);
            return std::nullopt;
        case plat::EventType::RightMouseUp:
            v->RightMouseUp(e);
            return std::nullopt;
        case plat::EventType::MouseMoved:
            v->MouseMoved(e);
            return std::nullopt;
        case plat::EventType::LeftMouseDragged:
            v->MouseDragged(e);
            return std::nullopt;
        case plat::EventType::RightMouseDragged:
            v->RightMouseDragged(e);
            return std::nullopt;
        case plat::EventType::MouseEntered:
        case plat::EventType::MouseExited:
            if (e.trackingArea && e.trackingArea->Owner() == v)
                return e;
            return std::nullopt;
        case plat::EventType::CursorUpdate:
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
    view_ = plat::Ref<plat::View>();
}
