/*
 * Edits a curve of input against output level, both from -60 to 0 dB, by lending its points to the
 * base graph. The curve holds each point twice, as levels in Points and as pixels in ScreenPoints,
 * and the base works on a third copy, record_. The handlers that edit or paint pull the pixels
 * into record_, let the base act and push them back. Levels change only when a button is released,
 * when StoreCurve converts the pixels and writes the curve out.
 */
#include "effects/framework/graphs/drc_curve_graph.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const LRGBColor kWhite = LRGBColor::FromBytes(255, 255, 255);

// Odd widths sit on the pixel centre so that a 1-pixel line fills one column.
double Centre(int v, int width)
{
    return width % 2 ? v + 0.5 : double(v);
}

// Sets the whole pen on each call, including an empty dash pattern for solid pens, because the
// canvas would otherwise keep the previous line's dashes.
void Line(LPaintContext& c, const KRGraphPen& pen, int x1, int y1, int x2, int y2)
{
    platform::Canvas& canvas = *c.canvas;
    c.SetStrokeColour(pen.colour);
    canvas.SetLineWidth(pen.width);
    if (pen.dashed) {
        const double dash[2] = {3, 2};
        canvas.SetLineDash(0, dash, 2);
    } else {
        canvas.SetLineDash(0, nullptr, 0);
    }
    canvas.BeginPath();
    canvas.MoveTo(Centre(x1, pen.width), Centre(y1, pen.width));
    canvas.LineTo(Centre(x2, pen.width), Centre(y2, pen.width));
    canvas.Stroke();
}

} // namespace

// With w = 340 and m = 20 the plot is 300 pixels wide, so -60 dB falls on 20, -30 dB on 170 and 0
// dB on 320. The level is not limited here; DRCCurveToPixels clamps it first.
int32_t DRCPixelX(double dbIn, int32_t w, int32_t m)
{
    return m + int32_t(std::trunc((dbIn + 60.0) / 60.0 * (w - 2 * m)));
}

// Pixel rows grow downwards, so louder means smaller: with h = 340 and m = 20, 0 dB is row 20, -45
// dB row 245 and -60 dB row 320.
int32_t DRCPixelY(double dbOut, int32_t h, int32_t m)
{
    return m + (h - 2 * m) - int32_t(std::trunc((dbOut + 60.0) / 60.0 * (h - 2 * m)));
}

// False when the margins take up the whole view, for instance before it has a size. Both
// conversions then leave the curve as it was.
bool DRCGraphHasPlot(int32_t w, int32_t h, int32_t m)
{
    return w - 2 * m > 0 && h - 2 * m > 0;
}

// Pixels outside the plot would wrap around as unsigned differences and give
// levels far outside the curve's range: they count as its edge.
double DRCLevelIn(int32_t x, int32_t w, int32_t m)
{
    const int32_t span = w - 2 * m;
    if (span <= 0)
        return -60.0;
    // Undoes DRCPixelX up to one pixel: with w = 340 and m = 20, x = 170 gives -30 dB, and x = 5
    // counts as the edge and gives -60 dB.
    return double(std::clamp(x - m, 0, span)) / span * 60.0 - 60.0;
}

double DRCLevelOut(int32_t y, int32_t h, int32_t m)
{
    const int32_t span = h - 2 * m;
    if (span <= 0)
        return -60.0;
    // Measured up from the bottom of the plot, since higher levels have smaller y.
    return double(std::clamp(h - m - y, 0, span)) / span * 60.0 - 60.0;
}

bool DRCCurveToPixels(DRCCurve& curve, int32_t w, int32_t h, int32_t m)
{
    if (!DRCGraphHasPlot(w, h, m))
        return false;
    const uint64_t n = std::min<uint64_t>(curve.PointCount, DRCCurve::kMaxPoints);
    for (uint64_t i = 0; i < n; ++i) {
        // The frequency field holds the input level here and gain the output level, both in dB.
        const int32_t x = DRCPixelX(std::clamp(double(curve.Points[i].frequency), -60.0, 0.0), w, m);
        const int32_t y = DRCPixelY(std::clamp(double(curve.Points[i].gain), -60.0, 0.0), h, m);
        curve.ScreenPoints[i] = {uint16_t(std::clamp(x, 0, 65535)), uint16_t(std::clamp(y, 0, 65535))};
    }
    return true;
}

