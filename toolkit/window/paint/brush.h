#pragma once

// Brushes: what a fill or a stroke paints. The kind decides: 0 solid colour,
// 1 linear gradient, 2 radial gradient, 3 pattern; other kinds paint nothing.

#include "toolkit/window/paint/paint_types.h"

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

class LGuiSolidBrush
{
public:
    LGuiSolidBrush() = default;
    explicit LGuiSolidBrush(LGuiColorAlpha colour, int32_t kind = kBrushSolid) : kind(kind), colour(colour) {}
    virtual ~LGuiSolidBrush() = default;

    // Around a solid fill: Apply sets the context's fill colour from the brush.
    virtual void Apply(LPaintContext& context) const;
    virtual void Unapply(LPaintContext& context) const;

    int32_t kind = kBrushSolid;
    LGuiColorAlpha colour;
    // Gradient kinds: colour runs to endColour from (x0, y0) to (x1, y1); a radial
    // gradient is centred at (x0, y0) and reaches endColour at radius.
    LGuiColorAlpha endColour;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, radius = 0;
    // Pattern kind: the tile picture.
    std::shared_ptr<platform::Raster> pattern;
};
