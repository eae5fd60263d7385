/*
 * Turns the text of a path's d attribute into absolute commands, and those commands into an
 * outline of moves, lines and cubics. ReadSvgPathData walks the string once and resolves relative
 * offsets, repeated letters and mirrored control points, so AppendSvgCommands works from codes and
 * arguments alone. Arcs stay in endpoint form until the outline is built: SvgArcToCenter then
 * finds centre and angles, and AppendSvgArc cuts the sweep into cubics. Both stages track their
 * own current point and sub-path start.
 */
#include "image/codecs/svg/svg_path_data.h"

#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kCommandLetters = "MmZzLlHhVvCcSsQqTtAaFfPp";
constexpr float kFlagTolerance = 1.1920929e-7f;
constexpr double kDegreesToRadians = 0.01745329251;
constexpr double kRadiansToDegrees = 57.2957795131;

int ArgumentCount(char command)
{
    switch (command) {
    case 'M':
    case 'L':
    case 'T':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
    case 'Q':
        return 4;
    case 'A':
        return 7;
    default:
        return 0;
    }
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsFlagSet(float v)
{
    return std::fabs(v - 1.0f) <= kFlagTolerance;
}

double AngleBetween(double ux, double uy, double vx, double vy)
{
    double length = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    double cosine = length > 0.0 ? (ux * vx + uy * vy) / length : 1.0;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN, hence
    // the clamp. acos covers only 0 to 180 degrees; the cross product below supplies the sign, so
    // (1,0) to (0,1) is 90 and (1,0) to (0,-1) is -90.
    double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, cosine)));
    if (ux * vy - uy * vx < 0.0)
        angle = -angle;
    return std::fmod(angle * kRadiansToDegrees, 360.0);
}

} // namespace

void SvgBounds::Extend(float x, float y)
{
    minX = std::fmin(minX, x);
    minY = std::fmin(minY, y);
    maxX = std::fmax(maxX, x);
    maxY = std::fmax(maxY, y);
}

