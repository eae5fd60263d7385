#include "toolkit/window/frames/scroll_view.h"

#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>

LCustomCocoaScrollView::LCustomCocoaScrollView(plat::Rect frame, int32_t controlId) : plat::ScrollView(frame)
{
    SetTag(controlId);
}

void LCustomCocoaScrollView::SetDocumentTracksClip(bool on)
{
    documentTracksClip_ = on;
    SetFrame(Frame());
}

void LCustomCocoaScrollView::SetFrame(const plat::Rect& frame)
{
    plat::ScrollView::SetFrame(frame);
    plat::View* document = documentTracksClip_ ? DocumentView() : nullptr;
    if (!document)
        return;
    plat::Size content = ContentSize();
    plat::Rect want{0, 0, content.width, content.height};
    if (document->Frame() != want)
        document->SetFrame(want);
}

bool IsInCustomScrollView(const plat::View* superview)
{
    if (!superview)
        return false;
    if (dynamic_cast<const LCustomCocoaScrollView*>(superview))
        return true;
    return dynamic_cast<const plat::ClipView*>(superview) &&
           dynamic_cast<const LCustomCocoaScrollView*>(superview->Superview());
}

int GetScrollerWidthPixels(const plat::View* view)
{
    return int(plat::ScrollView::kScrollerWidth * GetBackingScaleFactor(view));
}

namespace {

double OwnerScale(const LWindow* owner)
{
    return GetBackingScaleFactor(owner ? owner->view.get() : nullptr);
}

} // namespace

void LScrollView::SetRect(int x, int y, int width, int height)
{
    if (!owner || !scrollView)
        return;
    owner->PlaceSubview(scrollView.get(), x, y, width, height);
    if (documentView) {
        double s = OwnerScale(owner);
        documentView->SetFrameSize({std::max(contentWidth, width) / s, std::max(contentHeight, height) / s});
        scrollView->Tile();
    }
    Redraw();
}

void LScrollView::GetFrame(int* x, int* y, int* width, int* height) const
{
    if (!owner)
        return;
    if (!scrollView) {
        *x = *y = *width = *height = 0;
        return;
    }
    double s = OwnerScale(owner);
    plat::Rect f = scrollView->Frame();
    *x = int(f.x * s + 0.5);
    *y = int(f.y * s + 0.5);
    *width = int(f.width * s + 0.5);
    *height = int(f.height * s + 0.5);
    if (owner->isTopLevel)
        *y += GetToolbarHeight(owner->view.get());
}

int LScrollView::GetContentWidth() const
{
    if (!owner || !scrollView)
        return 0;
    return int(scrollView->ContentSize().width * OwnerScale(owner));
}

int LScrollView::GetContentHeight() const
{
    if (!owner || !scrollView)
        return 0;
    return int(scrollView->ContentSize().height * OwnerScale(owner));
}

void LScrollView::SetContentSize(int width, int height)
{
    contentWidth = width;
    contentHeight = height;
    if (!scrollView || !documentView)
        return;
    double s = OwnerScale(owner);
    plat::Rect f = scrollView->Frame();
    int frameW = int(f.width * s + 0.5), frameH = int(f.height * s + 0.5);
    documentView->SetFrameSize({std::max(width, frameW) / s, std::max(height, frameH) / s});
    scrollView->Tile();
    Redraw();
}

bool LScrollView::HasVisibleVerticalScroller() const
{
    return scrollView && scrollView->ScrollerVisible(plat::ScrollView::Axis::Vertical);
}

bool LScrollView::HasVisibleHorizontalScroller() const
{
    return scrollView && scrollView->ScrollerVisible(plat::ScrollView::Axis::Horizontal);
}

void LScrollView::Redraw()
{
    if (scrollView)
        scrollView->SetNeedsDisplay();
    if (documentView)
        documentView->SetNeedsDisplay();
}

void LScrollView::ScrollToY(int y)
{
    if (!owner || !scrollView)
        return;
    scrollView->ScrollPoint({0, y / OwnerScale(owner)});
}

void LScrollView::Unbind()
{
    if (scrollView)
        scrollView->SetScrollState(nullptr);
    owner = nullptr;
    scrollView = plat::Ref<LCustomCocoaScrollView>();
    documentView = plat::Ref<plat::View>();
}
