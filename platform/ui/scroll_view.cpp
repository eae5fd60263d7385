#include "platform/ui/scroll_view.h"

#include <algorithm>

namespace plat {

ScrollView::ScrollView(Rect frame)
    : View(frame), clip_(MakeRef<ClipView>(Rect{0, 0, frame.width, frame.height}))
{
    AddSubview(clip_.get());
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
    Tile();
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
    NotificationCenter::Default().Post({notify::kClipBoundsChanged, clip_.get(), 0});
}

Point ScrollView::ScrollPosition() const
{
    Rect b = clip_->Bounds();
    return {b.x, b.y};
}

} // namespace plat
