/*
 * Lets the user edit a curve as pixel points sorted by x and draws it, with a compressor graph
 * that translates those points to and from decibels. A press picks or inserts a point, mouse moves
 * shift the selected one while a drag is on, and a release tells the owner window. The base graph
 * works through its points pointer, which the compressor graph aims at its own list. While a
 * gesture runs, the pixel points are edited alone; the release writes them to the effect's curve,
 * and resizing rebuilds them from it.
 */
#include "effects/framework/graphs/point_list_graph.h"

#include "effects/framework/graphs/curve_graph.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const LRGBColor kWhite = LRGBColor::FromBytes(255, 255, 255);
const LRGBColor kDisabledGrey = LRGBColor::FromBytes(100, 100, 100);
const LRGBColor kGridColour = LRGBColor::FromBytes(125, 160, 170);
const LRGBColor kTickColour = LRGBColor::FromBytes(211, 226, 255);
const LRGBColor kAxisColour = LRGBColor::FromBytes(0, 0, 0);

// Odd widths sit on the pixel centre so that a 1-pixel line fills one column.
double Centre(int v, int width)
{
    return width % 2 ? v + 0.5 : double(v);
}

// Dashing is switched off for each line, because a pattern set earlier would otherwise carry over.
// A 1-pixel line at column 20 is drawn at 20.5, a 2-pixel line at 20.
void Line(LPaintContext& c, LRGBColor colour, int width, int x1, int y1, int x2, int y2)
{
    platform::Canvas& canvas = *c.canvas;
    c.SetStrokeColour(colour);
    canvas.SetLineWidth(width);
    canvas.SetLineDash(0, nullptr, 0);
    canvas.BeginPath();
    canvas.MoveTo(Centre(x1, width), Centre(y1, width));
    canvas.LineTo(Centre(x2, width), Centre(y2, width));
    canvas.Stroke();
}

} // namespace

// ---- the point list ----

KRGraphPointList::KRGraphPointList(uint64_t growth, uint64_t initial) : growth(std::max<uint64_t>(growth, 1))
{
    // Only room is made here; count stays 0, so the size of slots says nothing about how many
    // points exist. Growth is held at 1 or more because Insert relies on a resize adding at least
    // one slot.
    slots.resize(initial);
}

uint64_t KRGraphPointList::Insert(KRPixelPoint p)
{
    if (count >= slots.size())
        slots.resize(slots.size() + growth, KRPixelPoint{0, 0});
    uint64_t at = 0;
    // With x values 20, 50, 50, 90, inserting 50 stops at index 3, so the 90 moves to index 4 and
    // 3 is returned.
    while (at < count && slots[at].x <= p.x)
        ++at;
    // Runs from the end downwards so that each point is copied before its slot is overwritten. The
    // slot at count exists because of the growth above.
    for (uint64_t i = count; i > at; --i)
        slots[i] = slots[i - 1];
    slots[at] = p;
    ++count;
    return at;
}

void KRGraphPointList::RemoveAt(uint64_t index)
{
    if (index >= count)
        return;
    // Closes the gap by moving later points down; indices above the removed one therefore shift by
    // one. The slots themselves are kept for later inserts.
    for (uint64_t i = index; i + 1 < count; ++i)
        slots[i] = slots[i + 1];
    --count;
}

// ---- the axes ----

int32_t KRGraphAxes::MajorX(int32_t v) const
{
    // Needs a scale with at least one major value, which Paint checks. Multiplying before the
    // integer division keeps the precision: at width 340 and margin 20, -40 on a -60 to 0 scale
    // gives 20 + 300 * 20 / 60 = 120. A scale whose first and last values are equal falls back to
    // the margin instead of dividing by zero.
    const int w = sizeSource ? sizeSource->width : 0;
    const int32_t first = scale->MajorValue(0), last = scale->MajorValue(scale->MajorCount() - 1);
    return last == first ? margin : margin + (w - 2 * margin) * (v - first) / (last - first);
}

// Measures from the last value, so that the highest level lies at the top. At height 340 and
// margin 20, 0 dB gives row 20, -20 gives 20 + 300 * -20 / -60 = 120, and -60 gives row 320.
int32_t KRGraphAxes::MajorY(int32_t v) const
{
    const int h = sizeSource ? sizeSource->height : 0;
    const int32_t first = scale->MajorValue(0), last = scale->MajorValue(scale->MajorCount() - 1);
    return last == first ? margin : margin + (h - 2 * margin) * (v - last) / (first - last);
}

