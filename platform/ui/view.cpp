/*
 * Keeps a tree of views, converts coordinates through it and routes input along it. A superview
 * holds its subviews by reference, while superview_ and window_ are plain pointers that the tree
 * methods keep in step; SetWindow carries a window change down the whole subtree. Conversions
 * climb to the root, where y turns over, and come back down. Hit tests and key equivalents go down
 * to the subviews, other input climbs to the superview, and key events go on from the root to the
 * window.
 */
#include "platform/ui/view.h"

#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <algorithm>

namespace platform {

View::View(Rect frame) : frame_(frame) {}

View::~View()
{
    // Subviews and tracking areas may be held elsewhere and outlive this view, so their plain
    // pointers back are cleared.
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
    for (auto& area : tracking_)
        area->owner_ = nullptr;
}

void View::AddSubview(View* view, Place place, View* relativeTo)
{
    if (!view || view == this)
        return;
    Ref<View> keep(view);
    view->RemoveFromSuperview();
    // Looked up only after the removal, because erasing from this same list would invalidate the
    // iterator. From A, B, placing above A gives A, new, B; a relativeTo that is not a subview
    // leaves the view in front.
    auto it = subviews_.end();
    if (relativeTo) {
        it = std::find_if(subviews_.begin(), subviews_.end(),
                          [&](const Ref<View>& v) { return v.get() == relativeTo; });
        if (it != subviews_.end() && place == Place::Above)
            ++it;
    } else if (place == Place::Below) {
        it = subviews_.begin();
    }
    subviews_.insert(it, keep);
    view->superview_ = this;
    if (view->window_ != window_) {
        // The hook runs with the new superview_ already set but window_ still the old one.
        // SetWindow calls it only for subviews, so the caller does it for the view itself.
        view->WillMoveToWindow(window_);
        view->SetWindow(window_);
    }
    view->UpdateTrackingAreas();
    ModelChanged();
}

void View::RemoveFromSuperview()
{
    View* super = superview_;
    if (!super)
        return;
    Ref<View> keep(this);
    // Leaves the window before superview_ is cleared, so WillMoveToWindow can still see the
    // ancestors.
    if (window_) {
        WillMoveToWindow(nullptr);
        SetWindow(nullptr);
    }
    superview_ = nullptr;
    auto& subs = super->subviews_;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const Ref<View>& v) { return v.get() == this; }),
               subs.end());
    ModelChanged();
}

void View::SetWindow(Window* window)
{
    if (window_ && window_ != window) {
        // The first responder must not stay within a subtree that leaves the window. It is cleared
        // directly, without asking ResignFirstResponder.
        if (window_->firstResponder_ &&
            (window_->firstResponder_ == this || window_->firstResponder_->IsDescendantOf(this)))
            window_->firstResponder_ = nullptr;
        Application::Shared().ViewRemoved(this);
    }
    window_ = window;
    for (auto& sub : subviews_) {
        sub->WillMoveToWindow(window);
        sub->SetWindow(window);
    }
}

bool View::IsDescendantOf(const View* view) const
{
    // Starts at the view itself, so a view counts as its own descendant; SetHidden relies on this.
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

void View::SetFrame(const Rect& frame)
{
    if (frame_ != frame) {
        frame_ = frame;
        ModelChanged();
    }
    // Posted, and the tracking areas updated, even when the frame is unchanged.
    NotificationCenter::Default().Post({notify::kViewFrameChanged, this, 0});
    UpdateTrackingAreas();
}

void View::SetBoundsOrigin(Point p)
{
    if (boundsOrigin_.x == p.x && boundsOrigin_.y == p.y)
        return;
    boundsOrigin_ = p;
    ModelChanged();
}

Rect View::VisibleRect() const
{
    if (IsHiddenOrHasHiddenAncestor())
        return {};
    // Clip in window space by every ancestor's bounds, then come back.
    Rect r = ConvertRectToWindow(Bounds());
    // A view with frame 10, 10, 100, 100 in a root 50 by 50 keeps 10 to 50 there, which is 0 to 40
    // in its own bounds.
    for (const View* v = superview_; v; v = v->superview_) {
        r = r.Intersection(v->ConvertRectToWindow(v->Bounds()));
        if (r.IsEmpty())
            return {};
    }
    return ConvertRectFromWindow(r);
}

Point View::ToSuper(Point p) const
{
    return {frame_.x + p.x - boundsOrigin_.x, frame_.y + p.y - boundsOrigin_.y};
}

Point View::FromSuper(Point p) const
{
    return {p.x - frame_.x + boundsOrigin_.x, p.y - frame_.y + boundsOrigin_.y};
}

Point View::ConvertPointToWindow(Point p) const
{
    const View* v = this;
    // Stops at the root, whose y is turned over: with frame y 0, height 100 and no bounds offset,
    // a point at y 30 becomes 70.
    while (v->superview_) {
        p = v->ToSuper(p);
        v = v->superview_;
    }
    // The root: flipped inside, its frame in window base space (y up).
    return {v->frame_.x + p.x - v->boundsOrigin_.x,
            v->frame_.y + v->frame_.height - (p.y - v->boundsOrigin_.y)};
}

Point View::ConvertPointFromWindow(Point p) const
{
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview_)
        chain.push_back(v);
    const View* root = chain.back();
    Point q{p.x - root->frame_.x + root->boundsOrigin_.x,
            root->frame_.y + root->frame_.height - p.y + root->boundsOrigin_.y};
    // The root, last in the chain, is already undone above, so the walk starts with the view below
    // it and ends at this one.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        q = (*it)->FromSuper(q);
    return q;
}

