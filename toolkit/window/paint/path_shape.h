#pragma once

// A filled outline of lines, quarter arcs and text elements, with its own
// transform and fill rule. Text elements are drawn as glyph outlines so they
// transform and fill like the rest of the shape.

#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Path;
}

enum LShapeTextFlags : uint32_t
{
    kShapeTextBold = 1,
    kShapeTextItalic = 2,
    kShapeTextUnderline = 4,
    kShapeTextStrikeThrough = 8,
};

struct LShapeTextStyle
{
    std::string face; // empty: the system font
    float size = 0;   // pixels
    uint32_t flags = 0;
};

enum LShapeElementKind : int32_t
{
    kShapeLine = 1,
    kShapeArc = 2,
    kShapeText = 20,
};

struct LShapeText
{
    float x = 0, y = 0;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right
    std::string text;
    LShapeTextStyle style;
    // Built on first draw, in shape coordinates.
    std::shared_ptr<const platform::Path> glyphPath;
    std::shared_ptr<const platform::Path> decorationPath;
};

struct LShapeElement
{
    int32_t kind = kShapeLine;
    // Line: x1, y1, x2, y2. Arc: the box of the full ellipse (x, y, w, h) and the start angle in degrees.
    float v[5] = {};
    std::shared_ptr<LShapeText> text;
};

class LPathShape
{
public:
    LPathShape();
    virtual ~LPathShape();

    void AddLine(float x1, float y1, float x2, float y2);
    // A quarter of the ellipse in the box, from the start angle on by 90 degrees (angles
    // grow towards +y, so clockwise on screen).
    void AddArc(float x, float y, float w, float h, float startDegrees);
    // Clockwise from the top left; flagged corners get quarter arcs of the radius. The
    // radius is used as given, however large.
    void AddRoundRect(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight, float x, float y,
                      float w, float h, float radius);
    LShapeText& AddText(float x, float y, int32_t alignment, const char* text, const LShapeTextStyle& style);

    // A new path of the line and arc elements: each element joins the one before it
    // with a line when it does not start where that one ended.
    platform::Path BuildPath() const;
    const std::vector<LShapeElement>& Elements() const { return elements_; }

    bool nonZeroFill = true;
    // Column-major 4 x 4; elements 0, 1, 4, 5, 12, 13 form the affine transform.
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

private:
    std::vector<LShapeElement> elements_;
};
