/*
 * Turns mouse input into changes on a shared KRSurroundModel and paints the room from that model.
 * A press picks a point and starts a drag, and later moves go either to the drag or to hover
 * feedback, depending on the dragging flag. Dragging moves the point and then recomputes source
 * routing, so the next paint shows both. Painting runs from background through speakers and
 * sources to the pointer's coordinates, with gains read from the array the owner fills.
 */
#include "effects/framework/dialogs/surround/surround_panner_view.h"

#include "core/formats/rounding.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const LRGBColor kGrid = LRGBColor::FromBytes(145, 180, 190);
const LRGBColor kGain = LRGBColor::FromBytes(59, 163, 255);
const LRGBColor kSelected = LRGBColor::FromBytes(128, 255, 128);
const LRGBColor kLabel = LRGBColor::FromBytes(255, 255, 128);
const LRGBColor kLfe = LRGBColor::FromBytes(40, 57, 62);
const LRGBColor kBlack = LRGBColor::FromBytes(0, 0, 0);
const LRGBColor kWhiteColour = LRGBColor::FromBytes(255, 255, 255);
const LRGBColor kPen = LRGBColor::FromBytes(156, 156, 255);
const LRGBColor kDisabledGrey = LRGBColor::FromBytes(100, 100, 100);

void Line(platform::Canvas& canvas, double x1, double y1, double x2, double y2)
{
    canvas.BeginPath();
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    canvas.Stroke();
}

} // namespace

// The view keeps the bare pointer and does not delete the model, so the model has to outlive it. A
// null model is tolerated: the background still draws, while picking, dragging and adding do
// nothing.
KRSurroundPannerView::KRSurroundPannerView(KRSurroundModel* model) : KRCurveGraph(nullptr), model_(model) {}

// Symbol, disc and label sizes all scale with this. Without a window it is 0 and they collapse to
// almost nothing.
double KRSurroundPannerView::CharWidth() const
{
    return window ? window->charWidthPixels : 0.0;
}

void KRSurroundPannerView::OnLButtonDown(int x, int y)
{
    SetCapture();
    x = std::clamp(x, 0, graphWidth);
    y = std::clamp(y, 0, std::max(0, graphHeight));
    if (!hovering)
        platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    if (!model_)
        return;
    // Passing false lets a press pick unticked sources too, unlike the hover test in OnHover.
    const int hit = model_->HitTest(x, y, false);
    if (hit < 0) {
        // The old indices are saved first because the owner is told only after the selection is
        // cleared; it therefore already sees -1 in the model.
        const int oldSource = model_->selectedSource, oldSpeaker = model_->selectedSpeaker;
        model_->selectedSource = model_->selectedSpeaker = -1;
        if (oldSource >= 0)
            SendToOwner(kPannerSourceMessage, oldSource, -1);
        if (oldSpeaker >= 0)
            SendToOwner(kPannerSpeakerMessage, oldSpeaker, -1);
        dragging = false;
        Redraw();
        return;
    }
    draggedPoint = hit;
    const bool source = hit < model_->SourceCount();
    // Source and speaker selections are independent: picking one kind leaves the other as it was.
    // Both hold point indices here, so with 3 sources the first speaker is stored as 3, which is
    // what DrawPoints compares against.
    int& selection = source ? model_->selectedSource : model_->selectedSpeaker;
    if (selection != hit) {
        const int old = selection;
        selection = hit;
        SendToOwner(source ? kPannerSourceMessage : kPannerSpeakerMessage, old, hit);
        Redraw();
    }
    // Set even when the point was already selected, so a second press can drag it again.
    dragging = true;
}

void KRSurroundPannerView::OnMouseMove(int x, int y)
{
    // Keeps a dragged point at least the margin away from the edges; the inner max keeps the clamp
    // range valid when the graph is smaller than two margins.
    x = std::clamp(x, margin, std::max(margin, graphWidth - margin));
    y = std::clamp(y, margin, std::max(margin, graphHeight - margin));
    const int w = std::max(1, graphWidth), h = std::max(1, graphHeight);
    // Converts pixels to room units with y flipped. In a 200 x 200 graph, pixel (150, 50) reads
    // "+0.500, +0.500".
    snprintf(coordinateText, sizeof coordinateText, "%+.03f, %+.03f", 2.0 * (x - w / 2) / w,
             2.0 * (h - h / 2 - y) / h);
    if (dragging)
        OnDragPoint(draggedPoint, x, y);
    else
        OnHover(x, y);
}

