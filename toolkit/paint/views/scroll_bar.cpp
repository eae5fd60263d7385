/*
 * Draws the scroll bars and turns mouse input on their arrows, thumb and track into commands for
 * the container. An input handler stores the action or fraction first and then calls SendCommand;
 * the container reads that state back with kScrollBarState, scrolls, and answers with
 * kScrollBarSetPosition, which is what moves the thumb. Positions are content offsets: 0 at the
 * start and negative further on. Bounds and extent must be in place before a position is set,
 * because the thumb is computed from the track length that layout stores.
 */
#include "toolkit/paint/views/scroll_bar.h"

#include "platform/graphics/canvas.h"
#include "toolkit/paint/views/view_container.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cstring>

using namespace viewmsg;

namespace {

const LRGBColor kHighlight = LRGBColor::FromBytes(0x37, 0x38, 0x40);
const LRGBColor kGlyphEnabled = LRGBColor::FromBytes(0xC0, 0xC2, 0xC8);
const LRGBColor kGlyphDisabled = LRGBColor::FromBytes(0x87, 0x89, 0x8E);
const LRGBColor kThumbActive = LRGBColor::FromBytes(0x87, 0x89, 0x8E);
const LRGBColor kThumbIdle = LRGBColor::FromBytes(0x5E, 0x60, 0x6C);

LGuiSolidBrush Opaque(LRGBColor c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c, 255});
}

// Changes the context's flag and the canvas together so that the two agree; without a canvas just
// the flag changes.
void SetAntialias(LPaintContext& c, bool on)
{
    c.antialias = on;
    if (c.canvas)
        c.canvas->SetAntialias(on);
}

// An empty rectangle is left out instead of pulling the result towards the origin: {} with {10,
// 20, 30, 40} gives {10, 20, 30, 40}, not {0, 0, 30, 40}.
LViewBarRect Union(const LViewBarRect& a, const LViewBarRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

LViewScrollBar::LViewScrollBar(LViewContainer* parent, int32_t id) : LView(parent, id)
{
    // LayoutScrollBars makes the bar 3 units thick too, so the arrow buttons come out roughly
    // square.
    arrowLength = float(UnitsToPixelsX(3.0f));
    background.rgb = LRGBColor::FromBytes(0x37, 0x38, 0x40);
    foreground.rgb = LRGBColor::FromBytes(0x22, 0x22, 0x28);
}

LViewScrollBar::~LViewScrollBar()
{
    // The timer calls back with a pointer to this bar, so it must be stopped before the bar goes
    // away.
    repeatTimer.Stop();
}

uint32_t LViewScrollBar::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kScrollBarReset:
        // Leaves the bar at action none and fraction 0, which ScrollAlong reads as a request for
        // offset 0. LayoutScrollBars relies on that when a bar disappears.
        action = kActionNone;
        fraction = 0;
        position = 0;
        return kHandled;
    case kScrollBarSetPosition:
        SetPosition(int32_t(int64_t(m.value)));
        return kHandled;
    case kScrollBarState: {
        if (m.size != 20 || !m.value)
            return kPayloadError;
        // Five 4-byte fields in a fixed order: action at 0, extent at 4, track length at 8,
        // position at 12, fraction at 16. ScrollAlong and ShowBubbleTipAtChild read by these
        // offsets, so both sides must change together.
        char record[20];
        std::memcpy(record, &action, 4);
        std::memcpy(record + 4, &extent, 4);
        std::memcpy(record + 8, &trackLength, 4);
        std::memcpy(record + 12, &position, 4);
        std::memcpy(record + 16, &fraction, 4);
        std::memcpy(m.Pointer(), record, 20);
        return kHandled;
    }
    case kScrollBarSetExtent:
        if (!m.value)
            return kPayloadError;
        // The payload points to one float. Layout follows at once because the thumb's length and
        // both arrow states depend on the extent.
        std::memcpy(&extent, m.Pointer(), 4);
        Layout();
        return kHandled;
    default:
        return LView::HandleEvent(m);
    }
}

uint32_t LViewScrollBar::OnInput(LTypedValue& m)
{
    // The point is local to the bar; DeliverToBar translates it beforehand. A leave makes no use
    // of x and y.
    int32_t x = 0, y = 0;
    m.GetPoint(&x, &y);
    switch (m.code) {
    case kLButtonDown:
    case kLButtonDblClk:
        OnButtonDown(float(x), float(y));
        return kHandled;
    case kLButtonUp:
        OnButtonUp();
        return kHandled;
    case kMouseMove:
        OnPointerMove(float(x), float(y));
        return kHandled;
    case kMouseEntered:
        return kHandled;
    case kMouseLeft:
        OnPointerLeft();
        return kHandled;
    default:
        return kNotHandled;
    }
}

