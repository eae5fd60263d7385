/*
 * Reads a view's screen scale and the pixel height of its window's tool bar, falling back when the
 * view is null or has no window.
 */
#include "toolkit/window/geometry.h"

#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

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
    // Heights of 800 and 748 points at scale 2 leave 52 points, hence 104 pixels.
    float points = float(w->ContentRectForFrame(w->Frame()).height - view->Frame().height);
    return int(points * w->BackingScale());
}
