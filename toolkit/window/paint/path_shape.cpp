/*
 * Collects lines, quarter arcs and text as a list of elements and turns the lines and arcs into
 * one path on request. The Add methods append in call order, and that order matters because
 * BuildPath joins each line or arc to the end of the one before. Text elements stay in the list
 * for whoever draws them and add nothing to the path.
 */
#include "toolkit/window/paint/path_shape.h"

#include "platform/graphics/geometry.h"

#include <cmath>

LPathShape::LPathShape() = default;
LPathShape::~LPathShape() = default;

void LPathShape::AddLine(float x1, float y1, float x2, float y2)
{
    LShapeElement e;
    e.kind = kShapeLine;
    e.v[0] = x1, e.v[1] = y1, e.v[2] = x2, e.v[3] = y2;
    elements_.push_back(std::move(e));
}

void LPathShape::AddArc(float x, float y, float w, float h, float startDegrees)
{
    LShapeElement e;
    e.kind = kShapeArc;
    e.v[0] = x, e.v[1] = y, e.v[2] = w, e.v[3] = h, e.v[4] = startDegrees;
    elements_.push_back(std::move(e));
}

void LPathShape::AddRoundRect(bool tl, bool tr, bool bl, bool br, float x, float y, float w, float h, float r)
{
    // Each edge stops a radius short of a flagged corner, where the arc takes over. For a 100 x 50
    // box at 0, 0 with radius 10 and all corners flagged, the top edge runs from (10, 0) to (90,
    // 0) and the first arc from there to (100, 10).
    AddLine(tl ? x + r : x, y, tr ? x + w - r : x + w, y);
    if (tr)
        AddArc(x + w - 2 * r, y, 2 * r, 2 * r, -90);
    AddLine(x + w, tr ? y + r : y, x + w, br ? y + h - r : y + h);
    if (br)
        AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0);
    AddLine(br ? x + w - r : x + w, y + h, bl ? x + r : x, y + h);
    if (bl)
        AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90);
    AddLine(x, bl ? y + h - r : y + h, x, tl ? y + r : y);
    if (tl)
        AddArc(x, y, 2 * r, 2 * r, 180);
}

LShapeText& LPathShape::AddText(float x, float y, int32_t alignment, const char* text,
                                const LShapeTextStyle& style)
{
    LShapeElement e;
    e.kind = kShapeText;
    e.text = std::make_shared<LShapeText>();
    e.text->x = x;
    e.text->y = y;
    e.text->alignment = alignment;
    e.text->text = text ? text : "";
    e.text->style = style;
    elements_.push_back(e);
    // The text object lives on the heap, so the reference stays valid when later additions make
    // the vector reallocate.
    return *elements_.back().text;
}

namespace {

void JoinTo(platform::Path& p, double x, double y)
{
    if (!p.HasCurrentPoint())
        p.MoveTo(x, y);
    else
        p.LineTo(x, y); // a zero-length join adds nothing visible
}

} // namespace

platform::Path LPathShape::BuildPath() const
{
    platform::Path p;
    for (const LShapeElement& e : elements_) {
        if (e.kind == kShapeLine) {
            JoinTo(p, e.v[0], e.v[1]);
            p.LineTo(e.v[2], e.v[3]);
        } else if (e.kind == kShapeArc) {
            double rx = e.v[2] / 2.0, ry = e.v[3] / 2.0, cx = e.v[0] + rx, cy = e.v[1] + ry;
            double t0 = e.v[4] * M_PI / 180, t1 = t0 + M_PI / 2;
            const double k = 0.5522847498307936; // a cubic's best quarter circle
            double x0 = cx + rx * std::cos(t0), y0 = cy + ry * std::sin(t0);
            double x3 = cx + rx * std::cos(t1), y3 = cy + ry * std::sin(t1);
            JoinTo(p, x0, y0);
            // The control points lie along the tangents at both ends. A 20 x 20 box at 0, 0 with
            // start -90 gives a curve from (10, 0) to (20, 10) with controls near (15.52, 0) and
            // (20, 4.48).
            p.CubicTo(x0 - k * rx * std::sin(t0), y0 + k * ry * std::cos(t0), x3 + k * rx * std::sin(t1),
                      y3 - k * ry * std::cos(t1), x3, y3);
        }
    }
    return p;
}
