/*
 * Scrolls a container's children by two integer offsets and runs the two bars and the corner that
 * go with them. A bar's command reaches OnChildCommand, ScrollAlong turns the bar's state into an
 * offset, and SetOffset clamps and stores it, tells the bar and invalidates. Mouse input is tried
 * on the bars first, in the container's own coordinates, and otherwise goes to the children in
 * content coordinates, which differ by the offsets. The bars are reached through handles that
 * resolve to a sentinel once freed. LayoutScrollBars has to run after the content or the bounds
 * change, since it refreshes the content bounds that the offset limits use.
 */
#include "toolkit/paint/views/scroll_container.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace viewmsg;

LViewContainerScrollableTemplate<LPaintControlPrePaint>::LViewContainerScrollableTemplate(LViewContainer* parent,
                                                                                          int32_t id)
    : LViewContainer(parent, id)
{
}

LViewContainerScrollableTemplate<LPaintControlPrePaint>::~LViewContainerScrollableTemplate()
{
    // When all three views exist this deletes them and nulls the pointers, so the loop below finds
    // nothing left to do.
    DestroyScrollBars();
    // A bar left alone by a partial creation is still ours.
    for (LView** v : {reinterpret_cast<LView**>(&vBar), reinterpret_cast<LView**>(&hBar), &corner}) {
        if (*v) {
            table->Free((*v)->handle);
            delete *v;
            *v = nullptr;
        }
    }
}

void LViewContainerScrollable::OnCreate()
{
    // A second creation replaces the bars rather than leaking them.
    DestroyScrollBars();
    auto make = [this](LView* v, LHandle* h) {
        // Each view is registered so that it can be looked up by handle, and starts hidden until
        // LayoutScrollBars decides which bars are needed.
        v->parent = this;
        v->visible = false;
        v->handle = table->Register(v);
        *h = v->handle;
    };
    // OnChildCommand recognises the bars by id + 1 and id + 2, so these numbers must match there
    // and must not be used for children.
    vBar = new LViewVerticalScrollBar(this, id + 1);
    make(vBar, &vBarHandle);
    hBar = new LViewHorizontalScrollBar(this, id + 2);
    make(hBar, &hBarHandle);
    corner = new LViewFilledRect(this, id + 3);
    make(corner, &cornerHandle);
    // Channels are 16 bits wide with the 8-bit value in the high byte, three of them making the
    // 6-byte payload.
    uint16_t rgb[3] = {65 << 8, 67 << 8, 76 << 8};
    LTypedValue colour = LTypedValue::Record(kSetBackground, rgb, 6);
    corner->HandleEvent(colour);
}

void LViewContainerScrollable::DestroyScrollBars()
{
    // Acts on a complete set or not at all; the destructor deals with a partial one.
    if (!vBar || !hBar || !corner)
        return;
    for (LView** v : {reinterpret_cast<LView**>(&vBar), reinterpret_cast<LView**>(&hBar), &corner}) {
        // The handle is read from the view, so it is freed before the delete. Freeing advances the
        // slot's generation, and any copy of the handle then resolves to the sentinel.
        table->Free((*v)->handle);
        delete *v;
        *v = nullptr;
    }
    vBarHandle = hBarHandle = cornerHandle = 0;
    // Painting and move routing dereference the bar pointers when these flags are set, so the
    // flags must not outlive the bars.
    vBarShown = hBarShown = false;
}

void LViewContainerScrollable::OnDestroy()
{
    DestroyScrollBars();
    RemoveAllChildren();
}

// ---- geometry ----

LViewBox LViewContainerScrollable::ClientRect()
{
    // Stays in the parent's coordinates, like bounds. The bars lie along the right and bottom
    // edges, so 300 by 200 at the origin with 12-pixel bars leaves 0, 0, 288, 188.
    LViewBox r = bounds;
    if (vBarShown)
        r.x2 -= float(BarThickness());
    if (hBarShown)
        r.y2 -= float(BarThickness());
    return r;
}

