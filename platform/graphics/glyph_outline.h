#pragma once

// Text as outlines: the glyphs of a text laid out line by line, as a path that
// transforms and fills like any other shape.

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

namespace platform {

struct TextOutline
{
    Path glyphs;
    Path decorations; // underline and strike-through bars
};

struct TextOutlineStyle
{
    int alignment = 0; // 0 left, 1 centre, 2 right (against the widest line)
    bool underline = false;
    bool strikeThrough = false;
};

// Lines break at line feeds only. The first line's top is at y; each baseline
// sits ascent below its line's top, lines advance by ascent + descent + leading.
// Strike-through: a bar at 0.75 x ascent below the line's top; underline: at the
// font's underline position (or -0.125 x ascent when that is not below the baseline,
// the lowest of the fonts the runs use), each as thick as the underline.
TextOutline OutlineText(const Font& font, const char* text, double x, double y,
                        const TextOutlineStyle& style);

} // namespace platform
