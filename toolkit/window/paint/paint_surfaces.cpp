/*
 * Sets up memory-backed canvases for a paint context and hands the finished picture over when the
 * surface is destroyed. The image-buffer surface paints on a premultiplied copy and converts that
 * copy back into the target on Flush, which its destructor also calls. The bitmap surface paints
 * into a block of its own, allocated in Create, and turns it into the target image in its
 * destructor. In both, a failed setup step leaves the canvas null, and later steps test for that.
 */
#include "toolkit/window/paint/paint_surfaces.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/pixel_ops.h"
#include "platform/system/system_info.h"
#include "toolkit/window/paint/gui_image.h"

#include <limits>
#include <new>

namespace {

constexpr uint64_t kSmallBlock = 1000000;

// Turns the canvas's bottom-up y axis into top-down coordinates. With height 100, a point at y =
// 10 is scaled to -10 and then moved to 90. The translation has to come before the scale, or it
// would be flipped as well.
void SetUpFlipped(LPaintContext& paint, platform::Canvas* canvas, int width, int height, bool recordBase)
{
    paint.canvas = canvas;
    paint.area = {0, 0, double(width), double(height)};
    canvas->Translate(0, double(height));
    canvas->Scale(1, -1);
    if (recordBase)
        paint.baseTransform = canvas->GetCTM();
}

platform::PixelView ViewOf(LImageBuffer& b)
{
    return {b.PrepareAndGetPixels(), b.format.width, b.format.height, size_t(b.format.rowStride)};
}

} // namespace

uint32_t* AllocatePixelsWithAvailable(uint64_t count, uint64_t available)
{
    // Checked before multiplying, since count * 4 could otherwise wrap round to a small size and
    // pass the tests below.
    if (count > std::numeric_limits<uint64_t>::max() / 4)
        return nullptr;
    uint64_t bytes = count * 4;
    // 250,000 pixels are exactly 1,000,000 bytes and skip the memory test; 250,001 pixels need
    // 1,000,004 bytes and so at least 2,000,008 available.
    if (bytes > kSmallBlock && bytes > available / 2)
        return nullptr;
    if (bytes > std::numeric_limits<size_t>::max())
        return nullptr;
    // The pixels are uninitialised, so a caller that needs a blank picture must fill them.
    return new (std::nothrow) uint32_t[size_t(count)];
}

uint32_t* AllocatePixels(uint64_t count)
{
    return AllocatePixelsWithAvailable(count, platform::sysinfo::AvailableMemory());
}

LImageBufferPaintContext::LImageBufferPaintContext(LImageBuffer* t) : target(t)
{
    if (!target || !target->IsUsable())
        return;
    // A copy in the target's format, then format 0 when it is not already.
    if (!work.Create(target->format) || !LImageBuffer::ConvertPixels(work, *target)) {
        work.Release();
        return;
    }
    if (work.format.pixelFormat != kPixelFormatBGRA32) {
        LImageFormat f = work.format;
        f.pixelFormat = kPixelFormatBGRA32;
        f.aspectNumerator = f.aspectDenominator = 1;
        LImageBuffer converted;
        if (!converted.Create(f) || !LImageBuffer::ConvertPixels(converted, work)) {
            work.Release();
            return;
        }
        work.MoveFrom(converted);
    }
    platform::PixelView v = ViewOf(work);
    if (platform::PremultiplyPixels(v, v) != platform::kPixelOk)
        return;
    canvas_ = platform::Canvas::ForPixels(v.data, v.width, v.height, v.rowBytes,
                                          platform::PixelLayout::PremultipliedBGRA());
    if (!canvas_)
        return;
    SetUpFlipped(paint, canvas_.get(), v.width, v.height, true);
}

void LImageBufferPaintContext::Flush()
{
    if (!canvas_ || !target || !target->IsUsable())
        return;
    // Pending drawing must reach the work pixels before they are read. The result goes to a
    // temporary, so work stays premultiplied and painting can go on after a Flush.
    canvas_->Flush();
    LImageBuffer temp;
    if (!temp.Create(work.format))
        return;
    platform::PixelView src = ViewOf(work), dst = ViewOf(temp);
    if (platform::UnpremultiplyPixels(src, dst) != platform::kPixelOk)
        return;
    if (temp.format.pixelFormat != target->format.pixelFormat) {
        LImageFormat f = target->format;
        f.rowStride = 0;
        f.aspectNumerator = f.aspectDenominator = 1;
        LImageBuffer converted;
        if (!converted.Create(f) || !LImageBuffer::ConvertPixels(converted, temp))
            return; // the target stays as it was
        temp.MoveFrom(converted);
    }
    LImageBuffer::ConvertPixels(*target, temp);
}

LImageBufferPaintContext::~LImageBufferPaintContext()
{
    if (target && target->IsUsable())
        Flush();
    // The canvas draws into work's pixels, so it goes before they are released, and paint must not
    // keep a pointer to it.
    paint.canvas = nullptr;
    canvas_.reset();
    work.Release();
}

LGuiImagePaintContext::LGuiImagePaintContext(LGuiImage* t) : target(t) {}

void LGuiImagePaintContext::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Widened before multiplying, so large sides cannot overflow int.
    pixels_ = AllocatePixels(uint64_t(width) * uint64_t(height));
    if (!pixels_)
        return;
    std::fill(pixels_, pixels_ + size_t(width) * height, 0u);
    // A private block, so cairo's own layout serves; the result is the same picture.
    canvas_ = platform::Canvas::ForPixels(reinterpret_cast<uint8_t*>(pixels_), width, height,
                                          size_t(width) * 4, platform::PixelLayout::PremultipliedBGRA());
    if (!canvas_)
        return;
    width_ = width;
    height_ = height;
    // The base records the flip, so transforms given to the context stay top-down.
    SetUpFlipped(paint, canvas_.get(), width, height, true);
    canvas_->SetAntialias(false);
    paint.antialias = false;
}

LGuiImagePaintContext::~LGuiImagePaintContext()
{
    // The target is released even when Create failed or was not called, so its former picture does
    // not survive the surface.
    if (target) {
        target->Release();
        if (canvas_) {
            canvas_->Flush();
            target->SetFromRaster(canvas_->MakeRaster());
        }
    }
    paint.canvas = nullptr;
    canvas_.reset();
    delete[] pixels_;
}