void LViewContainerScrollable::NeedsScrollBars(bool* vertical, bool* horizontal)
{
    // Each bar takes room from the other axis, so one can force the other. In a 100 by 100 view
    // with 10-pixel bars, content of 95 by 105 needs the vertical bar; that leaves a width of 90,
    // so the horizontal one is needed too. The vertical answer needs no second look, because the
    // late horizontal case arises when it is already true.
    float cw = contentBounds.Width(), ch = contentBounds.Height();
    float w = bounds.Width(), h = bounds.Height();
    float t = float(BarThickness());
    *horizontal = cw > w;
    if (*horizontal)
        h -= t;
    *vertical = ch > h;
    if (*vertical && !*horizontal)
        *horizontal = cw > w - t;
}

void LViewContainerScrollable::ComputeContentBounds()
{
    LViewBox box;
    for (LView* child : children) {
        if (!child->visible || child->IsEmpty())
            continue;
        // The first child that counts replaces the empty box, so the origin is not drawn in and
        // the content may start at a non-zero edge. SetOffset takes its limits from there.
        box = box.IsEmpty() ? child->bounds : box.Union(child->bounds);
    }
    // Added even when no child counted.
    box.y2 += float(bottomMargin);
    contentBounds = box;
}

// ---- offsets ----

void LViewContainerScrollable::SetOffset(bool vertical, int32_t v)
{
    float lo = vertical ? contentBounds.y1 : contentBounds.x1;
    float hi = vertical ? contentBounds.y2 : contentBounds.x2;
    bool otherBar = vertical ? hBarShown : vBarShown;
    float visible = (vertical ? bounds.Height() : bounds.Width()) - (otherBar ? float(BarThickness()) : 0.0f);
    // Offsets are negated content positions, so the allowed range is -bottom to -top. Content from
    // 0 to 800 in a 200-pixel view gives 0 and 600: a request for 50 becomes 0 and -700 becomes
    // -600. Content that fits makes bottom equal top, which pins the offset.
    int32_t top = int32_t(lo);
    int32_t bottom = std::max(int32_t(hi - visible), top);
    int32_t value = v;
    if (value > -top)
        value = -top;
    if (value <= -bottom)
        value = -bottom;
    // A reference to the member for the chosen axis, so the assignment below changes the container
    // itself.
    int32_t& offset = vertical ? contentOffsetY : contentOffsetX;
    int32_t old = offset;
    offset = value;
    LView* bar = table->Lookup(vertical ? vBarHandle : hBarHandle);
    if (IsSentinel(bar))
        return;
    // The bar receives the clamped value, not the requested one. Widening through int64_t keeps
    // the sign, which the receiver restores by narrowing.
    LTypedValue position(kScrollBarSetPosition, uint64_t(int64_t(value)), 0);
    bar->HandleEvent(position);
    float client[4] = {};
    LTypedValue ask = LTypedValue::Record(kGetClientRect, client, 16);
    HandleEvent(ask);
    // The axis is 0 for vertical and 1 for horizontal, and the delta is the movement that really
    // took place, 0 if the clamp cancelled it. The client rectangle goes through
    // InvalidateScrolledRect unchanged.
    InvalidateScrolledRect(vertical ? 0 : 1, value - old, {client[0], client[1], client[2], client[3]});
}

