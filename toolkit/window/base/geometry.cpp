#include "toolkit/window/base/geometry.h"

#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <algorithm>

namespace {

double Area(const plat::Rect& r)
{
    return r.IsEmpty() ? 0 : r.width * r.height;
}

void MarkTree(plat::View* v)
{
    v->SetNeedsDisplay();
    for (auto& sub : v->Subviews())
        MarkTree(sub.get());
}

} // namespace

double GetBackingScaleFactor(const plat::View* view)
{
    double s = 1.0;
    plat::Window* w = view ? view->GetWindow() : nullptr;
    if (w && w->GetScreen())
        s = w->GetScreen()->BackingScale();
    else if (const plat::Screen* main = plat::Screen::Main())
        s = main->BackingScale();
    return s < 1.0 ? 1.0 : s;
}

int GetToolbarHeight(const plat::View* view)
{
    plat::Window* w = view ? view->GetWindow() : nullptr;
    if (!w || w->ContentView() != view || !w->GetToolbar() || !w->GetToolbar()->IsVisible())
        return 0;
    float points = float(w->ContentRectForFrame(w->Frame()).height - view->Frame().height);
    return int(points * w->BackingScale());
}

plat::Rect ConvertPixelsToScreenRect(const LRectangle& pixels, const plat::Screen** outScreen)
{
    if (outScreen)
        *outScreen = nullptr;
    const auto& screens = plat::Screen::All();
    if (screens.empty())
        return {};
    const plat::Screen& prim = screens[0];
    plat::Rect pf = prim.Frame();
    plat::Rect px{double(pixels.left), double(pixels.top), double(pixels.Width()), double(pixels.Height())};
    auto onPrimary = [&] {
        plat::Rect r = prim.ConvertRectFromBacking(px);
        r.y = pf.height - (r.y + r.height);
        return r;
    };
    if (screens.size() > 1) {
        plat::Rect best = onPrimary();
        if (pf.Contains(best)) {
            if (outScreen)
                *outScreen = &prim;
            return best;
        }
        const plat::Screen* bestScreen = &prim;
        double bestArea = Area(best.Intersection(pf));
        for (size_t i = 1; i < screens.size(); ++i) {
            const plat::Screen& s = screens[i];
            plat::Rect sf = s.Frame();
            plat::Rect c;
            if (sf.x >= pf.width) {
                plat::Rect shifted = px;
                shifted.x -= pf.width * prim.BackingScale();
                c = s.ConvertRectFromBacking(shifted);
                c.x = pf.width + c.x;
                c.y = pf.height - (c.y + c.height);
            } else if (sf.MaxY() <= 0) {
                plat::Rect shifted = px;
                shifted.y -= pf.height * prim.BackingScale();
                c = s.ConvertRectFromBacking(shifted);
                c.y = -(c.y + c.height);
            } else {
                c = s.ConvertRectFromBacking(px);
                c.y = pf.height - (c.y + c.height);
                c = s.BackingAlignedRect(c, plat::Align::Outward);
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

LRectangle ConvertScreenRectToScreenPixels(const plat::Rect& rect, const plat::Screen& screen)
{
    const auto& screens = plat::Screen::All();
    if (screens.empty())
        return {};
    const plat::Screen& prim = screens[0];
    plat::Rect pf = prim.Frame();
    double s = screen.BackingScale(), ps = prim.BackingScale();
    plat::Rect sf = screen.Frame();
    double x, y;
    if (&screen != &prim && sf.x >= pf.width) {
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

void GetScreenWorkArea(const plat::View* view, LRectangle* out)
{
    if (!out)
        return;
    plat::Window* w = view ? view->GetWindow() : nullptr;
    const plat::Screen* screen = w && w->GetScreen() ? w->GetScreen() : plat::Screen::Main();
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
    plat::Point m = plat::Application::Shared().MouseLocation();
    plat::Rect r{m.x, m.y, 1, 1};
    const plat::Screen* screen = plat::Screen::ForRect(r);
    if (!screen)
        screen = plat::Screen::All().empty() ? nullptr : &plat::Screen::All()[0];
    if (!screen)
        return;
    LRectangle px = ConvertScreenRectToScreenPixels(r, *screen);
    if (px.Width() <= 0 || px.Height() <= 0)
        return;
    out->x = px.left;
    out->y = px.top;
}

void GetMouseCursorRect(LRectangle* out, const plat::View* view)
{
    if (!out)
        return;
    int x, y;
    if (view) {
        plat::Window* w = view->GetWindow();
        if (!w)
            return;
        plat::Point p = view->ConvertPointFromWindow(
            w->ConvertPointFromScreen(plat::Application::Shared().MouseLocation()));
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
    plat::Rect f = view->Frame();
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
    plat::Size size;
    if (!isTopLevel && scrollView)
        size = {view->Bounds().width, view->Bounds().height};
    else if (nsWindow)
        size = {nsWindow->Frame().width, nsWindow->Frame().height};
    *width = int(size.width * s + 0.5);
    *height = int(size.height * s + 0.5);
}

void LWindow::PlaceSubview(plat::View* subview, int x, int y, int width, int height)
{
    if (!subview || !view)
        return;
    if (isTopLevel)
        y -= GetToolbarHeight(view.get());
    double s = GetBackingScaleFactor(view.get());
    subview->SetFrame({x / s, y / s, width / s, height / s});
    subview->SetNeedsDisplay();
}

void LWindow::SetRect(int x, int y, int width, int height, bool keepOnScreen)
{
    if (auto* pane = dynamic_cast<LEmbeddedWindow*>(this)) {
        pane->SetRect(x, y, width, height);
        return;
    }
    if (!nsWindow)
        return;
    placement = 3;
    const plat::Screen* screen = nullptr;
    plat::Rect r = ConvertPixelsToScreenRect(LRectangle{x, y, x + width, y + height}, &screen);
    if (r.IsEmpty())
        return;
    if (keepOnScreen && screen && !screen->Frame().Contains(r)) {
        plat::Rect f = screen->Frame();
        r.width = std::min(r.width, f.width);
        r.height = std::min(r.height, f.height);
        r.x = std::min(std::max(r.x, f.x) + r.width, f.MaxX()) - r.width;
        r.y = std::min(std::max(r.y, f.y) + r.height, f.MaxY()) - r.height;
    }
    nsWindow->SetFrame(r, true);
}

plat::View* LControl::Find(plat::View* view, int id)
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
    if (plat::View* super = view->Superview())
        for (auto& sibling : super->Subviews())
            if (sibling->Tag() == id)
                return sibling.get();
    return nullptr;
}

void LControl::ShowView(plat::View* view, bool show)
{
    if (!view)
        return;
    view->SetHidden(!show);
    MarkTree(view);
}