// Counts downwards from the first value, the reverse of MajorY. The ticks carry no labels and the
// compressor scale's minor values are evenly spaced from end to end, so the same set of rows is
// filled either way.
int32_t KRGraphAxes::MinorY(int32_t v) const
{
    const int h = sizeSource ? sizeSource->height : 0;
    const int32_t first = scale->MajorValue(0), last = scale->MajorValue(scale->MajorCount() - 1);
    return last == first ? margin : margin + (h - 2 * margin) * (v - first) / (last - first);
}

void KRGraphAxes::Paint(LPaintContext& c)
{
    if (!c.canvas || !sizeSource || !scale || scale->MajorCount() < 1)
        return;
    const int w = sizeSource->width, h = sizeSource->height, m = margin;
    // The font is created on the first paint and kept, unless one was already set.
    if (!font.font)
        font.SetSystemFont(int32_t(std::lround(11.0)), 300);
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    canvas.SetAntialias(false);
    // Font and text colour are fields of the paint context, so they are put back by hand at the
    // end, beside the canvas state.
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = font;
    c.textColour = {kWhite, 255};
    char text[32];
    const int majors = scale->MajorCount(), minors = scale->MinorCount();

    // 1. Vertical lines and the labels below them.
    for (int i = 0; i < majors; ++i) {
        const int32_t v = scale->MajorValue(i);
        const int x = MajorX(v);
        Line(c, kGridColour, 1, x, h - m, x, 0);
        std::snprintf(text, sizeof text, i == majors - 1 ? "%idB" : "%i", v);
        int32_t tw = 0, th = 0;
        font.MeasureText(text, -1, &tw, &th);
        // Centres the label on its line, then pulls it in at the right edge: at width 340, a
        // 50-pixel label on x = 320 would end at 345, so it starts at 290 instead.
        float left = float(x) - tw / 2.0f;
        if (left + tw > w)
            left = float(w - tw);
        c.DrawText(text, 1, 0, 0, 0, true, left, float(h - 15), float(tw), 15.0f);
    }
    // 2. Ticks on the horizontal axis.
    for (int i = 0; i < minors; ++i) {
        // MajorX serves the minor values too, since both kinds run left to right here.
        const int x = MajorX(scale->MinorValue(i));
        Line(c, kTickColour, 1, x, h - m, x, h - m - 8);
    }
    // 3. Horizontal lines and the labels left of them.
    for (int i = 0; i < majors; ++i) {
        const int32_t v = scale->MajorValue(i);
        const int y = MajorY(v);
        Line(c, kGridColour, 1, m, y, w, y);
        std::snprintf(text, sizeof text, v >= 1 ? "+%i" : v == 0 ? "%idB" : "%i", v);
        c.DrawText(text, 1, 0, 0, 0, true, 0.0f, float(y - 4), float(m), 15.0f);
    }
    // 4. Ticks on the vertical axis.
    for (int i = 0; i < minors; ++i) {
        const int y = MinorY(scale->MinorValue(i));
        Line(c, kTickColour, 1, m, y, m + 5, y);
    }
    // 5. The axes.
    Line(c, kAxisColour, 2, m, 0, m, h - m);
    // The axes come after the grid because the first vertical and the lowest horizontal grid line
    // lie on the same pixels and would otherwise cover them.
    Line(c, kAxisColour, 2, m, h - m, w, h - m);
    // 6.
    c.font = savedFont;
    c.textColour = savedColour;
    canvas.RestoreState();
}

// ---- the base graph ----

KRTransferCurveGraph::KRTransferCurveGraph()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

KRTransferCurveGraph::~KRTransferCurveGraph()
{
    // The pointer may still be over a point, which would leave the hand cursor showing after the
    // graph is gone.
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

void KRTransferCurveGraph::Attach(LWindow* owner, int32_t id)
{
    LPaintControl::Attach(owner, id);
    double scale = 1.0;
    if (owner && owner->view)
        scale = std::max(1.0, GetBackingScaleFactor(owner->view.get()));
    // The scale is at least 1 and stays 1 without an owner view. A system size of 13 at scale 2
    // gives 20.8, rounded to 21.
    captionFont.SetSystemFont(int32_t(std::lround(0.8 * platform::SystemFontSize() * scale)), 0);
    // A disabled graph greys its background itself; the curve stays opaque.
    dimWhenDisabled = false;
    // A virtual call, so a derived graph can lay out its points as soon as it is attached.
    OnSize();
}

void KRTransferCurveGraph::Detach()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    LPaintControl::Detach();
}