void LViewContainerScrollable::ScrollAlong(bool vertical)
{
    LView* bar = table->Lookup(vertical ? vBarHandle : hBarHandle);
    if (IsSentinel(bar))
        return;
    // Reads the bar's state record by the offsets its kScrollBarState case writes; the position at
    // offset 12 is not needed, as the container's own offset is used.
    char record[20] = {};
    LTypedValue ask = LTypedValue::Record(kScrollBarState, record, 20);
    if (bar->HandleEvent(ask) != kHandled)
        return;
    int32_t action;
    float extent, track, fraction;
    std::memcpy(&action, record, 4);
    std::memcpy(&extent, record + 4, 4);
    std::memcpy(&track, record + 8, 4);
    std::memcpy(&fraction, record + 16, 4);
    float range = std::max(extent - track, 0.0f);
    float minimum = -range;
    int32_t offset = vertical ? contentOffsetY : contentOffsetX;
    int32_t d = 0;
    switch (action) {
    case LViewScrollBar::kActionNone:
    case LViewScrollBar::kActionDrag:
        // The fraction names an absolute place, so the distance is taken from the current offset.
        // With range 600, fraction 0.5 and offset -120 the target is -300 and d is -180. After a
        // reset the fraction is 0 and the target is 0.
        d = int32_t(fraction * minimum) - offset;
        break;
    case LViewScrollBar::kActionBack:
        // Back is positive because offsets grow towards 0 at the start of the content.
        d = lineStep;
        break;
    case LViewScrollBar::kActionForward:
        d = -lineStep;
        break;
    case LViewScrollBar::kActionPageBack:
        // One page is the full track length, which is the visible length of the content.
        d = int32_t(track);
        break;
    case LViewScrollBar::kActionPageForward:
        d = -int32_t(track);
        break;
    default:
        break;
    }
    int32_t value = offset + d;
    if (value > 0)
        value = 0;
    if (float(value) < minimum)
        value = int32_t(minimum);
    // Sent as a message so that the scrollable check and the clamping in SetOffset apply here as
    // well.
    LTypedValue set(vertical ? kSetContentOffsetY : kSetContentOffsetX, uint64_t(int64_t(value)), 0);
    HandleEvent(set);
}

void LViewContainerScrollable::ScrollVertically()
{
    ScrollAlong(true);
}

void LViewContainerScrollable::ScrollHorizontally()
{
    ScrollAlong(false);
}

// ---- messages ----

uint32_t LViewContainerScrollable::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kGetContentOffsetY:
    case kGetContentOffsetX: {
        if (!m.value)
            return kPayloadError;
        int32_t v = m.code == kGetContentOffsetY ? contentOffsetY : contentOffsetX;
        std::memcpy(m.Pointer(), &v, 4);
        return kHandled;
    }
    case kSetContentOffsetY:
        // A container that is not scrollable ignores a vertical offset but still reports the
        // message as handled. The horizontal offset has no such condition.
        if (scrollable)
            SetOffset(true, int32_t(int64_t(m.value)));
        return kHandled;
    case kSetContentOffsetX:
        SetOffset(false, int32_t(int64_t(m.value)));
        return kHandled;
    case kGetClientRect: {
        if (m.size != 16 || !m.value) {
            m.error = kErrorWrongSize;
            return kPayloadError5;
        }
        LViewBox r = ClientRect();
        float b[4] = {r.x1, r.y1, r.x2, r.y2};
        std::memcpy(m.Pointer(), b, 16);
        return kHandled;
    }
    case kGetCommandInfo:
        if (m.size != 8 || !m.value)
            return kPayloadError5;
        // Hands out what OnChildCommand last stored, so a parent can ask which child or bar a
        // command came from.
        std::memcpy(m.Pointer(), &commandInfo, 8);
        return kHandled;
    case kSetWheelToChildrenFirst:
        wheelToChildrenFirst = m.value != 0;
        return kHandled;
    default:
        return LViewContainer::HandleEvent(m);
    }
}

// ---- input ----

bool LViewContainerScrollable::PointInBar(LHandle bar, int32_t x, int32_t y)
{
    // Bar bounds are in the container's own coordinates, so the point must be tested before any
    // content offset is applied to it.
    LView* v = table->Lookup(bar);
    if (IsSentinel(v))
        return false;
    return v->bounds.Contains(float(x), float(y));
}

