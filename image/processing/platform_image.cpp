/*
 * Converts pixels both ways between the program's image buffers and the platform's rasters. Toward
 * a raster, the pixel format picks a branch that copies or repacks the rows and describes their
 * byte order in a layout; formats without a branch go through a BGRA buffer and come round again.
 * Toward a buffer, the layout is checked first, then the buffer is made ready, then a converter
 * suited to the colour model fills it row by row. The converters share one row loop, which is
 * where cancellation is noticed, and their 0 or 1 becomes the caller's result.
 */
#include "image/processing/platform_image.h"

#include "core/threads/task_context.h"
#include "platform/graphics/pixel_ops.h"
#include "platform/graphics/raster.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using platform::PixelLayout;

namespace {

bool Cancelled(LTaskContext* context)
{
    // A null context means the work cannot be cancelled.
    return context && context->IsCancelled();
}

// Format 0 at the image's size; a usable buffer of that format and size is kept.
bool PrepareBuffer(LImageBuffer* buffer, int width, int height)
{
    // A kept buffer also keeps its own stride, which may differ from the one computed below, so
    // row addresses must come from the buffer's rowStride and not from width x 4.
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
    // A result of 1 leaves rows 0 to y - 1 converted and the rest as they were. A height of 0
    // gives 0 without asking the context.
    for (int y = 0; y < height; ++y) {
        if (Cancelled(context))
            return 1;
        fn(y);
    }
    return 0;
}

uint8_t* RowOf(LImageBuffer* buffer, int y)
{
    // The product is formed in size_t: row 40,000 at a stride of 80,000 starts 3,200,000,000 bytes
    // in, more than a 32-bit int holds.
    return buffer->PrepareAndGetPixels() + size_t(y) * buffer->format.rowStride;
}

const uint8_t* RowOf(const platform::Raster& image, int y)
{
    return image.Pixels() + size_t(y) * image.RowBytes();
}

// Any drawable layout, one pixel at a time.
int ConvertByPixel(LTaskContext* context, LImageBuffer* buffer, const platform::Raster& image)
{
    return ForEachRow(context, image.Height(), [&](int y) {
        uint8_t* d = RowOf(buffer, y);
        for (int x = 0; x < image.Width(); ++x, d += 4) {
            uint8_t rgba[4];
            image.ReadPixel(x, y, rgba);
            // ReadPixel delivers R, G, B, A while the buffer stores B, G, R, A, so entries 0 and 2
            // change places.
            d[0] = rgba[2], d[1] = rgba[1], d[2] = rgba[0], d[3] = rgba[3];
        }
    });
}

int ConvertCmyk(LTaskContext* context, LImageBuffer* buffer, const platform::Raster& image)
{
    // A new buffer with tightly packed rows, as the converter writes them.
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = image.Width();
    f.height = image.Height();
    // Failure is -1 here because 1 already means cancelled; ImageBufferFromCGImage turns it into
    // 2.
    if (!buffer->Create(f, uint64_t(image.Width()) * 4) || !buffer->IsUsable())
        return -1;
    return ConvertByPixel(context, buffer, image);
}

// 8 bits per component, RGB, 24 or 32 bits per pixel.
int ConvertEightBit(LTaskContext* context, LImageBuffer* buffer, const platform::Raster& image)
{
    const PixelLayout& l = image.Layout();
    const int w = image.Width();
    if (l.bitsPerPixel == 24)
        return ForEachRow(context, image.Height(), [&](int y) {
            const uint8_t* s = RowOf(image, y);
            uint8_t* d = RowOf(buffer, y);
            // There is no alpha in three-byte pixels, so every pixel becomes opaque.
            for (int x = 0; x < w; ++x, s += 3, d += 4)
                d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        });

    const uint32_t alpha = l.AlphaInfo();
    const bool alphaFirst = alpha == PixelLayout::kAlphaPremultipliedFirst ||
                            alpha == PixelLayout::kAlphaFirst || alpha == PixelLayout::kAlphaSkipFirst;
    const bool premultiplied =
        alpha == PixelLayout::kAlphaPremultipliedFirst || alpha == PixelLayout::kAlphaPremultipliedLast;
    const bool skipped = alpha == PixelLayout::kAlphaSkipFirst || alpha == PixelLayout::kAlphaSkipLast;
    const uint32_t order = l.ByteOrder();
    // The map below describes bytes within 32-bit words, which does not fit 16-bit orders; those
    // take the slower path through ReadPixel.
    if (order == PixelLayout::kOrder16Little || order == PixelLayout::kOrder16Big)
        return ConvertByPixel(context, buffer, image);

    // Memory index of each component: a little-endian word stores its most significant
    // component last. Components of the word: A, R, G, B or R, G, B, A.
    const bool little = order == PixelLayout::kOrder32Little;
    auto at = [&](int wordSlot) { return uint8_t(little ? 3 - wordSlot : wordSlot); };
    // With alpha first in a little-endian word, r = 3 - 1 = 2, g = 1, b = 0 and a = 3, so the map
    // is {0, 1, 2, 3} and rows are plain copies. The same word stored big-endian gives r = 1, g =
    // 2, b = 3, a = 0 and the map {3, 2, 1, 0}.
    const uint8_t r = at(alphaFirst ? 1 : 0), g = at(alphaFirst ? 2 : 1), b = at(alphaFirst ? 3 : 2),
                  a = at(alphaFirst ? 0 : 3);
    const uint8_t map[4] = {b, g, r, a};
    const bool asIs = map[0] == 0 && map[1] == 1 && map[2] == 2 && map[3] == 3;
    return ForEachRow(context, image.Height(), [&](int y) {
        uint8_t* d = RowOf(buffer, y);
        // The view takes a mutable pointer, hence the cast; the raster's row is used as a source
        // and must not be written. Views are one row high because the loop already steps through
        // the rows.
        platform::PixelView src{const_cast<uint8_t*>(RowOf(image, y)), w, 1, image.RowBytes()};
        platform::PixelView dst{d, w, 1, size_t(buffer->format.rowStride)};
        if (asIs)
            std::memcpy(d, src.data, size_t(w) * 4);
        else
            platform::PermutePixels(src, dst, map);
        // Alpha is settled after the bytes are in BGRA order, so it is found at offset 3 whatever
        // the source layout. A skipped byte carries no meaning and is replaced by 255;
        // premultiplied colours are divided back in place, since the buffer holds straight alpha.
        if (skipped)
            for (int x = 0; x < w; ++x)
                d[x * 4 + 3] = 255;
        else if (premultiplied)
            platform::UnpremultiplyPixels(dst, dst);
    });
}

} // namespace

