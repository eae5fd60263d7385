#pragma once

// Pixels of the screens. The GTK backend on X11 reads the root window; other
// backends have no screen to read, so a grab answers "not available" (null).

#include <functional>
#include <memory>

namespace platform {
class Raster;

// A rectangle of the primary screen in backing pixels, y down from its top.
using ScreenGrabber = std::function<std::shared_ptr<platform::Raster>(int x, int y, int width, int height)>;

// Null when no backend can read the screen or the grab failed.
std::shared_ptr<platform::Raster> GrabScreenPixels(int x, int y, int width, int height);
// Backend entry; null removes the grabber.
void SetScreenGrabber(ScreenGrabber grabber);

} // namespace platform
