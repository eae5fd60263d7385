/*
 * Joins a view tree to a native paint control. The adapter turns the control's callbacks into
 * messages for the view window's OnInput, from where they go down the tree. In the other direction
 * the window is where climbing calls end: it converts units, holds capture and focus for the whole
 * tree, and passes commands, tips and damage to the host window or the control. Without a host,
 * conversions give 0 and commands are dropped, so AttachToHost has to come before any layout that
 * uses units.
 */
#include "toolkit/paint/views/view_window.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cmath>
#include <cstring>

using namespace viewmsg;

// ---- the paint adapter ----

void LViewPaintAdapterP::Attach(LWindow* window, int32_t id)
{
    LPaintControl::Attach(window, id);
    // Runs after the base Attach because it depends on the control's native view. Taking the first
    // responder role brings key events to the tree without a click.
    if (window && window->nsWindow && view)
        window->nsWindow->MakeFirstResponder(view.get());
}

uint32_t LViewPaintAdapterP::Send(LTypedValue& m)
{
    // The view window's destructor clears this pointer, so a callback that comes later is answered
    // as not handled.
    return viewWindow ? viewWindow->OnInput(m) : kNotHandled;
}

uint32_t LViewPaintAdapterP::SendKey(uint32_t code, const LKey& key)
{
    // The key's code inline, its flag byte in the size field.
    LTypedValue m(code, key.code, key.capsLock ? 1 : 0);
    return Send(m);
}

void LViewPaintAdapterP::OnMouseLeave()
{
    LTypedValue m(kMouseLeft, 0, 0);
    Send(m);
}

void LViewPaintAdapterP::OnMouseMove(int x, int y)
{
    LTypedValue m = LTypedValue::Point(kMouseMove, x, y);
    Send(m);
}

void LViewPaintAdapterP::OnLButtonDown(int x, int y)
{
    LTypedValue m = LTypedValue::Point(kLButtonDown, x, y);
    Send(m);
}

void LViewPaintAdapterP::OnLButtonUp(int x, int y)
{
    LTypedValue m = LTypedValue::Point(kLButtonUp, x, y);
    Send(m);
}

void LViewPaintAdapterP::OnRButtonUp(int x, int y)
{
    LTypedValue m = LTypedValue::Point(kRButtonUp, x, y);
    Send(m);
}

void LViewPaintAdapterP::OnRButtonDown(int x, int y)
{
    LTypedValue m = LTypedValue::Point(kRButtonDown, x, y);
    Send(m);
}

void LViewPaintAdapterP::OnLButtonDblClk(int x, int y)
{
    LTypedValue m = LTypedValue::Point(kLButtonDblClk, x, y);
    Send(m);
}

void LViewPaintAdapterP::OnMouseWheel(int x, int y, int delta)
{
    // The message points at this array, which lives until Send returns; a handler that wants the
    // values later has to copy them.
    int32_t record[3] = {x, y, delta};
    LTypedValue m = LTypedValue::Record(kVerticalWheel, record, 12);
    Send(m);
}

void LViewPaintAdapterP::OnMouseHWheel(int x, int y, int delta)
{
    int32_t record[3] = {x, y, delta};
    LTypedValue m = LTypedValue::Record(kHorizontalWheel, record, 12);
    Send(m);
}

bool LViewPaintAdapterP::OnKeyDown(LKey key)
{
    // Any answer other than kHandled, an error included, tells the control that the key was not
    // used.
    return SendKey(kKeyDown, key) == kHandled;
}

bool LViewPaintAdapterP::OnKeyRepeat(LKey key)
{
    return SendKey(kKeyRepeat, key) == kHandled;
}

bool LViewPaintAdapterP::OnKeyUp(LKey key)
{
    return SendKey(kKeyUp, key) == kHandled;
}

bool LViewPaintAdapterP::OnChar(signed char c)
{
    // The step through uint8_t stops sign extension: a char of -23 becomes 233 and not 0xFFFFFFE9.
    return SendKey(kChar, LKey(uint32_t(uint8_t(c)), false)) == kHandled;
}

void LViewPaintAdapterP::OnKillFocus()
{
    LTypedValue m(kFocusLostByControl, 0, 0);
    Send(m);
}

void LViewPaintAdapterP::OnSize()
{
    // This message has no record: the width travels in the value field and the height in the size
    // field, and OnInput unpacks them the same way.
    LTypedValue m(kControlResized, uint64_t(int64_t(width)), uint64_t(int64_t(height)));
    Send(m);
}

void LViewPaintAdapterP::PaintContent(LPaintContext& context)
{
    if (viewWindow)
        viewWindow->Paint(context);
}

// ---- the view window ----

LViewWindowTemplate<LPaintControlPrePaint>::LViewWindowTemplate(int32_t id) : LViewContainerScrollable(nullptr, id)
{
    // The root has no parent to adopt it, so it registers itself, and the destructor frees the
    // handle.
    handle = table->Register(this);
}

