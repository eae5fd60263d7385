/*
 * Grabs the first screen's pixels through the platform layer and copies them into an image buffer
 * the caller owns. CaptureMainScreen works out the size in backing pixels, prepares the buffer and
 * takes the picture; CopyInto then converts the pixels where needed and resamples them if the
 * sizes differ. The buffer is created before the grab, so a failed grab has to release it again.
 */
#include "toolkit/window/transfer/screen_capture.h"

#include "platform/graphics/raster.h"
#include "platform/ui/screen.h"
#include "platform/ui/screen_capture.h"
#include "image/processing/image_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Straight B, G, R, A rows into a format-0 buffer of any size (nearest pixel
// when the sizes differ).
void CopyInto(const platform::Raster& raster, LImageBuffer* out)
{
    const platform::PixelLayout straight = platform::PixelLayout::StraightBGRA();
    // A raster that already has this layout is read in place; otherwise converted owns the copy
    // that bgra points into.
    bool ready = raster.Layout().bitsPerPixel == 32 && raster.Layout().bitmapInfo == straight.bitmapInfo;
    std::shared_ptr<const platform::Raster> converted;
    if (!ready)
        converted = raster.ToStraightBGRA();
    const platform::Raster* bgra = ready ? &raster : converted.get();
    if (!bgra)
        return;
    uint8_t* pixels = out->PrepareAndGetPixels();
    int width = out->format.width, height = out->format.height;
    int srcWidth = bgra->Width(), srcHeight = bgra->Height();
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = pixels + uint64_t(y) * out->format.rowStride;
        if (srcWidth == width && srcHeight == height) {
            memcpy(dst, bgra->Pixels() + size_t(y) * bgra->RowBytes(), size_t(width) * 4);
            continue;
        }
        // With 1080 source rows and 720 wanted, row 719 reads 719 * 1080 / 720 = 1078. The product
        // is taken in 64 bits so that large sizes cannot overflow it.
        int sy = std::min(srcHeight - 1, int(int64_t(y) * srcHeight / height));
        const uint8_t* src = bgra->Pixels() + size_t(sy) * bgra->RowBytes();
        for (int x = 0; x < width; ++x) {
            int sx = std::min(srcWidth - 1, int(int64_t(x) * srcWidth / width));
            memcpy(dst + size_t(x) * 4, src + size_t(sx) * 4, 4);
        }
    }
}

} // namespace

bool CaptureMainScreen(LImageBuffer* out)
{
    const auto& screens = platform::Screen::All();
    if (screens.empty())
        return false;
    const platform::Screen& screen = screens[0];
    platform::Rect frame = screen.Frame();
    double scale = std::max(1.0, screen.BackingScale());
    // The edges are scaled and truncated first and the size is their difference.
    int left = int(frame.x * scale), top = 0;
    int right = int(frame.MaxX() * scale), bottom = int(frame.height * scale);
    int width = right - left, height = bottom - top;

    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = width;
    format.height = height;
    out->Create(format);
    if (width <= 0 || height <= 0)
        return false;
    if (!out->IsUsable() && !out->Create(format))
        return false;

    std::shared_ptr<platform::Raster> shot = platform::GrabScreenPixels(left, top, width, height);
    if (!shot) {
        out->Release();
        return false;
    }
    CopyInto(*shot, out);
    return true;
}
