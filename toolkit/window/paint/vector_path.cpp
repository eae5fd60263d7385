#include "toolkit/window/paint/vector_path.h"

#include "platform/graphics/geometry.h"

#include <cmath>

void LPathElement::SetPoints(const float* xy, size_t count)
{
    points.assign(xy, xy ? xy + count * 2 : xy);
}

LVectorPath::LVectorPath() = default;
LVectorPath::~LVectorPath() = default;

void LVectorPath::Append(LPathElement element)
{
    if (element.op == kPathMove)
        hasCurrentPoint_ = true;
    elements_.push_back(std::move(element));
    cached_.reset();
}

void LVectorPath::MoveTo(float x, float y)
{
    LPathElement e(kPathMove);
    float p[2] = {x, y};
    e.SetPoints(p, 1);
    Append(std::move(e));
}

void LVectorPath::LineTo(float x, float y)
{
    LPathElement e(kPathLine);
    float p[2] = {x, y};
    e.SetPoints(p, 1);
    Append(std::move(e));
}

void LVectorPath::CurveTo(float x1, float y1, float x2, float y2, float x, float y)
{
    LPathElement e(kPathCurve);
    float p[6] = {x1, y1, x2, y2, x, y};
    e.SetPoints(p, 3);
    Append(std::move(e));
}

void LVectorPath::Close()
{
    Append(LPathElement(kPathClose));
}

void LVectorPath::AddPolyline(const LPoint* points, size_t count)
{
    if (!points || count < 2)
        return;
    std::vector<float> xy;
    size_t first = 0;
    if (!hasCurrentPoint_) {
        MoveTo(float(points[0].x), float(points[0].y));
        first = 1;
    }
    for (size_t i = first; i < count; ++i) {
        xy.push_back(float(points[i].x));
        xy.push_back(float(points[i].y));
    }
    LPathElement e(kPathPolyline);
    e.SetPoints(xy.data(), count - first);
    Append(std::move(e));
}

void LVectorPath::AddLine(float x0, float y0, float x1, float y1)
{
    if (!hasCurrentPoint_) {
        MoveTo(x0, y0);
        LineTo(x1, y1);
        return;
    }
    LPathElement e(kPathPolyline);
    const float xy[4] = {x0, y0, x1, y1};
    e.SetPoints(xy, 2);
    Append(std::move(e));
}

namespace {

// One quarter arc as a cubic from angle a0 (degrees) to a0 + 90, angles growing towards +y.
void QuarterArc(LVectorPath& path, float cx, float cy, float r, float a0)
{
    const double k = 0.5522847498307936;
    double t0 = a0 * M_PI / 180, t1 = t0 + M_PI / 2;
    double x0 = cx + r * std::cos(t0), y0 = cy + r * std::sin(t0);
    double x3 = cx + r * std::cos(t1), y3 = cy + r * std::sin(t1);
    path.CurveTo(float(x0 - k * r * std::sin(t0)), float(y0 + k * r * std::cos(t0)),
                 float(x3 + k * r * std::sin(t1)), float(y3 - k * r * std::cos(t1)), float(x3), float(y3));
}

} // namespace

void LVectorPath::AddPolyCurve(const float* xy, size_t pointCount)
{
    if (!xy || pointCount == 0 || pointCount % 3 != 0 || !hasCurrentPoint_)
        return;
    LPathElement e(kPathCurveRun);
    e.SetPoints(xy, pointCount);
    Append(std::move(e));
}

void LVectorPath::AddRoundedRect(bool tl, bool tr, bool bl, bool br, float x, float y, float w, float h,
                                 float radius)
{
    float r = radius;
    MoveTo(x + (tl ? r : 0), y);
    LineTo(x + w - (tr ? r : 0), y);
    if (tr)
        QuarterArc(*this, x + w - r, y + r, r, -90);
    LineTo(x + w, y + h - (br ? r : 0));
    if (br)
        QuarterArc(*this, x + w - r, y + h - r, r, 0);
    LineTo(x + (bl ? r : 0), y + h);
    if (bl)
        QuarterArc(*this, x + r, y + h - r, r, 90);
    LineTo(x, y + (tl ? r : 0));
    if (tl)
        QuarterArc(*this, x + r, y + r, r, 180);
    Close();
}

void LVectorPath::AddEllipse(float x, float y, float w, float h)
{
    platform::Path p;
    p.AddEllipse({x, y, w, h});
    for (const auto& e : p.Elements()) {
        if (e.op == platform::Path::Op::Move)
            MoveTo(float(e.v[0]), float(e.v[1]));
        else if (e.op == platform::Path::Op::Cubic)
            CurveTo(float(e.v[0]), float(e.v[1]), float(e.v[2]), float(e.v[3]), float(e.v[4]), float(e.v[5]));
        else if (e.op == platform::Path::Op::Close)
            Close();
    }
}

platform::Path LVectorPath::CopyPath() const
{
    if (!cached_) {
        cached_ = std::make_unique<platform::Path>();
        platform::Path& p = *cached_;
        for (const auto& e : elements_) {
            const auto& v = e.points;
            switch (e.op) {
            case kPathMove:
                if (v.size() >= 2)
                    p.MoveTo(v[0], v[1]);
                break;
            case kPathLine:
                if (v.size() >= 2)
                    p.LineTo(v[0], v[1]);
                break;
            case kPathPolyline:
                for (size_t i = 0; i + 1 < v.size(); i += 2)
                    p.LineTo(v[i], v[i + 1]);
                break;
            case kPathCurve:
            case kPathCurveRun:
                for (size_t i = 0; i + 5 < v.size(); i += 6)
                    p.CubicTo(v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5]);
                break;
            case kPathClose:
                p.Close();
                break;
            default:
                break;
            }
        }
    }
    return *cached_;
}

platform::CairoPath LVectorPath::GetCGPath() const
{
    return platform::ToCairoPath(CopyPath());
}
