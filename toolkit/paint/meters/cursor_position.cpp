/*
 * Finds the screen under the pointer and converts the pointer to that screen's pixels, leaving (0,
 * 0) when either step yields nothing.
 */
#include "toolkit/paint/meters/cursor_position.h"

#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/geometry.h"

void GetCursorPos(LPoint* out)
{
    if (!out)
        return;
    *out = LPoint{};
    platform::Point m = platform::Application::Shared().MouseLocation();
    // A rectangle of 1 by 1 stands in for the point, because the lookup and the conversion take
    // rectangles.
    platform::Rect r{m.x, m.y, 1, 1};
    // Off every screen the pointer has no pixel position.
    const platform::Screen* screen = platform::Screen::ForRect(r);
    if (!screen)
        return;
    LRectangle px = ConvertScreenRectToScreenPixels(r, *screen);
    if (px.Width() <= 0 || px.Height() <= 0)
        return;
    out->x = px.left;
    out->y = px.top;
}