bool DRCPixelsToCurve(DRCCurve& curve, int32_t w, int32_t h, int32_t m)
{
    // Without this test a view with no plot would turn each level into -60 dB.
    if (!DRCGraphHasPlot(w, h, m))
        return false;
    const uint64_t n = std::min<uint64_t>(curve.PointCount, DRCCurve::kMaxPoints);
    // Converts all points, not just the one that was dragged, so each level snaps to its pixel. On
    // a 300-pixel plot a pixel is 0.2 dB, and a point at -59.9 dB comes back as -60.
    for (uint64_t i = 0; i < n; ++i)
        curve.Points[i] = {float(DRCLevelIn(curve.ScreenPoints[i].x, w, m)),
                           float(DRCLevelOut(curve.ScreenPoints[i].y, h, m))};
    return true;
}

void DRCHoverText(char* out, size_t size, int32_t x, int32_t y, int32_t w, int32_t h, int32_t m)
{
    std::snprintf(out, size, "%5.2f dB In, %5.2f dB Out", DRCLevelIn(x, w, m), DRCLevelOut(y, h, m));
}

// ---- the graph ----

KRDRCCurveGraph::KRDRCCurveGraph(DRCCurve* curve) : KRCurveGraph(&record_), curve(curve) {}

KRDRCCurveGraph::~KRDRCCurveGraph() = default;

void KRDRCCurveGraph::Attach(LWindow* owner, int32_t id)
{
    KRCurveGraph::Attach(owner, id);
    axisFont.SetSystemFont(int32_t(std::lround(0.8 * platform::SystemFontSize() * BackingScale())), 0);
    // Three character widths leave room for the dB labels: a width of 7 pixels gives a margin of
    // 21. Without an owner the margin keeps its value.
    if (owner)
        plotMargin = uint16_t(std::lround(3.0 * owner->charWidthPixels));
}

// Run before each base call that reads record_, so changes made to ScreenPoints elsewhere are
// seen.
void KRDRCCurveGraph::PullPoints()
{
    if (!curve)
        return;
    record_.count = std::min<uint64_t>(curve->PointCount, DRCCurve::kMaxPoints);
    for (uint64_t i = 0; i < record_.count; ++i)
        record_.points[i] = {curve->ScreenPoints[i].x, curve->ScreenPoints[i].y};
    record_.width = uint16_t(std::max(0, width));
    record_.height = uint16_t(std::max(0, height));
}

// Writes back the count and the pixels only. Points keeps its old levels until StoreCurve runs.
void KRDRCCurveGraph::PushPoints()
{
    if (!curve)
        return;
    const uint64_t n = std::min<uint64_t>(record_.count, DRCCurve::kMaxPoints);
    curve->PointCount = n;
    for (uint64_t i = 0; i < n; ++i)
        curve->ScreenPoints[i] = {record_.points[i].x, record_.points[i].y};
}

bool KRDRCCurveGraph::InsideArea(int x, int y) const
{
    // Accepts presses up to 3 pixels outside the plot, so handles on its edge can be caught from
    // both sides. With a margin of 21, x = 18 is accepted, and the callers then clamp it to 21.
    const int t = int(plotMargin) - 3;
    return x >= t && x <= width - t && y > t && y <= height - t;
}

void KRDRCCurveGraph::StoreCurve()
{
    if (!curve || !DRCPixelsToCurve(*curve, width, height, plotMargin))
        return;
    WriteDRCCurvePoints(*curve);
}

void KRDRCCurveGraph::OnMouseMove(int x, int y)
{
    PullPoints();
    KRCurveGraph::OnMouseMove(x, y);
    PushPoints();
}

void KRDRCCurveGraph::OnLButtonDown(int x, int y)
{
    // A press outside is dropped entirely: no capture, no drag and no new point.
    if (!InsideArea(x, y))
        return;
    const int m = plotMargin;
    PullPoints();
    KRCurveGraph::OnLButtonDown(std::clamp(x, m, std::max(m, width - m)),
                                std::clamp(y, m, std::max(m, height - m)));
    PushPoints();
}

void KRDRCCurveGraph::OnLButtonUp(int x, int y)
{
    // Comes before the base call, which sends the release message, so the owner finds the new
    // levels when it reads the curve. There is no area test, as a drag may end outside the plot.
    StoreCurve();
    KRCurveGraph::OnLButtonUp(x, y);
}

