/*
 * Checks, owns and reads blocks of pixels in several layouts. Copy and Take are the two ways in,
 * and both refuse a block whose layout or row length does not pass, so later code can index it
 * without checking again. ReadPixel is the single decoder: it turns a layout into straight 8-bit
 * r, g, b, a, and both ToStraightBGRA and WritePng loop over it pixel by pixel. A new layout
 * therefore has to be taught to IsSupported and ReadPixel together.
 */
#include "platform/graphics/raster.h"

#include "platform/graphics/pixel_ops.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

namespace platform {

bool Raster::IsSupported(const PixelLayout& l)
{
    if (l.bitsPerComponent != 8 && l.bitsPerComponent != 16)
        return false;
    uint32_t alpha = l.AlphaInfo();
    // Rejects alpha-only (7) and higher values, which leave no colour for ReadPixel to find.
    if (alpha != PixelLayout::kAlphaNone && !l.HasAlphaSlot())
        return false;
    if (l.model == PixelLayout::Model::CMYK && alpha != PixelLayout::kAlphaNone)
        return false;
    // The pixel must be exactly its slots with no padding: 8-bit RGB with alpha needs 4 * 8 = 32
    // bits, without alpha 24.
    int slots = l.ColourComponents() + (alpha == PixelLayout::kAlphaNone ? 0 : 1);
    return l.bitsPerPixel == slots * l.bitsPerComponent;
}

static size_t MinRowBytes(int width, const PixelLayout& l)
{
    return (size_t(width) * l.bitsPerPixel + 7) / 8;
}

// Duplicates the padding of each row too, then hands the duplicate to Take with a matching free,
// so the caller keeps its own block.
std::shared_ptr<Raster> Raster::Copy(int width, int height, const PixelLayout& layout, size_t rowBytes,
                                     const uint8_t* pixels)
{
    if (!pixels || width <= 0 || height <= 0 || !IsSupported(layout) || rowBytes < MinRowBytes(width, layout))
        return nullptr;
    size_t bytes = rowBytes * size_t(height);
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes));
    if (!copy)
        return nullptr;
    std::memcpy(copy, pixels, bytes);
    return Take(width, height, layout, rowBytes, copy, [](uint8_t* p) { std::free(p); });
}

// On a null answer release has not run, so the block still belongs to the caller.
std::shared_ptr<Raster> Raster::Take(int width, int height, const PixelLayout& layout, size_t rowBytes,
                                     uint8_t* pixels, Release release)
{
    if (!pixels || width <= 0 || height <= 0 || !IsSupported(layout) || rowBytes < MinRowBytes(width, layout))
        return nullptr;
    // The constructor is private, so make_shared could not reach it.
    std::shared_ptr<Raster> r(new Raster);
    r->width_ = width;
    r->height_ = height;
    r->layout_ = layout;
    r->rowBytes_ = rowBytes;
    r->pixels_ = pixels;
    r->release_ = std::move(release);
    return r;
}

Raster::~Raster()
{
    if (release_)
        release_(pixels_);
}

