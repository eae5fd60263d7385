/*
 * Keeps two point curves and one cursor line over a waveform, and turns mouse gestures into curve
 * edits, cursor moves and messages to the owner. The base class edits whatever curve its points
 * member names, so the handlers here aim points at activeCurve before they call into it. The hit
 * tests share one segment routine, whose tolerance comes from handleSize, set in Attach. Painting
 * goes from the background up: waveform, centre line, first curve, second curve, cursor line.
 */
#include "effects/framework/graphs/surround_pan_graph.h"

#include "core/formats/rounding.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

SurroundPanEnvelopeGraph::SurroundPanEnvelopeGraph(KRCurvePoints* first, KRCurvePoints* second)
    : KRSoundCurveGraph(first), firstCurve(first), secondCurve(second)
{
}

void SurroundPanEnvelopeGraph::Attach(LWindow* owner, int32_t id)
{
    // The base attaches first and window is read after it. With no window the character width
    // counts as 0, so the marker size and the inset are 0 too.
    KRSoundCurveGraph::Attach(owner, id);
    const double c = window ? window->charWidthPixels : 0.0;
    // Held to 127 because handleSize is stored in an int8_t. A character width of 8 gives 1.33 * 8
    // = 10.64, rounded to 11, and the inset below gives 2.64, rounded to 3.
    handleSize = int8_t(std::clamp(RoundAddHalfTruncate(1.33 * c), 0, 127));
    cursorInset = RoundAddHalfTruncate(0.33 * c);
    cursorX = cursorInset;
}

bool SurroundPanEnvelopeGraph::HitsSegment(int x, int y, int x1, int y1, int x2, int y2, int k)
{
    // Integer halving: a k of 11 gives a reach of 5 pixels to either side.
    const int t = k / 2;
    if (x < std::min(x1, x2) - t || x > std::max(x1, x2) + t || y < std::min(y1, y2) - t ||
        y > std::max(y1, y2) + t)
        return false;
    // A vertical segment is settled by the box test above, and leaving here also keeps the slope
    // below from dividing by zero.
    if (x1 == x2)
        return true;
    // Height of the line at this x. For (0, 0) to (100, 50) and x = 50 it is 25, so with t = 5 the
    // rows 20 to 30 hit.
    const double line = y1 + double(x - x1) * double(y2 - y1) / double(x2 - x1);
    return std::fabs(double(y) - line) <= double(t);
}

bool SurroundPanEnvelopeGraph::HitsCurve(const KRCurvePoints* curve, int x, int y) const
{
    if (!curve)
        return false;
    const uint64_t n = std::min<uint64_t>(curve->count, KRCurvePoints::kSlots);
    // Starts at the second point, so a curve with fewer than two points has no segment and is not
    // hit.
    for (uint64_t i = 1; i < n; ++i) {
        const KRCurvePoint a = curve->points[i - 1], b = curve->points[i];
        if (HitsSegment(x, y, a.x, a.y, b.x, b.y, handleSize))
            return true;
    }
    return false;
}

bool SurroundPanEnvelopeGraph::HitsCursor(int x, int y) const
{
    // The cursor line is as tall as the first curve's box; without that curve it shrinks to the
    // top edge.
    const int bottom = firstCurve ? firstCurve->height : 0;
    return HitsSegment(x, y, cursorX, 0, cursorX, bottom, handleSize);
}

void SurroundPanEnvelopeGraph::ResizeCurves(int w, int h)
{
    for (KRCurvePoints* curve : {firstCurve, secondCurve})
        if (curve)
            curve->BringToSize(CurveCoordinate(w), CurveCoordinate(h));
}

void SurroundPanEnvelopeGraph::PlaceCursor(int x)
{
    // The lower limit is applied last and so wins when the plot is narrower than two insets. With
    // a width of 400 and an inset of 3, x = 500 becomes 397 and x = -5 becomes 3.
    cursorX = std::max(cursorInset, std::min(x, width - cursorInset));
    SendToOwner(kSurroundCursorMessage, cursorX, 0);
    Redraw();
}

void SurroundPanEnvelopeGraph::OnMouseMove(int x, int y)
{
    // The base moves the points of the curve in points, so that is set to the curve in hand before
    // the move is passed on.
    if (activeCurve) {
        points = activeCurve;
        KRSoundCurveGraph::OnMouseMove(x, y);
    }
    const bool over = HitsCursor(x, y) || HitsCurve(firstCurve, x, y) || HitsCurve(secondCurve, x, y);
    platform::Cursor::Set(over ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::Arrow);
    if (cursorDragging)
        PlaceCursor(x);
}

void SurroundPanEnvelopeGraph::OnLButtonDown(int x, int y)
{
    // Captures the mouse so that a drag goes on when the pointer leaves the graph.
    SetCapture();
    bool hitCurve = false;
    for (KRCurvePoints* curve : {firstCurve, secondCurve})
        if (HitsCurve(curve, x, y)) {
            activeCurve = points = curve;
            KRSoundCurveGraph::OnLButtonDown(x, y);
            SendToOwner(kSurroundCurveMessage, 0, 0);
            hitCurve = true;
            // Stops at the first curve hit, so where both curves lie under the pointer the first
            // one is taken and the second stays as it was.
            break;
        }
    // Tested apart from the curves: a press where the cursor line crosses a curve takes hold of
    // both. A press that hits neither moves the cursor once and starts no drag.
    cursorDragging = HitsCursor(x, y);
    if (!hitCurve && !cursorDragging)
        PlaceCursor(x);
}

