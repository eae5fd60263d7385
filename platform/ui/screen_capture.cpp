#include "platform/ui/screen_capture.h"

#include "platform/graphics/raster.h"

namespace platform {

namespace {
ScreenGrabber& Grabber()
{
    static ScreenGrabber grabber;
    return grabber;
}
} // namespace

std::shared_ptr<platform::Raster> GrabScreenPixels(int x, int y, int width, int height)
{
    if (!Grabber() || width <= 0 || height <= 0)
        return nullptr;
    return Grabber()(x, y, width, height);
}

void SetScreenGrabber(ScreenGrabber grabber)
{
    Grabber() = std::move(grabber);
}

} // namespace platform
