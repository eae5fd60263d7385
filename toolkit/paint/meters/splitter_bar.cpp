/*
 * Turns mouse drags into a clamped bar position and has the owning window lay itself out around
 * it. A press takes the mouse capture; while it is held, OnMouseMove converts the pointer to
 * window coordinates and the subclass picks the axis and calls SetPosition. The ratio and the
 * window layout follow in that order, so the layout finds the new position. The release ends the
 * capture and repaints the bar, which is filled during a drag and otherwise shows a small square
 * grip.
 */
#include "toolkit/paint/meters/splitter_bar.h"

#include "core/formats/rounding.h"

#include "platform/ui/cursor.h"
#include "platform/ui/window.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>

namespace {

// The view the bar is drawn above: the window's own view for a top-level
// window, else the content view of the pane's native window.
platform::View* SiblingParent(LWindow* window)
{
    if (!window)
        return nullptr;
    if (window->isTopLevel || !window->view)
        return window->view.get();
    platform::Window* native = window->view->GetWindow();
    return native ? native->ContentView() : nullptr;
}

} // namespace

LSplitterBar::~LSplitterBar()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

// Both products are truncated: an extent of 333 with the default fractions gives 49 and 283. A
// zero extent makes both limits 0, which leaves the bar nowhere to move.
void LSplitterBar::GetLimits(int32_t* lo, int32_t* hi)
{
    int32_t extent = GetExtent();
    *lo = int32_t(extent * minFraction);
    *hi = int32_t(extent * maxFraction);
}

int32_t LSplitterBar::Thickness() const
{
    return window ? RoundAddHalfTruncate(window->charWidthPixels) : 8;
}

void LSplitterBar::SetPosition(int32_t pos)
{
    int32_t lo, hi;
    GetLimits(&lo, &hi);
    // With limits 49 and 283, a request for 20 gives 49, and 2147483647, the value a new bar
    // starts with, gives 283.
    position = pos <= lo ? lo : std::min(pos, hi);
    if (!view)
        return;
    // Drawn last, so the panes never cover the bar.
    platform::View* parent = view->Superview();
    platform::View* wanted = SiblingParent(window);
    // A bar that sits in some other view than the expected one keeps its drawing order. When no
    // expected view is known, the bar is still raised within its present parent.
    if (!parent || (wanted && parent != wanted))
        return;
    const auto& siblings = parent->Subviews();
    if (!siblings.empty() && siblings.back().get() == view.get())
        return;
    // Removing the view and adding it again makes it the last sibling. The extra reference keeps
    // it alive in between, when the parent no longer holds it.
    platform::Ref<platform::View> keep = view;
    view->RemoveFromSuperview();
    parent->AddSubview(keep.get());
}

void LSplitterBar::UpdateRatio()
{
    // Without an override the ratio keeps its last value, and the division by zero is avoided.
    // Position 150 of 600 gives 0.25.
    if (extentOverride != 0)
        ratio = double(position) / extentOverride;
}

void LSplitterBar::RelayoutWindow()
{
    if (!window)
        return;
    // The first case that fits does the layout and returns, so one move causes one layout. A
    // manager without a resizable handler falls through to the window's own OnLayout.
    if (auto* pane = dynamic_cast<LEmbeddedWindow*>(window); pane && pane->scrollView) {
        pane->RelayoutToViewSize();
        return;
    }
    auto* manager = dynamic_cast<LMacWindowManager*>(window->windowManager.get());
    if (manager && manager->ResizableHandler()) {
        manager->RelayoutControls();
        return;
    }
    if (auto* layout = dynamic_cast<LLayoutWindow*>(window)) {
        int w = 0, h = 0;
        layout->GetSize(&w, &h);
        layout->OnLayout(0, 0, w, h);
    }
}

