#pragma once

// Paints a paint control of a given size into a B, G, R, A buffer, so tests
// can read its pixels without a window.

#include "toolkit/paint/host/paint_control.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <array>
#include <cstdint>

namespace offscreen {

struct Picture
{
    LImageBuffer buffer;
    // R, G, B of the pixel.
    std::array<uint8_t, 3> At(int x, int y) const
    {
        const uint8_t* p = buffer.Pixels() + size_t(y) * buffer.format.rowStride + size_t(x) * 4;
        return {p[2], p[1], p[0]};
    }
    // Pixels of exactly that colour in the rectangle.
    int Count(std::array<uint8_t, 3> rgb, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == rgb;
        return n;
    }
};

inline void Paint(LPaintControl& control, int width, int height, Picture& out)
{
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = width;
    f.height = height;
    out.buffer.Create(f);
    out.buffer.Clear(); // a re-created picture keeps its store and pixels: start transparent
    control.width = width;
    control.height = height;
    LImageBufferPaintContext surface(&out.buffer);
    surface.paint.area = {0, 0, double(width), double(height)};
    control.Paint(surface.paint);
    surface.Flush();
}

// A solid B, G, R, A picture.
inline void Solid(LImageBuffer& buffer, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t a = 255)
{
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = width;
    f.height = height;
    buffer.Create(f);
    uint8_t* p = buffer.PrepareAndGetPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = p + size_t(y) * buffer.format.rowStride + size_t(x) * 4;
            q[0] = b, q[1] = g, q[2] = r, q[3] = a;
        }
}

} // namespace offscreen
