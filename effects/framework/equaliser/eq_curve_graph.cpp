/*
 * Lets the base point editor work on an equaliser curve by giving it a private point record. Moves
 * and presses copy the curve's screen points into the record, run the base handler and copy the
 * result back; painting does the same around its drawing. Frequencies and gains are recomputed
 * separately, through ScreenToCurve on a left release or a right press, so a drag changes only
 * pixel positions until it ends. The grid uses the same margin and mapping as the points, which
 * keeps its lines aligned with the curve.
 */
#include "effects/framework/equaliser/eq_curve_graph.h"

#include "effects/processors/eq_curve.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const LRGBColor kGridColour = LRGBColor::FromBytes(126, 143, 177);
const LRGBColor kTickColour = LRGBColor::FromBytes(211, 226, 255);
const LRGBColor kWhite = LRGBColor::FromBytes(255, 255, 255);

void Fill(LPaintContext& c, LRGBColor colour, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x), float(y), float(w), float(h));
}

// About a quarter opaque, so the grid and curve painted before the shading stay visible through
// it.
platform::Colour Shade(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0, 64 / 255.0};
}

} // namespace

// The offsets join the three runs without repeating a frequency: index 9 gives 100, 10 gives 200,
// 18 gives 1000, 19 gives 2000 and 37 gives 20000.
int32_t EQMinorFrequency(int i)
{
    if (i < 10)
        return 10 * (i + 1);
    if (i < 19)
        return 100 * (i - 8);
    return 1000 * (i - 17); // 2000..10000, then 11000..20000
}

// The base gets the address of record_ before that member is constructed, so the base constructor
// may keep the pointer but must not read through it.
EQCurveGraph::EQCurveGraph(LEQCurve* curve) : KRCurvePointEditor(&record_), curve(curve)
{
    topColour = LRGBColor::FromBytes(40, 41, 47);
    bottomColour = LRGBColor::FromBytes(45, 47, 55);
    lineColour = LRGBColor::FromBytes(156, 156, 255);
    handleColour = kWhite;
    lineWidth = 2;
    handleSize = 3;
}

void EQCurveGraph::Attach(LWindow* owner, int32_t id)
{
    KRCurvePointEditor::Attach(owner, id);
    // A character width of 8 gives 20.5, floored to a margin of 20.
    plotMargin = owner ? uint16_t(std::lround(std::floor(2.5 * owner->charWidthPixels + 0.5))) : 0;
}

void EQCurveGraph::PullPoints()
{
    if (!curve)
        return;
    // The cap keeps the loop inside the fixed point arrays whatever count the curve holds.
    record_.count = std::min<uint64_t>(curve->PointCount, LEQCurve::kMaxPoints);
    for (uint64_t i = 0; i < record_.count; ++i)
        record_.points[i] = {curve->ScreenPoints[i].x, curve->ScreenPoints[i].y};
    // Negative sizes become 0 first, as the unsigned cast would turn them into large ones.
    record_.width = uint16_t(std::max(0, width));
    record_.height = uint16_t(std::max(0, height));
}

void EQCurveGraph::PushPoints()
{
    if (!curve)
        return;
    const uint64_t n = std::min<uint64_t>(record_.count, LEQCurve::kMaxPoints);
    // The count goes back too, so points the base added or removed reach the curve.
    curve->PointCount = n;
    for (uint64_t i = 0; i < n; ++i)
        curve->ScreenPoints[i] = {record_.points[i].x, record_.points[i].y};
}

bool EQCurveGraph::InsidePlot(int x, int y) const
{
    const int m = plotMargin;
    return x >= m && x <= width - m && y > m && y <= height - m;
}

int32_t EQCurveGraph::XOf(double f) const
{
    int32_t x = 0, y = 0;
    // The mapping yields both axes at once; the level of 0 is a filler, as only x is used. YOf
    // passes a filler frequency in the same way.
    CurveToScreen(f, 0, curve && curve->LogFrequencyScale, uint16_t(std::max(0, width)),
                  uint16_t(std::max(0, height)), plotMargin, &x, &y);
    return x;
}

int32_t EQCurveGraph::YOf(double d) const
{
    int32_t x = 0, y = 0;
    CurveToScreen(1000, d, false, uint16_t(std::max(0, width)), uint16_t(std::max(0, height)), plotMargin, &x,
                  &y);
    return y;
}

void EQCurveGraph::OnMouseMove(int x, int y)
{
    PullPoints();
    KRCurvePointEditor::OnMouseMove(x, y);
    PushPoints();
}

void EQCurveGraph::OnLButtonDown(int x, int y)
{
    // A press outside the plot still counts while hovering, so a point on the very edge can be
    // grabbed.
    if (!InsidePlot(x, y) && !hovering)
        return;
    PullPoints();
    KRCurvePointEditor::OnLButtonDown(x, y);
    // Lets the release pass the check in OnLButtonUp even when it lands outside the plot, provided
    // hovering still holds by then.
    hovering = true;
    PushPoints();
}

void EQCurveGraph::OnLButtonUp(int x, int y)
{
    if (!InsidePlot(x, y) && !hovering)
        return;
    // Converted before the base handles the release, so anything it triggers finds the frequencies
    // and gains up to date.
    if (curve)
        curve->ScreenToCurve(uint16_t(std::max(0, width)), uint16_t(std::max(0, height)), plotMargin);
    KRCurvePointEditor::OnLButtonUp(x, y);
}

