/*
 * Turns mouse input into edits of a pixel-point record that the graph borrows and never frees, and
 * paints that record. A press picks or inserts a point and sets dragging, moves then go through
 * MovePoint, and the release ends the drag and tells the owner. The points must stay sorted by x,
 * since insertion, dragging and painting rely on it. Painting runs from PaintContent through the
 * virtual DrawContent, where the sound graphs slip a waveform and an overlay between background
 * and curve. Painting also writes to the record, because PaintCurve pins the last point to the
 * right margin.
 */
#include "effects/framework/graphs/curve_graph.h"

#include "core/settings/feature_flags.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int gShapeVariantOverride = -1;

// The override is tested first, so a test can switch it at any time. The flag itself is asked once
// and the answer kept for the rest of the process, so a later change of the flag has no effect.
bool ShapeVariantOn()
{
    if (gShapeVariantOverride >= 0)
        return gShapeVariantOverride != 0;
    static const bool on = IsFeatureVariantOn("Stkj");
    return on;
}

const LRGBColor kWhite = LRGBColor::FromBytes(255, 255, 255);
const LRGBColor kDisabledGrey = LRGBColor::FromBytes(100, 100, 100);

// Centres the square on the point: half 3 at (50, 20) fills 6 by 6 pixels from (47, 17). A half of
// zero or less draws nothing.
void FillSquare(LPaintContext& c, LRGBColor colour, double x, double y, int half)
{
    if (half > 0)
        c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x - half), float(y - half),
                       float(2 * half), float(2 * half));
}

// The stroke state of the curve and grid lines; restored by the caller.
void SetStroke(LPaintContext& c, LRGBColor colour, int width, bool dashed)
{
    platform::Canvas& canvas = *c.canvas;
    canvas.SetAntialias(true);
    c.SetStrokeColour(colour);
    canvas.SetLineWidth(width);
    if (dashed) {
        const double dash[2] = {3, 2};
        canvas.SetLineDash(0, dash, 2);
    } else {
        // The canvas keeps its dash pattern between strokes, so a solid line has to clear it.
        canvas.SetLineDash(0, nullptr, 0);
    }
}

} // namespace

double CurveShapeY(int32_t shape, double x, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    switch (shape) {
    case kCurveExponential:
        // The exponent runs between 0 and -4, and exp(-4) is about 0.018. The curve therefore
        // meets the end with the smaller y exactly and stops about 1.8% of dy short of the other,
        // which is 1.8 pixels for a dy of 100.
        return dy >= 0 ? y2 - dy * std::exp(4 * (x2 - x) / dx - 4)
                       : y1 + dy * std::exp(4 * (x - x1) / dx - 4);
    case kCurveLogarithmic: {
        const double v =
            dy >= 0 ? y2 - dy * std::exp(4 * (x - x1) / dx - 4) : y1 + dy * std::exp(4 * (x2 - x) / dx - 4);
        // Reflects v about the middle of the two heights. This turns the exponential's bend over,
        // and the exact end becomes the one with the larger y.
        return (y1 + y2) - v;
    }
    case kCurveSinusoidal:
        // The sine runs over a quarter period, from 0 to 1, so this shape meets both ends exactly.
        return dy >= 0 ? y2 - dy * std::sin((x2 - x) * M_PI / (2 * dx))
                       : y1 + dy * std::sin((x - x1) * M_PI / (2 * dx));
    default:
        return y1 + dy * (x - x1) / dx;
    }
}

void SetCurveShapeVariantForTesting(int on)
{
    gShapeVariantOverride = on;
}

// ---- the base ----

KRCurveGraph::KRCurveGraph(KRCurvePoints* points) : points(points)
{
    // The graph paints its own disabled look.
    dimWhenDisabled = false;
}

// Hovering or pressing may have left the pointing hand set, and no further mouse move would reach
// this graph to undo it.
KRCurveGraph::~KRCurveGraph()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

// Gives 1 while there is no window or view, and never less than 1, so font sizes computed from it
// cannot shrink.
double KRCurveGraph::BackingScale() const
{
    return window && window->view ? std::max(1.0, GetBackingScaleFactor(window->view.get())) : 1.0;
}

void KRCurveGraph::Attach(LWindow* owner, int32_t id)
{
    LPaintControl::Attach(owner, id);
    labelFont.SetSystemFont(int32_t(std::lround(0.7 * platform::SystemFontSize() * BackingScale())), 0);
    // Takes the size at once, so the clamps in the mouse handlers have real limits before the
    // first resize.
    OnSize();
}

void KRCurveGraph::OnSize()
{
    KREffectPreviewView::OnSize();
    // At least 1, while the height is taken as it comes. That is why the y clamps wrap graphHeight
    // in a max before using it as an upper limit.
    graphWidth = std::max(1, width);
    graphHeight = height;
}