void SurroundPanEnvelopeGraph::OnLButtonUp(int x, int y)
{
    if (activeCurve) {
        dragging = false;
        SendToOwner(kCurveReleaseMessage, x, y);
    }
    cursorDragging = false;
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // Lets go of the capture only if this graph's handler holds it, so another holder keeps its
    // own.
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
}

void SurroundPanEnvelopeGraph::ChooseActive(int x, int y)
{
    // When neither curve is hit activeCurve keeps its value, which is null until a first hit.
    if (HitsCurve(firstCurve, x, y))
        activeCurve = firstCurve;
    else if (HitsCurve(secondCurve, x, y))
        activeCurve = secondCurve;
}

void SurroundPanEnvelopeGraph::OnRButtonDown(int x, int y)
{
    ChooseActive(x, y);
    if (!activeCurve)
        return;
    points = activeCurve;
    DeletePointAt(x, y);
    SendToOwner(kSurroundCurveMessage, 0, 0);
}

void SurroundPanEnvelopeGraph::OnRButtonUp(int x, int y)
{
    ChooseActive(x, y);
    if (!activeCurve)
        return;
    dragging = false;
    SendToOwner(kCurveReleaseMessage, x, y);
}

void SurroundPanEnvelopeGraph::MovePoint(uint64_t index, int x, int y, KRCurvePoints* record)
{
    KRSoundCurveGraph::MovePoint(index, x, y, record);
    // Sent after the base has moved the point, so the owner reads the new position when it handles
    // the message.
    SendToOwner(kSurroundCurveMessage, cursorX, 0);
}

void SurroundPanEnvelopeGraph::DrawContent(LPaintContext& c)
{
    PaintBackground(c);
    const LSoundSource& sound = Sound();
    // Without a readable sound only the background is painted. The canvas check here also covers
    // DrawPointCurve, which uses the canvas unchecked.
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk || !c.canvas)
        return;
    DrawWaveformColumns(c);
    platform::Canvas& canvas = *c.canvas;
    // One-pixel lines sit on pixel centres so they cover one row or column.
    canvas.SaveState();
    canvas.SetAntialias(false);
    canvas.SetLineWidth(1);
    canvas.SetLineDash(0, nullptr, 0);
    if (firstCurve) {
        const double middle = firstCurve->height / 2 + 0.5;
        c.SetStrokeColour(LRGBColor::FromBytes(0, 0, 0));
        canvas.BeginPath();
        canvas.MoveTo(0, middle);
        canvas.LineTo(firstCurve->width, middle);
        canvas.Stroke();
    }
    // Restored before the curves, which set up their own smoothed drawing state.
    canvas.RestoreState();
    DrawPointCurve(c, firstCurve, firstColour);
    DrawPointCurve(c, secondCurve, secondColour);
    canvas.SaveState();
    canvas.SetAntialias(false);
    canvas.SetLineWidth(1);
    canvas.SetLineDash(0, nullptr, 0);
    c.SetStrokeColour(cursorColour);
    canvas.BeginPath();
    canvas.MoveTo(cursorX + 0.5, 0);
    canvas.LineTo(cursorX + 0.5, height);
    canvas.Stroke();
    canvas.RestoreState();
}

void SurroundPanEnvelopeGraph::DrawPointCurve(LPaintContext& c, const KRCurvePoints* curve, LRGBColor colour)
{
    // An empty curve must leave here, since n - 1 below is unsigned and would wrap around.
    if (!curve || curve->count == 0)
        return;
    const uint64_t n = std::min<uint64_t>(curve->count, KRCurvePoints::kSlots);
    const KRCurvePoint* p = curve->points;
    const int d = window ? RoundAddHalfTruncate(1.33 * window->charWidthPixels) : 0;
    // Keeps the lines two pixels inside the plot: with a height of 200, y = 0 is drawn at 2 and y
    // = 200 at 198. The markers use the unclamped y.
    auto clampY = [&](int y) { return y <= 2 ? 2 : std::min(y, height - 2); };
    auto marker = [&](const KRCurvePoint& at) {
        if (d > 0)
            c.FillRectRGBA(handleColour.red, handleColour.green, handleColour.blue, 255, float(at.x - d / 2),
                           float(at.y - d / 2), float(d), float(d));
    };
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    canvas.SetAntialias(true);
    canvas.SetLineWidth(1);
    canvas.SetLineDash(0, nullptr, 0);
    c.SetStrokeColour(colour);
    for (uint64_t i = 1; i < n; ++i) {
        canvas.BeginPath();
        canvas.MoveTo(p[i - 1].x, clampY(p[i - 1].y));
        canvas.LineTo(p[i].x, clampY(p[i].y));
        canvas.Stroke();
        // A point's marker follows the segment that leaves it, so it covers the ends of both lines
        // that meet there. The last point has no such segment and gets its marker after the loop,
        // as does a lone point.
        marker(p[i - 1]);
    }
    marker(p[n - 1]);
    canvas.RestoreState();
}