uint32_t LViewContainerScrollable::DeliverToBar(LHandle bar, LTypedValue& m)
{
    // While the depth is raised, nested dispatches do not reach zero and leave pending deletions
    // alone. They are processed below, once the bar has returned and the depth is back at zero.
    ++dispatchDepth;
    LView* v = table->Lookup(bar);
    if (!IsSentinel(v)) {
        // A leave carries no point to translate. For other codes the caller's message is changed
        // in place to the bar's local coordinates.
        if (m.code != kMouseLeft)
            m.Translate(int32_t(v->bounds.x1), int32_t(v->bounds.y1));
        v->OnInput(m);
    }
    --dispatchDepth;
    if (dispatchDepth <= 0 && !pendingDeletion.empty())
        ProcessPendingDeletions();
    return kHandled;
}

void LViewContainerScrollable::UpdateBarHover(LHandle bar, int32_t x, int32_t y)
{
    LView* v = table->Lookup(bar);
    if (IsSentinel(v))
        return;
    uint8_t shown = 0;
    LTypedValue ask = LTypedValue::Record(kGetVisible, &shown, 1);
    v->HandleEvent(ask);
    if (!shown)
        return;
    bool inside = PointInBar(bar, x, y);
    // Enter and leave are sent on a change of state, not on each move.
    if (inside == v->hover)
        return;
    // Stored before the events go out, so code that runs during them sees the new state.
    v->hover = inside;
    if (inside) {
        LTypedValue cursor(kCursorRequest, 0, 0);
        v->HandleEvent(cursor);
        LTypedValue entered =
            LTypedValue::Point(kMouseEntered, x - int32_t(v->bounds.x1), y - int32_t(v->bounds.y1));
        v->OnInput(entered);
    } else {
        LTypedValue left(kMouseLeft, 0, 0);
        v->OnInput(left);
    }
}

uint32_t LViewContainerScrollable::RouteButton(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    if (!m.GetPoint(&x, &y))
        m.error = kErrorWrongType;
    // A bar that holds the capture gets the event wherever the pointer is; without this a thumb
    // drag would break off as soon as the pointer left the bar.
    if (capturing && IsBar(captureChild))
        return DeliverToBar(captureChild, m);
    if (vBarShown && PointInBar(vBarHandle, x, y))
        return DeliverToBar(vBarHandle, m);
    if (hBarShown && PointInBar(hBarHandle, x, y))
        return DeliverToBar(hBarHandle, m);
    // From here on the point is in content coordinates: with a vertical offset of -300, a click at
    // y = 50 reaches the child at y = 350.
    m.Translate(contentOffsetX, contentOffsetY);
    return LViewContainer::OnInput(m);
}

uint32_t LViewContainerScrollable::RouteScrolledMove(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    m.GetPoint(&x, &y);
    if (capturing && IsBar(captureChild))
        return DeliverToBar(captureChild, m);
    bool inV = vBarShown && PointInBar(vBarHandle, x, y);
    bool inH = hBarShown && PointInBar(hBarHandle, x, y);
    if ((inV && !vBar->hover) || (inH && !hBar->hover)) {
        // From the content onto a bar: the content's hover ends first.
        const std::vector<LView*> walk = children;
        // The loop runs over a copy because a leave handler may change the child list, and the
        // raised depth holds back pending deletions until the loop is done.
        ++dispatchDepth;
        for (LView* child : walk)
            if (child->hover)
                ChildLeft(child);
        if (--dispatchDepth <= 0 && !pendingDeletion.empty())
            ProcessPendingDeletions();
    }
    // A child being dragged keeps the moves, over a bar too.
    if (!capturing) {
        // Both shown bars are updated before either gets the move, so going straight from one to
        // the other ends the first one's hover.
        if (vBarShown)
            UpdateBarHover(vBarHandle, x, y);
        if (hBarShown)
            UpdateBarHover(hBarHandle, x, y);
        if (inV)
            return DeliverToBar(vBarHandle, m);
        if (inH)
            return DeliverToBar(hBarHandle, m);
    }
    // Reached when the pointer is over the content, or when a child has the capture.
    m.Translate(contentOffsetX, contentOffsetY);
    return LViewContainer::OnInput(m);
}

