/*
 * Turns screen frames, whose y grows upwards, into one pixel space that runs down from the main
 * screen's top-left corner. GetScreenRectangle takes one screen or the union of them, leaving
 * repeated geometries out of the union, and Convert places a screen against screens[0]. A failed
 * lookup leaves the zeros that were written first.
 */
#include "toolkit/paint/host/screen_rectangle.h"

#include "platform/ui/screen.h"

#include <algorithm>
#include <vector>

namespace {

// The screen in backing pixels, placed against the main screen M.
platform::Rect Convert(const platform::Screen& screen, const platform::Screen& main)
{
    const platform::Rect F = screen.Frame(), M = main.Frame();
    platform::Rect r;
    // The offset past the main screen is scaled by this screen, the main screen's width by the
    // main screen itself. With a main screen 1920 wide at scale 2, a frame at x 1920 converts to 0
    // and then moves to 3840.
    if (F.x >= M.width) {
        // Right of the main screen.
        r = screen.ConvertRectToBacking({F.x - M.width, M.height - (F.y + F.height), F.width, F.height});
        r.x += main.ConvertRectToBacking(M).width;
    } else if (F.y + F.height <= 0) {
        // Wholly below it.
        r = screen.ConvertRectToBacking({F.x, -(F.y + F.height), F.width, F.height});
        r.y += main.ConvertRectToBacking(M).height;
    } else {
        r = screen.ConvertRectToBacking({F.x, M.height - (F.y + F.height), F.width, F.height});
    }
    return r;
}

// GDK 3 tells nothing of mirroring, so a screen with the same geometry as
// an earlier one counts as its mirror.
bool IsMirror(const std::vector<platform::Screen>& screens, size_t index)
{
    for (size_t j = 0; j < index; ++j)
        if (screens[j].Frame() == screens[index].Frame())
            return true;
    return false;
}

} // namespace

void GetScreenRectangle(int32_t index, LRectangle* out)
{
    if (!out)
        return;
    *out = LRectangle{};
    const std::vector<platform::Screen>& screens = platform::Screen::All();
    const int32_t n = int32_t(screens.size());
    // An index equal to n is valid because 1 stands for screens[0]: two screens accept 0, 1 and 2.
    if (n == 0 || index < 0 || index > n)
        return;
    platform::Rect r;
    if (index == 0 && n > 1) {
        r = Convert(screens[0], screens[0]);
        for (size_t i = 1; i < screens.size(); ++i) {
            if (IsMirror(screens, i))
                continue;
            platform::Rect s = Convert(screens[i], screens[0]);
            double left = std::min(r.x, s.x), top = std::min(r.y, s.y);
            double right = std::max(r.x + r.width, s.x + s.width), bottom = std::max(r.y + r.height, s.y + s.height);
            r = {left, top, right - left, bottom - top};
        }
    } else {
        r = Convert(screens[size_t(index == 0 ? 0 : index - 1)], screens[0]);
    }
    out->left = int32_t(r.x);
    out->top = int32_t(r.y);
    out->right = int32_t(r.x + r.width);
    out->bottom = int32_t(r.y + r.height);
}