bool ReadSvgPathData(const char* d, SvgPathReadState* state, std::vector<SvgPathCommand>* out)
{
    float px = state->x, py = state->y; // current point
    float sx = 0.0f, sy = 0.0f;         // subpath start
    float cx = 0.0f, cy = 0.0f;         // previous control point
    char previous = 0;                  // previous command letter as written
    const char* p = d;
    auto extend = [&](float x, float y) {
        if (state->bounds)
            state->bounds->Extend(x, y);
    };
    // Maps one pair read: absolute as a point, relative as an offset from the current point.
    auto pair = [&](float x, float y, bool relative, float* ox, float* oy) {
        // px and py are already in mapped space, so a relative pair is mapped by itself and then
        // added. Mapping the sum would put the current point through the matrix twice.
        if (state->flatten) {
            if (relative)
                SvgMapVector(*state->flatten, x, y, &x, &y);
            else
                SvgMapPoint(*state->flatten, x, y, &x, &y);
        }
        *ox = relative ? px + x : x;
        *oy = relative ? py + y : y;
    };
    auto append = [&](uint32_t code, std::initializer_list<float> args) {
        out->push_back(SvgPathCommand{code, std::vector<float>(args)});
    };
    bool ok = true;
    for (;;) {
        while (IsSvgSeparator(*p))
            ++p;
        // Must come before strchr, which also finds the terminating zero of the letter list and
        // would let p step past the end of the string.
        if (!*p)
            break;
        char command;
        if (std::strchr(kCommandLetters, *p)) {
            command = *p++;
            while (IsSvgSeparator(*p))
                ++p;
        } else if (IsSvgNumberChar(*p) && previous && previous != 'Z' && previous != 'z') {
            // A number without a letter repeats the previous command, except that pairs after a
            // move are lines: M0 0 10 10 reads as M0 0 L10 10. Z is excluded because it takes no
            // numbers: a repeat would consume nothing and loop forever.
            command = previous == 'M' ? 'L' : previous == 'm' ? 'l' : previous;
        } else {
            ok = false;
            break;
        }
        char upper = Upper(command);
        if (upper == 'F' || upper == 'P') {
            ok = false;
            break;
        }
        float v[7] = {};
        int needed = ArgumentCount(upper);
        bool missing = false;
        for (int i = 0; i < needed && !missing; ++i)
            missing = !ParseNumber(&p, &v[i]);
        if (missing) {
            ok = false;
            break;
        }
        bool relative = command != upper;
        float x, y;
        switch (upper) {
        case 'M':
            pair(v[0], v[1], relative, &x, &y);
            px = sx = x, py = sy = y;
            extend(x, y);
            append(kSvgPathMove, {x, y});
            break;
        case 'L':
            pair(v[0], v[1], relative, &x, &y);
            px = x, py = y;
            extend(x, y);
            append(kSvgPathLine, {x, y});
            break;
        case 'H':
        case 'V': {
            // One coordinate, mapped as the pair (x, 0) or (0, y).
            bool horizontal = upper == 'H';
            float mx = horizontal ? v[0] : 0.0f, my = horizontal ? 0.0f : v[0];
            if (state->flatten) {
                if (relative)
                    SvgMapVector(*state->flatten, mx, my, &mx, &my);
                else
                    SvgMapPoint(*state->flatten, mx, my, &mx, &my);
            }
            if (horizontal)
                px = relative ? px + mx : mx;
            else
                py = relative ? py + my : my;
            extend(px, py);
            append(kSvgPathLine, {px, py});
            break;
        }
        case 'C':
        case 'S': {
            // S mirrors the previous cubic's second control point about p, else starts at p.
            float x1 = px, y1 = py, x2, y2;
            // C brings its own first control point, so its other pairs begin at index 2; those of
            // S begin at 0. After a cubic with second control point (10,10) ending at (10,0), S
            // starts with (2*10-10, 2*0-10) = (10,-10).
            int at = 0;
            if (upper == 'C')
                pair(v[0], v[1], relative, &x1, &y1), at = 2;
            else if (Upper(previous) == 'C' || Upper(previous) == 'S')
                x1 = 2.0f * px - cx, y1 = 2.0f * py - cy;
            pair(v[at], v[at + 1], relative, &x2, &y2);
            pair(v[at + 2], v[at + 3], relative, &x, &y);
            extend(x1, y1), extend(x2, y2), extend(x, y);
            append(kSvgPathCubic, {x1, y1, x2, y2, x, y});
            // Changed last: the relative pairs of one command all count from the point where it
            // began.
            cx = x2, cy = y2, px = x, py = y;
            break;
        }
        case 'Q':
        case 'T': {
            // cx and cy are shared with the cubics, so the previous letter decides whether they
            // may be mirrored. A T after a C uses the current point instead.
            float qx = px, qy = py;
            int at = 0;
            if (upper == 'Q')
                pair(v[0], v[1], relative, &qx, &qy), at = 2;
            else if (Upper(previous) == 'Q' || Upper(previous) == 'T')
                qx = 2.0f * px - cx, qy = 2.0f * py - cy;
            pair(v[at], v[at + 1], relative, &x, &y);
            extend(qx, qy), extend(x, y);
            append(kSvgPathQuad, {qx, qy, x, y});
            // A mirrored control point is stored as well, so a chain of T keeps alternating: after
            // Q5 10 10 0 from the origin, T20 0 gets (15,-10) and a following T30 0 gets (25,10).
            cx = qx, cy = qy, px = x, py = y;
            break;
        }
        case 'A':
            pair(v[5], v[6], relative, &x, &y);
            append(kSvgPathArc,
                   {v[0], v[1], v[2], IsFlagSet(v[3]) ? 1.0f : 0.0f, IsFlagSet(v[4]) ? 1.0f : 0.0f, x, y});
            px = x, py = y;
            break;
        case 'Z':
            px = sx, py = sy;
            append(kSvgPathClose, {});
            break;
        default:
            ok = false;
            break;
        }
        if (!ok)
            break;
        previous = command;
    }
    // Reached after a fault too: the state then holds the end of the last complete command.
    state->x = px;
    state->y = py;
    return ok;
}

