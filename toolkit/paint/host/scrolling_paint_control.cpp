/*
 * Ties a paint control to a scroll view, so that the content is measured without a canvas and
 * painted at the visible part of a larger document. Attach binds both halves and measures; SetRect
 * measures again for a new size. On scrolling, OnScroll refreshes the cached offsets and asks for
 * a redraw, and PaintContent moves the canvas by the current scroll position before calling
 * MeasureOrPaint.
 */
#include "toolkit/paint/host/scrolling_paint_control.h"

#include "platform/graphics/canvas.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>

namespace {

double ScaleOf(const LWindow* window)
{
    return GetBackingScaleFactor(window && window->view ? window->view.get() : nullptr);
}

} // namespace

void LScrollingPaintControl::SetRect(int x, int y, int w, int h)
{
    LScrollView::SetRect(x, y, w, h);
    width = w;
    height = h;
    LPaintContext context;
    int32_t mw = 0, mh = 0;
    MeasureOrPaint(context, &mw, &mh, true);
    // Small content keeps the view's size.
    mw = std::max(mw, w);
    mh = std::max(mh, h);
    if (mw >= 1 && mh >= 1)
        SetContentSize(mw, mh);
}

int32_t LScrollingPaintControl::GetScrollX() const
{
    if (!LPaintControl::window || !scrollView)
        return 0;
    // The position is scaled to backing pixels and truncated: 10.75 at scale 2 gives 21.
    return int32_t(scrollView->ScrollPosition().x * ScaleOf(LPaintControl::window));
}

int32_t LScrollingPaintControl::GetScrollY() const
{
    if (!LPaintControl::window || !scrollView)
        return 0;
    return int32_t(scrollView->ScrollPosition().y * ScaleOf(LPaintControl::window));
}

void LScrollingPaintControl::OnScroll()
{
    offsetX = GetScrollX();
    offsetY = GetScrollY();
    if (LPaintControl::window)
        LPaintControl::Redraw();
}

void LScrollingPaintControl::Attach(LWindow* target, int32_t id)
{
    platform::View* found = target && target->view ? LControl::Find(target->view.get(), id) : nullptr;
    auto* scroller = dynamic_cast<LCustomCocoaScrollView*>(found);
    auto* host = scroller ? dynamic_cast<LCocoaPaintControlImpl*>(scroller->DocumentView()) : nullptr;
    if (!host)
        return;
    // The scroll view and its document are stored once; a later Attach keeps these members and
    // goes on to rebind the paint host.
    if (!scrollView) {
        owner = target;
        scrollView = platform::Ref<LCustomCocoaScrollView>(scroller);
        documentView = platform::Ref<platform::View>(host);
        scroller->SetScrollState(this);
    }
    Detach();
    scrollHosted = true;
    AttachToHost(target, host);
    // Sized from the scroll view: the visible area.
    double s = ScaleOf(target);
    platform::Rect b = scroller->Bounds();
    width = int32_t(b.width * s);
    height = int32_t(b.height * s);
    Measure();
}

void LScrollingPaintControl::Measure()
{
    LPaintContext context;
    int32_t mw = 0, mh = 0;
    MeasureOrPaint(context, &mw, &mh, true);
    if (mw > 0 && mh > 0)
        SetContentSize(mw, mh);
}

void LScrollingPaintControl::PaintContent(LPaintContext& context)
{
    const double s = ScaleOf(LPaintControl::window);
    // The scroller's width is scaled first because the area it is taken from is in pixels.
    const int scroller = int(platform::ScrollView::kScrollerWidth * s);
    int32_t visibleW = int32_t(context.area.width), visibleH = int32_t(context.area.height);
    if (HasVisibleVerticalScroller())
        visibleW -= scroller;
    if (HasVisibleHorizontalScroller())
        visibleH -= scroller;
    if (!context.canvas) {
        MeasureOrPaint(context, &visibleW, &visibleH, false);
        return;
    }
    context.canvas->SaveState();
    // The content draws from (0, 0) of the visible part; the translation puts that origin at the
    // scrolled place in the document. Saving and restoring the state keeps the shift from reaching
    // later drawing.
    context.canvas->Translate(GetScrollX(), GetScrollY());
    MeasureOrPaint(context, &visibleW, &visibleH, false);
    context.canvas->RestoreState();
}
