#pragma once

// Small paint steps the custom-drawn widgets share.

#include "platform/graphics/canvas.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

namespace widgetpaint {

// The colour at full opacity whatever its alpha.
inline LGuiSolidBrush Opaque(const LGuiColor& c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

// Keeps the context's flag and its canvas in step.
inline void SetAntialias(LPaintContext& c, bool on)
{
    c.antialias = on;
    if (c.canvas)
        c.canvas->SetAntialias(on);
}

} // namespace widgetpaint
