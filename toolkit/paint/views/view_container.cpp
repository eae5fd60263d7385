/*
 * Owns a list of child views and carries traffic both ways through the tree. Mouse messages go
 * down by hit test, hover or capture, with the position moved into the child's coordinates;
 * invalidation, tips and commands climb through LiveParent, and each level adds its own origin to
 * any position. Children are stored as pointers but remembered as handles, which are looked up
 * again at each use. dispatchDepth ties input to lifetime: while it is above zero, removed
 * children wait in pendingDeletion, and the delivery that brings it back to zero deletes them.
 */
#include "toolkit/paint/views/view_container.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace viewmsg;

LViewContainerTemplate<LPaintControlPrePaint>::LViewContainerTemplate(LViewContainer* parent, int32_t id)
    : LView(parent, id)
{
}

LViewContainerTemplate<LPaintControlPrePaint>::~LViewContainerTemplate()
{
    KillAllTimers();
    auto drop = [this](std::vector<LView*>& list) {
        std::vector<LView*> taken;
        // The list is emptied before the first delete, so a child's destructor that touches it
        // changes the empty member and not the vector being walked. OnDestroy is not called on
        // this path.
        taken.swap(list);
        for (LView* child : taken) {
            table->Free(child->handle);
            delete child;
        }
    };
    drop(children);
    drop(pendingDeletion);
    // The second pass takes children that were appended while the two lists above were being
    // deleted.
    drop(children);
}

LHandle LViewContainer::Adopt(LView* view)
{
    // Parent, list entry and handle are in place before OnCreate, so the view can already climb
    // the tree and be addressed from there. Appending makes it the last painted and the first
    // tried by HitTest.
    view->parent = this;
    children.push_back(view);
    view->handle = table->Register(view);
    view->OnCreate();
    return view->handle;
}

void LViewContainer::DestroyChild(LView* child)
{
    // The handle goes first, so OnDestroy runs on a complete object that the table no longer hands
    // out.
    table->Free(child->handle);
    child->OnDestroy();
    delete child;
}

void LViewContainer::RemoveAllChildren()
{
    KillTimer(kToolTipTimer);
    HideToolTip();
    topChild = 0;
    std::vector<LView*> taken;
    taken.swap(children);
    for (LView* child : taken) {
        // During a delivery one of these children may still have a handler on the call stack, so
        // the object has to outlive this call. It keeps its handle until ProcessPendingDeletions.
        // Inserting at the front reverses the order: A, B, C wait as C, B, A.
        if (dispatchDepth > 0)
            pendingDeletion.insert(pendingDeletion.begin(), child);
        else
            DestroyChild(child);
    }
}

void LViewContainer::RemoveChild(LHandle h)
{
    auto it = std::find_if(children.begin(), children.end(), [h](LView* v) { return v->handle == h; });
    if (it == children.end())
        return;
    LView* child = *it;
    // The child leaves the list at once, so it is no longer painted or hit, even when its deletion
    // has to wait.
    children.erase(it);
    if (topChild == h)
        topChild = 0;
    if (child->id == toolTipChildId) {
        KillTimer(kToolTipTimer);
        HideToolTip();
    }
    if (dispatchDepth > 0) {
        pendingDeletion.insert(pendingDeletion.begin(), child);
        return;
    }
    // Both values are read before DestroyChild, which deletes the object they come from.
    bool repaint = child->visible && !child->IsEmpty();
    LViewBox area = child->bounds;
    DestroyChild(child);
    if (repaint)
        InvalidateChildRect(area);
}

void LViewContainer::ProcessPendingDeletions()
{
    // Swapping leaves the member empty, so a nested delivery started from an OnDestroy cannot find
    // and delete the same children again.
    std::vector<LView*> taken;
    taken.swap(pendingDeletion);
    LViewBox damage;
    for (LView* child : taken) {
        // The first visible child sets the damage and later ones widen it, so the initial empty
        // box does not enter a union. Boxes (0,0)-(10,10) and (20,0)-(30,10) cause one
        // invalidation of (0,0)-(30,10).
        if (child->visible && !child->IsEmpty())
            damage = damage.IsEmpty() ? child->bounds : damage.Union(child->bounds);
        DestroyChild(child);
    }
    // The children's bounds are local: invalidate them as a child area of this
    // container, so they land where the children were.
    if (!damage.IsEmpty())
        InvalidateChildRect(damage);
}