uint32_t LViewContainerScrollable::RouteNotification(LTypedValue& m)
{
    if (m.code == kMouseLeft) {
        // The leave goes to a bar that was hovered, shown or not. Each recipient gets its own
        // copy, so what one does to the message cannot affect the next.
        for (LView* bar : {static_cast<LView*>(vBar), static_cast<LView*>(hBar)})
            if (bar && bar->hover) {
                bar->hover = false;
                LTypedValue left = m;
                bar->OnInput(left);
            }
    } else {
        if (vBarShown && vBar) {
            LTypedValue copy = m;
            vBar->OnInput(copy);
        }
        if (hBarShown && hBar) {
            LTypedValue copy = m;
            hBar->OnInput(copy);
        }
    }
    return LViewContainer::OnInput(m);
}

uint32_t LViewContainerScrollable::OnWheel(LTypedValue& m, bool vertical)
{
    // Children get the first chance, and one that handles the wheel keeps this container still. An
    // unsuitable payload skips the offer and is rejected by the checks below.
    if (wheelToChildrenFirst && m.PayloadForm() == kFormPointRecord && m.size == 12 && m.value) {
        // Offered in content coordinates without touching the caller's record.
        int32_t record[3];
        std::memcpy(record, m.Pointer(), 12);
        LTypedValue copy = LTypedValue::Record(m.code, record, 12);
        copy.Translate(contentOffsetX, contentOffsetY);
        if (LViewContainer::OnInput(copy) == kHandled)
            return kHandled;
    }
    if (m.PayloadForm() != kFormPointRecord) {
        m.error = kErrorWrongType;
        return kPayloadError;
    }
    if (!m.value)
        return kPayloadError;
    if (m.size != 12) {
        m.error = kErrorWrongSize;
        return kPayloadError;
    }
    int32_t delta;
    // The record is three 32-bit integers: the point, then the delta at byte 8. With offset -100 a
    // delta of 40 asks for -60, and SetOffset keeps the sum in range.
    std::memcpy(&delta, static_cast<const char*>(m.Pointer()) + 8, 4);
    int32_t base = vertical ? contentOffsetY : contentOffsetX;
    LTypedValue set(vertical ? kSetContentOffsetY : kSetContentOffsetX, uint64_t(int64_t(base + delta)), 0);
    HandleEvent(set);
    return kHandled;
}

uint32_t LViewContainerScrollable::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kLButtonDown:
    case kLButtonUp:
    case kLButtonDblClk:
    case kRButtonDown:
    case kRButtonUp:
        return RouteButton(m);
    case kMouseMove:
        return RouteScrolledMove(m);
    case kVerticalWheel:
        return OnWheel(m, true);
    case kHorizontalWheel:
        return OnWheel(m, false);
    default:
        break;
    }
    // Tested after the codes above, so a button, move or wheel message never takes this path.
    if (m.InputClass() == kClassNotification)
        return RouteNotification(m);
    return LViewContainer::OnInput(m);
}

// ---- invalidation and tips ----

void LViewContainerScrollable::InvalidateChildRectUnclipped(const LViewBox& box)
{
    // Shifted by the bounds and not by the content offsets, so the box must be in the container's
    // own coordinates, as the bars' are. Without a live parent nothing happens.
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(box.Offset(bounds.x1, bounds.y1));
}

void LViewContainerScrollable::InvalidateScrolledRect(int32_t axis, int32_t delta, const LViewBox& box)
{
    // A bubble tip is placed for the old offset and would no longer point at its target.
    HideBubbleTip();
    LViewBox client = ClientRect();
    LViewBox b = box;
    // The client rectangle, as SetOffset passes it, is already in the parent's coordinates. Any
    // other box is taken as content coordinates, shifted and cut to the client area; one entirely
    // outside collapses to zero size at the edge.
    if (b != client) {
        b = b.Offset(float(contentOffsetX) + bounds.x1, float(contentOffsetY) + bounds.y1);
        b.x1 = std::clamp(b.x1, client.x1, client.x2);
        b.x2 = std::clamp(b.x2, client.x1, client.x2);
        b.y1 = std::clamp(b.y1, client.y1, client.y2);
        b.y2 = std::clamp(b.y2, client.y1, client.y2);
    }
    if (LViewContainer* p = LiveParent())
        p->InvalidateScrolledRect(axis, delta, b);
}

