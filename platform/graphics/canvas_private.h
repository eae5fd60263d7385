#pragma once

// Private to platform/graphics: the cairo side of a canvas.

#include "platform/graphics/canvas.h"

#include <cairo.h>

#include <vector>

namespace platform {

struct Canvas::Impl
{
    struct State
    {
        Affine ctm; // in Core Graphics' y-up device space
        Colour fill{0, 0, 0, 1};
        Colour stroke{0, 0, 0, 1};
        double alpha = 1;
        double lineWidth = 1;
        LineCap cap = LineCap::Butt;
        LineJoin join = LineJoin::Miter;
        double miterLimit = 10;
        std::vector<double> dash;
        double dashPhase = 0;
        bool antialias = true;
    };

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0, height = 0;
    // Caller memory written back at Flush when the layout is not cairo's own.
    uint8_t* memory = nullptr;
    size_t rowBytes = 0;
    PixelLayout layout;
    bool inPlace = true;
    State state;
    std::vector<State> saved;

    ~Impl();
    // y-up CTM followed by the flip to cairo's y-down device.
    void ApplyMatrix();
    void ApplyStroke();
    void SetSource(const Colour& c);
};

// The cairo context of a canvas, for text drawing.
inline cairo_t* CairoOf(const Canvas& canvas)
{
    return canvas.GetImpl()->cr;
}

} // namespace platform
