/*
 * Moves pictures between platform rasters and the program's BGRA image buffers. A conversion first
 * tries the image library for CMYK and 8-bit RGB; other layouts, and CMYK the library fails on,
 * are drawn through a paint context whose canvas works on the buffer's own memory. That context
 * has to be destroyed before the pixels are read, because its destructor flushes the canvas. The
 * paint context's buffer drawing and colour fill are here as well.
 */
#include "toolkit/window/transfer/image_conversion.h"

#include "image/processing/platform_image.h"

#include "core/threads/task_context.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pixel_ops.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"

#include <cmath>
#include <cstring>
#include <mutex>

using platform::PixelLayout;

LImageBufferDirectPaintContext::LImageBufferDirectPaintContext(LImageBuffer* buffer) : target(buffer)
{
    if (!target || target->format.pixelFormat != kPixelFormatBGRA32)
        return;
    uint8_t* pixels = target->PrepareAndGetPixels();
    if (!pixels)
        return;
    const int w = target->format.width, h = target->format.height;
    // Format 0 holds straight alpha; the canvas draws premultiplied and writes back.
    ownCanvas_ = platform::Canvas::ForPixels(pixels, w, h, size_t(target->format.rowStride),
                                             PixelLayout::StraightBGRA());
    if (!ownCanvas_)
        return;
    canvas = ownCanvas_.get();
    area = {0, 0, double(w), double(h)};
    // Puts the origin at the bottom left: height y lands on h - y, so with h 100, 0 goes to 100
    // and 100 to 0. baseTransform is taken after this, so it includes the flip.
    canvas->Translate(0, double(h));
    canvas->Scale(1, -1);
    canvas->SetLineCap(platform::LineCap::Square);
    baseTransform = canvas->GetCTM();
}

LImageBufferDirectPaintContext::~LImageBufferDirectPaintContext()
{
    // The inherited pointer is cleared first because it refers to the canvas destroyed below. The
    // flush must come before that, as it writes the pixels back in straight alpha.
    canvas = nullptr;
    if (ownCanvas_)
        ownCanvas_->Flush();
    ownCanvas_.reset();
}

namespace {

bool Cancelled(LTaskContext* context)
{
    return context && context->IsCancelled();
}

// Format 0 at the image's size; a usable buffer of that format and size is kept.
bool PrepareBuffer(LImageBuffer* buffer, int width, int height)
{
    // A kept buffer still holds its old pixels, so the caller has to overwrite or clear them.
    if (buffer->IsUsable() && buffer->format.pixelFormat == kPixelFormatBGRA32 &&
        buffer->format.width == width && buffer->format.height == height)
        return true;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = width;
    f.height = height;
    f.ComputeStride();
    return buffer->Create(f) && buffer->IsUsable();
}

// Runs fn(row) top to bottom with a cancellation test before each row.
template <class F> int ForEachRow(LTaskContext* context, int height, F fn)
{
    for (int y = 0; y < height; ++y) {
        if (Cancelled(context))
            return kImageConversionCancelled;
        fn(y);
    }
    return kImageConverted;
}

uint8_t* RowOf(LImageBuffer* buffer, int y)
{
    // The row is widened before multiplying, so the offset of a large picture is not computed in
    // int.
    return buffer->PrepareAndGetPixels() + size_t(y) * buffer->format.rowStride;
}

// Any other layout is drawn over transparent black.
int ConvertByDrawing(LTaskContext* context, LImageBuffer* buffer,
                     const std::shared_ptr<platform::Raster>& image)
{
    const int w = image->Width(), h = image->Height();
    // Drawing blends with what is there, and a reused buffer would let its old picture show
    // through. Rows are cleared one by one since the stride may exceed the 4 bytes per pixel: a
    // width of 3 clears 12 bytes.
    for (int y = 0; y < h; ++y)
        std::memset(RowOf(buffer, y), 0, size_t(w) * 4);
    LGuiImage picture;
    picture.SetFromRaster(image);
    {
        // The inner scope ends the context, and so flushes the pixels, before the result is
        // returned. Cancellation is asked only after that, so a cancelled result here still leaves
        // the whole picture in the buffer.
        LImageBufferDirectPaintContext paint(buffer);
        if (!paint.canvas)
            return kImageConversionFailed;
        picture.DrawPart(paint, {0, 0, double(w), double(h)}, {0, 0, double(w), double(h)}, 1.0f);
    }
    return Cancelled(context) ? kImageConversionCancelled : kImageConverted;
}

} // namespace