void LViewContainerScrollable::ShowToolTip(const char* text, int32_t x, int32_t y)
{
    // Turns a content point into the parent's coordinates: y = 350 with offset -300 and the
    // container at 10 gives 60.
    if (LViewContainer* p = LiveParent())
        p->ShowToolTip(text, x + contentOffsetX + int32_t(bounds.x1), y + contentOffsetY + int32_t(bounds.y1));
}

void LViewContainerScrollable::ShowBubbleTip(const char* text, int32_t x, int32_t y)
{
    if (LViewContainer* p = LiveParent())
        p->ShowBubbleTip(text, x + contentOffsetX + int32_t(bounds.x1), y + contentOffsetY + int32_t(bounds.y1));
}

void LViewContainerScrollable::ShowBubbleTipAtChild(int32_t childId, const char* text)
{
    LView* child = nullptr;
    for (LView* c : children)
        if (c->id == childId) {
            child = c;
            break;
        }
    if (!child) {
        // An unknown id still shows the text, at the content's origin.
        ShowBubbleTip(text, 0, 0);
        return;
    }
    float b[4] = {};
    LTypedValue ask = LTypedValue::Record(kGetBounds, b, 16);
    child->HandleEvent(ask);
    LViewBox client = ClientRect();
    // The child's place on view, in the parent's coordinates to match the client rectangle; b
    // keeps the content coordinates for the final call.
    LViewBox shown = LViewBox{b[0], b[1], b[2], b[3]}.Offset(bounds.x1 + float(contentOffsetX),
                                                              bounds.y1 + float(contentOffsetY));
    bool inside = shown.x1 >= client.x1 && shown.x2 <= client.x2 && shown.y1 >= client.y1 && shown.y2 <= client.y2;
    if (!inside) {
        // The smallest change that brings the near edge in.
        auto change = [](float lo, float hi, float clientLo, float clientHi) -> int32_t {
            // Tested first, so a child larger than the view has its near edge shown. Rounding up
            // brings a fractional edge fully in: a far edge at 250.5 against 188 gives -63.
            if (lo < clientLo)
                return int32_t(std::ceil(clientLo - lo));
            if (hi > clientHi)
                return -int32_t(std::ceil(hi - clientHi));
            return 0;
        };
        auto clampToBar = [this](LView* bar, int32_t v) {
            char record[20] = {};
            LTypedValue state = LTypedValue::Record(kScrollBarState, record, 20);
            if (!IsSentinel(bar) && bar->HandleEvent(state) == kHandled) {
                float extent, track;
                std::memcpy(&extent, record + 4, 4);
                std::memcpy(&track, record + 8, 4);
                // The same range ScrollAlong allows, taken from the bar's state. The minimum is
                // never above 0, as the clamp requires.
                int32_t minimum = -int32_t(std::max(extent - track, 0.0f));
                v = std::clamp(v, minimum, 0);
            }
            return v;
        };
        if (hBarShown) {
            int32_t d = change(shown.x1, shown.x2, client.x1, client.x2);
            if (d) {
                LTypedValue set(kSetContentOffsetX,
                                uint64_t(int64_t(clampToBar(table->Lookup(hBarHandle), contentOffsetX + d))), 0);
                HandleEvent(set);
            }
        }
        if (vBarShown) {
            int32_t d = change(shown.y1, shown.y2, client.y1, client.y2);
            if (d) {
                LTypedValue set(kSetContentOffsetY,
                                uint64_t(int64_t(clampToBar(table->Lookup(vBarHandle), contentOffsetY + d))), 0);
                HandleEvent(set);
            }
        }
    }
    // Comes last because scrolling hides the bubble tip, and because ShowBubbleTip adds the
    // offsets as they are now, so the tip lands on the child's new centre.
    ShowBubbleTip(text, int32_t((b[0] + b[2]) * 0.5f), int32_t((b[1] + b[3]) * 0.5f));
}