void LSplitterBar::OnMouseMove(int px, int py)
{
    if (!view || !window)
        return;
    if (HasCapture()) {
        platform::View* windowView = window->view.get();
        platform::View* bar = windowView ? LControl::Find(windowView, view->Tag()) : nullptr;
        if (!bar)
            bar = view.get();
        double s = GetBackingScaleFactor(bar);
        // The pointer arrives relative to the bar, which itself moves during the drag, so the
        // bar's origin in the window view is added. The origin is scaled first: at scale 2, an
        // origin of 100 and a pointer at 3 give 203, before the toolbar height is added to y.
        platform::Point origin = bar->ConvertPointTo(platform::Point{0, 0}, windowView);
        SetPositionFromPoint(px + RoundAddHalfTruncate(origin.x * s),
                             py + RoundAddHalfTruncate(origin.y * s) + GetToolbarHeight(windowView));
        UpdateRatio();
        RelayoutWindow();
    }
    int32_t lo, hi;
    GetLimits(&lo, &hi);
    // OnLButtonUp reads this flag to learn whether the arrow has to be restored. Equal limits
    // clear it again, because then the arrow is already showing.
    resizeCursorShown = true;
    if (position == lo && lo == hi) {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        resizeCursorShown = false;
        return;
    }
    using K = platform::Cursor::Kind;
    K both = vertical ? K::ResizeLeftRight : K::ResizeUpDown;
    K back = vertical ? K::ResizeLeft : K::ResizeUp;
    K ahead = vertical ? K::ResizeRight : K::ResizeDown;
    if (position > lo)
        platform::Cursor::Set(position < hi ? both : back);
    else
        platform::Cursor::Set(ahead);
}

void LSplitterBar::OnLButtonDown(int, int)
{
    if (!view)
        return;
    SetCapture();
    Redraw();
}

void LSplitterBar::OnLButtonUp(int px, int py)
{
    int32_t across = vertical ? px : py;
    // A captured drag can end with the pointer off the bar. Only the distance across the bar is
    // tested, not the place along it.
    if (resizeCursorShown && (across < 0 || across > Thickness())) {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        resizeCursorShown = false;
    }
    if (HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    Redraw();
    UpdateRatio();
}

void LSplitterBar::OnMouseLeave()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    resizeCursorShown = false;
}

void LSplitterBar::Paint(LPaintContext& c)
{
    if (view && !view->IsEnabled())
        return;
    LGuiSolidBrush grey(LGuiColorAlpha{LRGBColor::FromBytes(128, 128, 128), 255});
    if (HasCapture()) {
        c.FillRect(grey, 0, 0, float(c.area.width + 1), float(c.area.height + 1));
        return;
    }
    int32_t t = length;
    if (t == 0 && window) {
        int w = 0, h = 0;
        window->GetFrameSize(&w, &h);
        t = vertical ? h : w;
    }
    int32_t cw = Thickness();
    // Centres a square of half the thickness in both directions. A length of 600 and a thickness
    // of 8 give off 296, side 4 and inset 2, so the grip covers 298 to 302 along the bar and 2 to
    // 6 across it.
    int32_t off = (t - cw) / 2;
    int32_t side = cw / 2;
    int32_t inset = (cw - side) / 2;
    if (vertical)
        c.FillRect(grey, float(inset), float(off + inset), float(side), float(side));
    else
        c.FillRect(grey, float(off + inset), float(inset), float(side), float(side));
}

void LHorizontalSplitterBar::SetPosition(int32_t pos)
{
    // Has to run first: it stores the clamped position that the move below uses.
    LSplitterBar::SetPosition(pos);
    if (!window)
        return;
    int32_t w = length;
    if (w <= 0) {
        int fh = 0;
        window->GetFrameSize(&w, &fh);
    }
    if (view)
        LWindow::MoveControl(window, view->Tag(), x, position, w, Thickness());
}

void LHorizontalSplitterBar::SetPositionFromPoint(int32_t, int32_t py)
{
    SetPosition(py);
}

int32_t LHorizontalSplitterBar::GetExtent()
{
    if (extentOverride > 0)
        return extentOverride;
    if (!window)
        return 0;
    int w = 0, h = 0;
    window->GetFrameSize(&w, &h);
    // Panes keep their full frame height; just a top-level window gives up room for the title bar
    // and, if it has one, the status bar.
    if (window->isTopLevel && window->view) {
        h -= int(LWindow::GetTitleBarHeight(window->view.get()));
        if (LControl::Find(window->view.get(), kStatusBarControlId))
            h -= LStatusBar::HeightPixels(window->view.get());
    }
    return h;
}
