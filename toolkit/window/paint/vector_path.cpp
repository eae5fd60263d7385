/*
 * Builds a vector outline as a list of elements and turns it into a platform path on demand. The
 * shape builders (rectangles, arcs, text, other paths) reduce to moves, lines, cubics and closes,
 * which pass through one private append that drops the cached path. An open-figure flag decides
 * whether a new piece joins the current figure with a line or begins with a move, so the order of
 * calls shapes the result. Building the platform path walks the list once and keeps the outcome
 * until the elements change again.
 */
#include "toolkit/window/paint/vector_path.h"

#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The count is in points, not floats, so xy must hold twice as many values. A close has no points
// and leaves through the range check.
void LPathElement::SetPoints(const float* xy, size_t count)
{
    if (!xy || count == 0 || op > kPathText)
        return;
    switch (op) {
    case kPathMove:
    case kPathLine:
    case kPathText:
        points.assign(xy, xy + 2);
        break;
    case kPathCurve:
    case kPathCurveRun:
        // Integer division drops an incomplete triple: 7 points give 7 / 3 * 3 = 6 points, stored
        // as 12 floats.
        points.assign(xy, xy + count / 3 * 3 * 2);
        break;
    case kPathPolyline:
        points.assign(xy, xy + count * 2);
        break;
    default:
        break; // no points for other kinds
    }
}

LVectorPath::LVectorPath() = default;
LVectorPath::~LVectorPath() = default;

LVectorPath::LVectorPath(const LVectorPath& other)
{
    Assign(other);
}

