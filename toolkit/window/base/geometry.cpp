/*
 * Maps between the toolkit's y-down integer pixels and the platform's y-up screen points, and
 * sizes, places and finds windows and controls. The screen conversions flip y against the height
 * of the first screen in the list and scale by the screen the rectangle lies on. GetSize and
 * PlaceSubview scale by GetBackingScaleFactor and add or remove the tool bar height, so that a
 * top-level window's pixel y counts from the top of the bar. Control lookup walks the view tree
 * and keeps no state.
 */
#include "toolkit/window/base/geometry.h"

#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <algorithm>

namespace {

// An empty intersection counts as 0, so a screen the rectangle misses can't win the overlap
// comparison in ConvertPixelsToScreenRect.
double Area(const platform::Rect& r)
{
    return r.IsEmpty() ? 0 : r.width * r.height;
}

// Depth first over the whole subtree; v must not be null, which ShowView checks.
void MarkTree(platform::View* v)
{
    v->SetNeedsDisplay();
    for (auto& sub : v->Subviews())
        MarkTree(sub.get());
}

} // namespace

double GetBackingScaleFactor(const platform::View* view)
{
    double s = 1.0;
    platform::Window* w = view ? view->GetWindow() : nullptr;
    if (w && w->GetScreen())
        s = w->GetScreen()->BackingScale();
    else if (const platform::Screen* main = platform::Screen::Main())
        s = main->BackingScale();
    return s < 1.0 ? 1.0 : s;
}

int GetToolbarHeight(const platform::View* view)
{
    platform::Window* w = view ? view->GetWindow() : nullptr;
    if (!w || w->ContentView() != view || !w->GetToolbar() || !w->GetToolbar()->IsVisible())
        return 0;
    // The bar is what the content view leaves of the window's content rectangle: 600 points less
    // 548 leaves 52, or 104 pixels at scale 2.
    float points = float(w->ContentRectForFrame(w->Frame()).height - view->Frame().height);
    return int(points * w->BackingScale());
}

// Tries the rectangle on the primary screen, then on the others in list order, each at its own
// scale. The first screen that holds it whole wins, then the one with the largest overlap, then
// the primary.
platform::Rect ConvertPixelsToScreenRect(const LRectangle& pixels, const platform::Screen** outScreen)
{
    if (outScreen)
        *outScreen = nullptr;
    const auto& screens = platform::Screen::All();
    if (screens.empty())
        return {};
    const platform::Screen& prim = screens[0];
    platform::Rect pf = prim.Frame();
    platform::Rect px{double(pixels.left), double(pixels.top), double(pixels.Width()), double(pixels.Height())};
    auto onPrimary = [&] {
        platform::Rect r = prim.ConvertRectFromBacking(px);
        // Flips y: on a primary 900 points high at scale 2, top 100 and height 200 become 50 and
        // 100 points, so y is 900 - 150 = 750.
        r.y = pf.height - (r.y + r.height);
        return r;
    };
    if (screens.size() > 1) {
        platform::Rect best = onPrimary();
        if (pf.Contains(best)) {
            if (outScreen)
                *outScreen = &prim;
            return best;
        }
        const platform::Screen* bestScreen = &prim;
        double bestArea = Area(best.Intersection(pf));
        for (size_t i = 1; i < screens.size(); ++i) {
            const platform::Screen& s = screens[i];
            platform::Rect sf = s.Frame();
            platform::Rect c;
            if (sf.x >= pf.width) {
                platform::Rect shifted = px;
                // The primary's width comes off in primary pixels before this screen's scale
                // applies. With a primary 1440 points wide at scale 2 and this screen at 1, left
                // 3080 becomes 200 and then x 1640.
                shifted.x -= pf.width * prim.BackingScale();
                c = s.ConvertRectFromBacking(shifted);
                c.x = pf.width + c.x;
                c.y = pf.height - (c.y + c.height);
            } else if (sf.MaxY() <= 0) {
                platform::Rect shifted = px;
                shifted.y -= pf.height * prim.BackingScale();
                c = s.ConvertRectFromBacking(shifted);
                // The top edge of a screen below is taken as y 0, so points down from it are
                // negative.
                c.y = -(c.y + c.height);
            } else {
                c = s.ConvertRectFromBacking(px);
                c.y = pf.height - (c.y + c.height);
                c = s.BackingAlignedRect(c, platform::Align::Outward);
            }
            if (sf.Contains(c)) {
                if (outScreen)
                    *outScreen = &s;
                return c;
            }
            double area = Area(c.Intersection(sf));
            if (area > bestArea)
                best = c, bestScreen = &s, bestArea = area;
        }
        if (bestArea > 0) {
            if (outScreen)
                *outScreen = bestScreen;
            return best;
        }
    }
    if (outScreen)
        *outScreen = &prim;
    return onPrimary();
}