// ---- painting ----

void LViewContainerScrollable::PaintScrolled(LPaintContext& c)
{
    platform::Rect saved = c.area;
    // With both shifts on the canvas, children paint in content coordinates; the dirty area is
    // converted to match.
    float ox = bounds.x1 + float(contentOffsetX), oy = bounds.y1 + float(contentOffsetY);
    if (c.canvas)
        c.canvas->Translate(ox, oy);
    LRectangle r{int32_t(saved.x), int32_t(saved.y), int32_t(saved.x + saved.width),
                 int32_t(saved.y + saved.height)};
    LViewBox d = DirtyRectToContent(r, contentOffsetX, contentOffsetY, bounds, c);
    PaintChildren(c, LRectangle{int32_t(d.x1), int32_t(d.y1), int32_t(d.x2), int32_t(d.y2)});
    // Takes back the scroll part and keeps the container's origin, since the bars and the corner
    // do not move with the content.
    if (c.canvas)
        c.canvas->Translate(-float(contentOffsetX), -float(contentOffsetY));
    // The bars in the container's own coordinates.
    c.area = {saved.x - double(int32_t(bounds.x1)), saved.y - double(int32_t(bounds.y1)), saved.width,
              saved.height};
    // Painted after the children, so the bars cover content that runs beneath them.
    if (vBarShown && vBar->visible)
        vBar->Paint(c);
    if (hBarShown && hBar->visible)
        hBar->Paint(c);
    if (vBarShown && hBarShown && corner->visible)
        corner->Paint(c);
    // The caller gets its area back, and the remaining shift is undone so the canvas translation
    // balances out.
    c.area = saved;
    if (c.canvas)
        c.canvas->Translate(-bounds.x1, -bounds.y1);
}

void LViewContainerScrollable::Paint(LPaintContext& c)
{
    // Until OnCreate has made all three views, a scrollable or custom-painted container draws
    // nothing.
    if (vBar && hBar && corner) {
        PaintScrolled(c);
        return;
    }
    if (customPainted || scrollable)
        return;
    LViewContainer::Paint(c);
}

// ---- the scroll container ----

LViewScrollContainer::LViewScrollContainer(LViewContainer* parent, int32_t id) : LViewContainerScrollable(parent, id)
{
    customPainted = true;
    scrollable = true;
}

void LViewScrollContainer::InvalidateChildRect(const LViewBox& box)
{
    if (box.IsEmpty())
        return;
    // From content to parent coordinates. Clipping is against the full bounds, not the client
    // area, and a box scrolled out of sight causes no redraw.
    LViewBox b = box.Offset(float(contentOffsetX) + bounds.x1, float(contentOffsetY) + bounds.y1);
    if (clipChildren) {
        if (!b.Overlaps(bounds))
            return;
        b = b.Intersect(bounds);
    }
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(b);
}

void LViewScrollContainer::OnChildCommand(int32_t childId, uint64_t extra)
{
    // Stored before the parent is told, so its handler can fetch the source with kGetCommandInfo.
    commandInfo.lastChild = childId;
    commandInfo.lastBar = 0;
    LViewContainer* p = LiveParent();
    if (childId == id + 1) {
        // The scroll comes before the notification, so the parent sees the new offset. It receives
        // this container's id with 1 for vertical or 2 for horizontal, not the bar's own id, and
        // the scroll happens without a parent too.
        ScrollVertically();
        commandInfo.lastBar = 1;
        if (p)
            p->OnChildCommand(id, 1);
    } else if (childId == id + 2) {
        ScrollHorizontally();
        commandInfo.lastBar = 2;
        if (p)
            p->OnChildCommand(id, 2);
    } else if (p) {
        // Commands from ordinary children pass up unchanged.
        p->OnChildCommand(childId, extra);
    }
}

// ---- layout ----