bool KRCurveGraph::IsViewEnabled() const
{
    return view && view->IsEnabled();
}

// Compares squared distances, strictly: an offset of (3, 5) gives 34 and hits, one of (6, 0) gives
// 36 and misses. Where handles overlap, the leftmost in the list wins.
int64_t KRCurveGraph::HitTest(int x, int y) const
{
    if (!points)
        return -1;
    const uint64_t n = std::min<uint64_t>(points->count, KRCurvePoints::kSlots);
    for (uint64_t i = 0; i < n; ++i) {
        const int64_t dx = int64_t(points->points[i].x) - x, dy = int64_t(points->points[i].y) - y;
        if (dx * dx + dy * dy < kHitRadiusSquared)
            return int64_t(i);
    }
    return -1;
}

void KRCurveGraph::SendToOwner(int32_t message, int x, int y)
{
    if (window && window->view)
        SendInterWinMessage(window->view.get(), message, x, y);
}

void KRCurveGraph::OnMouseMove(int x, int y)
{
    x = std::clamp(x, margin, std::max(margin, graphWidth - margin));
    y = std::clamp(y, margin, std::max(margin, graphHeight - margin));
    if (dragging) {
        // MovePoint sends the move message itself, so returning here keeps it to one message per
        // mouse move.
        MovePoint(selected, x, y, points);
        return;
    }
    SendToOwner(kCurveMoveMessage, x, y);
    hovering = HitTest(x, y) >= 0;
    platform::Cursor::Set(hovering ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::Arrow);
}

void KRCurveGraph::OnLButtonDown(int x, int y)
{
    // Taken before any early return, so the release reaches OnLButtonUp even when the press
    // changes nothing.
    SetCapture();
    x = std::clamp(x, 0, graphWidth);
    y = std::clamp(y, 0, std::max(0, graphHeight));
    if (!hovering)
        platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    if (!points)
        return;
    const int64_t hit = HitTest(x, y);
    if (hit >= 0) {
        selected = uint64_t(hit);
        dragging = true;
        return;
    }
    // The cap applies to inserting only; a full record can still have its points dragged.
    if (points->count > kMaxCountForInsert)
        return;
    const uint64_t n = points->count;
    uint64_t at = n;
    if (n <= 1) {
        at = 1;
    } else {
        // Starts at 1, so nothing is inserted before the first point. The comparison is strict, so
        // a click level with an existing point goes after it: with x at 10, 50 and 90, a click at
        // 50 gives index 2. A click beyond all points appends.
        for (uint64_t i = 1; i < n; ++i)
            if (points->points[i].x > x) {
                at = i;
                break;
            }
    }
    // Shifts from the back, so no point is overwritten before it has been copied.
    for (uint64_t i = n; i > at; --i)
        points->points[i] = points->points[i - 1];
    // Kept between its neighbours: a click in the left margin would
    // otherwise put a point before the pinned first one.
    int placed = x;
    // With the first point at 10, a click at x = 4 gets index 1 and is moved to x = 10.
    if (at >= 1 && n >= 1)
        placed = std::max<int>(placed, points->points[at - 1].x);
    // n is still the old count, and after the shift the right neighbour sits at at + 1.
    if (at < n)
        placed = std::min<int>(placed, points->points[at + 1].x);
    points->points[at] = {uint16_t(placed), uint16_t(y)};
    points->count = n + 1;
    Redraw();
    // The new point is held at once, so the same press can go on to drag it.
    selected = at;
    dragging = true;
}

void KRCurveGraph::OnLButtonUp(int x, int y)
{
    // Cleared before the owner is told, so the drag is already over when the message arrives.
    dragging = false;
    SendToOwner(kCurveReleaseMessage, x, y);
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // Releases the capture only if this graph holds it; one held by another handler stays.
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
}

void KRCurveGraph::OnRButtonUp(int x, int y)
{
    // A secondary release ends like a primary one, which is how the owner hears of a removed
    // point.
    OnLButtonUp(x, y);
}

void KRCurveGraph::OnRButtonDown(int x, int y)
{
    SetCapture();
    DeletePointAt(x, y);
}

void KRCurveGraph::DeletePointAt(int x, int y)
{
    if (!points)
        return;
    const int64_t hit = HitTest(x, y);
    // A miss selects the first point. After a removal the same index names the point that followed
    // the removed one.
    selected = hit >= 0 ? uint64_t(hit) : 0;
    const uint64_t n = points->count;
    // Leaves out both end points: with three points only index 1 can go, and with two none can.
    if (hit > 0 && uint64_t(hit) + 1 < n) {
        for (uint64_t i = uint64_t(hit); i + 1 < n; ++i)
            points->points[i] = points->points[i + 1];
        points->count = n - 1;
    }
    Redraw();
}