// ---- capture ----

bool LViewContainer::SetCapture(LHandle h)
{
    // Each level stores the handle of the child below it and passes its own handle up. The capture
    // is thus a path that OnInput can follow down from the window, one Deliver per level.
    captureChild = h;
    capturing = true;
    if (LViewContainer* p = LiveParent())
        p->SetCapture(handle);
    return true;
}

bool LViewContainer::ReleaseCapture()
{
    if (!capturing)
        return false;
    // Each capturing level resets itself before asking its parent. The climb ends at the first
    // level that is not capturing, and the result is true when it gets as far as a window that
    // held the capture.
    captureChild = GetNullView()->handle;
    capturing = false;
    LViewContainer* p = LiveParent();
    return p && p->ReleaseCapture();
}

bool LViewContainer::HasCapture(LHandle h)
{
    return capturing && captureChild == h;
}

// ---- invalidation ----

void LViewContainer::InvalidateChildRect(const LViewBox& box)
{
    if (box.IsEmpty())
        return;
    // The box arrives in local coordinates, while bounds are in the parent's, so it is moved
    // before the two are compared. With bounds (100,50)-(200,150), a box (90,10)-(120,30) becomes
    // (190,60)-(220,80) and is cut to (190,60)-(200,80).
    LViewBox b = box.Offset(bounds.x1, bounds.y1);
    if (clipChildren) {
        if (!b.Overlaps(bounds))
            return;
        b = b.Intersect(bounds);
    }
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(b);
}

void LViewContainer::InvalidateChildRectUnclipped(const LViewBox& box)
{
    if (LViewContainer* p = LiveParent())
        p->InvalidateChildRect(box.Offset(bounds.x1, bounds.y1));
}

void LViewContainer::InvalidateScrolledRect(int32_t axis, int32_t delta, const LViewBox& box)
{
    LViewContainer* p = LiveParent();
    if (p)
        p->InvalidateScrolledRect(axis, delta, box.Offset(bounds.x1, bounds.y1));
}

// ---- upward operations ----

void LViewContainer::OnChildCommand(int32_t childId, uint64_t extra)
{
    // The id passes up unchanged, so the receiver sees the view that sent the command and not the
    // containers in between.
    if (LViewContainer* p = LiveParent())
        p->OnChildCommand(childId, extra);
}

int32_t LViewContainer::GetScrollOffsetX()
{
    // A container without scrolling of its own reports what its parent reports; at the top of a
    // tree without an override the answer is 0.
    LViewContainer* p = LiveParent();
    return p ? p->GetScrollOffsetX() : 0;
}

int32_t LViewContainer::GetScrollOffsetY()
{
    LViewContainer* p = LiveParent();
    return p ? p->GetScrollOffsetY() : 0;
}

void LViewContainer::ShowBubbleTipAtChild(int32_t childId, const char* text)
{
    for (LView* child : children) {
        if (child->id != childId)
            continue;
        // The bounds are asked for by message and the tip points at their centre: (10,20)-(50,40)
        // gives (30,30). If the child leaves the record alone, the zeros put the tip at this
        // container's origin.
        float b[4] = {};
        LTypedValue m = LTypedValue::Record(kGetBounds, b, 16);
        child->HandleEvent(m);
        ShowBubbleTip(text, int32_t((b[0] + b[2]) * 0.5f), int32_t((b[1] + b[3]) * 0.5f));
        return;
    }
    ShowBubbleTip(text, 0, 0);
}

void LViewContainer::ShowToolTip(const char* text, int32_t x, int32_t y)
{
    if (LViewContainer* p = LiveParent())
        p->ShowToolTip(text, x + int32_t(bounds.x1), y + int32_t(bounds.y1));
}

void LViewContainer::HideToolTip()
{
    // Each level stops its own delay timer, so a tip that is still waiting in this container or an
    // ancestor does not appear after the hide.
    KillTimer(kToolTipTimer);
    if (LViewContainer* p = LiveParent())
        p->HideToolTip();
}

