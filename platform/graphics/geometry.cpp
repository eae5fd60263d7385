/*
 * Implements rectangle overlap, affine transform arithmetic and the recording of paths. Path
 * methods append elements and track whether a current point exists; LineTo, CubicTo and Close
 * depend on that flag, and the shape helpers are built from these calls. Coordinates are stored as
 * given, with no transform applied.
 */
#include "platform/graphics/geometry.h"

#include <cmath>

#include <algorithm>

namespace platform {

Rect Rect::Intersection(const Rect& r) const
{
    double l = std::max(x, r.x), b = std::max(y, r.y);
    double rr = std::min(MaxX(), r.MaxX()), t = std::min(MaxY(), r.MaxY());
    // Rectangles that merely touch count as apart: spans 0 to 10 and 10 to 20 give l = rr = 10.
    if (rr <= l || t <= b)
        return {};
    return {l, b, rr - l, t - b};
}

Affine Affine::Rotation(double radians)
{
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// Order matters: Scaling(2, 2).Then(Translation(5, 0)) takes x = 1 to 7, the reverse order takes
// it to 12.
Affine Affine::Then(const Affine& n) const
{
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

Affine Affine::Inverted() const
{
    double det = Determinant();
    if (det == 0)
        return {};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is undone through the inverted linear part: scale 2 with tx 10 gives 0.5 and -5,
    // so 16 returns to 3.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

void Path::MoveTo(double x, double y)
{
    elements_.push_back({Op::Move, {x, y}});
    hasCurrent_ = true;
}

void Path::LineTo(double x, double y)
{
    if (!hasCurrent_) {
        MoveTo(x, y);
        return;
    }
    elements_.push_back({Op::Line, {x, y}});
}

void Path::CubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    // With no current point, the curve starts at its first control point.
    if (!hasCurrent_)
        MoveTo(x1, y1);
    elements_.push_back({Op::Cubic, {x1, y1, x2, y2, x, y}});
}

void Path::Arc(double cx, double cy, double radius, double start, double end, bool clockwise)
{
    elements_.push_back({Op::Arc, {cx, cy, radius, start, end, clockwise ? 1.0 : 0.0}});
    // No Move is stored before the arc, yet a following LineTo continues from it as a Line.
    hasCurrent_ = true;
}

void Path::AddRect(const Rect& r)
{
    MoveTo(r.x, r.y);
    LineTo(r.x + r.width, r.y);
    LineTo(r.x + r.width, r.y + r.height);
    LineTo(r.x, r.y + r.height);
    Close();
}

void Path::AddEllipse(const Rect& r)
{
    // Four cubic quarters, the usual kappa approximation.
    const double k = 0.5522847498307936;
    double cx = r.x + r.width / 2, cy = r.y + r.height / 2, rx = r.width / 2, ry = r.height / 2;
    MoveTo(cx + rx, cy);
    CubicTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    CubicTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    CubicTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    CubicTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    Close();
}

void Path::Close()
{
    // The flag stays set, so a LineTo after Close adds a Line and not a Move.
    if (hasCurrent_)
        elements_.push_back({Op::Close, {}});
}

void Path::Append(const Path& other)
{
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    hasCurrent_ = hasCurrent_ || other.hasCurrent_;
}

} // namespace platform