// An inner point may share a neighbour's x but not pass it: between 40 and 90, a drag to 120 stops
// at 90. The end points move only in y. A lone point counts as both first and last and goes to the
// right margin.
void KRCurveGraph::MovePoint(uint64_t index, int x, int y, KRCurvePoints* record)
{
    if (!record || index >= record->count || index >= uint64_t(KRCurvePoints::kSlots))
        return;
    const bool last = index + 1 == record->count;
    const int lower = index == 0 ? margin : record->points[index - 1].x;
    const int upper = last ? graphWidth - margin : record->points[index + 1].x;
    // The inner max keeps the range valid when the view is too narrow, since std::clamp must not
    // get a lower limit above the upper one.
    x = std::clamp(x, lower, std::max(lower, upper));
    x = std::clamp(x, 0, graphWidth);
    y = std::clamp(y, 0, std::max(0, graphHeight));
    if (index == 0)
        x = margin;
    if (last)
        x = graphWidth - margin;
    // Carries the corrected position, not the raw mouse position, and goes out before the record
    // is updated.
    SendToOwner(kCurveMoveMessage, x, y);
    record->points[index] = {uint16_t(std::max(0, x)), uint16_t(y)};
    Redraw();
}

void KRCurveGraph::PaintContent(LPaintContext& c)
{
    DrawContent(c);
}

void KRCurveGraph::DrawContent(LPaintContext& c)
{
    PaintBackground(c);
    PaintCurve(c);
}

void KRCurveGraph::PaintBackground(LPaintContext& c)
{
    // A disabled view shows plain grey with no title, though DrawContent still paints the curve
    // over it.
    if (!IsViewEnabled()) {
        c.FillRectRGBA(kDisabledGrey.red, kDisabledGrey.green, kDisabledGrey.blue, 255, 0, 0, float(width),
                       float(height));
        return;
    }
    c.FillGradient({topColour, 255}, {bottomColour, 255}, true, 0, 0, width, height);
    if (!title[0] || !HasFont())
        return;
    int tw = 0, th = 0;
    labelFont.MeasureText(title, -1, &tw, &th);
    // Font and colour belong to the shared paint context, so they are put back for whatever is
    // drawn next.
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = labelFont;
    c.textColour = {kWhite, 255};
    c.DrawText(title, 0, 0, 0, 0, true, float(width - tw), 2.0f, float(tw), float(std::max(th, 1)));
    c.font = savedFont;
    c.textColour = savedColour;
}

void KRCurveGraph::PaintCurve(LPaintContext& c)
{
    if (!points || points->count < 2 || points->count > uint64_t(KRCurvePoints::kMaxPoints) || !c.canvas)
        return;
    const uint64_t n = points->count;
    KRCurvePoint* p = points->points;
    // Done at paint time so the last point follows a resize: a width of 300 with margin 10 puts it
    // at 290.
    p[n - 1].x = uint16_t(std::max(0, graphWidth - margin));
    const int half = handleSize;
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    SetStroke(c, lineColour, lineWidth, false);

    // Shaped segments are always solid. The dashed setting applies only to the straight drawing
    // below.
    if (ShapeVariantOn() && shape >= kCurveLogarithmic && shape <= kCurveSinusoidal) {
        for (uint64_t i = 0; i + 1 < n; ++i) {
            const double x1 = p[i].x, y1 = p[i].y, x2 = p[i + 1].x, y2 = p[i + 1].y;
            // A segment running backwards is skipped, and one of zero width becomes a vertical
            // line, so CurveShapeY never divides by zero.
            if (x2 < x1)
                continue;
            canvas.BeginPath();
            canvas.MoveTo(x1, y1);
            if (x2 == x1)
                canvas.LineTo(x2, y2);
            else
                for (int x = int(x1) + 1; x <= int(x2); ++x)
                    canvas.LineTo(x, CurveShapeY(shape, x, x1, y1, x2, y2));
            canvas.Stroke();
            // Drawn after the segment leaving the point, so the handle covers the line. The last
            // point starts no segment and gets its handle after the loop.
            FillSquare(c, handleColour, x1, y1, half);
        }
        FillSquare(c, handleColour, p[n - 1].x, p[n - 1].y, half);
        canvas.RestoreState();
        return;
    }

    SetStroke(c, lineColour, lineWidth, dashed);
    const int bottom = std::max(2, graphHeight - 2);
    // Keeps lines and handles 2 pixels inside the top and bottom edges. Only the drawing is
    // clamped; the record keeps its values.
    auto clampY = [&](int y) { return std::clamp(y, 2, bottom); };
    for (uint64_t i = 0; i + 1 < n; ++i) {
        canvas.BeginPath();
        canvas.MoveTo(p[i].x, clampY(p[i].y));
        canvas.LineTo(p[i + 1].x, clampY(p[i + 1].y));
        canvas.Stroke();
    }
    for (uint64_t i = 0; i < n; ++i)
        FillSquare(c, handleColour, p[i].x, clampY(p[i].y), half);
    canvas.RestoreState();
}