void KRTransferCurveGraph::SendToOwner(int32_t message, int x, int y)
{
    if (window && window->view)
        SendInterWinMessage(window->view.get(), message, x, y);
}

void KRTransferCurveGraph::ReleaseMouse()
{
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // Releases the capture only while this graph's handler holds it, so that another control's
    // capture is left alone.
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
}

// The lowest index wins, even if a later point is nearer. The limit itself is a miss: with 36, an
// offset of (6, 0) fails and (5, 3), which is 34, hits. The 64-bit differences keep the squares
// from overflowing.
int64_t KRTransferCurveGraph::FindPoint(int x, int y, int limit) const
{
    if (!points)
        return -1;
    for (uint64_t i = 0; i < points->count; ++i) {
        const int64_t dx = int64_t((*points)[i].x) - x, dy = int64_t((*points)[i].y) - y;
        if (dx * dx + dy * dy < limit)
            return int64_t(i);
    }
    return -1;
}

void KRTransferCurveGraph::OnMouseMove(int x, int y)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. At width 30 and margin 20 the bound would be 10 and is raised to 20.
    x = std::clamp(x, margin, std::max(margin, width - margin));
    y = std::clamp(y, margin, std::max(margin, height - margin));
    // MovePoint sends the move message itself, with the position it finally settles on, so the
    // drag returns before the plain hover message.
    if (dragging) {
        MovePoint(selected, x, y);
        return;
    }
    SendToOwner(kCurveMoveMessage, x, y);
    // The hover limit comes to 36, the same as the hit limit, so the hand shows at the distances
    // at which a press picks up a point.
    handOver = FindPoint(x, y, kHoverRadiusSquared + 1) >= 0;
    platform::Cursor::Set(handOver ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::Arrow);
}

void KRTransferCurveGraph::OnLButtonDown(int x, int y)
{
    // Capture keeps the moves and the release coming here when the pointer leaves the control
    // during a drag.
    SetCapture();
    AddOrSelectPoint(x, y);
}

void KRTransferCurveGraph::AddOrSelectPoint(int x, int y)
{
    x = std::clamp(x, 0, std::max(0, width));
    y = std::clamp(y, 0, std::max(0, height));
    if (!handOver) {
        platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
        handOver = true;
    }
    if (!points)
        return;
    const int64_t hit = FindPoint(x, y, kHitRadiusSquared);
    if (hit >= 0) {
        selected = uint64_t(hit);
        dragging = true;
        return;
    }
    // Insert returns the new point's index, so the drag that starts here moves the point just
    // added.
    selected = points->Insert({x, y});
    Redraw();
    dragging = true;
}

void KRTransferCurveGraph::OnLButtonUp(int x, int y)
{
    dragging = false;
    SendToOwner(kCurveReleaseMessage, x, y);
    ReleaseMouse();
}

void KRTransferCurveGraph::OnRButtonUp(int x, int y)
{
    // The qualified name bypasses virtual dispatch: a derived OnLButtonUp does not run on a
    // secondary release, so a class that needs extra work there must override this method as well.
    KRTransferCurveGraph::OnLButtonUp(x, y);
}

void KRTransferCurveGraph::OnRButtonDown(int x, int y)
{
    SetCapture();
    RemovePointAt(x, y);
}

void KRTransferCurveGraph::RemovePointAt(int x, int y)
{
    if (!points || points->count == 0)
        return;
    const int64_t hit = FindPoint(x, y, kHitRadiusSquared);
    selected = hit >= 0 ? uint64_t(hit) : 0;
    // The test drops both a miss (-1) and the first point (0), and the second half keeps the last
    // point. Of four points, only indices 1 and 2 can go.
    if (hit > 0 && uint64_t(hit) + 1 < points->count)
        points->RemoveAt(uint64_t(hit));
    Redraw();
}

// Keeps the list sorted by x, which Insert depends on, and keeps the selected index valid during a
// drag. The two ends change only in y. An inner point stops at its neighbours: between x = 50 and
// 120, a drag to 200 ends at 120.
void KRTransferCurveGraph::MovePoint(uint64_t i, int x, int y)
{
    if (!points || i >= points->count)
        return;
    const uint64_t n = points->count;
    y = std::clamp(y, 0, std::max(0, height));
    if (i == 0) {
        x = margin;
    } else if (i + 1 == n) {
        x = width - margin;
    } else {
        const int lower = (*points)[i - 1].x, upper = (*points)[i + 1].x;
        x = std::clamp(x, lower, std::max(lower, upper));
        x = std::clamp(x, 0, std::max(0, width));
    }
    SendToOwner(kCurveMoveMessage, x, y);
    (*points)[i] = {x, y};
    Redraw();
}