void LViewScrollBar::OnRepeatTimer()
{
    // The first firing comes kRepeatDelay after the press, and each firing restarts the timer with
    // the shorter kRepeatInterval. If the action has ended in the meantime, nothing is sent and
    // the chain stops here.
    if (action != kActionBack && action != kActionForward)
        return;
    SendCommand();
    repeatTimer.Start(kRepeatInterval);
}

LViewBarRect LViewScrollBar::PartRect(int32_t part) const
{
    switch (part) {
    case kPartThumb:
        return thumb;
    case kPartBack:
        return backArrow;
    case kPartForward:
        return forwardArrow;
    default:
        // kPartNone yields an empty rectangle, which Union and RedrawLocal skip, so callers may
        // pass it without a test.
        return {};
    }
}

void LViewScrollBar::RedrawLocal(const LViewBarRect& r)
{
    if (r.IsEmpty())
        return;
    InvalidateRectUnclipped({r.left + bounds.x1, r.top + bounds.y1, r.right + bounds.x1, r.bottom + bounds.y1});
}

void LViewScrollBar::Redraw(const LViewBarRect& a, const LViewBarRect& b)
{
    RedrawLocal(Union(a, b));
}

void LViewScrollBar::OnButtonDown(float x, float y)
{
    // The action is set before SendCommand because the container reads it back to choose the
    // scroll distance. Grabbing the thumb sends nothing until the pointer moves.
    int32_t part = kPartNone;
    if (thumb.Contains(x, y)) {
        action = kActionDrag;
        dragStartX = x;
        dragStartY = y;
        // The press point and the thumb as it was then are the fixed reference for the whole drag.
        // The capture makes the container route moves here even when the pointer is off the bar.
        dragStartThumb = thumb;
        SetCapture(handle);
        part = kPartThumb;
    } else if (backArrow.Contains(x, y)) {
        action = kActionBack;
        SendCommand();
        repeatTimer.Start(kRepeatDelay);
        part = kPartBack;
    } else if (forwardArrow.Contains(x, y)) {
        action = kActionForward;
        SendCommand();
        repeatTimer.Start(kRepeatDelay);
        part = kPartForward;
    } else {
        // Between the back arrow and the thumb pages back; whatever else is left pages forward.
        // With the arrow ending at 15 and the thumb at 80 to 120, y = 40 pages back and y = 150
        // forward. Paging starts no timer, so it does not repeat.
        bool back = backArrow.bottom <= y && y <= thumb.top && 0 <= x && x <= bounds.Width();
        action = back ? kActionPageBack : kActionPageForward;
        SendCommand();
    }
    if (part != kPartNone)
        RedrawLocal(PartRect(part));
}

// The same steps as the vertical form, with the track test taken along x and the cross check
// against the height.
void LViewHorizontalScrollBar::OnButtonDown(float x, float y)
{
    int32_t part = kPartNone;
    if (thumb.Contains(x, y)) {
        action = kActionDrag;
        dragStartX = x;
        dragStartY = y;
        dragStartThumb = thumb;
        SetCapture(handle);
        part = kPartThumb;
    } else if (backArrow.Contains(x, y)) {
        action = kActionBack;
        SendCommand();
        repeatTimer.Start(kRepeatDelay);
        part = kPartBack;
    } else if (forwardArrow.Contains(x, y)) {
        action = kActionForward;
        SendCommand();
        repeatTimer.Start(kRepeatDelay);
        part = kPartForward;
    } else {
        bool back = backArrow.right <= x && x <= thumb.left && 0 <= y && y <= bounds.Height();
        action = back ? kActionPageBack : kActionPageForward;
        SendCommand();
    }
    if (part != kPartNone)
        RedrawLocal(PartRect(part));
}

void LViewScrollBar::OnButtonUp()
{
    int32_t part = kPartNone;
    // What to undo follows from the stored action, not from where the pointer is now, since the
    // button may come up away from the part that was pressed.
    if (action == kActionBack || action == kActionForward) {
        repeatTimer.Stop();
        part = action == kActionBack ? kPartBack : kPartForward;
    } else if (action == kActionDrag) {
        ReleaseCapture();
        part = kPartThumb;
    }
    action = kActionNone;
    if (part != kPartNone)
        RedrawLocal(PartRect(part));
}

