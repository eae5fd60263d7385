#pragma once

// A top-down paint context over a premultiplied bitmap, set up as the bitmap
// surfaces do, cleared to transparent black; for tests that paint and read back.

#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/paint/paint_context.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct BitmapPaint
{
    int width, height;
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
    LPaintContext ctx;

    BitmapPaint(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        canvas->Translate(0, h);
        canvas->Scale(1, -1);
        ctx.canvas = canvas.get();
        ctx.area = {0, 0, double(w), double(h)};
        ctx.baseTransform = canvas->GetCTM();
    }
    // Red, green, blue and alpha as the canvas reads them back.
    std::array<int, 4> At(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2], p[3]};
    }
    int AlphaAt(int x, int y) const { return At(x, y)[3]; }
};