// The self test matters because Assign empties this list before reading the source.
LVectorPath& LVectorPath::operator=(const LVectorPath& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

// Resetting the cache here covers the builders that add elements. The fill rule and matrix can
// change without a reset, since the cached outline contains neither.
void LVectorPath::Append(LPathElement element)
{
    elements_.push_back(std::move(element));
    cached_.reset();
}

void LVectorPath::AppendPoints(int32_t op, const float* xy, size_t count)
{
    LPathElement e(op);
    e.SetPoints(xy, count);
    Append(std::move(e));
}

// This is where the open-figure flag becomes true; LineTo and CurveTo leave it alone, so a figure
// has to begin with a move for Close to add anything.
void LVectorPath::MoveTo(float x, float y)
{
    const float p[2] = {x, y};
    AppendPoints(kPathMove, p, 1);
    figureOpen_ = true;
}

void LVectorPath::LineTo(float x, float y)
{
    const float p[2] = {x, y};
    AppendPoints(kPathLine, p, 1);
}

void LVectorPath::CurveTo(float x1, float y1, float x2, float y2, float x, float y)
{
    const float p[6] = {x1, y1, x2, y2, x, y};
    AppendPoints(kPathCurve, p, 3);
}

void LVectorPath::Close()
{
    if (!figureOpen_)
        return;
    Append(LPathElement(kPathClose));
    figureOpen_ = false;
}

// With a figure open, the poly-line also joins the current point to (x0, y0), so two separate
// lines added in a row become one connected figure.
void LVectorPath::AddLine(float x0, float y0, float x1, float y1)
{
    if (!figureOpen_) {
        MoveTo(x0, y0);
        LineTo(x1, y1);
        return;
    }
    const float xy[4] = {x0, y0, x1, y1};
    AppendPoints(kPathPolyline, xy, 2);
}

void LVectorPath::AddLines(const float* xy, size_t count)
{
    if (!xy || count < 2)
        return;
    if (figureOpen_) {
        AppendPoints(kPathPolyline, xy, count);
        return;
    }
    MoveTo(xy[0], xy[1]);
    // The first point went into the move, so only the rest follow: 4 points become one move and a
    // poly-line of 3.
    AppendPoints(kPathPolyline, xy + 2, count - 1);
}

void LVectorPath::AddRectangle(float x, float y, float width, float height)
{
    // Clearing the flag abandons an open figure without closing it; MoveTo sets it again, which
    // lets the final Close take effect.
    StartFigure();
    MoveTo(x, y);
    // Three corners are enough, as the close draws the left edge back to (x, y).
    const float xy[6] = {x + width, y, x + width, y + height, x, y + height};
    AppendPoints(kPathPolyline, xy, 3);
    Close();
}

void LVectorPath::AddBezier(float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x3, float y3)
{
    if (figureOpen_)
        LineTo(x0, y0);
    else
        MoveTo(x0, y0);
    CurveTo(c1x, c1y, c2x, c2y, x3, y3);
}

// Raises the quadratic to an equal cubic: each control point lies two thirds of the way from its
// end point to (qx, qy). With x0 = 0, qx = 3 and x2 = 6, the cubic's control x values are 2 and 4.
// Note the argument order, with the end point before the control point.
void LVectorPath::AddQuadraticBezier(float x0, float y0, float x2, float y2, float qx, float qy)
{
    const float c1x = (x0 + (qx + qx)) / 3, c1y = (y0 + (qy + qy)) / 3;
    const float c2x = (x2 + (qx + qx)) / 3, c2y = (y2 + (qy + qy)) / 3;
    AddBezier(x0, y0, c1x, c1y, c2x, c2y, x2, y2);
}

void LVectorPath::AddQuadraticFromCurrent(float x2, float y2, float qx, float qy)
{
    // After a close the last element has no points, so there is no current point to start from and
    // nothing is added.
    if (elements_.empty() || elements_.back().points.size() < 2)
        return;
    const std::vector<float>& p = elements_.back().points;
    // The two floats are passed by value, so they stay valid when appending reallocates the
    // element list that p refers to.
    AddQuadraticBezier(p[p.size() - 2], p[p.size() - 1], x2, y2, qx, qy);
}

void LVectorPath::AddPolyCurve(const float* xy, size_t pointCount)
{
    if (!xy || pointCount == 0 || pointCount % 3 != 0 || !figureOpen_)
        return;
    AppendPoints(kPathCurveRun, xy, pointCount);
}

namespace {

// One quarter arc as a cubic from angle a0 (degrees) to a0 + 90, angles growing towards +y.
void QuarterArc(LVectorPath& path, float cx, float cy, float r, float a0)
{
    // The control distance, as a fraction of the radius, that makes a cubic follow a quarter
    // circle closely: 4/3 * (sqrt(2) - 1).
    const double k = 0.5522847498307936;
    double t0 = a0 * M_PI / 180, t1 = t0 + M_PI / 2;
    double x0 = cx + r * std::cos(t0), y0 = cy + r * std::sin(t0);
    double x3 = cx + r * std::cos(t1), y3 = cy + r * std::sin(t1);
    // Emits only the curve, so the current point must already be the arc's start. For a0 = -90
    // that is (cx, cy - r), the top; the controls are (cx + k*r, cy - r) and (cx + r, cy - k*r),
    // and the end is (cx + r, cy).
    path.CurveTo(float(x0 - k * r * std::sin(t0)), float(y0 + k * r * std::cos(t0)),
                 float(x3 + k * r * std::sin(t1)), float(y3 - k * r * std::cos(t1)), float(x3), float(y3));
}

constexpr double kRadiansPerDegree = 0.01745329251;

double NormalisedStart(double start)
{
    // A single turn is added, so -90 becomes 270; whatever then lies outside 0 to 360 is clamped,
    // not wrapped.
    if (start < 0)
        start += 360;
    return std::clamp(start, 0.0, 360.0);
}

} // namespace

// Runs clockwise on screen from the top edge. Each straight edge stops where the next arc starts,
// which QuarterArc relies on: with x = 0, w = 100 and a radius of 10, the top edge ends at 90 when
// the top right corner is flagged and at 100 otherwise.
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

void LVectorPath::AddEllipse(float cx, float cy, float rx, float ry)
{
    const float k = 0.5522848f;
    // Makes AddBezier begin with a move to the top point instead of a line from an earlier figure.
    StartFigure();
    AddBezier(cx, cy - ry, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    Close();
}

// The pieces between successive angles of `angles` (degrees from `start`);
// the first continues the figure, the others follow as plain cubics.
void LVectorPath::ArcSegments(double x, double y, double width, double height, double start,
                              const double* angles, int count, double rotation)
{
    // Negative box sizes count as positive, and x, y remain the corner from which the centre is
    // measured.
    const double hx = std::fabs(width / 2), hy = std::fabs(height / 2);
    const double cx = x + hx, cy = y + hy;
    const double cr = std::cos(rotation * kRadiansPerDegree), sr = std::sin(rotation * kRadiansPerDegree);
    // A flat ellipse collapses to its centre-line point.
    const bool degenerate = std::fabs(hx) <= 2.220446049250313e-16 || std::fabs(hy) <= 2.220446049250313e-16;
    auto parameter = [&](double phi) {
        if (degenerate)
            return 0.0;
        const double a = (phi + start) * kRadiansPerDegree;
        // Converts a visual angle into the ellipse's parameter, so the point lies on the ray at
        // that angle. With hx = 20, hy = 10 and 45 degrees, the parameter is about 63.4 degrees,
        // giving roughly (8.9, 8.9) from the centre. The degenerate case returns early to avoid
        // dividing by zero.
        return std::atan2(std::sin(a) / hy, std::cos(a) / hx);
    };
    auto point = [&](double t, double& px, double& py) {
        // The rotation is applied to the offset from the centre, after the start angle has been
        // resolved on the unrotated ellipse.
        px = cx + hx * cr * std::cos(t) - hy * sr * std::sin(t);
        py = cy + hx * sr * std::cos(t) + hy * cr * std::sin(t);
    };
    auto derivative = [&](double t, double& dx, double& dy) {
        dx = -hx * cr * std::sin(t) - hy * sr * std::cos(t);
        dy = -hx * sr * std::sin(t) + hy * cr * std::cos(t);
    };
    for (int i = 0; i + 1 < count; ++i) {
        const double t1 = parameter(angles[i]), t2 = parameter(angles[i + 1]);
        const double delta = t2 - t1;
        const double tanHalf = std::tan(delta / 2);
        // Length of the control arms relative to the derivatives. atan2 may wrap between two
        // angles, making delta a full turn off, but sin(delta) and the squared half-angle tangent
        // repeat every turn, so f is unchanged: -315 degrees gives the same f as 45. A negative
        // sweep makes f negative, which points the arms backwards along the curve.
        const double f = std::sin(delta) * (std::sqrt(4 + 3 * tanHalf * tanHalf) - 1) / 3;
        double x0, y0, x3, y3, d1x, d1y, d2x, d2y;
        point(t1, x0, y0);
        point(t2, x3, y3);
        derivative(t1, d1x, d1y);
        derivative(t2, d2x, d2y);
        const float c[6] = {float(x0 + f * d1x), float(y0 + f * d1y), float(x3 - f * d2x),
                            float(y3 - f * d2y), float(x3), float(y3)};
        if (i == 0)
            AddBezier(float(x0), float(y0), c[0], c[1], c[2], c[3], c[4], c[5]);
        else
            CurveTo(c[0], c[1], c[2], c[3], c[4], c[5]);
    }
}

void LVectorPath::AddArc(float x, float y, float width, float height, float start, float sweep, float rotation)
{
    const double turn = std::clamp(double(rotation), -360.0, 360.0);
    const double total = std::clamp(double(sweep), -360.0, 360.0);
    // The step takes the sweep's sign, so total / step is never negative and a zero sweep yields
    // no segments.
    const double step = total < 0 ? -45 : 45;
    const int segments = int(std::ceil(total / step));
    if (segments <= 0)
        return;
    std::vector<double> angles;
    for (int i = 0; i <= segments; ++i) {
        const double phi = i * step;
        // The last angle is cut to the exact sweep: 100 degrees needs 3 segments with angles 0,
        // 45, 90 and 100. A full turn gives 8.
        angles.push_back(std::fabs(phi) > std::fabs(total) ? total : phi);
    }
    ArcSegments(x, y, width, height, NormalisedStart(start), angles.data(), int(angles.size()), turn);
}

void LVectorPath::AddCornerArc(float x, float y, float width, float height, float start)
{
    const double angles[3] = {0, 45, 90};
    ArcSegments(x, y, width, height, NormalisedStart(start), angles, 3, 0);
}

// Appends three elements: a move, the text run and a close. The move and close keep the run apart
// from neighbouring figures.
void LVectorPath::AddText(const char* text, const LFontSpec& font, const LDrawTextFormat& format, float x,
                          float y)
{
    StartFigure();
    MoveTo(x, y);
    LPathElement e(kPathText);
    const float p[2] = {x, y};
    e.SetPoints(p, 1);
    e.text = text ? text : "";
    LDrawTextFormat f = format;
    f.unused1 = 0;
    f.unused3 = 0;
    e.format = f;
    LFontSpec s = font;
    // Guarantees a terminated face name, whatever the caller's font held.
    s.face[sizeof s.face - 1] = 0;
    e.font = s;
    Append(std::move(e));
    Close();
}

// Replays the source through the public builders, so the elements are re-decided against this
// path's open-figure flag and may differ in kind from the source's. The fill rule and matrix stay
// this path's own.
void LVectorPath::AddPath(const LVectorPath& source)
{
    if (source.elements_.empty()) {
        cached_.reset();
        return;
    }
    // A copy, so a path can be appended to itself.
    const std::vector<LPathElement> from = source.elements_;
    const bool hadElements = !elements_.empty();
    for (size_t i = 0; i < from.size(); ++i) {
        const LPathElement& e = from[i];
        const float* p = e.points.data();
        const size_t n = e.PointCount();
        switch (e.op) {
        case kPathMove:
            if (i == 0 && hadElements)
                break; // continues the current figure
            if (n < 1)
                break;
            StartFigure();
            MoveTo(p[0], p[1]);
            break;
        case kPathLine:
            if (n < 1)
                break;
            if (figureOpen_)
                LineTo(p[0], p[1]);
            else
                MoveTo(p[0], p[1]);
            break;
        case kPathCurve:
            if (n >= 3)
                CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
            break;
        case kPathPolyline:
            AddLines(p, n);
            break;
        case kPathCurveRun:
            // A run is split into separate cubic elements, three points each.
            for (size_t k = 0; k + 3 <= n; k += 3)
                CurveTo(p[2 * k], p[2 * k + 1], p[2 * k + 2], p[2 * k + 3], p[2 * k + 4], p[2 * k + 5]);
            break;
        case kPathText:
            if (n >= 1)
                AddText(e.text.c_str(), e.font.value_or(LFontSpec{}), e.format.value_or(LDrawTextFormat{}), p[0],
                        p[1]);
            break;
        case kPathClose:
            Close();
            break;
        default:
            break;
        }
    }
    cached_.reset();
}

// The open-figure flag is copied too, so building can continue on the copy as on the source. The
// cache is not shared; the copy builds its own on first use.
void LVectorPath::Assign(const LVectorPath& source)
{
    if (&source == this)
        return;
    elements_.clear();
    cached_.reset();
    fillRule = source.fillRule;
    figureOpen_ = source.figureOpen_;
    std::memcpy(matrix, source.matrix, sizeof matrix);
    for (const LPathElement& e : source.elements_) {
        LPathElement copy(e.op);
        copy.SetPoints(e.points.data(), e.PointCount());
        // Text is carried over only when both font and format are present, as they are for
        // elements made by AddText.
        if (e.font && e.format) {
            copy.text = e.text;
            LDrawTextFormat f = *e.format;
            f.unused1 = 0;
            f.unused3 = 0;
            copy.format = f;
            copy.font = e.font;
        }
        elements_.push_back(std::move(copy));
    }
}

// Const, yet it fills the mutable cache on first use. Callers get a copy, so altering their path
// leaves the cache intact.
platform::Path LVectorPath::CreatePlatformPath() const
{
    if (!cached_) {
        cached_ = std::make_unique<platform::Path>();
        platform::Path& p = *cached_;
        for (const auto& e : elements_) {
            const auto& v = e.points;
            switch (e.op) {
            case kPathMove:
                // The size checks here and below let an element without enough points be skipped
                // instead of read out of bounds.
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
                if (v.size() >= 6)
                    p.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            case kPathCurveRun:
                for (size_t i = 0; i + 5 < v.size(); i += 6)
                    p.CubicTo(v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5]);
                break;
            case kPathClose:
                p.Close();
                break;
            default:
                break; // text runs add nothing to the outline
            }
        }
    }
    return *cached_;
}

platform::CairoPath LVectorPath::GetCGPath() const
{
    return platform::ToCairoPath(CreatePlatformPath());
}