bool KRTransferCurveGraph::ViewEnabled() const
{
    return view && view->IsEnabled();
}

void KRTransferCurveGraph::DrawContent(LPaintContext& c)
{
    if (!points)
        return;
    PaintCaption(c);
    PaintCurve(c);
}

void KRTransferCurveGraph::PaintGradient(LPaintContext& c)
{
    const LPaintControl* source = sizeSource ? sizeSource : this;
    c.FillGradient({gradientTop, 255}, {gradientBottom, 255}, true, 0, 0, source->width, source->height);
}

void KRTransferCurveGraph::PaintCaptionText(LPaintContext& c)
{
    if (!caption[0] || !captionFont.font)
        return;
    const LPaintControl* source = sizeSource ? sizeSource : this;
    int tw = 0, th = 0;
    captionFont.MeasureText(caption, -1, &tw, &th);
    // MeasureText answers the width rounded up.
    const int half = window ? int(std::trunc(window->charWidthPixels / 2.0 + 0.5)) : 0;
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = captionFont;
    c.textColour = {kWhite, 255};
    // Right-aligned with a gap of half an average character: at width 300, a 60-pixel caption and
    // a gap of 4 start at 236.
    c.DrawText(caption, 0, 0, 0, 0, true, float(source->width - tw - half), 2.0f, float(tw),
               float(std::max(th, 1)));
    c.font = savedFont;
    c.textColour = savedColour;
}

void KRTransferCurveGraph::PaintCaption(LPaintContext& c)
{
    if (!ViewEnabled()) {
        c.FillRectRGBA(kDisabledGrey.red, kDisabledGrey.green, kDisabledGrey.blue, 255, 0, 0, float(width),
                       float(height));
        return;
    }
    PaintGradient(c);
    PaintCaptionText(c);
}

void KRTransferCurveGraph::PaintCurve(LPaintContext& c)
{
    if (!points || !c.canvas)
        return;
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    canvas.SetAntialias(true);
    c.SetStrokeColour(curveColour);
    canvas.SetLineWidth(curveWidth);
    if (curveDashed) {
        const double dash[2] = {3, 2};
        canvas.SetLineDash(0, dash, 2);
    } else {
        canvas.SetLineDash(0, nullptr, 0);
    }
    // Draws the curve at least two pixels from the top and bottom edges; at height 100 the rows
    // run from 2 to 98. Only the drawing is limited, and the points keep their own y.
    const int bottom = std::max(2, height - 2);
    auto clampY = [&](int y) { return std::clamp(y, 2, bottom); };
    const uint64_t n = points->count;
    // Written as i + 1 < n because n - 1 would wrap around for an empty list. Each segment is its
    // own path, so a dash pattern starts anew at every point.
    for (uint64_t i = 0; i + 1 < n; ++i) {
        canvas.BeginPath();
        canvas.MoveTo((*points)[i].x, clampY((*points)[i].y));
        canvas.LineTo((*points)[i + 1].x, clampY((*points)[i + 1].y));
        canvas.Stroke();
    }
    // A half size of 0 draws no handles; the default of 3 gives squares of 6 pixels.
    const int half = handleHalfSize;
    for (uint64_t i = 0; i < n && half > 0; ++i)
        c.FillRectRGBA(handleColour.red, handleColour.green, handleColour.blue, 255,
                       float((*points)[i].x - half), float(clampY((*points)[i].y) - half), float(2 * half),
                       float(2 * half));
    canvas.RestoreState();
}

// ---- the compressor graph ----

bool CompressorGraphHasPlot(int32_t w, int32_t h, int32_t m)
{
    return w - 2 * m > 0 && h - 2 * m > 0;
}

// On a 340 x 340 graph with margin 20, -30 dB in and -15 dB out give x = 20 + 150 = 170 and y =
// 320 - 225 = 95. The room to plot is not checked here; RebuildPixelPoints does that first.
KRPixelPoint CompressorLevelToPixel(float dbIn, float dbOut, int32_t w, int32_t h, int32_t m)
{
    const int32_t x = m + int32_t(std::trunc(double(w - 2 * m) * (double(dbIn) + 60.0) / 60.0));
    const int32_t y = (h - m) + int32_t(std::trunc(double(2 * m - h) * (double(dbOut) + 60.0) / 60.0));
    return {x, y};
}