bool SvgArcToCenter(double x0, double y0, double x1, double y1, bool largeArc, bool sweep, double rx,
                    double ry, double rotation, SvgArcCenter* out)
{
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    out->rx = rx, out->ry = ry;
    out->cx = x1, out->cy = y1;
    out->startAngle = out->sweepAngle = 0.0f;
    // Degenerate arcs are lines (or nothing): the conversion below divides by the radii.
    if (!(rx > 0.0) || !(ry > 0.0) || (x0 == x1 && y0 == y1))
        return false;
    double phi = rotation * kDegreesToRadians;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    double hx = (x0 - x1) * 0.5, hy = (y0 - y1) * 0.5;
    double x1p = cosPhi * hx + sinPhi * hy;
    double y1p = -sinPhi * hx + cosPhi * hy;
    double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    double factor = 0.0;
    // Lambda above 1 means the radii are too short to span the two points, so both grow until they
    // just do and the centre falls on the midpoint. From (0,0) to (10,0) with radii 3, lambda is
    // 25/9 and the radii become 5.
    if (lambda > 1.0) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    } else {
        // With lambda close to 1, rounding can make this difference slightly negative, and its
        // root would be NaN.
        double numerator = std::fmax(0.0, rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p);
        double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
        factor = denominator > 0.0 ? std::sqrt(numerator / denominator) : 0.0;
        // Two ellipses fit the end points, their centres mirrored about the chord's midpoint; the
        // flags pick one. From (10,0) to (0,10) with radii 10, large 0 and sweep 1, the factor
        // stays +1: centre (0,0), start 0, sweep 90.
        if (largeArc == sweep)
            factor = -factor;
    }
    double cxp = factor * rx * y1p / ry;
    double cyp = -factor * ry * x1p / rx;
    out->rx = rx, out->ry = ry;
    out->cx = cosPhi * cxp - sinPhi * cyp + (x0 + x1) * 0.5;
    out->cy = sinPhi * cxp + cosPhi * cyp + (y0 + y1) * 0.5;
    double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    double start = AngleBetween(1.0, 0.0, ux, uy);
    double sweepAngle = AngleBetween(ux, uy, vx, vy);
    // AngleBetween gives the shorter way round. A full turn added or taken makes the sign follow
    // the flag: 90 with sweep unset becomes -270.
    if (!sweep && sweepAngle > 0.0)
        sweepAngle -= 360.0;
    else if (sweep && sweepAngle < 0.0)
        sweepAngle += 360.0;
    out->startAngle = float(start);
    out->sweepAngle = float(sweepAngle);
    return true;
}

void AppendSvgArc(platform::Path* path, double cx, double cy, double rx, double ry, double rotation,
                  double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(sweepDegrees) || !std::isfinite(startDegrees))
        return;
    double phi = rotation * kDegreesToRadians;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    auto map = [&](double ux, double uy, double* x, double* y) {
        *x = cx + rx * ux * cosPhi - ry * uy * sinPhi;
        *y = cy + rx * ux * sinPhi + ry * uy * cosPhi;
    };
    // 270 degrees give 3 segments, 100 give 2 of 50. The 1e-9 keeps rounding noise just above a
    // multiple of 90 from adding one, and a zero sweep still gives one.
    int segments = std::max(1, int(std::ceil(std::fabs(sweepDegrees) / 90.0 - 1e-9)));
    double step = sweepDegrees / segments * kDegreesToRadians;
    // Handle length that lets a cubic follow a unit circle, about 0.5523 for 90 degrees. It turns
    // negative with the step, which reverses the tangents for a counter-clockwise sweep.
    double k = 4.0 / 3.0 * std::tan(step / 4.0);
    double a = startDegrees * kDegreesToRadians;
    for (int i = 0; i < segments; ++i, a += step) {
        double b = a + step;
        double x1, y1, x2, y2, x, y;
        map(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a), &x1, &y1);
        map(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b), &x2, &y2);
        map(std::cos(b), std::sin(b), &x, &y);
        // With a current point the first cubic starts there, so the caller must already stand at
        // the arc's start.
        if (i == 0 && !path->HasCurrentPoint()) {
            double x0, y0;
            map(std::cos(a), std::sin(a), &x0, &y0);
            path->MoveTo(x0, y0);
        }
        path->CubicTo(x1, y1, x2, y2, x, y);
    }
}