void LViewScrollBar::OnPointerLeft()
{
    // The action stays until the button comes up.
    repeatTimer.Stop();
    // PartRect needs the old hoverPart, so the field is cleared afterwards. Coming back over a
    // held arrow does not restart the repeat.
    if (hoverPart != kPartNone)
        RedrawLocal(PartRect(hoverPart));
    hoverPart = kPartNone;
}

void LViewScrollBar::LayoutAlong(bool horizontal)
{
    float w = bounds.Width(), h = bounds.Height();
    float a = arrowLength;
    if (horizontal) {
        backArrow = {0, 0, a, h};
        forwardArrow = {w - a, 0, w, h};
        // The track length is the whole bar, arrows included, because it stands for the visible
        // length of the content.
        trackLength = w;
    } else {
        backArrow = {0, 0, w, a};
        forwardArrow = {0, h - a, w, h};
        trackLength = h;
    }
    float t = trackLength;
    if (t <= 0)
        return;
    // A zero extent leaves here with the previous thumb kept, which also protects the division by
    // extent below.
    extentRatio = extent / t;
    if (!(extentRatio > 0))
        return;
    proportion = std::min(1.0f, t / extent);
    // Example, vertical: track 200, arrows 15, extent 800 and fraction 0.5 give proportion 0.25,
    // usable 170 and length 42.5. The thumb then starts at 127.5 * 0.5 + 15 = 78.75.
    float usable = t - 2 * a;
    float length = proportion * usable;
    if (!horizontal) {
        // Never shorter than an arrow button, unless the track is.
        length = std::max(std::min(a, usable), proportion * usable);
        // Stores the enlarged proportion so that SetPositionAlong arrives at the same length. With
        // extent 20000 the 1.7 grows to 15, and the proportion becomes 15 / 170.
        if (usable > 0)
            proportion = length / usable;
    }
    float start = (usable - length) * fraction + a;
    thumb = horizontal ? LViewBarRect{start, 0, start + length, h} : LViewBarRect{0, start, w, start + length};
    canGoBack = horizontal ? position < 0 : fraction > 0;
    canGoForward = position > float(-int32_t(extent - t));
    if (horizontal)
        Invalidate();
    else
        InvalidateUnclipped();
}

void LViewScrollBar::SetPositionAlong(bool horizontal, int32_t p)
{
    // Takes a content offset and moves the thumb without resizing it. With extent 800 and track
    // 200 the range is 600, so p = -150 gives fraction 0.25; p = -600 turns the forward arrow off.
    LViewBarRect oldThumb = thumb;
    bool oldBack = canGoBack, oldForward = canGoForward;
    position = float(p);
    int32_t range = int32_t(extent - trackLength);
    fraction = range != 0 ? float(p) / float(-range) : 0.0f;
    canGoBack = p < 0;
    canGoForward = p > -range;

    float a = arrowLength, t = trackLength;
    float usable = t - 2 * a;
    float length = proportion * usable;
    float start = (usable - length) * fraction + a;
    float lo = horizontal ? 0 : a;
    float hi = horizontal ? t : t - a;
    // The lower limit is applied last, so it wins when the thumb is longer than the space.
    start = std::max(lo, std::min(start, hi - length));
    if (horizontal) {
        float len = thumb.right - thumb.left;
        thumb.left = start;
        thumb.right = start + len;
    } else {
        float len = thumb.bottom - thumb.top;
        thumb.top = start;
        thumb.bottom = start + len;
    }

    // Covers where the thumb was, where it is now and where it was grabbed. Until a first drag
    // dragStartThumb is empty and Union skips it.
    LViewBarRect damage = Union(Union(oldThumb, thumb), dragStartThumb);
    // An arrow is repainted when its enabled state flips, as that changes its glyph colour and
    // fill.
    if (oldBack != canGoBack)
        damage = Union(damage, backArrow);
    if (oldForward != canGoForward)
        damage = Union(damage, forwardArrow);
    RedrawLocal(damage);
}