void EQCurveGraph::OnRButtonDown(int x, int y)
{
    if (!InsidePlot(x, y) && !hovering)
        return;
    PullPoints();
    KRCurvePointEditor::OnRButtonDown(x, y);
    PushPoints();
    // Must follow PushPoints, or the conversion would work from the points as they were before the
    // base's edit.
    if (curve)
        curve->ScreenToCurve(uint16_t(std::max(0, width)), uint16_t(std::max(0, height)), plotMargin);
}

void EQCurveGraph::OnRButtonUp(int x, int y)
{
    if (!InsidePlot(x, y))
        return;
    KRCurvePointEditor::OnRButtonUp(x, y);
}

void EQCurveGraph::PaintContent(LPaintContext& c)
{
    if (!c.canvas)
        return;
    PullPoints();
    PaintBackground(c);
    PaintGrid(c);
    PaintCurve(c);
    PaintShading(c);
    PushPoints(); // the base pins the last point to the right end
}

void EQCurveGraph::PaintGrid(LPaintContext& c)
{
    const int w = width, h = height, m = plotMargin;
    const double L = window ? window->charHeightPixels : 0.0;
    LGuiFont font;
    // Without a window L is 0 and so is the size; no font is set, and the lines are drawn without
    // labels.
    const int size = int(0.53 * L + 0.5);
    if (size > 0)
        font.SetSystemFont(size, 300);
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = font;
    c.textColour = {kWhite, 255};
    char text[32];

    for (int32_t f : kEQMajorFrequencies) {
        const int x = XOf(f);
        Fill(c, kGridColour, x, 0, 1, h - m + 1);
        std::snprintf(text, sizeof text, f == 20000 ? "%iHz" : "%i", f);
        int32_t tw = 0, th = 0;
        if (font.font) {
            font.MeasureText(text, -1, &tw, &th);
            c.DrawText(text, 1, 0, 0, 0, true, float(x - tw / 2), float(h - th), float(tw), float(th));
        }
    }
    for (int i = 0; i < kEQMinorFrequencyCount; ++i) {
        const int x = XOf(EQMinorFrequency(i));
        // Nine pixels from h - m - 8, so the tick's last row is h - m, on the frequency axis.
        Fill(c, kTickColour, x, h - m - 8, 1, 9);
    }
    for (size_t i = 0; i < 4; ++i) {
        const int d = kEQMajorLevels[i];
        const int y = YOf(d);
        Fill(c, kGridColour, m, y, w - m + 1, 1);
        std::snprintf(text, sizeof text, i == 0 ? "+%i" : i == 1 ? "%idB" : "%i", d);
        int32_t tw = 0, th = 0;
        if (font.font) {
            font.MeasureText(text, -1, &tw, &th);
            c.DrawText(text, 1, 0, 0, 0, true, 0.0f, float(y - 4), float(m), float(th));
        }
    }
    for (int i = 0; i < kEQMinorLevelCount; ++i)
        Fill(c, kTickColour, m, YOf(20 - 5 * i), 6, 1);
    // Axes two pixels wide.
    Fill(c, kGridColour, m - 1, 0, 2, h - m + 1);
    Fill(c, kGridColour, m, h - m - 1, w - m + 1, 2);
    c.font = savedFont;
    c.textColour = savedColour;
}

void EQCurveGraph::PaintShading(LPaintContext& c)
{
    // Fewer than two points enclose no area.
    if (record_.count < 2 || record_.count > uint64_t(LEQCurve::kMaxPoints))
        return;
    const int pw = width, ph = height;
    const int m = plotMargin;
    const int Hp = ph - 2 * m;
    // On a scale of +20 to -60 dB, 0 dB lies a quarter of the way down: with height 340 and margin
    // 20, Hp is 300 and y0 is 95.
    const int y0 = m + int(Hp - 0.75 * Hp);
    // Never below 2, because std::clamp needs its upper limit to be at least its lower one.
    const int bottom = std::max(2, graphHeight - 2);
    platform::Canvas& canvas = *c.canvas;
    // The saved state confines the clip to this shading; without the restore it would also cut off
    // later drawing.
    canvas.SaveState();
    canvas.BeginPath();
    canvas.MoveTo(pw - margin, y0);
    canvas.LineTo(margin, y0);
    for (uint64_t i = 0; i < record_.count; ++i)
        canvas.LineTo(record_.points[i].x, std::clamp<int>(record_.points[i].y, 2, bottom));
    canvas.ClosePath();
    canvas.Clip();
    platform::Shading s;
    s.p0 = {0, 0};
    s.p1 = {0, double(ph)};
    // The gradient spans the full height, so its middle stop is placed at the 0 dB row: 95 of 340
    // is about 0.28.
    const double mid = double(y0) / double(ph == 0 ? 1 : ph);
    s.stops = {{0, Shade(156, 156, 255)}, {mid, Shade(130, 174, 254)}, {1, Shade(156, 156, 255)}};
    s.extendStart = s.extendEnd = true;
    canvas.DrawShading(s);
    canvas.RestoreState();
}