void LayoutScrollBars(LViewContainerScrollable* c)
{
    if (!c)
        return;
    // Refreshed first, because the choice of bars and the offset limits below both read the
    // content bounds.
    c->ComputeContentBounds();
    LHandleTable<LView>& table = *c->table;
    LView* v = table.Lookup(c->vBarHandle);
    LView* h = table.Lookup(c->hBarHandle);
    LView* corner = table.Lookup(c->cornerHandle);
    if (LView::IsSentinel(v) || LView::IsSentinel(h) || LView::IsSentinel(corner))
        return;
    bool oldV = c->vBarShown, oldH = c->hBarShown;
    bool needV = false, needH = false;
    c->NeedsScrollBars(&needV, &needH);
    // Set before any offset is sent, because SetOffset and ClientRect subtract the bars according
    // to these flags.
    c->vBarShown = needV;
    c->hBarShown = needH;
    auto show = [](LView* view, bool on) {
        LTypedValue m(kSetVisible, on ? 1 : 0, 0);
        view->HandleEvent(m);
    };
    auto place = [](LView* view, float x1, float y1, float x2, float y2) {
        float b[4] = {x1, y1, x2, y2};
        LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
        view->HandleEvent(m);
    };
    auto extent = [](LView* view, float e) {
        LTypedValue m = LTypedValue::Record(kScrollBarSetExtent, &e, 4);
        view->HandleEvent(m);
    };
    show(h, needH);
    show(v, needV);
    show(corner, needV && needH);
    float w = c->bounds.Width(), ht = c->bounds.Height();
    float t = float(c->UnitsToPixelsX(3.0f));
    const LViewBox& content = c->contentBounds;

    auto clampOffset = [&](bool vertical) {
        float lo = vertical ? content.y1 : content.x1, hi = vertical ? content.y2 : content.x2;
        float visible = vertical ? ht - (needH ? t : 0) : w - (needV ? t : 0);
        int32_t top = int32_t(lo);
        int32_t bottom = std::max(int32_t(hi - visible), top);
        int32_t offset = vertical ? c->contentOffsetY : c->contentOffsetX;
        // The limits match those in SetOffset, so a shrunken content or a larger view pulls the
        // offset back. The message is sent when the value really changes.
        int32_t value = std::clamp(offset, -bottom, -top);
        if (value != offset) {
            LTypedValue set(vertical ? kSetContentOffsetY : kSetContentOffsetX, uint64_t(int64_t(value)), 0);
            c->HandleEvent(set);
        }
    };

    // The order matters: the extent message runs the bar's Layout, which reads the new bounds, and
    // the position is then scaled by the new extent and track length.
    place(v, w - t, 0, w, needH ? ht - t : ht);
    extent(v, content.Height());
    clampOffset(true);
    if (needV) {
        // Sent even if the offset stayed the same, because a new range gives the same offset a
        // different thumb place.
        LTypedValue p(kScrollBarSetPosition, uint64_t(int64_t(c->contentOffsetY)), 0);
        v->HandleEvent(p);
    }
    // Each bar stops short of the other: 300 by 200 with 12-pixel bars puts the vertical one at
    // 288, 0, 300, 188, this one at 0, 188, 288, 200, and the corner in the square between.
    place(h, 0, ht - t, needV ? w - t : w, ht);
    extent(h, content.Width());
    clampOffset(false);
    if (needH) {
        LTypedValue p(kScrollBarSetPosition, uint64_t(int64_t(c->contentOffsetX)), 0);
        h->HandleEvent(p);
    }
    place(corner, w - t, ht - t, w, ht);
    // A bar that has just gone must not leave the content scrolled. The reset makes its fraction
    // 0, and the scroll call then asks for offset 0, which SetOffset fits to the content.
    if (oldV && !needV) {
        LTypedValue reset(kScrollBarReset, 0, 0);
        v->HandleEvent(reset);
        c->ScrollVertically();
    }
    if (oldH && !needH) {
        LTypedValue reset(kScrollBarReset, 0, 0);
        h->HandleEvent(reset);
        c->ScrollHorizontally();
    }
}
