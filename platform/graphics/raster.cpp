#include "platform/graphics/raster.h"

#include "platform/graphics/pixel_ops.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

namespace platform {

bool Raster::IsSupported(const PixelLayout& l)
{
    if (l.bitsPerComponent != 8)
        return false;
    uint32_t alpha = l.AlphaInfo();
    if (l.model == PixelLayout::Model::Grey)
        return l.bitsPerPixel == 8 && alpha == PixelLayout::kAlphaNone;
    if (l.bitsPerPixel == 24)
        return alpha == PixelLayout::kAlphaNone;
    if (l.bitsPerPixel == 32)
        return alpha >= PixelLayout::kAlphaPremultipliedLast && alpha <= PixelLayout::kAlphaSkipFirst;
    return false;
}

static size_t MinRowBytes(int width, const PixelLayout& l)
{
    return (size_t(width) * l.bitsPerPixel + 7) / 8;
}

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

std::shared_ptr<Raster> Raster::Take(int width, int height, const PixelLayout& layout, size_t rowBytes,
                                     uint8_t* pixels, Release release)
{
    if (!pixels || width <= 0 || height <= 0 || !IsSupported(layout) || rowBytes < MinRowBytes(width, layout))
        return nullptr;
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
    out[0] = out[1] = out[2] = out[3] = 0;
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    const uint8_t* p = pixels_ + y * rowBytes_ + size_t(x) * (layout_.bitsPerPixel / 8);
    if (layout_.model == PixelLayout::Model::Grey) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
        return;
    }
    if (layout_.bitsPerPixel == 24) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
        return;
    }
    // Read the 32-bit word most significant component first.
    uint8_t w[4];
    if (layout_.ByteOrder() == PixelLayout::kOrder32Little)
        w[0] = p[3], w[1] = p[2], w[2] = p[1], w[3] = p[0];
    else
        w[0] = p[0], w[1] = p[1], w[2] = p[2], w[3] = p[3];
    uint32_t alpha = layout_.AlphaInfo();
    bool first = alpha == PixelLayout::kAlphaPremultipliedFirst || alpha == PixelLayout::kAlphaFirst ||
                 alpha == PixelLayout::kAlphaSkipFirst;
    const uint8_t* c = first ? w + 1 : w;
    uint8_t a = first ? w[0] : w[3];
    if (alpha == PixelLayout::kAlphaSkipFirst || alpha == PixelLayout::kAlphaSkipLast)
        a = 255;
    bool pre =
        alpha == PixelLayout::kAlphaPremultipliedFirst || alpha == PixelLayout::kAlphaPremultipliedLast;
    for (int i = 0; i < 3; ++i)
        out[i] = pre ? UnpremultiplyChannel(c[i], a) : c[i];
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
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) {
            uint8_t rgba[4];
            raster.ReadPixel(x, y, rgba);
            uint8_t* d = data + y * stride + x * 4;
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
