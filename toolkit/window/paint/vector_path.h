#pragma once

// A vector shape: a list of path elements, turned into a platform path on
// first use and cached until the elements change.

#include "platform/graphics/cairo_path.h"
#include "toolkit/window/paint/paint_types.h"

#include <memory>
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
    kPathClose = 128,
};

class LPathElement
{
public:
    explicit LPathElement(int32_t op) : op(op) {}
    // Copies the points (x, y pairs) into the element, replacing older ones.
    void SetPoints(const float* xy, size_t count);

    int32_t op;
    std::vector<float> points; // x, y pairs
};

class LVectorPath
{
public:
    LVectorPath();
    ~LVectorPath();

    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CurveTo(float x1, float y1, float x2, float y2, float x, float y);
    void Close();
    // Nothing for null points or fewer than two.
    void AddPolyline(const LPoint* points, size_t count);
    // Without a current point: a move to the first point and a line to the
    // second; otherwise one polyline element through both points.
    void AddLine(float x0, float y0, float x1, float y1);
    // Cubic curves from the current point, three points (x, y pairs) each;
    // nothing without a current point or for a count not a multiple of three.
    void AddPolyCurve(const float* xy, size_t pointCount);
    // Straight edges shortened by the radius at flagged corners, quarter arcs there.
    void AddRoundedRect(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight, float x, float y,
                        float w, float h, float radius);
    void AddEllipse(float x, float y, float w, float h);

    // A copy of the cached platform path, building it on first use.
    platform::Path CopyPath() const;
    // The cached path as a new cairo path for code drawing with cairo; each
    // call gives its own copy.
    platform::CairoPath GetCGPath() const;
    bool HasCachedPath() const { return cached_ != nullptr; }
    const std::vector<LPathElement>& Elements() const { return elements_; }

    uint8_t fillRule = 1; // 1 non-zero winding, 0 even-odd

private:
    void Append(LPathElement element);
    std::vector<LPathElement> elements_;
    bool hasCurrentPoint_ = false;
    mutable std::unique_ptr<platform::Path> cached_;
};