void AppendSvgCommands(const std::vector<SvgPathCommand>& commands, platform::Path* path)
{
    // open tells whether there is a sub-path to continue. Arguments are indexed by code with no
    // length check, so each command must carry the count its code requires.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    bool open = false;
    for (const SvgPathCommand& c : commands) {
        const std::vector<float>& a = c.args;
        switch (c.code) {
        case kSvgPathMove:
            path->MoveTo(a[0], a[1]);
            cx = sx = a[0], cy = sy = a[1];
            open = true;
            break;
        case kSvgPathLine:
            if (open)
                path->LineTo(a[0], a[1]);
            else
                path->MoveTo(a[0], a[1]), open = true; // after a close: a new sub-path
            cx = a[0], cy = a[1];
            break;
        case kSvgPathCubic:
            if (!open)
                path->MoveTo(cx, cy), open = true;
            path->CubicTo(a[0], a[1], a[2], a[3], a[4], a[5]);
            cx = a[4], cy = a[5];
            break;
        case kSvgPathQuad:
            if (!open)
                path->MoveTo(cx, cy), open = true;
            // The same curve raised to a cubic: each control lies two thirds of the way from an
            // end to the quadratic control. From (0,0) with control (3,6) to (6,0) they are (2,4)
            // and (4,4).
            path->CubicTo(cx + 2.0 / 3.0 * (a[0] - cx), cy + 2.0 / 3.0 * (a[1] - cy),
                          a[2] + 2.0 / 3.0 * (a[0] - a[2]), a[3] + 2.0 / 3.0 * (a[1] - a[3]), a[2], a[3]);
            cx = a[2], cy = a[3];
            break;
        case kSvgPathArc: {
            if (!open)
                path->MoveTo(cx, cy), open = true;
            SvgArcCenter arc;
            if (SvgArcToCenter(cx, cy, a[5], a[6], a[3] > 0.5f, a[4] > 0.5f, a[0], a[1], a[2], &arc))
                AppendSvgArc(path, arc.cx, arc.cy, arc.rx, arc.ry, a[2], arc.startAngle, arc.sweepAngle);
            else if (a[5] != cx || a[6] != cy)
                path->LineTo(a[5], a[6]); // a zero radius: a straight line
            cx = a[5], cy = a[6];
            break;
        }
        case kSvgPathClose:
            if (open)
                path->Close();
            open = false;
            cx = sx, cy = sy;
            break;
        default:
            break;
        }
    }
}

void AppendTransformedPath(const platform::Path& source, const platform::Affine& m, platform::Path* target)
{
    using Op = platform::Path::Op;
    for (const platform::Path::Element& e : source.Elements()) {
        // An affine map of a cubic's control points maps the curve itself. All three slots are
        // mapped whatever the element is; the switch reads only those its operation uses.
        platform::Point p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = m.Apply({e.v[2 * i], e.v[2 * i + 1]});
        switch (e.op) {
        case Op::Move:
            target->MoveTo(p[0].x, p[0].y);
            break;
        case Op::Line:
            target->LineTo(p[0].x, p[0].y);
            break;
        case Op::Cubic:
            target->CubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case Op::Close:
            target->Close();
            break;
        case Op::Arc:
            break; // circle arcs do not survive a general transform; no outline here makes them
        }
    }
}
