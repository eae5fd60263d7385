#include "platform/ui/scroll_view.h"

#include <algorithm>

namespace platform {

ScrollView::ScrollView(Rect frame)
    : View(frame), clip_(MakeRef<ClipView>(Rect{0, 0, frame.width, frame.height}))
{
    AddSubview(clip_.get());
}

ScrollView::~ScrollView()
{
    // A scroller kept elsewhere must not scroll a gone view.
    for (Scroller* s : {vScroller_.get(), hScroller_.get()})
        if (s)
            s->action = nullptr;
}

void ScrollView::SetFrame(const Rect& frame)
{
    View::SetFrame(frame);
    Tile();
}

void ScrollView::SetDocumentView(View* document)
{
    Ref<View> keep(document);
    std::vector<Ref<View>> old = clip_->Subviews();
    for (auto& v : old)
        if (v.get() != document)
            v->RemoveFromSuperview();
    if (document && document->Superview() != clip_.get())
        clip_->AddSubview(document);
    clip_->SetBoundsOrigin({0, 0});
    Tile();
}

View* ScrollView::DocumentView() const
{
    const auto& subs = clip_->Subviews();
    return subs.empty() ? nullptr : subs.front().get();
}

void ScrollView::SetHasScrollers(bool horizontal, bool vertical)
{
    hasH_ = horizontal;
    hasV_ = vertical;
    if (horizontal && !hScroller_)
        SetHorizontalScroller(MakeRef<Scroller>(Rect{}).get());
    if (vertical && !vScroller_)
        SetVerticalScroller(MakeRef<Scroller>(Rect{}).get());
    Tile();
}

void ScrollView::SetVerticalScroller(Scroller* scroller)
{
    InstallScroller(vScroller_, scroller, true);
}

void ScrollView::SetHorizontalScroller(Scroller* scroller)
{
    InstallScroller(hScroller_, scroller, false);
}

bool ScrollView::IsOwnScroller(const View* view) const
{
    return view && (view == vScroller_.get() || view == hScroller_.get());
}

void ScrollView::InstallScroller(Ref<Scroller>& slot, Scroller* scroller, bool vertical)
{
    if (slot.get() == scroller)
        return;
    Ref<Scroller> keep(scroller);
    if (Ref<Scroller> old = slot) {
        old->action = nullptr;
        slot = nullptr;
        old->RemoveFromSuperview();
    }
    slot = keep;
    if (scroller) {
        scroller->vertical = vertical;
        scroller->SetTag(-1); // never found as a control by id
        scroller->enabled = enabled_;
        scroller->action = [this, vertical](Scroller* s) {
            View* doc = DocumentView();
            if (!doc)
                return;
            Size content = ContentSize();
            Point p = ScrollPosition();
            if (vertical)
                p.y = s->value * std::max(0.0, doc->Frame().height - content.height);
            else
                p.x = s->value * std::max(0.0, doc->Frame().width - content.width);
            ScrollPoint(p);
        };
        if (scroller->Superview())
            scroller->RemoveFromSuperview();
        AddSubview(scroller);
    }
    UpdateScrollers();
}

void ScrollView::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    for (Scroller* s : {vScroller_.get(), hScroller_.get()})
        if (s && s->enabled != enabled) {
            s->enabled = enabled;
            s->SetNeedsDisplay();
            ControlChanged(s);
        }
}

void ScrollView::UpdateScrollers()
{
    View* doc = DocumentView();
    Size content = ContentSize();
    Point p = ScrollPosition();
    const bool showV = vScroller_ && ScrollerVisible(Axis::Vertical);
    const bool showH = hScroller_ && ScrollerVisible(Axis::Horizontal);
    const double w = kScrollerWidth;
    auto place = [&](Scroller* s, bool show, Rect frame, double docLength, double clipLength, double at) {
        if (!s)
            return;
        if (s->Frame() != frame)
            s->SetFrame(frame);
        if (s->IsHidden() == show)
            s->SetHidden(!show);
        double range = std::max(0.0, docLength - clipLength);
        double value = range > 0 ? at / range : 0;
        double proportion = docLength > 0 ? std::min(1.0, clipLength / docLength) : 1;
        if (s->value != value)
            s->SetValue(value);
        if (s->knobProportion != proportion)
            s->SetKnobProportion(proportion);
    };
    Size docSize = doc ? Size{doc->Frame().width, doc->Frame().height} : content;
    place(vScroller_.get(), showV, {content.width - w, 0, w, std::max(0.0, content.height - (showH ? w : 0))},
          docSize.height, content.height, p.y);
    place(hScroller_.get(), showH, {0, content.height - w, std::max(0.0, content.width - (showV ? w : 0)), w},
          docSize.width, content.width, p.x);
}

bool ScrollView::ScrollerVisible(Axis axis) const
{
    if (scrollersHidden_)
        return false;
    View* doc = DocumentView();
    if (!doc)
        return false;
    Size content = ContentSize();
    if (axis == Axis::Vertical)
        return hasV_ && doc->Frame().height > content.height;
    return hasH_ && doc->Frame().width > content.width;
}

Size ScrollView::ContentSize() const
{
    return {Frame().width, Frame().height};
}

void ScrollView::Tile()
{
    Size content = ContentSize();
    Rect f = clip_->Frame();
    if (f.x != 0 || f.y != 0 || f.width != content.width || f.height != content.height)
        clip_->SetFrame({0, 0, content.width, content.height});
    // Keep the scroll position inside the document.
    ScrollPoint(ScrollPosition());
    UpdateScrollers();
    DidTile();
}

void ScrollView::ScrollPoint(Point p)
{
    View* doc = DocumentView();
    Size content{clip_->Frame().width, clip_->Frame().height};
    double maxX = doc ? std::max(0.0, doc->Frame().width - content.width) : 0;
    double maxY = doc ? std::max(0.0, doc->Frame().height - content.height) : 0;
    Point q{std::clamp(p.x, 0.0, maxX), std::clamp(p.y, 0.0, maxY)};
    if (q == ScrollPosition())
        return;
    clip_->SetBoundsOrigin(q);
    UpdateScrollers();
    NotificationCenter::Default().Post({notify::kClipBoundsChanged, clip_.get(), 0});
}

Point ScrollView::ScrollPosition() const
{
    Rect b = clip_->Bounds();
    return {b.x, b.y};
}

} // namespace platform
