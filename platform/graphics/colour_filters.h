#pragma once

// Colour filters over rasters, as the platform's image filters apply them:
// on straight colour in linear light, clamped to 0..1. Each answers a new
// raster in straight B, G, R, A, or null when the input cannot be read.

#include "platform/graphics/raster.h"

#include <memory>

namespace platform {

// Output channel i = dot(vectors[i], (r, g, b, a)) + bias[i] for r, g, b and a.
struct ColourMatrix
{
    float r[4] = {1, 0, 0, 0};
    float g[4] = {0, 1, 0, 0};
    float b[4] = {0, 0, 1, 0};
    float a[4] = {0, 0, 0, 1};
    float bias[4] = {0, 0, 0, 0};
};

std::shared_ptr<Raster> ApplyColourMatrix(const Raster& raster, const ColourMatrix& matrix);

// Mixes each colour with its luma (0.2125, 0.7154, 0.0721) by the saturation, adds the
// brightness, then maps c to (c - 0.5) x contrast + 0.5. Alpha is kept.
std::shared_ptr<Raster> ApplyColourControls(const Raster& raster, double saturation, double brightness,
                                            double contrast);

// The sRGB transfer function and its inverse on 0..1.
double SrgbToLinear(double v);
double LinearToSrgb(double v);

} // namespace platform