LRectangle ConvertScreenRectToScreenPixels(const platform::Rect& rect, const platform::Screen& screen)
{
    const auto& screens = platform::Screen::All();
    if (screens.empty())
        return {};
    const platform::Screen& prim = screens[0];
    platform::Rect pf = prim.Frame();
    double s = screen.BackingScale(), ps = prim.BackingScale();
    platform::Rect sf = screen.Frame();
    double x, y;
    if (&screen != &prim && sf.x >= pf.width) {
        // Undoes the shift in ConvertPixelsToScreenRect: x 1640 gives 1440 * 2 + 200 * 1 = 3080.
        x = pf.width * ps + (rect.x - pf.width) * s;
        y = (pf.height - rect.MaxY()) * s;
    } else if (&screen != &prim && sf.MaxY() <= 0) {
        x = rect.x * s;
        y = pf.height * ps - rect.MaxY() * s;
    } else {
        x = rect.x * s;
        y = (pf.height - rect.MaxY()) * s;
    }
    LRectangle r;
    r.left = int32_t(x);
    r.top = int32_t(y);
    r.right = r.left + int32_t(rect.width * s);
    r.bottom = r.top + int32_t(rect.height * s);
    return r;
}

void GetScreenWorkArea(const platform::View* view, LRectangle* out)
{
    if (!out)
        return;
    platform::Window* w = view ? view->GetWindow() : nullptr;
    const platform::Screen* screen = w && w->GetScreen() ? w->GetScreen() : platform::Screen::Main();
    if (!screen) {
        *out = LRectangle{};
        return;
    }
    *out = ConvertScreenRectToScreenPixels(screen->VisibleFrame(), *screen);
}

void GetMouseScreenPosition(LPoint* out)
{
    if (!out)
        return;
    *out = LPoint{};
    platform::Point m = platform::Application::Shared().MouseLocation();
    // One point high because the flip uses the top edge: on a primary 900 points high, y 899 gives
    // pixel row 0.
    platform::Rect r{m.x, m.y, 1, 1};
    const platform::Screen* screen = platform::Screen::ForRect(r);
    if (!screen)
        screen = platform::Screen::All().empty() ? nullptr : &platform::Screen::All()[0];
    if (!screen)
        return;
    LRectangle px = ConvertScreenRectToScreenPixels(r, *screen);
    if (px.Width() <= 0 || px.Height() <= 0)
        return;
    out->x = px.left;
    out->y = px.top;
}

void GetMouseCursorRect(LRectangle* out, const platform::View* view)
{
    if (!out)
        return;
    int x, y;
    if (view) {
        platform::Window* w = view->GetWindow();
        if (!w)
            return;
        // The point is in the view's own coordinates before it is scaled to pixels; 30.6 points at
        // scale 2 truncates to 61.
        platform::Point p = view->ConvertPointFromWindow(
            w->ConvertPointFromScreen(platform::Application::Shared().MouseLocation()));
        double s = w->BackingScale();
        x = int(p.x * s);
        y = int(p.y * s);
    } else {
        LPoint pt;
        GetMouseScreenPosition(&pt);
        x = pt.x, y = pt.y;
    }
    *out = LRectangle{x, y, x + 11, y + 17};
}