void Raster::ReadPixel(int x, int y, uint8_t out[4]) const
{
    // A position outside the raster reads as transparent black.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    const size_t bytesPerPixel = size_t(layout_.bitsPerPixel / 8);
    const uint8_t* p = pixels_ + y * rowBytes_ + size_t(x) * bytesPerPixel;
    // The pixel's slots in memory order, each as an 8-bit value.
    uint8_t slot[5] = {};
    const int slots = int(bytesPerPixel) / (layout_.bitsPerComponent / 8);
    const uint32_t order = layout_.ByteOrder();
    // Premultiplied-first with 32-bit little order lies as B, G, R, A in memory; reading backwards
    // gives A, R, G, B. Packed 24-bit pixels keep their memory order.
    if (layout_.bitsPerComponent == 8) {
        // A little-endian word holds its most significant component last in memory.
        bool reversed = (order == PixelLayout::kOrder32Little && bytesPerPixel == 4) ||
                        (order == PixelLayout::kOrder16Little && bytesPerPixel == 2);
        for (int i = 0; i < slots; ++i)
            slot[i] = reversed ? p[slots - 1 - i] : p[i];
    } else {
        bool little = order == PixelLayout::kOrder16Little || order == PixelLayout::kOrder32Little;
        for (int i = 0; i < slots; ++i) {
            unsigned v = little ? unsigned(p[2 * i]) | unsigned(p[2 * i + 1]) << 8
                                : unsigned(p[2 * i]) << 8 | unsigned(p[2 * i + 1]);
            // Rounds to nearest instead of dropping the low byte: 32768 becomes 128 and 65535
            // becomes 255.
            slot[i] = uint8_t((v * 255 + 32767) / 65535);
        }
    }
    const uint32_t alpha = layout_.AlphaInfo();
    const bool first = alpha == PixelLayout::kAlphaPremultipliedFirst || alpha == PixelLayout::kAlphaFirst ||
                       alpha == PixelLayout::kAlphaSkipFirst;
    const uint8_t* c = first ? slot + 1 : slot;
    uint8_t a = 255;
    // Skipped slots hold no meaningful alpha, so those pixels stay at 255.
    if (alpha != PixelLayout::kAlphaNone && alpha != PixelLayout::kAlphaSkipFirst &&
        alpha != PixelLayout::kAlphaSkipLast)
        a = first ? slot[0] : slot[layout_.ColourComponents()];
    uint8_t rgb[3];
    switch (layout_.model) {
    case PixelLayout::Model::Grey:
        rgb[0] = rgb[1] = rgb[2] = c[0];
        break;
    case PixelLayout::Model::CMYK:
        for (int i = 0; i < 3; ++i)
            rgb[i] = uint8_t(((255u - c[i]) * (255u - c[3]) + 127) / 255);
        break;
    default:
        rgb[0] = c[0], rgb[1] = c[1], rgb[2] = c[2];
    }
    // Colour is divided by alpha last, after the model conversion: 64 at alpha 128 gives (64 * 255
    // + 64) / 128 = 128. Alpha 0 gives black.
    const bool pre =
        alpha == PixelLayout::kAlphaPremultipliedFirst || alpha == PixelLayout::kAlphaPremultipliedLast;
    for (int i = 0; i < 3; ++i)
        out[i] = pre ? UnpremultiplyChannel(rgb[i], a) : rgb[i];
    out[3] = a;
}

std::shared_ptr<Raster> Raster::ToStraightBGRA() const
{
    size_t row = size_t(width_) * 4;
    auto* block = static_cast<uint8_t*>(std::malloc(row * height_));
    if (!block)
        return nullptr;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            uint8_t rgba[4];
            ReadPixel(x, y, rgba);
            uint8_t* d = block + y * row + x * 4;
            d[0] = rgba[2], d[1] = rgba[1], d[2] = rgba[0], d[3] = rgba[3];
        }
    // The new raster is built with defaults, so the interpolation flag has to be carried over by
    // hand.
    auto r = Take(width_, height_, PixelLayout::StraightBGRA(), row, block, [](uint8_t* p) { std::free(p); });
    if (r)
        r->interpolate_ = interpolate_;
    return r;
}

bool WritePng(const Raster& raster, const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.Width(), raster.Height());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    // Direct access to a cairo surface goes between flush and mark_dirty; without the latter cairo
    // may miss the change.
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) {
            uint8_t rgba[4];
            raster.ReadPixel(x, y, rgba);
            uint8_t* d = data + y * stride + x * 4;
            // Cairo's ARGB32 holds premultiplied colour, so the straight values are multiplied
            // again in B, G, R, A byte order.
            d[0] = PremultiplyChannel(rgba[2], rgba[3]);
            d[1] = PremultiplyChannel(rgba[1], rgba[3]);
            d[2] = PremultiplyChannel(rgba[0], rgba[3]);
            d[3] = rgba[3];
        }
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace platform