std::shared_ptr<platform::Raster> CGImageFromImageBuffer(const LImageBuffer& buffer, bool opaque)
{
    const LImageFormat& f = buffer.format;
    if (f.width < 1 || f.height < 1 || !buffer.IsUsable())
        return nullptr;
    const uint8_t* px = buffer.Pixels();
    if (f.pixelFormat == kPixelFormatBGRA32) {
        platform::PixelLayout l = platform::PixelLayout::StraightBGRA();
        if (opaque)
            l.bitmapInfo = 0x2006; // alpha ignored
        return platform::Raster::Copy(f.width, f.height, l, f.rowStride, px);
    }
    if (f.pixelFormat == kPixelFormatBGR24) {
        // Widened to 32 bits with a constant alpha, declared as "skip last" little-endian words.
        size_t row = size_t(f.width) * 4;
        // The block belongs to this function until Take succeeds; from then on the raster frees it
        // through the callback. When Take gives null, it is freed here instead.
        auto* block = static_cast<uint8_t*>(std::malloc(row * f.height));
        if (!block)
            return nullptr;
        for (int y = 0; y < f.height; ++y) {
            const uint8_t* s = px + y * f.rowStride;
            uint8_t* d = block + y * row;
            // Blue 10, green 20, red 30 become the bytes 255, 10, 20, 30, which read as a
            // little-endian word are 0x1E140AFF: red on top, the constant byte lowest.
            for (int x = 0; x < f.width; ++x, s += 3, d += 4)
                d[0] = 255, d[1] = s[0], d[2] = s[1], d[3] = s[2];
        }
        platform::PixelLayout l{platform::PixelLayout::Model::RGB, 8, 32, 0x2005};
        auto r = platform::Raster::Take(f.width, f.height, l, row, block, [](uint8_t* p) { std::free(p); });
        if (!r)
            std::free(block);
        return r;
    }
    if (f.pixelFormat == 6) {
        // Each pixel's bytes reversed into packed R, G, B.
        size_t row = size_t(f.width) * 3;
        // This storage ends with the function, so the raster must not go on pointing into it.
        std::vector<uint8_t> packed(row * f.height);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const uint8_t* s = px + y * f.rowStride + x * 3;
                uint8_t* d = packed.data() + y * row + x * 3;
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        platform::PixelLayout l{platform::PixelLayout::Model::RGB, 8, 24, 0};
        auto r = platform::Raster::Copy(f.width, f.height, l, row, packed.data());
        if (r)
            r->SetInterpolate(false);
        return r;
    }
    if (f.pixelFormat == kPixelFormatNone || f.pixelFormat == kPixelFormatRGB10A2 ||
        f.pixelFormat == kPixelFormatIndexed4 || f.pixelFormat == kPixelFormatIndexed8)
        return nullptr;
    // Any other layout goes through a BGRA copy.
    LImageBuffer copy;
    // The copy is BGRA32 and takes the first branch, so the call below goes one level deep at
    // most. The opaque flag is passed on and takes effect there.
    if (!copy.Create(LImageFormat::Make(kPixelFormatBGRA32, f.width, f.height)) ||
        !LImageBuffer::ConvertPixels(copy, buffer))
        return nullptr;
    return CGImageFromImageBuffer(copy, opaque);
}

bool IsDirectRasterLayout(const platform::Raster& image)
{
    const PixelLayout& l = image.Layout();
    // CMYK is accepted before the component size is looked at, because ReadPixel does the reading
    // for it. Grey must be a bare 8-bit sample without alpha.
    if (l.model == PixelLayout::Model::CMYK)
        return true;
    if (l.bitsPerComponent != 8)
        return false;
    if (l.model == PixelLayout::Model::Grey)
        return l.bitsPerPixel == 8 && l.AlphaInfo() == PixelLayout::kAlphaNone;
    return l.bitsPerPixel == 24 || l.bitsPerPixel == 32;
}

int ImageBufferFromCGImage(LTaskContext* context, LImageBuffer* buffer,
                           const std::shared_ptr<platform::Raster>& image)
{
    // Cancellation is tested before the arguments, so a cancelled task gets 1 even with a null
    // buffer or image.
    if (Cancelled(context))
        return 1;
    if (!buffer || !image || !IsDirectRasterLayout(*image))
        return 2;
    const PixelLayout& l = image->Layout();
    if (l.model == PixelLayout::Model::CMYK) {
        const int result = ConvertCmyk(context, buffer, *image);
        return result >= 0 ? result : 2;
    }
    // This comes after the layout check, so a raster that is not served leaves the buffer
    // untouched. CMYK has returned by now, since it creates its own buffer.
    if (!PrepareBuffer(buffer, image->Width(), image->Height()))
        return 2;
    if (l.model == PixelLayout::Model::Grey)
        return ConvertByPixel(context, buffer, *image);
    return ConvertEightBit(context, buffer, *image);
}