void KRDRCCurveGraph::OnRButtonDown(int x, int y)
{
    if (!InsideArea(x, y))
        return;
    const int m = plotMargin;
    PullPoints();
    // DeletePointAt does not take the capture, so it is taken here for the release to arrive.
    SetCapture();
    DeletePointAt(std::clamp(x, m, std::max(m, width - m)), std::clamp(y, m, std::max(m, height - m)));
    PushPoints();
}

void KRDRCCurveGraph::OnRButtonUp(int x, int y)
{
    if (!InsideArea(x, y))
        return;
    const int m = plotMargin;
    // A removed point must leave the stored curve too, not only the drawing.
    StoreCurve();
    // Calls the base's primary release directly. Its OnRButtonUp would come back through the
    // virtual OnLButtonUp and store the curve a second time.
    KRCurveGraph::OnLButtonUp(std::clamp(x, m, std::max(m, width - m)),
                              std::clamp(y, m, std::max(m, height - m)));
}

void KRDRCCurveGraph::DrawContent(LPaintContext& c)
{
    if (!c.canvas)
        return;
    PullPoints();
    PaintBackground(c);
    // Goes between background and curve, so the grid stays behind the line and its handles.
    PaintAxes(c);
    PaintCurve(c);
    PushPoints(); // the base pins the last point to the right margin
}

void KRDRCCurveGraph::PaintAxes(LPaintContext& c)
{
    const int w = width, h = height, m = plotMargin;
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    // The grid consists of straight horizontal and vertical lines, which stay sharp without
    // smoothing. RestoreState undoes this before the curve is painted.
    canvas.SetAntialias(false);
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    const bool font = axisFont.font != nullptr;
    if (font)
        c.font = axisFont;
    c.textColour = {kWhite, 255};
    char text[32];
    auto label = [&](int v, float x, float y, float bw, float bh) {
        std::snprintf(text, sizeof text, "%i dB", v);
        c.DrawText(text, 1, 0, 0, 0, true, x, y, bw, bh);
    };
    auto measure = [&](int v, int32_t* tw, int32_t* th) {
        std::snprintf(text, sizeof text, "%i dB", v);
        *tw = *th = 0;
        // Without a font the size stays 0 by 0, and the callers draw no label.
        if (font)
            axisFont.MeasureText(text, -1, tw, th);
    };

    static const int kMajor[] = {-60, -40, -20, 0};
    for (int v : kMajor) {
        const int x = DRCPixelX(v, w, m);
        Line(c, gridPen, x, h - m, x, 0);
        int32_t tw = 0, th = 0;
        measure(v, &tw, &th);
        // Centred under its grid line, against the bottom edge of the view.
        if (font)
            label(v, float(x) - tw / 2.0f, float(h - th), float(tw), float(th));
    }
    // Thirteen ticks, 5 dB apart, rising 8 pixels from the horizontal axis; on a 300-pixel plot
    // they are 25 pixels apart.
    for (int v = -60; v <= 0; v += 5) {
        const int x = DRCPixelX(v, w, m);
        Line(c, tickPen, x, h - m, x, h - m - 8);
    }
    for (int v : kMajor) {
        // Here s is counted down from the top for the line but up from the bottom for the label.
        // The levels are evenly spaced, so the set of lines is the same either way, while the
        // label must match its own level. With h = 340 and m = 20, 0 dB has s = 300: its line is
        // row 320, but its label starts at row 10, beside row 20 where DRCPixelY puts 0 dB.
        const int s = int(std::trunc((v + 60) / 60.0 * (h - 2 * m)));
        Line(c, tickPen, m, m + s, w, m + s);
        // The lowest level already has its label on the horizontal axis.
        if (v == -60 || !font)
            continue;
        int32_t tw = 0, th = 0;
        measure(v, &tw, &th);
        label(v, 0.0f, float((h - 2 * m) - s + 10), float(m), float(th));
    }
    for (int v = -60; v <= 0; v += 5) {
        const int s = int(std::trunc((v + 60) / 60.0 * (h - 2 * m)));
        Line(c, tickPen, m, m + s, m + 5, m + s);
    }
    // Drawn last, so the two axes cover the grid lines and ticks that meet them.
    Line(c, axisPen, m, 0, m, h - m);
    Line(c, axisPen, m, h - m, w, h - m);
    c.font = savedFont;
    c.textColour = savedColour;
    canvas.RestoreState();
}