void LViewScrollBar::PointerMoveAlong(bool horizontal, float x, float y)
{
    if (action == kActionDrag) {
        float along = horizontal ? x : y;
        float startAlong = horizontal ? dragStartX : dragStartY;
        float backInner = horizontal ? backArrow.right : backArrow.bottom;
        float forwardInner = horizontal ? forwardArrow.left : forwardArrow.top;
        float thumbStart = horizontal ? dragStartThumb.left : dragStartThumb.top;
        float thumbEnd = horizontal ? dragStartThumb.right : dragStartThumb.bottom;
        // Measured from the press rather than from the previous move, so overshooting an end and
        // coming back leaves no drift between pointer and thumb.
        float d = along - startAlong;
        d = std::min(d, forwardInner - thumbEnd);
        d = std::max(d, backInner - thumbStart);
        float newStart = thumbStart + d;
        // Room is the distance the thumb can travel. With 127.5 of room, a thumb dragged 63.75
        // from the back arrow gives fraction 0.5. The thumb itself moves when the container
        // answers with the position.
        float room = trackLength - 2 * arrowLength - (thumbEnd - thumbStart);
        fraction = room > 0 ? (newStart - backInner) / room : 0.0f;
        SendCommand();
    }
    int32_t part = backArrow.Contains(x, y)      ? kPartBack
                   : forwardArrow.Contains(x, y) ? kPartForward
                   : thumb.Contains(x, y)        ? kPartThumb
                                                 : kPartNone;
    // Redraws on a change of part, not on each move; one rectangle covers both the part left and
    // the part entered.
    if (part != hoverPart) {
        Redraw(PartRect(hoverPart), PartRect(part));
        hoverPart = part;
    }
}

void LViewScrollBar::PaintBar(LPaintContext& c, bool horizontal)
{
    float ox = bounds.x1, oy = bounds.y1;
    auto fill = [&](const LViewBarRect& r, LRGBColor colour) {
        c.FillRect(Opaque(colour), r.left + ox, r.top + oy, r.right - r.left, r.bottom - r.top);
    };
    SetAntialias(c, false);
    // Bounds are relative to the container, so the caller must have its origin set on the canvas;
    // ox and oy add the bar's own place.
    c.FillRect(Opaque(background.rgb), ox, oy, bounds.Width(), bounds.Height());

    // A pressed arrow stays lit when the pointer has slid off it, until the button comes up.
    bool backLit = hoverPart == kPartBack || action == kActionBack;
    bool forwardLit = hoverPart == kPartForward || action == kActionForward;
    if (canGoBack)
        fill(backArrow, backLit ? kHighlight : background.rgb);
    if (canGoForward)
        fill(forwardArrow, forwardLit ? kHighlight : background.rgb);

    auto glyph = [&](bool enabled, float x1, float y1, float x2, float y2, float x3, float y3) {
        c.FillTriangle(Opaque(enabled ? kGlyphEnabled : kGlyphDisabled), int(x1 + ox), int(y1 + oy), int(x2 + ox),
                       int(y2 + oy), int(x3 + ox), int(y3 + oy));
    };
    float bcx = (backArrow.left + backArrow.right) * 0.5f, bcy = (backArrow.top + backArrow.bottom) * 0.5f;
    float fcx = (forwardArrow.left + forwardArrow.right) * 0.5f;
    float fcy = (forwardArrow.top + forwardArrow.bottom) * 0.5f;
    if (horizontal) {
        // A quarter of the bar's thickness sets the glyph size. In a 16 by 16 arrow q is 4, so the
        // back triangle has its tip at x = 6 and its base at x = 10, from y = 4 to 12.
        float q = (backArrow.bottom - backArrow.top) / 4;
        glyph(canGoBack, bcx - q / 2, bcy, bcx + q / 2, bcy - q, bcx + q / 2, bcy + q);
        glyph(canGoForward, fcx + q / 2, bcy, fcx - q / 2, bcy - q, fcx - q / 2, bcy + q);
    } else {
        float q = (backArrow.right - backArrow.left) / 4;
        glyph(canGoBack, bcx, bcy - q / 2, bcx + q, bcy + q / 2, bcx - q, bcy + q / 2);
        glyph(canGoForward, bcx, fcy + q / 2, bcx + q, fcy - q / 2, bcx - q, fcy - q / 2);
    }

    // With nowhere to scroll, no thumb is drawn. The 2-pixel inset is made on a copy, so hit tests
    // still use the full thickness.
    if (canGoBack || canGoForward) {
        LViewBarRect r = thumb;
        if (horizontal) {
            r.top += 2;
            r.bottom -= 2;
        } else {
            r.left += 2;
            r.right -= 2;
        }
        bool active = hoverPart == kPartThumb || action == kActionDrag;
        fill(r, active ? kThumbActive : kThumbIdle);
    }
    // Antialiasing is left on, whatever it was on entry.
    SetAntialias(c, true);
}

void LViewFilledRect::Paint(LPaintContext& c)
{
    SetAntialias(c, false);
    c.FillRect(Opaque(background.rgb), bounds.x1, bounds.y1, bounds.Width(), bounds.Height());
    SetAntialias(c, true);
}