void LViewContainer::ShowBubbleTip(const char* text, int32_t x, int32_t y)
{
    if (LViewContainer* p = LiveParent())
        p->ShowBubbleTip(text, x + int32_t(bounds.x1), y + int32_t(bounds.y1));
}

void LViewContainer::HideBubbleTip()
{
    KillTimer(kToolTipTimer);
    if (LViewContainer* p = LiveParent())
        p->HideBubbleTip();
}

void LViewContainer::ShowChildToolTip(int32_t childId, int32_t dx, int32_t dy)
{
    for (LView* child : children) {
        if (child->id != childId)
            continue;
        // Starts at 0 so that a child that does not answer the question counts as having no tip.
        uint8_t hasTip = 0;
        LTypedValue ask = LTypedValue::Record(kHasToolTip, &hasTip, 1);
        child->HandleEvent(ask);
        if (!hasTip)
            return;
        lastMouseX = int32_t(child->bounds.x1) + dx;
        lastMouseY = int32_t(child->bounds.y1) + dy;
        // The buffer is cleared before the child fills it and its last byte is forced to 0
        // afterwards, so the text ends within the buffer and has at most 259 bytes.
        std::memset(toolTipText, 0, sizeof toolTipText);
        LTypedValue text = LTypedValue::Record(kGetToolTipText, toolTipText, sizeof toolTipText);
        child->HandleEvent(text);
        toolTipText[sizeof toolTipText - 1] = 0;
        ShowToolTip(toolTipText, lastMouseX + UnitsToPixelsX(1.5f), lastMouseY + UnitsToPixelsY(1.5f));
        SetTimer(kToolTipHideTimer, kChildToolTipShowMs);
        return;
    }
}

void LViewContainer::OnTimer(uint32_t timerId)
{
    if (!visible)
        return;
    if (timerId == kToolTipHideTimer)
        HideToolTip();
    else if (timerId == kToolTipTimer)
        ShowToolTip(toolTipText, lastMouseX + UnitsToPixelsX(1.5f), lastMouseY + UnitsToPixelsY(1.5f));
}

uint32_t LViewContainer::DispatchToFocus(LTypedValue& m)
{
    // The lookup is done for each message because the focused view may have gone since the focus
    // was set. A focused container repeats the step with its own focusChild.
    LView* v = table->Lookup(focusChild);
    if (IsSentinel(v))
        return kNotHandled;
    return v->OnInput(m);
}

void LViewContainer::SetClipChildren(bool clip)
{
    clipChildren = clip;
    if (LViewContainer* p = LiveParent())
        p->SetClipChildren(clip);
}

void LViewContainer::OnDestroy()
{
    // DestroyChild calls this before the delete, so children that are not deferred get their own
    // OnDestroy here; the destructor would only free and delete them.
    RemoveAllChildren();
    topChild = 0;
    Invalidate();
}

// ---- input routing ----

LHandle LViewContainer::HitTest(int32_t x, int32_t y)
{
    float fx = float(x), fy = float(y);
    // Walked backwards because later children are painted over earlier ones: the topmost match
    // wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->visible && (*it)->bounds.Contains(fx, fy))
            return (*it)->handle;
    // No direct hit, so the nearest visible child may take the point. Squares are compared, which
    // saves a root: with r = 4 the limit is 16, a point 3 right of and 2 below a corner gives 13
    // and hits, and 3 and 3 gives 18 and misses.
    int32_t r = UnitsToPixelsX(0.5f);
    float reach = float(r) * float(r);
    LView* best = nullptr;
    float bestDistance = 0;
    for (LView* child : children) {
        if (!child->visible)
            continue;
        const LViewBox& b = child->bounds;
        // The distance along one axis, 0 between the two sides. For a child from x 10 to 50, a
        // point at 7 gives 3, at 30 gives 0 and at 56 gives 6.
        float dx = std::max({b.x1 - fx, fx - b.x2, 0.0f});
        float dy = std::max({b.y1 - fy, fy - b.y2, 0.0f});
        float d = dx * dx + dy * dy;
        // The later child wins at equal distance.
        if (d <= reach && (!best || d <= bestDistance)) {
            best = child;
            bestDistance = d;
        }
    }
    return best ? best->handle : 0;
}

