#pragma once

// Geometry of the graphics layer: points, rectangles, affine transforms and
// paths, all in doubles. Paths are element lists replayed onto a canvas.
// The view tree (platform/ui, namespace platform) uses the same point, size and
// rectangle types.

#include <vector>

namespace platform {

struct Point
{
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size
{
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect
{
    double x = 0, y = 0, width = 0, height = 0;

    // The whole plane; used for "everything outside this shape" clips.
    static Rect Infinite() { return {-1e9, -1e9, 2e9, 2e9}; }
    double MaxX() const { return x + width; }
    double MaxY() const { return y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(Point p) const { return p.x >= x && p.x < MaxX() && p.y >= y && p.y < MaxY(); }
    bool Contains(const Rect& r) const
    {
        return r.x >= x && r.y >= y && r.MaxX() <= MaxX() && r.MaxY() <= MaxY();
    }
    // Empty (all 0) when they do not overlap.
    Rect Intersection(const Rect& r) const;
    bool operator==(const Rect&) const = default;
};

// Maps (x, y) to (a x + c y + tx, b x + d y + ty), as in Core Graphics.
struct Affine
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine Identity() { return {}; }
    static Affine Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine Rotation(double radians);

    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    double Determinant() const { return a * d - b * c; }
    // Apply this first, then next (Core Graphics' concat order: this x next).
    Affine Then(const Affine& next) const;
    // The inverse, or identity when the transform is singular.
    Affine Inverted() const;
    Point Apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

enum class FillRule
{
    NonZero,
    EvenOdd
};

class Path
{
public:
    enum class Op
    {
        Move,
        Line,
        Cubic,
        Arc,
        Close
    };
    struct Element
    {
        Op op;
        double v[6]; // Move/Line: x, y; Cubic: c1, c2, end; Arc: cx, cy, r, start, end, clockwise
    };

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CubicTo(double x1, double y1, double x2, double y2, double x, double y);
    // Clockwise false runs the angle upwards, as Core Graphics' flag 0 does.
    void Arc(double cx, double cy, double radius, double start, double end, bool clockwise);
    void AddRect(const Rect& r);
    void AddEllipse(const Rect& r);
    void Close();
    void Append(const Path& other);

    bool IsEmpty() const { return elements_.empty(); }
    bool HasCurrentPoint() const { return hasCurrent_; }
    const std::vector<Element>& Elements() const { return elements_; }

private:
    std::vector<Element> elements_;
    bool hasCurrent_ = false;
};

} // namespace platform