LViewWindowTemplate<LPaintControlPrePaint>::~LViewWindowTemplate()
{
    if (toolTip.tip)
        toolTip.tip->Hide();
    toolTip = BubbleTip{};
    // The adapter is cut off before the tree is taken down, so no control event reaches views that
    // are going away. The children go while the object is still a view window: their upward calls
    // then end in this class, whereas in a base destructor they would resolve to the base
    // versions.
    adapter.Detach();
    adapter.viewWindow = nullptr;
    DestroyScrollBars();
    RemoveAllChildren();
    KillAllTimers();
    table->Free(handle);
}

void LViewWindow::AttachToHost(LWindow* window, int32_t controlId)
{
    // Set before the adapter attaches, so a message sent during the attach already finds a host
    // for unit conversions.
    host = window;
    hostControlId = controlId;
    adapter.Attach(window, controlId);
}

void LViewWindow::DetachFromHost()
{
    ReleaseCapture();
    adapter.Detach();
    host = nullptr;
}

void LViewWindow::SendCommand()
{
    if (!host)
        return;
    // The flag is true just while the host's handler runs. The host is called with the control's
    // id here and with the child's own id in OnChildCommand.
    inCommand = true;
    host->OnCommand(hostControlId, 0);
    inCommand = false;
}

void LViewWindow::Notify(uint64_t extra)
{
    if (!host)
        return;
    inCommand = true;
    host->OnCommand(hostControlId, int(extra));
    inCommand = false;
}

void LViewWindow::OnChildCommand(int32_t childId, uint64_t extra)
{
    if (!host)
        return;
    inCommand = true;
    host->OnCommand(childId, int(extra));
    inCommand = false;
}

int32_t LViewWindow::UnitsToPixelsX(float units)
{
    // Adding a half before the cut rounds positive values to the nearest pixel: 1.5 units at 7
    // pixels each are 10.5 and give 11.
    return host ? int32_t(units * host->charWidthPixels + 0.5f) : 0;
}

int32_t LViewWindow::UnitsToPixelsY(float units)
{
    return host ? int32_t(units * host->charHeightPixels + 0.5f) : 0;
}

float LViewWindow::PointsToPixels(float points)
{
    if (!host)
        return 0;
    // A host without a view counts as scale 1. At scale 2, 10 points give 20, and the result is a
    // whole number even though the type is float.
    double s = host->view ? GetBackingScaleFactor(host->view.get()) : 1.0;
    return float(int32_t(points * s + 0.5));
}

bool LViewWindow::ScreenPoint(int32_t x, int32_t y, int* sx, int* sy)
{
    *sx = *sy = 0;
    if (!host || !adapter.view)
        return false;
    // Gives the control's position on screen, to which the point is added. On failure both outputs
    // are 0 and the result is false, so callers test the result and not the numbers.
    host->GetViewScreenPosition(adapter.view.get(), sx, sy);
    *sx += x;
    *sy += y;
    return true;
}

LViewBox LViewWindow::GetScreenRect()
{
    int sx, sy;
    if (!ScreenPoint(0, 0, &sx, &sy))
        return {};
    return bounds.Offset(float(sx), float(sy));
}

bool LViewWindow::SetCapture(LHandle h)
{
    // A second capture is refused until the first is released, unlike in a plain container, where
    // the new handle replaces the old. The handle stored is that of a direct child, since each
    // container on the way up passed its own.
    if (capturing)
        return false;
    captureChild = h;
    capturing = true;
    adapter.SetCapture();
    return true;
}

bool LViewWindow::ReleaseCapture()
{
    if (!capturing)
        return false;
    captureChild = GetNullView()->handle;
    capturing = false;
    LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    return true;
}

void LViewWindow::SetFocus(LHandle h, bool take)
{
    LView* old = table->Lookup(focusChild);
    // The old view hears of the loss while focusChild still names it; the new handle is stored
    // before the new view is told of its gain.
    if (focusChild && !IsSentinel(old)) {
        LTypedValue lost(kFocusLost, 0, 0);
        old->HandleEvent(lost);
    }
    if (adapter.window && adapter.window->nsWindow && adapter.view)
        adapter.window->nsWindow->MakeFirstResponder(adapter.view.get());
    // Giving up the focus stores the null view's handle, so kFocusGained then goes to the null
    // view and later keys end in DispatchToFocus as not handled.
    if (!take)
        h = GetNullView()->handle;
    focusChild = h;
    LView* now = table->Lookup(h);
    LTypedValue gained(kFocusGained, 0, 0);
    now->HandleEvent(gained);
}