Point View::ConvertPointTo(Point p, const View* other) const
{
    Point w = ConvertPointToWindow(p);
    return other ? other->ConvertPointFromWindow(w) : w;
}

Point View::ConvertPointFrom(Point p, const View* other) const
{
    Point w = other ? other->ConvertPointToWindow(p) : p;
    return ConvertPointFromWindow(w);
}

Rect View::ConvertRectToWindow(const Rect& r) const
{
    Point a = ConvertPointToWindow({r.x, r.y});
    Point b = ConvertPointToWindow({r.MaxX(), r.MaxY()});
    // The flip swaps top and bottom, hence the minimum and the absolute value: in a root 100 high,
    // y 10 with height 30 gives corners at 90 and 60, so y 60 with height 30.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect View::ConvertRectFromWindow(const Rect& r) const
{
    Point a = ConvertPointFromWindow({r.x, r.y});
    Point b = ConvertPointFromWindow({r.MaxX(), r.MaxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

double View::BackingScale() const
{
    if (window_)
        return window_->BackingScale();
    const Screen* s = Screen::Main();
    return s ? s->BackingScale() : 1.0;
}

void View::SetHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    ModelChanged();
    if (hidden) {
        if (window_ && window_->firstResponder_ && window_->firstResponder_->IsDescendantOf(this))
            window_->MakeFirstResponder(nullptr);
        DidHide();
    } else {
        DidUnhide();
    }
    UpdateTrackingAreas();
}

bool View::IsHiddenOrHasHiddenAncestor() const
{
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_)
            return true;
    return false;
}

void View::SetNeedsDisplay(bool needs)
{
    needsDisplay_ = needs;
    dirtyRect_ = needs ? Bounds() : Rect{};
    if (needs)
        ModelChanged();
}

void View::SetNeedsDisplayInRect(const Rect& r)
{
    if (r.IsEmpty())
        return;
    if (!needsDisplay_ || dirtyRect_.IsEmpty()) {
        dirtyRect_ = r;
    } else {
        double left = std::min(dirtyRect_.x, r.x), top = std::min(dirtyRect_.y, r.y);
        double right = std::max(dirtyRect_.x + dirtyRect_.width, r.x + r.width);
        double bottom = std::max(dirtyRect_.y + dirtyRect_.height, r.y + r.height);
        dirtyRect_ = {left, top, right - left, bottom - top};
    }
    needsDisplay_ = true;
    ModelChanged();
}

// The platform's handling: up to the superview, then the window.
#define PASS_UP(method)                                                                                      \
    void View::method(const Event& e)                                                                        \
    {                                                                                                        \
        if (superview_)                                                                                      \
            superview_->method(e);                                                                           \
    }
// Without a superview the event ends here; only the key handlers below go on to the window.
PASS_UP(MouseDown)
PASS_UP(MouseUp)
PASS_UP(MouseDragged)
PASS_UP(RightMouseDown)
PASS_UP(RightMouseUp)
PASS_UP(RightMouseDragged)
PASS_UP(OtherMouseDown)
PASS_UP(OtherMouseUp)
PASS_UP(MouseMoved)
PASS_UP(MouseEntered)
PASS_UP(MouseExited)
PASS_UP(ScrollWheel)
#undef PASS_UP

void View::KeyDown(const Event& e)
{
    if (superview_)
        superview_->KeyDown(e);
    else if (window_)
        window_->KeyDown(e);
}

void View::KeyUp(const Event& e)
{
    if (superview_)
        superview_->KeyUp(e);
    else if (window_)
        window_->KeyUp(e);
}

void View::FlagsChanged(const Event& e)
{
    if (superview_)
        superview_->FlagsChanged(e);
    else if (window_)
        window_->FlagsChanged(e);
}

bool View::PerformKeyEquivalent(const Event& e)
{
    // Walks a copy whose references keep the subviews alive, as a handler may change the tree. A
    // hidden subview shuts out its whole subtree, and the first taker ends the search.
    for (auto& sub : std::vector<Ref<View>>(subviews_))
        if (!sub->IsHidden() && sub->PerformKeyEquivalent(e))
            return true;
    return false;
}

View* View::HitTest(Point p)
{
    // Tested before the subviews, so a part of a subview outside these bounds cannot be hit.
    if (hidden_ || !Bounds().Contains(p))
        return nullptr;
    // Subviews are held back to front, so the reverse walk lets the frontmost one win.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (View* hit = (*it)->HitTest((*it)->FromSuper(p)))
            return hit;
    return this;
}

void View::AddTrackingArea(TrackingArea* area)
{
    if (!area)
        return;
    area->owner_ = this;
    tracking_.push_back(Ref<TrackingArea>(area));
    Application::Shared().TrackingAreaAdded(area);
}

void View::RemoveTrackingArea(TrackingArea* area)
{
    auto it = std::find_if(tracking_.begin(), tracking_.end(),
                           [&](const Ref<TrackingArea>& a) { return a.get() == area; });
    if (it == tracking_.end())
        return;
    // Keeps the area alive past the erase, so the application gets a valid pointer.
    Ref<TrackingArea> keep = *it;
    tracking_.erase(it);
    Application::Shared().TrackingAreaRemoved(area);
}

} // namespace platform