void LWindow::GetSize(int* width, int* height) const
{
    if (!view) {
        *width = *height = 0;
        return;
    }
    double s = GetBackingScaleFactor(view.get());
    platform::Rect f = view->Frame();
    *width = int(s * f.width + 0.5);
    *height = int(s * f.height + 0.5);
    if (isTopLevel)
        *height += GetToolbarHeight(view.get());
}

void LWindow::GetFrameSize(int* width, int* height) const
{
    *width = *height = 0;
    if (!view)
        return;
    double s = GetBackingScaleFactor(view.get());
    platform::Size size;
    // A child with a scroll view reports its view's bounds; otherwise the frame of nsWindow
    // counts, when there is one.
    if (!isTopLevel && scrollView)
        size = {view->Bounds().width, view->Bounds().height};
    else if (nsWindow)
        size = {nsWindow->Frame().width, nsWindow->Frame().height};
    *width = int(size.width * s + 0.5);
    *height = int(size.height * s + 0.5);
}

void LWindow::PlaceSubview(platform::View* subview, int x, int y, int width, int height)
{
    if (!subview || !view)
        return;
    // The content view starts below the tool bar: with a 104-pixel bar at scale 2, y 124 becomes
    // 20 pixels, or 10 points.
    if (isTopLevel)
        y -= GetToolbarHeight(view.get());
    double s = GetBackingScaleFactor(view.get());
    subview->SetFrame({x / s, y / s, width / s, height / s});
    subview->SetNeedsDisplay();
}

void LWindow::SetRect(int x, int y, int width, int height, bool keepOnScreen)
{
    // A pane places itself, so keepOnScreen has no effect on it.
    if (auto* pane = dynamic_cast<LEmbeddedWindow*>(this)) {
        pane->SetRect(x, y, width, height);
        return;
    }
    if (!nsWindow)
        return;
    placement = 3;
    const platform::Screen* screen = nullptr;
    platform::Rect r = ConvertPixelsToScreenRect(LRectangle{x, y, x + width, y + height}, &screen);
    if (r.IsEmpty())
        return;
    if (keepOnScreen && screen && !screen->Frame().Contains(r)) {
        platform::Rect f = screen->Frame();
        // The size shrinks first, so that the shift below can bring both edges inside. On a screen
        // from 0 to 1440, x 1300 with width 300 gives min(1600, 1440) - 300 = 1140.
        r.width = std::min(r.width, f.width);
        r.height = std::min(r.height, f.height);
        r.x = std::min(std::max(r.x, f.x) + r.width, f.MaxX()) - r.width;
        r.y = std::min(std::max(r.y, f.y) + r.height, f.MaxY()) - r.height;
    }
    nsWindow->SetFrame(r, true);
}

// The first match in this order wins when ids repeat: a subview, its parts before the next
// subview, then the siblings, which include the view itself.
platform::View* LControl::Find(platform::View* view, int id)
{
    if (!view)
        return nullptr;
    for (auto& sub : view->Subviews()) {
        if (sub->Tag() == id)
            return sub.get();
        auto* base = dynamic_cast<LCocoaViewBase*>(sub.get());
        if (base && base->HoldsTaggedParts())
            for (auto& part : sub->Subviews())
                if (part->Tag() == id)
                    return part.get();
    }
    if (platform::View* super = view->Superview())
        for (auto& sibling : super->Subviews())
            if (sibling->Tag() == id)
                return sibling.get();
    return nullptr;
}

void LControl::ShowView(platform::View* view, bool show)
{
    if (!view)
        return;
    view->SetHidden(!show);
    MarkTree(view);
}