void KRSurroundPannerView::OnDragPoint(int index, int x, int y)
{
    // draggedPoint may be -1 or refer to a point that is gone, so the index is checked on each
    // move.
    if (!model_ || index < 0 || index >= model_->PointCount())
        return;
    // Sent before MovePoint, so while handling it the owner still finds the old position in the
    // model.
    SendToOwner(kCurveMoveMessage, x, y);
    model_->MovePoint(index, x, y);
    // Must follow the move, since routing depends on the distance between sources and speakers.
    model_->ReassignSources();
    Redraw();
}

void KRSurroundPannerView::OnHover(int x, int y)
{
    hovering = model_ && model_->HitTest(x, y, true) >= 0;
    platform::Cursor::Set(hovering ? platform::Cursor::Kind::PointingHand : platform::Cursor::Kind::Arrow);
    Redraw();
}

KRSurroundModel::AddResult KRSurroundPannerView::AddSpeaker(int x, int y, bool lfe, bool drag)
{
    if (!model_)
        return KRSurroundModel::AddResult::PointLimit;
    const KRSurroundModel::AddResult r = model_->AddSpeaker(x, y, lfe);
    if (r == KRSurroundModel::AddResult::Added) {
        // LFE speakers sit before the normal ones, so the new point's index depends on its kind.
        // With 2 sources and 1 LFE speaker, another LFE speaker becomes point 3, while a normal
        // one becomes the last point.
        draggedPoint = lfe ? model_->SourceCount() + model_->LfeCount() - 1 : model_->PointCount() - 1;
        dragging = drag;
        Redraw();
    }
    return r;
}

// Builds the shape around the origin with its wide side towards negative x, then rotates it by the
// angle from the centre to the speaker, which turns that side to the listener. For a character
// width of 8 and a speaker directly right of the centre, the first corner is (px - 10, py + 20).
// At the exact centre the angle is 0.
void KRSurroundPannerView::SpeakerSymbol(int px, int py, double charWidth, LPoint out[6]) const
{
    const int w = std::max(1, graphWidth), h = std::max(1, graphHeight);
    const double a = std::atan2(double(py - h / 2), double(px - w / 2));
    const int r = RoundAddHalfTruncate(1.25 * charWidth), b = RoundAddHalfTruncate(charWidth);
    const int corners[6][2] = {{-r, 2 * r}, {0, r}, {b, r}, {b, -r}, {0, -r}, {-r, -2 * r}};
    const double ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < 6; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        out[i].x = px + int(std::trunc(x * ca - y * sa));
        out[i].y = py + int(std::trunc(y * ca + x * sa));
    }
}

void KRSurroundPannerView::DrawContent(LPaintContext& c)
{
    if (!c.canvas)
        return;
    DrawBackground(c);
    DrawPoints(c);
    if (IsViewEnabled())
        DrawCoordinateText(c);
}

void KRSurroundPannerView::DrawBackground(LPaintContext& c)
{
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    canvas.SetAntialias(true);
    if (!IsViewEnabled())
        c.FillRectRGBA(kDisabledGrey.red, kDisabledGrey.green, kDisabledGrey.blue, 255, 0, 0, float(width),
                       float(height));
    else
        c.FillGradient({topColour, 255}, {bottomColour, 255}, true, 0, 0, width, height);
    const int w = std::max(1, graphWidth), h = graphHeight;
    const int hw = w / 2, hh = h / 2;
    c.SetStrokeColour(kGrid);
    canvas.SetLineWidth(1);
    canvas.SetLineDash(0, nullptr, 0);
    Line(canvas, hw, 0, hw, h);
    Line(canvas, 0, hh, w, hh);
    // f is the inset on each side, so the ellipses span a quarter, half, three quarters and all of
    // the graph.
    for (double f : {0.375, 0.25, 0.125, 0.0}) {
        canvas.BeginPath();
        canvas.AddEllipse({f * w, f * h, (1 - 2 * f) * w, (1 - 2 * f) * h});
        canvas.Stroke();
    }
    // With the two axes these spokes divide a square graph every 30 degrees. Each runs to the left
    // or right edge, so at 200 x 200 the 60 degree ones end at y = 273 or -73, beyond the graph.
    const double t30 = std::tan(M_PI / 6), t60 = std::tan(M_PI / 3);
    const struct
    {
        bool right;
        double t;
    } spokes[] = {{true, t30}, {true, t60}, {false, -t60}, {false, -t30},
                  {true, -t30}, {true, -t60}, {false, t60}, {false, t30}};
    for (const auto& s : spokes)
        Line(canvas, hw, hh, s.right ? w : 0, std::trunc(hh + hw * s.t));
    canvas.RestoreState();
}

