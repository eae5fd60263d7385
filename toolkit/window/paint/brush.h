#pragma once

// Brushes: what a fill or a stroke paints. The kind decides: 0 solid colour,
// 1 linear gradient, 2 radial gradient, 3 pattern; other kinds paint nothing.

#include "platform/graphics/geometry.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstddef>
#include <memory>

namespace platform {
class Raster;
}
class LPaintContext;

enum LBrushKind : int32_t
{
    kBrushSolid = 0,
    kBrushLinearGradient = 1,
    kBrushRadialGradient = 2,
    kBrushPattern = 3,
};

constexpr size_t kGradientStops = 20;

class LGuiSolidBrush
{
public:
    LGuiSolidBrush() = default;
    explicit LGuiSolidBrush(LGuiColorAlpha colour, int32_t kind = kBrushSolid) : kind(kind), colour(colour) {}
    virtual ~LGuiSolidBrush() = default;

    // Around a solid fill: Apply sets the context's fill colour from the brush.
    virtual void Apply(LPaintContext& context) const;
    virtual void Unapply(LPaintContext& context) const;

    // Appends a stop (position 0 at the start point or the rim, 1 at the end point
    // or the centre); stops past the table's size are dropped.
    void AddStop(float position, LGuiColorAlpha stopColour);

    int32_t kind = kBrushSolid;
    LGuiColorAlpha colour;

    // Linear gradient: the axis from start to end.
    float startX = 0, startY = 0, endX = 0, endY = 0;
    // Radial gradient: an ellipse with these radii around the centre.
    float centreX = 0, centreY = 0, radiusX = 0, radiusY = 0;
    // Gradient stops, ascending positions; stopCount of them are used.
    LGuiColorAlpha stopColours[kGradientStops] = {};
    float stopPositions[kGradientStops] = {};
    uint64_t stopCount = 0;
    // Linear gradients: concatenated while the gradient draws. Patterns: tile space
    // to the context's base space (the current transform does not move the tiles).
    platform::Affine transform;
    // Pattern kind: the tile picture; none paints nothing.
    std::shared_ptr<platform::Raster> pattern;
};

// What a gradient fill evaluates: always 20 entries of red, green, blue, alpha
// (each the high byte / 255) and position; entries past the stop count repeat the last stop.
struct LGradientStopTable
{
    float entries[kGradientStops][5] = {};

    explicit LGradientStopTable(const LGuiSolidBrush& brush);
    // The colour at t: a NaN t takes stop 0; at or before stop 0 its colour; between
    // two stops the linear mix, an abrupt change where two positions are equal.
    void Evaluate(double t, double rgba[4]) const;
};