// ---- the sound graph ----

KRSoundCurveGraph::KRSoundCurveGraph(KRCurvePoints* points) : KRCurveGraph(points) {}

void KRSoundCurveGraph::SetSound(const LSoundSource& sound)
{
    sound_ = sound.IsEmpty() ? LSoundSource() : sound;
}

void KRSoundCurveGraph::DrawContent(LPaintContext& c)
{
    // Without a usable sound the overlay is left out together with the waveform, so grid lines and
    // labels vanish too.
    if (sound_.IsEmpty() || sound_->GetStatus() != kStreamOk) {
        PaintBackground(c);
        PaintCurve(c);
        return;
    }
    // The whole graph every time, whatever part was asked for: waiting for a
    // full-size request would leave a partly invalidated graph unpainted.
    PaintBackground(c);
    DrawWaveformColumns(c);
    PaintOverlay(c);
    PaintCurve(c);
}

void KRSoundCurveGraph::DrawWaveformColumns(LPaintContext& c)
{
    const std::vector<uint16_t> peaks = Peaks();
    const int middle = height / 2;
    // The peak list may not match the current width, so the shorter of the two sets the limit.
    const int columns = std::min<int>(int(peaks.size()), width);
    for (int x = 0; x < columns; ++x) {
        const int h = peaks[size_t(x)];
        // A column covers 2h + 1 rows about the middle: at height 100 a peak of 20 fills rows 30
        // to 70, and a peak of 0 still leaves a one-row line.
        c.FillRectRGBA(waveColour.red, waveColour.green, waveColour.blue, 255, float(x), float(middle - h),
                       1.0f, float(2 * h + 1));
    }
}

// ---- members with overlays ----

void KREnvelopeGraph::Attach(LWindow* owner, int32_t id)
{
    KRSoundCurveGraph::Attach(owner, id);
    gridFont.SetSystemFont(int32_t(std::lround(0.8 * platform::SystemFontSize() * BackingScale())), 0);
}

// The index goes straight into the table, so line must be 0 to 2, as PaintOverlay passes it.
const char* KREnvelopeGraph::GridLabel(int line) const
{
    static const char* const kLabels[] = {"150%", "100%", "50%"};
    return kLabels[line];
}

const char* KRRatioGraph::GridLabel(int line) const
{
    static const char* const kLabels[] = {"150%", "100%", "75%"};
    return kLabels[line];
}

void KREnvelopeGraph::PaintOverlay(LPaintContext& c)
{
    if (!c.canvas)
        return;
    const int h = height;
    const int lines[3] = {h / 4, h / 2, 3 * h / 4};
    int labelW = 0, labelH = 0;
    // One height, taken from the first label, serves all three, so each label sits directly above
    // its line.
    if (gridFont.font)
        gridFont.MeasureText("150%", -1, &labelW, &labelH);
    c.canvas->SaveState();
    SetStroke(c, gridColour, gridWidth, gridDashed);
    // An odd width sits on pixel centres, so the line stays one row.
    const double centre = gridWidth % 2 ? 0.5 : 0.0;
    for (int y : lines) {
        c.canvas->BeginPath();
        c.canvas->MoveTo(0, y + centre);
        c.canvas->LineTo(width, y + centre);
        c.canvas->Stroke();
    }
    c.canvas->RestoreState();
    // Without a font the lines stay and only the labels are dropped.
    if (!gridFont.font)
        return;
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = gridFont;
    c.textColour = {kWhite, 255};
    for (int i = 0; i < 3; ++i) {
        int tw = 0, th = 0;
        gridFont.MeasureText(GridLabel(i), -1, &tw, &th);
        c.DrawText(GridLabel(i), 0, 0, 0, 0, true, 2.0f, float(lines[i] - labelH), float(tw), float(labelH));
    }
    c.font = savedFont;
    c.textColour = savedColour;
}

// Each text is centred in a box 100 wide: at width 300 it spans 100 to 200. Both boxes keep 5
// pixels from their edge, as the lower one starts 20 above the bottom and is 15 high.
void KRPanGraph::PaintOverlay(LPaintContext& c)
{
    if (!HasFont())
        return;
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = labelFont;
    c.textColour = {kWhite, 255};
    c.DrawText("Full Left", 1, 0, 0, 0, true, float(width / 2 - 50), 5.0f, 100.0f, 15.0f);
    c.DrawText("Full Right", 1, 0, 0, 0, true, float(width / 2 - 50), float(height - 20), 100.0f, 15.0f);
    c.font = savedFont;
    c.textColour = savedColour;
}
