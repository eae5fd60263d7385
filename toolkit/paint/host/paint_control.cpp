/*
 * Binds a custom-drawn control to one native view and carries events between them. Attaching
 * installs the mouse forwarder and a scale observer and reads the size; Detach undoes this and
 * also runs before a new Attach and on destruction. In between, the forwarder and the host view
 * turn mouse, size, visibility, focus and paint events into the control's virtual methods.
 * Controls count in device pixels and views in points, so sizes and rectangles are converted here.
 * The control holds a reference to the view, while the view has only a plain pointer back, which
 * must be cleared before the control goes.
 */
#include "toolkit/paint/host/paint_control.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

// Mouse forwarder --------------------------------------------------------------

bool LPaintControlMouseForwarder::OnMouseEnter()
{
    owner->OnMouseEnter();
    return true;
}

bool LPaintControlMouseForwarder::OnMouseLeave()
{
    owner->OnMouseLeave();
    // The hover handler is optional and hears of the exit after the control's own leave method has
    // run.
    if (owner->hoverHandler)
        owner->hoverHandler->OnHoverExit();
    return true;
}

bool LPaintControlMouseForwarder::OnLButtonDown(int x, int y)
{
    owner->OnLButtonDown(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnLButtonDblClk(int x, int y)
{
    owner->OnLButtonDblClk(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnLButtonUp(int x, int y)
{
    owner->OnLButtonUp(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnRButtonUp(int x, int y)
{
    owner->OnRButtonUp(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnRButtonDown(int x, int y)
{
    owner->OnRButtonDown(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnAuxButtonDown(int x, int y)
{
    owner->OnAuxButtonDown(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnAuxButtonUp(int x, int y)
{
    owner->OnAuxButtonUp(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnMouseMove(int x, int y)
{
    bool captured = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture() == this;
    // With a width of 200, x = 199 is passed on and x = 200 is reported as unhandled. Under
    // capture, a drag keeps receiving moves beyond the edges, negative coordinates included.
    if (!captured && !(x >= 0 && x < owner->width && y >= 0 && y < owner->height))
        return false;
    owner->OnMouseMove(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnMouseHover(int x, int y)
{
    owner->OnMouseHover(x, y);
    return true;
}

bool LPaintControlMouseForwarder::OnMouseWheel(int x, int y, int delta)
{
    owner->OnMouseWheel(x, y, delta);
    return true;
}

bool LPaintControlMouseForwarder::OnMouseHWheel(int x, int y, int delta)
{
    owner->OnMouseHWheel(x, y, delta);
    return true;
}

// Paint control ----------------------------------------------------------------

LPaintControl::LPaintControl() = default;

LPaintControl::~LPaintControl()
{
    // A virtual call in a destructor stops at this class, so a subclass that overrides Detach must
    // do its own part in its own destructor.
    Detach();
}

void LPaintControl::Attach(LWindow* target, int32_t id)
{
    // The old binding goes first, so a failed lookup leaves the control unbound. A view that has
    // the id but is not a paint control host casts to null and counts as not found.
    Detach();
    platform::View* found = target && target->view ? LControl::Find(target->view.get(), id) : nullptr;
    AttachToHost(target, dynamic_cast<LCocoaPaintControlImpl*>(found));
}

void LPaintControl::AttachToHost(LWindow* target, LCocoaPaintControlImpl* host)
{
    if (!host || !target)
        return;
    view = platform::Ref<platform::View>(host);
    window = target;
    host->SetPaintControl(this);
    backingScale = std::max(1.0, GetBackingScaleFactor(target->view.get()));
    if (!host->IgnoresMouseEvents()) {
        mouseHandler.window = target;
        mouseHandler.view = host;
        host->SetMouseHandler(&mouseHandler);
    }
    UpdateSizeFromView();
    // The callback captures this, so the observer must not outlive the binding. On a change the
    // control is told first and the size is read afterwards, so OnBackingScaleChanged still sees
    // the old width and height.
    backingObserver_ = std::make_unique<LBackingScaleObserver>(host, &backingScale, [this](double scale) {
        OnBackingScaleChanged(scale);
        UpdateSizeFromView();
    });
}

namespace {

// The common start of the two scale set-ups; false when there is nothing to do.
bool BeginLogicalScale(LPaintContext& context, double w, double h, float* x, float* y, int32_t mode)
{
    if (w == 0 || h == 0 || !context.canvas)
        return false;
    platform::Affine m = context.canvas->GetCTM();
    // The matrix applied to (1, 1): a scale of 2 with an offset of 10 gives 12.
    if (x)
        *x = float(m.a + m.c + m.tx);
    if (y)
        *y = float(m.b + m.d + m.ty);
    if (mode == 0 || mode == 2) {
        // The inverse cancels the current transform, scale included, and only its origin is put
        // back. With tx = 10 and ty = 500, the logical point (0, 0) lands on device (10, 499) and
        // (0, 5) on (10, 494). Other modes build on the transform already in place.
        context.canvas->ConcatCTM(m.Inverted());
        context.canvas->Translate(m.tx, m.ty - 1);
        context.canvas->Scale(1, -1);
    }
    return true;
}

bool Uniform(int32_t mode)
{
    return mode == 2 || mode == 3;
}

} // namespace

void LPaintControl::SetUnitScale(float w, float h, LPaintContext& context, float* x, float* y, int32_t mode)
{
    if (!BeginLogicalScale(context, w, h, x, y, mode))
        return;
    if (Uniform(mode)) {
        // For 200 by 100, the uniform scale is 0.01 on both axes; otherwise it is 0.005 across and
        // 0.01 down.
        double s = 1.0 / std::min(w, h);
        context.canvas->Scale(s, s);
    } else {
        context.canvas->Scale(1.0 / w, 1.0 / h);
    }
}

void LPaintControl::SetLogicalScale(LPaintContext& context, int32_t w, int32_t h, float* x, float* y,
                                    int32_t mode)
{
    if (!BeginLogicalScale(context, w, h, x, y, mode))
        return;
    if (Uniform(mode)) {
        // The control's shorter side over the larger unit count, so the w by h area fits whatever
        // its shape. A 400 by 200 control with 100 by 50 units gets 2 here and 4 on each axis in
        // the other branch. The cast avoids integer division.
        double s = double(std::min(width, height)) / std::max(w, h);
        context.canvas->Scale(s, s);
    } else {
        context.canvas->Scale(double(width) / w, double(height) / h);
    }
}

void LPaintControl::GetDeviceScale(LPaintContext& context, float* x, float* y)
{
    if (!context.canvas)
        return;
    // A plain scale of 2 yields 0.5. Both pointers are required here, and neither is written when
    // there is no canvas.
    platform::Affine m = context.canvas->GetCTM();
    *x = float(1.0 / (m.a + m.c));
    *y = float(1.0 / (m.b + m.d));
}

void LPaintControl::Detach()
{
    // Goes first so that no scale callback arrives while the binding is half undone.
    backingObserver_.reset();
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // Another control's capture must survive this one's unbinding.
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
    mouseHandler.Detach();
    // The host may have been given to another control since; its pointer is cleared only while it
    // still names this one.
    if (auto* host = dynamic_cast<LCocoaPaintControlImpl*>(view.get());
        host && host->GetPaintControl() == this)
        host->SetPaintControl(nullptr);
    view = platform::Ref<platform::View>();
    window = nullptr;
}

void LPaintControl::UpdateSizeFromView()
{
    if (!view || !window) {
        width = height = 0;
        return;
    }
    double s = GetBackingScaleFactor(window->view.get());
    platform::Rect b = view->Bounds();
    // Fractions are cut off, and OnSize is not called from here.
    width = int32_t(b.width * s);
    height = int32_t(b.height * s);
}

void LPaintControl::InvalidateRect(int x, int y, int w, int h)
{
    // Pixels of the control to the view's points.
    if (!window || !view || w <= 0 || h <= 0)
        return;
    // At scale 2 the pixel rectangle (20, 10, 100, 50) becomes (10, 5, 50, 25) in points.
    double s = backingScale > 0 ? backingScale : 1.0;
    view->SetNeedsDisplayInRect({x / s, y / s, w / s, h / s});
}

void LPaintControl::Redraw()
{
    if (window && view)
        view->SetNeedsDisplay(true);
}

void LPaintControl::SetCapture()
{
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (capture.GetCapture() == &mouseHandler)
        return;
    // The capture is held in the forwarder's name, not the control's, so HasCapture, Detach and
    // the forwarder's move test all compare against the forwarder.
    capture.SetCapture(&mouseHandler, dynamic_cast<LCocoaViewBase*>(view.get()));
}

bool LPaintControl::HasCapture() const
{
    return LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture() == &mouseHandler;
}

// Host view --------------------------------------------------------------------

LCocoaPaintControlImpl::LCocoaPaintControlImpl(platform::Rect frame, int32_t id, LWindow* window)
    : LCocoaViewBase(frame, window)
{
    SetTag(id);
}

LCocoaPaintControlImpl::~LCocoaPaintControlImpl()
{
    pPaintControl = nullptr;
}

void LCocoaPaintControlImpl::SetFrame(const platform::Rect& frame)
{
    LCocoaViewBase::SetFrame(frame);
    if (!pPaintControl || !pPaintControl->window || pPaintControl->scrollHosted)
        return;
    double s = GetBackingScaleFactor(pPaintControl->window->view.get());
    // Rounds to whole pixels: 100.3 points at scale 2 make 201. OnSize follows only when the pixel
    // size differs, so merely moving the view does not trigger it.
    int32_t w = int32_t(frame.width * s + 0.5), h = int32_t(frame.height * s + 0.5);
    if (w != pPaintControl->width || h != pPaintControl->height) {
        pPaintControl->width = w;
        pPaintControl->height = h;
        pPaintControl->OnSize();
    }
}

void LCocoaPaintControlImpl::DidHide()
{
    if (pPaintControl)
        pPaintControl->OnShow(false);
}

void LCocoaPaintControlImpl::DidUnhide()
{
    if (pPaintControl)
        pPaintControl->OnShow(true);
}

namespace {

bool WindowValid(const LWindow* w)
{
    // This reads the window object, so a stale pointer must be ruled out beforehand, as DrawRect
    // does with its Superview test.
    return w && w->IsAlive();
}

// A rounded rectangle one pixel inside the w x h pixel bounds.
void ClipToInsetRoundRect(platform::Canvas& canvas, double bw, double bh, double r)
{
    const double pi = 3.14159265358979323846;
    // The path runs from 1 to bw - 1 and 1 to bh - 1. For 100 by 40 with radius 5, the top edge
    // goes from x = 6 to 94 and the first arc is centred on (94, 6). Twice the radius must fit
    // into both inner sides, or the edges would run backwards.
    double w = bw - 1, h = bh - 1;
    canvas.BeginPath();
    canvas.MoveTo(r + 1, 1);
    canvas.LineTo(w - r, 1);
    canvas.Arc(w - r, r + 1, r, -pi / 2, 0, false);
    canvas.LineTo(w, h - r);
    canvas.Arc(w - r, h - r, r, 0, pi / 2, false);
    canvas.LineTo(r + 1, h);
    canvas.Arc(r + 1, h - r, r, pi / 2, pi, false);
    canvas.LineTo(1, r + 1);
    canvas.Arc(r + 1, r + 1, r, pi, -pi / 2, false);
    canvas.ClosePath();
    canvas.Clip();
}

} // namespace

void LCocoaPaintControlImpl::DrawRect(const platform::Rect& dirty, platform::Canvas* canvas)
{
    // Removed with its window object, whose pointer is then stale, while the
    // native widget may still be asked to draw once.
    if (!Superview())
        return;
    if (!WindowValid(pWindow) || !pWindow->isOpen)
        return;
    platform::Rect b = Bounds();
    // The background is filled in points, before any scaling and before the control is looked up,
    // so an opaque view without a control is still painted.
    if (IsOpaque() && canvas) {
        platform::Colour fill = pWindow->darkTheme
                                    ? platform::Colour{kDarkViewBackground[0] / 255.0, kDarkViewBackground[1] / 255.0,
                                                       kDarkViewBackground[2] / 255.0, 1.0}
                                    : platform::GetSystemColour(platform::SystemColour::WindowBackground);
        canvas->SaveState();
        canvas->SetFillColour(fill);
        canvas->FillRect({0, 0, b.width, b.height});
        canvas->RestoreState();
    }
    LPaintControl* control = pPaintControl;
    if (!control || !WindowValid(control->window) || !control->view)
        return;
    if (!canvas) {
        control->OnPaintWithoutContext();
        return;
    }
    double s = GetBackingScaleFactor(pWindow->view.get());
    platform::Rect r = dirty;
    canvas->SaveState();
    if (s > 1.0) {
        canvas->Scale(1 / s, 1 / s);
        // The dirty rectangle has to grow as the canvas units shrink: at scale 2, a width of 10
        // points becomes 20.
        r = {r.x * s, r.y * s, r.width * s, r.height * s};
    }
    {
        // The inner block destroys the context before RestoreState, while the canvas state it was
        // set up with still holds.
        LPaintContext context;
        context.canvas = canvas;
        context.view = {this, b.width, b.height, s, {}};
        // Moves the dirty area into the control's own coordinates: x = 50 with an offset of 30
        // becomes 20.
        context.area = {r.x - control->GetOffsetX(), r.y - control->GetOffsetY(), r.width, r.height};
        context.baseTransform = canvas->GetCTM();
        if (control->dimWhenDisabled && !IsEnabled()) {
            context.globalAlpha = 0.5f;
            canvas->SetAlpha(0.5);
        }
        // The lower limit of 1 matches the scaling above, which is skipped at 1 or less, so box
        // and radius are in the units now in force. The clip lasts until RestoreState.
        if (control->cornerRadius != 0)
            ClipToInsetRoundRect(*canvas, b.width * std::max(s, 1.0), b.height * std::max(s, 1.0),
                                 control->cornerRadius);
        control->Paint(context);
    }
    canvas->RestoreState();
}

bool LCocoaPaintControlImpl::BecomeFirstResponder()
{
    bool accepted = LCocoaViewBase::BecomeFirstResponder();
    // The control hears of the focus only once the base class has accepted the change; a refusal
    // passes silently. Losing the focus works the same way.
    if (accepted && WindowValid(pWindow) && pPaintControl)
        pPaintControl->OnSetFocus();
    return accepted;
}

bool LCocoaPaintControlImpl::ResignFirstResponder()
{
    bool accepted = LCocoaViewBase::ResignFirstResponder();
    if (accepted && WindowValid(pWindow) && pPaintControl)
        pPaintControl->OnKillFocus();
    return accepted;
}

void AddPaintControlHost(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    // The host starts with no control and no area: it needs a frame to become visible and an
    // Attach with the same id to get its content.
    auto host = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{}, id, window);
    window->view->AddSubview(host.get());
}