uint32_t LViewContainer::Deliver(LHandle h, LTypedValue& m)
{
    // Raised before the child runs, so a handler that removes its own view leaves the object alive
    // until it has returned.
    ++dispatchDepth;
    LView* v = table->Lookup(h);
    uint32_t result;
    if (IsSentinel(v)) {
        result = kPayloadError;
    } else {
        // The position is changed in the caller's message itself, so after this call it is no
        // longer in this container's coordinates.
        m.Translate(int32_t(v->bounds.x1), int32_t(v->bounds.y1));
        result = v->OnInput(m);
    }
    --dispatchDepth;
    // Nested deliveries leave the list alone; the outermost one, with no handler of this
    // container's children left below it, empties it.
    if (dispatchDepth == 0 && !pendingDeletion.empty())
        ProcessPendingDeletions();
    return result;
}

void LViewContainer::ChildLeft(LView* child)
{
    // Cleared before the message goes out, so the child's handler already sees itself as not
    // hovered.
    child->hover = false;
    LTypedValue left(kMouseLeft, 0, 0);
    child->OnInput(left);
    if (child->id == toolTipChildId) {
        KillTimer(kToolTipTimer);
        HideToolTip();
    }
}

namespace {

// Counts as a delivery: children removed meanwhile are deleted when it ends.
class DeliveryScope
{
public:
    explicit DeliveryScope(LViewContainer* c) : c_(c) { ++c_->dispatchDepth; }
    ~DeliveryScope()
    {
        // The destructor does the closing half of Deliver, so the count is also restored on the
        // early returns of the functions that use the scope.
        if (--c_->dispatchDepth == 0 && !c_->pendingDeletion.empty())
            c_->ProcessPendingDeletions();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    LViewContainer* c_;
};

} // namespace

// Turns plain moves into enter and leave messages with the help of each child's hover flag. Leaves
// go out first, then a newly entered child gets a cursor request, the tip questions, kMouseEntered
// and at last the move itself.
uint32_t LViewContainer::RouteMove(LTypedValue& m)
{
    // Moves and leaves are not counted deliveries, yet a handler may remove
    // children: hold deletions until the walk ends and walk a copy.
    DeliveryScope scope(this);
    const std::vector<LView*> walk = children;
    int32_t x = 0, y = 0;
    m.GetPoint(&x, &y);
    lastMouseX = x;
    lastMouseY = y;
    LView* target = nullptr;
    bool anyLeft = false;
    for (LView* child : walk) {
        // Plain containment, without the half-unit reach that HitTest allows.
        bool inside = child->visible && child->bounds.Contains(float(x), float(y));
        if (!inside && child->hover) {
            ChildLeft(child);
            anyLeft = true;
        }
        // No break: the walk must still find children that were left, and the last match is the
        // topmost child.
        if (inside)
            target = child;
    }
    if (!target) {
        // The pointer came off a child onto bare container, so the container is asked for the
        // cursor in place of that child.
        if (anyLeft) {
            LTypedValue cursor(kCursorRequest, 0, 0);
            HandleEvent(cursor);
        }
        return kNotHandled;
    }
    int32_t dx = int32_t(target->bounds.x1), dy = int32_t(target->bounds.y1);
    m.Translate(dx, dy);
    if (!target->hover) {
        // Set before the messages below, so a move that is routed from inside one of the handlers
        // does not enter the child a second time.
        target->hover = true;
        LTypedValue cursor(kCursorRequest, 0, 0);
        target->HandleEvent(cursor);
        uint8_t hasTip = 0;
        LTypedValue ask = LTypedValue::Record(kHasToolTip, &hasTip, 1);
        target->HandleEvent(ask);
        if (hasTip) {
            std::memset(toolTipText, 0, sizeof toolTipText);
            LTypedValue text = LTypedValue::Record(kGetToolTipText, toolTipText, sizeof toolTipText);
            target->HandleEvent(text);
            toolTipText[sizeof toolTipText - 1] = 0;
            // The text is fetched now, but OnTimer reads lastMouseX and lastMouseY when the delay
            // ends, so the tip appears at the latest position. toolTipChildId lets ChildLeft and
            // RemoveChild cancel the wait.
            SetTimer(kToolTipTimer, kToolTipDelayMs);
            toolTipChildId = target->id;
        }
        // x and y were read before Translate, so the child's origin still has to be taken off
        // here.
        LTypedValue entered = LTypedValue::Point(kMouseEntered, x - dx, y - dy);
        target->OnInput(entered);
    }
    return target->OnInput(m);
}

uint32_t LViewContainer::OnInput(LTypedValue& m)
{
    switch (m.InputClass()) {
    case kClassNotification:
        if (m.code != kMouseLeft)
            return kNotHandled;
        {
            DeliveryScope scope(this);
            // Child containers run this same branch, so the leave reaches hovered views at every
            // depth below.
            const std::vector<LView*> walk = children;
            for (LView* child : walk)
                if (child->hover) {
                    child->hover = false;
                    LTypedValue left(kMouseLeft, 0, 0);
                    child->OnInput(left);
                }
        }
        KillTimer(kToolTipTimer);
        HideToolTip();
        return kHandled;
    case kClassKeyboard:
        return DispatchToFocus(m);
    case kClassMouse:
        break;
    default:
        return kNotHandled;
    }
    // A captured child gets moves too, so hover stays as it is during a drag. A container that
    // captured for itself stores its own handle and falls through to normal routing; delivering to
    // that handle would lead straight back here.
    if (capturing && captureChild != handle)
        return Deliver(captureChild, m);
    if (m.code == kMouseMove)
        return RouteMove(m);
    int32_t x = 0, y = 0;
    if (!m.GetPoint(&x, &y))
        m.error = kErrorWrongType;
    LHandle target = HitTest(x, y);
    if (!target)
        return kNotHandled;
    return Deliver(target, m);
}

// ---- property messages ----

uint32_t LViewContainer::SetBoundsMessage(LTypedValue& m)
{
    if (m.size != 16 || !m.value)
        return kPayloadError;
    float b[4];
    std::memcpy(b, m.Pointer(), 16);
    LViewBox box{b[0], b[1], b[2], b[3]};
    if (box == bounds)
        return kHandled;
    // Compared before ApplyBounds overwrites the old box. Going from (0,0)-(100,50) to
    // (20,0)-(120,50) is a plain move and causes no new layout.
    bool resized = box.Width() != bounds.Width() || box.Height() != bounds.Height();
    ApplyBounds(box);
    if (resized)
        OnResized();
    return kHandled;
}

uint32_t LViewContainer::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetBounds:
        return SetBoundsMessage(m);
    case kSetContainerFlag:
        containerFlag = m.value != 0;
        return kHandled;
    case kBroadcast:
        // The size is read again on each turn, so a handler may append a child without breaking
        // the loop. Each child gets its own copy of the message, though a pointer carried in it
        // still leads to the same data.
        for (size_t i = 0; i < children.size(); ++i) {
            LTypedValue copy = m;
            children[i]->HandleEvent(copy);
        }
        return kHandled;
    case kGetFirstChild:
    case kGetLastChild: {
        if (m.size != 8 || !m.value)
            return kErrorWrongSize;
        // An empty container answers with the null view's handle and still reports kHandled.
        LHandle h = GetNullView()->handle;
        if (!children.empty())
            h = m.code == kGetFirstChild ? children.front()->handle : children.back()->handle;
        std::memcpy(m.Pointer(), &h, 8);
        return kHandled;
    }
    case kGetFocusChildBounds: {
        LView* v = table->Lookup(focusChild);
        // Without a focused view the record stays untouched although the answer is kHandled, so a
        // caller that needs to tell must fill it beforehand.
        if (!focusChild || IsSentinel(v))
            return kHandled;
        if (m.size == 16 && m.ValueType() == kTypeGetRecord && m.value) {
            float b[4] = {v->bounds.x1, v->bounds.y1, v->bounds.x2, v->bounds.y2};
            std::memcpy(m.Pointer(), b, 16);
        }
        return kHandled;
    }
    case kForwardToFocus: {
        LView* v = table->Lookup(focusChild);
        if (IsSentinel(v))
            return kNotHandled;
        return v->HandleEvent(m);
    }
    default:
        return LView::HandleEvent(m);
    }
}

