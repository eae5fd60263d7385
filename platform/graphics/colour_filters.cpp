/*
 * Runs a function over each pixel of a raster in linear light and collects the results in a new
 * raster. Both filters pass a lambda to MapPixels, which decodes the colours through a shared
 * table, lets the lambda rewrite the four values in place, then encodes them to bytes. The input
 * is only read, and null comes back when the block or the output raster cannot be made.
 */
#include "platform/graphics/colour_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace platform {

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

namespace {

const std::array<double, 256>& DecodeTable()
{
    // Built once, on first use; later calls share it, which spares a pow per channel when
    // decoding.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = SrgbToLinear(i / 255.0);
        return t;
    }();
    return table;
}

uint8_t ToByte(double v)
{
    // Rounds to nearest: 0.5 gives 127.5 and so 128, where a plain cast would give 127.
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Runs fn over every pixel as linear (r, g, b) and alpha in 0..1; colours are
// encoded back to sRGB, alpha is written as it comes.
std::shared_ptr<Raster> MapPixels(const Raster& raster, const std::function<void(double rgba[4])>& fn)
{
    const int w = raster.Width(), h = raster.Height();
    const size_t row = size_t(w) * 4;
    auto* block = static_cast<uint8_t*>(std::malloc(row * size_t(h)));
    if (!block)
        return nullptr;
    const auto& decode = DecodeTable();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t px[4];
            raster.ReadPixel(x, y, px);
            double v[4] = {decode[px[0]], decode[px[1]], decode[px[2]], px[3] / 255.0};
            fn(v);
            uint8_t* d = block + y * row + size_t(x) * 4;
            d[0] = ToByte(LinearToSrgb(v[2]));
            d[1] = ToByte(LinearToSrgb(v[1]));
            d[2] = ToByte(LinearToSrgb(v[0]));
            d[3] = ToByte(v[3]);
        }
    // On success the deleter frees the block with the raster; on null it is freed below.
    auto out = Raster::Take(w, h, PixelLayout::StraightBGRA(), row, block, [](uint8_t* p) { std::free(p); });
    if (!out)
        std::free(block);
    else
        out->SetInterpolate(raster.Interpolate());
    return out;
}

} // namespace

std::shared_ptr<Raster> ApplyColourMatrix(const Raster& raster, const ColourMatrix& m)
{
    const float* vectors[4] = {m.r, m.g, m.b, m.a};
    return MapPixels(raster, [&](double v[4]) {
        // Each output needs all four original inputs, and the loop overwrites v, so they are
        // copied first.
        double in[4] = {v[0], v[1], v[2], v[3]};
        for (int c = 0; c < 4; ++c) {
            const float* k = vectors[c];
            v[c] =
                std::clamp(k[0] * in[0] + k[1] * in[1] + k[2] * in[2] + k[3] * in[3] + m.bias[c], 0.0, 1.0);
        }
    });
}

std::shared_ptr<Raster> ApplyColourControls(const Raster& raster, double saturation, double brightness,
                                            double contrast)
{
    return MapPixels(raster, [&](double v[4]) {
        // Taken before the loop changes v. Saturation 0 leaves just this grey, 1 keeps the colour.
        double luma = 0.2125 * v[0] + 0.7154 * v[1] + 0.0721 * v[2];
        for (int c = 0; c < 3; ++c) {
            double x = luma + (v[c] - luma) * saturation + brightness;
            // Contrast pivots on 0.5: at contrast 2, 0.7 becomes 0.9, while 0.8 reaches 1.1 and is
            // clamped to 1.
            v[c] = std::clamp((x - 0.5) * contrast + 0.5, 0.0, 1.0);
        }
    });
}

} // namespace platform