void KRSurroundPannerView::DrawPoints(LPaintContext& c)
{
    if (!model_)
        return;
    platform::Canvas& canvas = *c.canvas;
    canvas.SaveState();
    // Font and text colour belong to the paint context rather than the canvas, so they are saved
    // and put back by hand.
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedText = c.textColour;
    if (HasFont())
        c.font = labelFont;
    canvas.SetAntialias(true);
    canvas.SetLineDash(0, nullptr, 0);
    const int w = std::max(1, graphWidth), h = graphHeight;
    const double cw = CharWidth();
    auto label = [&](int n, int x, int y, LRGBColor colour) {
        char text[16];
        snprintf(text, sizeof text, "%d", n);
        c.textColour = {colour, 255};
        c.DrawText(text, 0, 0, 0, 0, true, float(x), float(y), 40.0f, float(std::max(1, int(cw * 2))));
    };

    bool drewSpeaker = false;
    for (int k = 0; k < model_->SpeakerCount(); ++k) {
        const int p = model_->PointOfSpeaker(k);
        const int px = model_->PointAt(p).x, py = model_->PointAt(p).y;
        const int channel = model_->ChannelOf(k);
        const double dx = px - w / 2, dy = py - h / 2;
        const double a = std::atan2(dy, dx);
        if (!model_->IsLfe(k)) {
            // A channel beyond the array or a non-finite gain counts as 0.
            const double gain = channel < int(gains.size()) && std::isfinite(gains[size_t(channel)])
                                    ? gains[size_t(channel)]
                                    : 0.0;
            // The line starts at distance l from the centre and ends at the speaker. At distance
            // 80, a gain of 0.25 gives l = 60 and a 20 pixel line; a gain of 1 reaches the centre.
            const double l = (1.0 - gain) * std::sqrt(dx * dx + dy * dy);
            c.SetStrokeColour(kGain);
            canvas.SetLineWidth(2);
            Line(canvas, w / 2 + l * std::cos(a), h / 2 + l * std::sin(a), px, py);
            c.SetStrokeColour(kPen);
        }
        LPoint corners[6];
        SpeakerSymbol(px, py, cw, corners);
        bool routed = false;
        // Unticked sources count as well, since they keep their routing.
        for (int i = 0; i < model_->SourceCount(); ++i)
            routed = routed || model_->AssignedSpeaker(i) == k;
        c.SetFillColour(routed ? kGain : (model_->IsLfe(k) ? kLfe : kBlack));
        canvas.BeginPath();
        canvas.MoveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 6; ++i)
            canvas.LineTo(corners[i].x, corners[i].y);
        canvas.ClosePath();
        canvas.Fill();
        if (p == model_->selectedSpeaker) {
            c.SetStrokeColour(kSelected);
            canvas.SetLineWidth(2);
            // The path is not closed, so the wide side facing the centre stays without an outline.
            canvas.BeginPath();
            canvas.MoveTo(corners[0].x, corners[0].y);
            for (int i = 1; i < 6; ++i)
                canvas.LineTo(corners[i].x, corners[i].y);
            canvas.Stroke();
            c.SetStrokeColour(kPen);
        }
        // Keeps the number inside the right edge: at width 300, a speaker at 295 is labelled at
        // 290.
        const int lx = std::min(std::max(px + 10, 0), w - 10);
        label(channel, lx, py, kLabel);
        drewSpeaker = true;
    }

    const int r = RoundAddHalfTruncate(1.33 * cw);
    // Drawn after the speakers so that discs lie on top of them.
    for (int i = 0; i < model_->SourceCount(); ++i) {
        if (!model_->sources[size_t(i)].selected)
            continue;
        const int px = model_->PointAt(i).x;
        // Affects only the drawing; the model's point stays where it is.
        const int py = std::clamp<int>(model_->PointAt(i).y, 2, std::max(2, h - 2));
        c.SetFillColour(i == model_->selectedSource ? kGain : kWhiteColour);
        canvas.BeginPath();
        canvas.AddEllipse({double(px - r), double(py - r), 2.0 * r, 2.0 * r});
        canvas.Fill();
        label(i + 1, px + 10, py, drewSpeaker ? kLabel : kWhiteColour);
    }
    c.font = savedFont;
    c.textColour = savedText;
    canvas.RestoreState();
}

void KRSurroundPannerView::DrawCoordinateText(LPaintContext& c)
{
    // The text is empty until the first mouse move.
    if (!coordinateText[0] || !HasFont())
        return;
    int tw = 0, th = 0;
    labelFont.MeasureText(coordinateText, -1, &tw, &th);
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedText = c.textColour;
    c.font = labelFont;
    c.textColour = {kWhiteColour, 255};
    const int w = std::max(1, graphWidth);
    c.DrawText(coordinateText, 0, 0, 0, 0, true, float(w - tw), float(w - th), float(tw), float(std::max(th, 1)));
    c.font = savedFont;
    c.textColour = savedText;
}
