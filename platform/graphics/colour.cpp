/*
 * Answers fixed opaque colours from a switch and builds two-stop shadings by filling in a default
 * Shading. It keeps no state, so calls do not depend on each other or on their order.
 */
#include "platform/graphics/colour.h"

namespace platform {

Colour GetSystemColour(SystemColour which)
{
    // Entries are written as bytes but Colour holds fractions: 236 becomes about 0.925 in all
    // three channels. Dividing by 255 as an integer would give 0 for it.
    auto grey = [](int v) { return Colour{v / 255.0, v / 255.0, v / 255.0, 1}; };
    switch (which) {
    case SystemColour::WindowBackground:
        return grey(236);
    case SystemColour::ControlBackground:
        return grey(255);
    case SystemColour::Text:
        return grey(0);
    case SystemColour::DisabledText:
        return grey(160);
    case SystemColour::ControlShadow:
        return grey(128);
    case SystemColour::ControlDarkShadow:
        return grey(64);
    case SystemColour::ControlHighlight:
        return grey(255);
    case SystemColour::SelectedText:
        return grey(0);
    case SystemColour::SelectedTextBackground:
        return {179 / 255.0, 215 / 255.0, 255 / 255.0, 1};
    case SystemColour::KeyboardFocus:
        return {0, 103 / 255.0, 244 / 255.0, 1};
    case SystemColour::Grid:
        return grey(204);
    case SystemColour::WindowFrame:
        return grey(170);
    case SystemColour::WindowFrameText:
        return grey(0);
    }
    // Reached only by a value outside the enumerators, which gives opaque black.
    return grey(0);
}

Shading Shading::Axial(Point from, Point to, Colour start, Colour end)
{
    Shading s;
    s.p0 = from;
    s.p1 = to;
    // Extension stays off and space keeps its default unless the caller sets them on the result.
    s.stops = {{0, start}, {1, end}};
    return s;
}

Shading Shading::Radial(Point c0, double r0, Point c1, double r1, Colour start, Colour end)
{
    Shading s;
    s.radial = true;
    s.p0 = c0;
    s.p1 = c1;
    s.r0 = r0;
    s.r1 = r1;
    s.stops = {{0, start}, {1, end}};
    return s;
}

} // namespace platform