// ---- painting ----

void LViewContainer::DirtyRectToLocal(LPaintContext& c, LRectangle* out, LViewBox* outFloat)
{
    int32_t ox = int32_t(bounds.x1 + 0.5f), oy = int32_t(bounds.y1 + 0.5f);
    const platform::Rect& a = c.area;
    // The reference a is the context's own area, so r must be complete before that area is
    // overwritten. Edges are cut to whole pixels one by one: with an origin of 10.5, rounded to
    // 11, an area at 30.7 with width 20.6 runs from 19 to 40.
    LRectangle r{int32_t(a.x) - ox, int32_t(a.y) - oy, int32_t(a.x + a.width) - ox, int32_t(a.y + a.height) - oy};
    c.area = {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
    *out = r;
    if (outFloat)
        *outFloat = {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

void LViewContainer::PaintChildren(LPaintContext& c, const LRectangle& d)
{
    for (size_t i = 0; i < children.size(); ++i) {
        LView* child = children[i];
        // topChild is left out here and painted after the loop, which puts it over its siblings
        // whatever its place in the list.
        if (!child->visible || (topChild && child->handle == topChild))
            continue;
        const LViewBox& b = child->bounds;
        bool clip = clipChildren;
        if (clip) {
            if (float(d.left) > b.x2 || b.x1 > float(d.right) || float(d.top) > b.y2 || b.y1 > float(d.bottom))
                continue;
            // Inclusive edges: a child touching the dirty rectangle keeps a one-pixel line.
            float l = std::max(b.x1, float(d.left)), t = std::max(b.y1, float(d.top));
            float r = std::min(b.x2, float(d.right)), btm = std::min(b.y2, float(d.bottom));
            if (c.canvas) {
                // Saved before clipping and counted in clipDepth; the PopClip after the child's
                // Paint ends the clip, so it does not reach the next sibling.
                c.canvas->SaveState();
                ++c.clipDepth;
            }
            platform::Path path;
            // The extra pixel counts both edges: l = 10 and r = 30 give a width of 21, and l = r
            // gives 1.
            path.AddRect({l, t, double(r - l) + 1.0, double(btm - t) + 1.0});
            c.ClipPath(path);
        }
        child->Paint(c);
        if (clip)
            c.PopClip();
    }
    // Painted without the dirty test and clip used in the loop.
    LView* top = topChild ? table->Lookup(topChild) : nullptr;
    if (top && !IsSentinel(top) && top->visible)
        top->Paint(c);
}

void LViewContainer::Paint(LPaintContext& c)
{
    // Children paint in local coordinates, so canvas and dirty area are both moved for them. Both
    // are moved back at the end because the parent goes on using the same context for the next
    // sibling.
    if (c.canvas)
        c.canvas->Translate(bounds.x1, bounds.y1);
    LRectangle d;
    DirtyRectToLocal(c, &d, nullptr);
    PaintChildren(c, d);
    int32_t tx = int32_t(bounds.x1), ty = int32_t(bounds.y1);
    d = {d.left + tx, d.top + ty, d.right + tx, d.bottom + ty};
    c.area = {double(d.left), double(d.top), double(d.right - d.left), double(d.bottom - d.top)};
    if (c.canvas)
        c.canvas->Translate(-bounds.x1, -bounds.y1);
}

LViewBox DirtyRectToContent(const LRectangle& r, int32_t contentOffsetX, int32_t contentOffsetY,
                            const LViewBox& bounds, LPaintContext& c)
{
    // Origin and offset are added as floats and then cut to a whole number. With y1 = 20 and an
    // offset of -100, oy is -80, so a dirty top of 30 becomes content row 110.
    int32_t ox = int32_t(float(contentOffsetX) + bounds.x1);
    int32_t oy = int32_t(float(contentOffsetY) + bounds.y1);
    LRectangle m{r.left - ox, r.top - oy, r.right - ox, r.bottom - oy};
    c.area = {double(m.left), double(m.top), double(m.right - m.left), double(m.bottom - m.top)};
    return {float(m.left), float(m.top), float(m.right), float(m.bottom)};
}