int ConvertCGImageToImageBuffer(LTaskContext* context, LImageBuffer* buffer,
                                const std::shared_ptr<platform::Raster>& image)
{
    // CMYK and 8-bit RGB through the image library's conversion (which asks
    // for cancellation at its own start); a CMYK buffer it cannot make is drawn.
    if (buffer && image) {
        const PixelLayout& l = image->Layout();
        if (l.model == PixelLayout::Model::CMYK ||
            (l.model == PixelLayout::Model::RGB && l.bitsPerComponent == 8 &&
             (l.bitsPerPixel == 24 || l.bitsPerPixel == 32))) {
            const int result = ImageBufferFromCGImage(context, buffer, image);
            // Success, cancellation and an RGB failure are final. Only a failed CMYK image goes
            // on: at 32 bits per pixel it reaches the drawing case below.
            if (result != kImageConversionFailed || l.model != PixelLayout::Model::CMYK)
                return result;
        }
    }
    // Asked before the null test, so a cancelled task with a null image gets 1, not 2.
    if (Cancelled(context))
        return kImageConversionCancelled;
    if (!buffer || !image)
        return kImageConversionFailed;
    const PixelLayout& l = image->Layout();
    // The buffer is prepared inside the accepted depths, so a depth such as 1 or 128 fails here
    // without reshaping it.
    switch (l.bitsPerPixel) {
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64:
        if (!PrepareBuffer(buffer, image->Width(), image->Height()))
            return kImageConversionFailed;
        return ConvertByDrawing(context, buffer, image);
    default:
        return kImageConversionFailed;
    }
}

void LPaintContext::DrawImageBuffer(const LImageBuffer& buffer, float x, float y, float w, float h,
                                    float opacity)
{
    if (!canvas)
        return;
    const platform::Affine saved = canvas->GetCTM();
    const float savedAlpha = globalAlpha;
    // The opacity replaces the current alpha and is not multiplied with it: 0.5 under a global
    // alpha of 0.5 draws at 0.5, not 0.25. Field and canvas are changed and restored together to
    // stay in step.
    globalAlpha = opacity;
    canvas->SetAlpha(opacity);
    // Flipped about the target rectangle, so row 0 lands at its top.
    canvas->Translate(0, 2.0 * y + h);
    // Height v now goes to 2y + h - v: with y 10 and h 40, 10 and 50 change places and the
    // rectangle covers the same area. If no raster can be made nothing is drawn, but the state is
    // still restored.
    canvas->Scale(1, -1);
    if (auto raster = CreateCGImageFromImageBuffer(buffer, false))
        canvas->DrawRaster(*raster, {x, y, w, h});
    globalAlpha = savedAlpha;
    canvas->SetAlpha(savedAlpha);
    canvas->SetCTM(saved);
}

void LPaintContext::FillWithColour(LGuiColorAlpha colour)
{
    if (!canvas)
        return;
    // A view's pass has already cleared its area; a bitmap starts transparent here.
    if (!view.view)
        canvas->ClearRect(area);
    // Whole units only: a width of 100.7 fills 100. In a bitmap the remaining strip stays
    // transparent, since the clear above used the full area.
    FillRect(LGuiSolidBrush(colour), float(std::trunc(area.x)), float(std::trunc(area.y)),
             float(std::trunc(area.width)), float(std::trunc(area.height)));
}