// Reverses CompressorLevelToPixel to within a pixel, which is 0.2 dB on a 300-pixel plot. Nothing
// is clamped: with margin 20, x = 10 gives -62 dB. The outputs stay untouched when the answer is
// false.
bool CompressorPixelToLevel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t m, float* dbIn, float* dbOut)
{
    if (!CompressorGraphHasPlot(w, h, m))
        return false;
    *dbIn = float(double(x - m) * 60.0 / double(w - 2 * m) - 60.0);
    *dbOut = float(double(y - (h - m)) * 60.0 / double(2 * m - h) - 60.0);
    return true;
}

KRCompressorGraph::KRCompressorGraph()
{
    // The base and the axes hold pointers into this very object, so it has to stay at its address;
    // a copied object's pointers would still lead to the original.
    points = &pixelPoints;
    axes.SetSizeSource(this);
    axes.SetScale(&scale);
    axes.margin = 20;
}

void KRCompressorGraph::SetCurve(GraphicCompressorProcess* effect)
{
    curve = effect;
    RebuildPixelPoints();
}

bool KRCompressorGraph::InsidePlot(int x, int y) const
{
    const int m = plotMargin;
    return x >= m && x <= width - m && y > m && y <= height - m;
}

void KRCompressorGraph::OnLButtonDown(int x, int y)
{
    // A point at 0 dB output lies on the row of the top margin, which InsidePlot excludes. The
    // handOver test still lets such a point be picked up.
    if (InsidePlot(x, y) || handOver)
        KRTransferCurveGraph::OnLButtonDown(x, y);
}

// Rewrites the whole curve, and clears it only after the checks, so a graph without room leaves
// the effect as it was. Dragged end points sit at margin while the conversion counts from
// plotMargin; the two must be equal for the ends to come back as -60 and 0 dB.
void KRCompressorGraph::StoreCurve()
{
    if (!curve || pixelPoints.count < 2 || !CompressorGraphHasPlot(width, height, plotMargin))
        return;
    curve->ClearPoints();
    for (uint64_t i = 0; i < pixelPoints.count; ++i) {
        float in = 0, out = 0;
        CompressorPixelToLevel(pixelPoints[i].x, pixelPoints[i].y, width, height, plotMargin, &in, &out);
        curve->AddPoint(in, out);
    }
}

void KRCompressorGraph::OnLButtonUp(int x, int y)
{
    // Stored before the base sends the release message, so an owner that reads the curve in
    // response finds the new points.
    StoreCurve();
    KRTransferCurveGraph::OnLButtonUp(x, y);
}

void KRCompressorGraph::OnRButtonUp(int x, int y)
{
    if (!InsidePlot(x, y))
        return;
    // A removed point must leave the effect's curve too, not only the drawing.
    StoreCurve();
    dragging = false;
    SendToOwner(kCurveReleaseMessage, x, y);
    ReleaseMouse();
}

void KRCompressorGraph::OnRButtonDown(int x, int y)
{
    if (InsidePlot(x, y) || handOver)
        KRTransferCurveGraph::OnRButtonDown(x, y);
}

void KRCompressorGraph::OnSize()
{
    RebuildPixelPoints();
}

void KRCompressorGraph::RebuildPixelPoints()
{
    // The checks come before Clear, so a failed rebuild keeps the previous pixel points.
    if (width < 1 || height < 1 || !curve || !CompressorGraphHasPlot(width, height, plotMargin))
        return;
    pixelPoints.Clear();
    // In these points the frequency field carries the input level and gain the output level, both
    // in dB.
    for (const LEQPoint& p : curve->Points())
        pixelPoints.Insert(CompressorLevelToPixel(p.frequency, p.gain, width, height, plotMargin));
}

void KRCompressorGraph::DrawContent(LPaintContext& c)
{
    if (!c.canvas)
        return;
    // Grey and without readout while disabled, as every transfer curve.
    PaintCaption(c);
    // Copied at each paint, so the grid follows plotMargin and lines up with the converted points.
    axes.margin = plotMargin;
    axes.Paint(c);
    // Tries again when an earlier rebuild could not run, for instance because the graph had no
    // size yet.
    if (pixelPoints.count == 0)
        RebuildPixelPoints();
    PaintCurve(c);
}
