#pragma once

// Straight (not premultiplied) sRGB colours, shadings and the fixed system
// colour table. There is no colour management: every RGB space is this one.

#include "platform/graphics/geometry.h"

#include <vector>

namespace platform {

struct Colour
{
    double r = 0, g = 0, b = 0, a = 1;
};

enum class SystemColour
{
    WindowBackground,
    ControlBackground,
    Text,
    DisabledText,
    ControlShadow,
    ControlDarkShadow,
    ControlHighlight,
    SelectedText,
    SelectedTextBackground,
    KeyboardFocus,
    Grid,
    WindowFrame,
    WindowFrameText,
};

// The same light table in every backend, so pixels do not depend on a theme.
Colour GetSystemColour(SystemColour which);

// An axial or radial colour ramp with its stops in ascending t.
struct Shading
{
    struct Stop
    {
        double t;
        Colour colour;
    };
    static constexpr int kMaxStops = 20;

    bool radial = false;
    Point p0, p1; // axial ends, or radial centres
    double r0 = 0, r1 = 0;
    std::vector<Stop> stops;
    bool extendStart = false, extendEnd = false;
    // Shading space to user space; a singular one paints nothing.
    Affine space;

    static Shading Axial(Point from, Point to, Colour start, Colour end);
    static Shading Radial(Point c0, double r0, Point c1, double r1, Colour start, Colour end);
};

} // namespace platform