uint32_t LViewWindow::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kGetHostWindow: {
        // Only into a record of the pointer's size: anything else would be
        // written past its end.
        if (m.size != 8 || !m.value) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(host));
        std::memcpy(m.Pointer(), &p, 8);
        return kHandled;
    }
    case kGetHostPaintControl: {
        if (m.size != 8 || !m.value) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        // The cast to the base comes before the conversion to an integer, because whoever reads
        // the number back as an LPaintControl pointer needs the address of exactly that base part.
        uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(static_cast<LPaintControl*>(&adapter)));
        std::memcpy(m.Pointer(), &p, 8);
        return kHandled;
    }
    case kSetBounds: {
        // The base call stores the new box first; the native control is then moved from bounds, so
        // view and control agree.
        uint32_t r = LViewContainerScrollable::HandleEvent(m);
        if (r == kHandled && host)
            LWindow::MoveControl(host, hostControlId, int(bounds.x1), int(bounds.y1), int(bounds.x2 - bounds.x1),
                                 int(bounds.y2 - bounds.y1));
        return r;
    }
    default:
        return LViewContainerScrollable::HandleEvent(m);
    }
}

uint32_t LViewWindow::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kFocusLostByControl: {
        LView* v = table->Lookup(focusChild);
        // focusChild is kept: the control lost the focus, but the tree still knows which view had
        // it.
        if (focusChild && !IsSentinel(v)) {
            LTypedValue lost(kFocusLost, 0, 0);
            v->HandleEvent(lost);
        }
        return kHandled;
    }
    case kControlResized: {
        // Written directly and not through kSetBounds, which would call MoveControl on the control
        // that has just reported its size.
        bounds.x2 = float(int32_t(int64_t(m.value)));
        bounds.y2 = float(int32_t(int64_t(m.size)));
        OnResized();
        Invalidate();
        return kHandled;
    }
    default:
        return LViewContainerScrollable::OnInput(m);
    }
}

void LViewWindow::OnDestroy()
{
    DestroyScrollBars();
    RemoveAllChildren();
}

void LViewWindow::Invalidate()
{
    adapter.InvalidateRect(int(bounds.x1), int(bounds.y1), int(bounds.x2 - bounds.x1 + 1),
                           int(bounds.y2 - bounds.y1 + 1));
}

void LViewWindow::InvalidateChildRect(const LViewBox& b)
{
    // The extra two pixels make up for cutting fractions and for the inclusive far edge: x from
    // 10.6 to 20.4 gives a start of 10 and a width of 11, which reaches past 20.4.
    adapter.InvalidateRect(int(b.x1), int(b.y1), int(b.x2 - b.x1 + 2), int(b.y2 - b.y1 + 2));
}

void LViewWindow::InvalidateChildRectUnclipped(const LViewBox& b)
{
    InvalidateChildRect(b.Offset(bounds.x1, bounds.y1));
}

void LViewWindow::InvalidateScrolledRect(int32_t, int32_t, const LViewBox& box)
{
    // The whole box is painted again; axis and delta are not used here.
    InvalidateChildRect(box);
}

void LViewWindow::ShowToolTip(const char* text, int32_t x, int32_t y)
{
    int sx, sy;
    if (ScreenPoint(x, y, &sx, &sy))
        LWindow::ShowToolTipAt(host, &toolTip, text, sx, sy);
}

void LViewWindow::HideToolTip()
{
    KillTimer(kToolTipTimer);
    if (host && toolTip.tip)
        toolTip.tip->Hide();
}

void LViewWindow::ShowBubbleTip(const char* text, int32_t x, int32_t y)
{
    int sx, sy;
    if (ScreenPoint(x, y, &sx, &sy))
        LWindow::ShowBubbleTipAt(host, text, sx, sy);
}

void LViewWindow::HideBubbleTip()
{
    KillTimer(kToolTipTimer);
    if (host)
        LWindow::HideBubbleTip(host, &host->bubbleTip);
}

void LViewWindow::Paint(LPaintContext& c)
{
    bool aa = c.antialias;
    // Smoothing is off for the background, so its edges stay hard. Context and canvas each hold
    // the setting, so both are switched and both are put back before the children paint.
    c.antialias = false;
    if (c.canvas)
        c.canvas->SetAntialias(false);
    const platform::Rect& a = c.area;
    // The fill is laid on whole pixels by cutting each edge: an area at 3.7 with width 10.6 is
    // filled from 3 to 14.
    float x = float(int32_t(a.x)), y = float(int32_t(a.y));
    c.FillRect(LGuiSolidBrush(LGuiColorAlpha{background.rgb, 255}), x, y, float(int32_t(a.x + a.width)) - x,
               float(int32_t(a.y + a.height)) - y);
    c.antialias = aa;
    if (c.canvas)
        c.canvas->SetAntialias(aa);
    // The scrolled path needs both bars and the corner; if one is absent, the children are painted
    // as in a plain container.
    if (vBar && hBar && corner)
        PaintScrolled(c);
    else
        LViewContainer::Paint(c);
}
