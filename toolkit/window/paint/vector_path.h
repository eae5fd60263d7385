#pragma once

// A vector shape: a list of path elements, turned into a platform path on
// first use and cached until the elements change. Coordinates are floats with
// y pointing down; angles are in degrees.

#include "platform/graphics/cairo_path.h"
#include "toolkit/window/paint/paint_types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Path;
}

enum LPathOp : int32_t
{
    kPathMove = 0,
    kPathLine = 1,
    kPathCurve = 3,
    kPathPolyline = 17,
    kPathCurveRun = 19,
    kPathText = 20,
    kPathClose = 128,
};

class LPathElement
{
public:
    explicit LPathElement(int32_t op) : op(op) {}
    // Stores `count` points (x, y pairs) by the element's kind: one for moves,
    // lines and text, whole triples for curves, all for poly-lines. Null
    // points, a zero count or another kind leave the element as it was.
    void SetPoints(const float* xy, size_t count);
    size_t PointCount() const { return points.size() / 2; }

    int32_t op;
    std::vector<float> points; // x, y pairs
    // Text elements only.
    std::string text;
    std::optional<LDrawTextFormat> format;
    std::optional<LFontSpec> font;
};

class LVectorPath
{
public:
    LVectorPath();
    LVectorPath(const LVectorPath& other);
    LVectorPath& operator=(const LVectorPath& other);
    ~LVectorPath();

    // Single elements, for callers that track their own figures.
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CurveTo(float x1, float y1, float x2, float y2, float x, float y);
    // Closes an open figure; nothing when none is open.
    void Close();

    // Without an open figure: a move to the first point and a line to the
    // second; otherwise one poly-line element through both points.
    void AddLine(float x0, float y0, float x1, float y1);
    // `count` points as x, y pairs; nothing for null points or fewer than two.
    void AddLines(const float* xy, size_t count);
    void AddRectangle(float x, float y, float width, float height);
    // A cubic from (x0, y0): a line to it when a figure is open, else a move.
    void AddBezier(float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x3, float y3);
    void AddQuadraticBezier(float x0, float y0, float x2, float y2, float qx, float qy);
    // From the last point of the last element; nothing when there is none.
    void AddQuadraticFromCurrent(float x2, float y2, float qx, float qy);
    // Cubic curves from the current point, three points (x, y pairs) each;
    // nothing without a current point or for a count not a multiple of three.
    void AddPolyCurve(const float* xy, size_t pointCount);
    // Straight edges shortened by the radius at flagged corners, quarter arcs there.
    void AddRoundedRect(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight, float x, float y,
                        float w, float h, float radius);
    // Its own closed figure, top, right, bottom, left.
    void AddEllipse(float cx, float cy, float rx, float ry);
    // An arc of the ellipse in the box, rotated about its centre, in pieces
    // of at most 45 degrees continuing the current figure.
    void AddArc(float x, float y, float width, float height, float start, float sweep, float rotation);
    // A 90-degree arc from `start` of the ellipse in the box (two pieces).
    void AddCornerArc(float x, float y, float width, float height, float start);
    // A text run anchored at (x, y), in its own figure; it adds nothing to the
    // outline and is drawn after a fill.
    void AddText(const char* text, const LFontSpec& font, const LDrawTextFormat& format, float x, float y);
    // Appends the source's elements; a leading move continues this path's
    // figure when this path already has elements.
    void AddPath(const LVectorPath& source);
    // Replaces this path by a deep copy of the source.
    void Assign(const LVectorPath& source);

    // A new copy of the cached platform path, building it on first use.
    platform::Path CreatePlatformPath() const;
    // The cached path as a new cairo path for code drawing with cairo; each
    // call gives its own copy.
    platform::CairoPath GetCGPath() const;
    bool HasCachedPath() const { return cached_ != nullptr; }
    // The cache itself, so tests can tell whether it was rebuilt.
    const platform::Path* CachedPath() const { return cached_.get(); }
    const std::vector<LPathElement>& Elements() const { return elements_; }
    bool FigureOpen() const { return figureOpen_; }

    uint8_t fillRule = 0; // 1 non-zero winding, 0 even-odd (fills and clips)
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

private:
    void Append(LPathElement element);
    void AppendPoints(int32_t op, const float* xy, size_t count);
    void StartFigure() { figureOpen_ = false; }
    void ArcSegments(double x, double y, double width, double height, double start, const double* angles,
                     int count, double rotation);

    std::vector<LPathElement> elements_;
    bool figureOpen_ = false;
    mutable std::unique_ptr<platform::Path> cached_;
};
