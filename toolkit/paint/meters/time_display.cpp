/*
 * Paints time texts centred or in a grid of four cells, and lets the user replace some of them
 * through the installed time entry. Painting the quad display also parses its texts back into
 * milliseconds and rebuilds the two clickable areas, so Hover and Click work from what was last
 * painted. A successful edit rewrites the text, adjusts the neighbouring times so that start,
 * cursor and end stay in order, stores the result for the owner and then notifies the window.
 */
#include "toolkit/paint/meters/time_display.h"

#include "core/formats/rounding.h"

#include "core/text/time_text.h"
#include "platform/ui/cursor.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>

namespace {

LGuiColorAlpha Opaque(LGuiColor c)
{
    return LGuiColorAlpha{c.rgb, 255};
}

int32_t WidthOf(const LGuiFont& font, const std::string& text)
{
    // Empty text keeps width 0 without being measured, so a missing label takes no room in its
    // column.
    int32_t w = 0, h = 0;
    if (!text.empty())
        font.MeasureText(text.c_str(), -1, &w, &h);
    return w;
}

void DrawGrey(LPaintContext& c, const std::string& text, const LRectangle& r)
{
    if (text.empty())
        return;
    c.textColour = LGuiColorAlpha{
        LRGBColor::FromBytes(kTimeDisplayTextGrey, kTimeDisplayTextGrey, kTimeDisplayTextGrey), 255};
    c.DrawText(text.c_str(), 0, 0, 0, 0, true, float(r.left), float(r.top), float(r.Width()),
               float(r.Height()));
}

void StrokeFrame(LPaintContext& c, const LGuiSolidBrush& brush, int W, int H)
{
    // Half-pixel coordinates centre the line on the outermost pixels: at a width of 200 the right
    // edge runs at 199.5, the middle of pixel 199.
    c.StrokeRect(0.5f, 0.5f, float(W) - 0.5f, float(H) - 0.5f, brush, nullptr);
}

} // namespace

double KRSndTimeDisplayBase::ViewScale() const
{
    const platform::View* v = nullptr;
    if (window && window->view) {
        v = window->view.get();
        // A pane takes its scale from the native window's content view, falling back to its own
        // view when there is none. With no view at all, the stored backingScale is used.
        if (!window->isTopLevel)
            if (platform::Window* native = v->GetWindow(); native && native->ContentView())
                v = native->ContentView();
    }
    return v ? GetBackingScaleFactor(v) : backingScale;
}

void KRSndTimeDisplayBase::PaintBackground(LPaintContext& c)
{
    // This class's cornerRadius hides the inherited field of the same name, so the value is copied
    // over explicitly. Without the flag the inherited radius stays as it was.
    if (cornered)
        LPaintControl::cornerRadius = cornerRadius;
    c.FillGradient(Opaque(topColour), Opaque(bottomColour), true, 0, 0, width, height);
    StrokeFrame(c, frameBrush, width, height);
}

void KRSndTimeDisplay::PaintContent(LPaintContext& c)
{
    PaintBackground(c);
    // The context's font is replaced for this paint and put back at the end, so later drawing with
    // the same context is unaffected.
    LGuiFont saved = c.font;
    LGuiFont::CreateVariant(&c.font, nullptr, nullptr, 2, 1, 1, 1, float(1.5 * ViewScale()));
    int32_t w = WidthOf(c.font, text);
    int32_t x = TextLeft(width, w);
    LDrawTextFormat wrapped{0, 0, 1, 0, 0, true, 0.0f};
    float mw = 0, mh = 0;
    const float box[4] = {0, 0, float(width), 1e6f};
    // Two heights are measured. The one at the control's full width sets the vertical centring,
    // and the one at the text's own width sets the height of the drawing box. Both are rounded up
    // so that no fraction of a pixel is lost.
    c.MeasureText(&mw, &mh, text.c_str(), box, wrapped);
    int32_t h = int32_t(std::ceil(mh));
    int32_t y = (height - h) >> 1;
    const float narrow[4] = {0, 0, float(w), 1e6f};
    c.MeasureText(&mw, &mh, text.c_str(), narrow, wrapped);
    int32_t h2 = int32_t(std::ceil(mh));
    DrawGrey(c, text, LRectangle{x, y, x + w, y + h2});
    c.font = saved;
}

// The height left after two text lines is split into three equal gaps. With W 400, H 100, cw 8, ch
// 16, vw 90 and label widths 30, 24, 50, 40, the margin is 10, the gap 22 and the rows start at 22
// and 60. The left values span 50 to 140. The right labels start at 250 and their values span 310
// to 400, ending at the control's edge.
LTimeQuadLayout LTimeQuadLayout::Compute(int32_t W, int32_t H, double cw, double ch, int32_t vw,
                                         const int32_t lw[4])
{
    LTimeQuadLayout q;
    q.margin = RoundAddHalfTruncate(1.25 * cw);
    q.lineHeight = RoundAddHalfTruncate(ch);
    q.rowGap = (H - 2 * q.lineHeight) / 3;
    q.valueWidth = vw;
    q.leftLabelWidth = std::max(lw[0], lw[1]);
    q.rightLabelWidth = std::max(lw[2], lw[3]);
    const int32_t m = q.margin, lh = q.lineHeight, g = q.rowGap;
    const int32_t rows[2] = {g, lh + 2 * g};
    const int32_t left = m, right = W - m - vw - q.rightLabelWidth;
    for (int i = 0; i < 4; ++i) {
        // The index runs down the columns: i / 2 is the column and i % 2 the row, so 1 is lower
        // left and 2 upper right.
        bool rightColumn = i >= 2;
        int32_t x = rightColumn ? right : left;
        int32_t labelW = rightColumn ? q.rightLabelWidth : q.leftLabelWidth;
        int32_t y = rows[i % 2];
        q.label[i] = LRectangle{x, y, x + labelW, y + lh};
        q.value[i] = LRectangle{x + labelW + m, y, x + labelW + m + vw, y + lh};
    }
    return q;
}

void KREditableSndTimeQuad::PaintContent(LPaintContext& c)
{
    LGuiFont saved = c.font;
    LGuiFont::CreateVariant(&c.font, nullptr, nullptr, 1, 1, 1, 1, float(ViewScale()));
    double cw = window ? window->charWidthPixels : 0, ch = window ? window->charHeightPixels : 0;
    if (ownBackground) {
        c.FillGradient(Opaque(ownTop), Opaque(ownBottom), true, 0, 0, width, height);
        StrokeFrame(c, ownFrameBrush, width, height);
    } else {
        PaintBackground(c);
    }
    const std::string* labels[4] = {&labelA, &labelB, &labelC, &labelD};
    const std::string* values[4] = {&text, &valueB, &valueC, &valueD};
    int32_t lw[4];
    for (int i = 0; i < 4; ++i)
        lw[i] = WidthOf(c.font, *labels[i]);
    // The value column is sized by a fixed sample text, so the cells don't shift as the digits
    // change.
    LTimeQuadLayout q = LTimeQuadLayout::Compute(width, height, cw, ch, WidthOf(c.font, "000:00:00.000"), lw);
    for (int i = 0; i < 4; ++i) {
        DrawGrey(c, *labels[i], q.label[i]);
        DrawGrey(c, *values[i], q.value[i]);
    }
    // Has to run before the font is restored, because it measures with the font the values were
    // drawn in.
    RebuildHotAreas(c);
    c.font = saved;
}

void KREditableSndTimeQuad::RebuildHotAreas(LPaintContext& c)
{
    // Each paint overwrites these four numbers from the texts, so a number set without its text
    // lasts only until the next paint.
    ParseTimeMs(&startMs, text.c_str());
    ParseTimeMs(&endMs, valueB.c_str());
    ParseTimeMs(&selectionLengthMs, valueC.c_str());
    ParseTimeMs(&fileLengthMs, valueD.c_str());
    const double cw = window ? window->charWidthPixels : 0, ch = window ? window->charHeightPixels : 0;
    const int32_t line = RoundAddHalfTruncate(ch);
    // Repeats the row arithmetic of LTimeQuadLayout::Compute; the two must change together or the
    // clickable rows drift from the painted ones.
    const int32_t gap = (height - 2 * line) / 3;
    float mw = 0, mh = 0;
    c.MeasureTextN(&mw, &mh, "000:00:00.000", 13);
    const int32_t w = int32_t(std::ceil(mw));
    const int32_t left = RoundAddHalfTruncate(1.25 * cw);
    const int32_t right = w + 2 * left;
    startArea = LRectangle{left, gap, right, line + gap};
    endArea = LRectangle{left, line + 2 * gap, right, 2 * line + 2 * gap};
    // Forgetting the hover state makes the next Hover set the cursor and tip again for the rebuilt
    // areas.
    overStart = overEnd = false;
}

namespace {

bool Inside(const LRectangle& r, int x, int y)
{
    // The right and bottom edges are excluded. Areas that touch when the row gap is 0 therefore
    // share no point, and the empty areas in place before the first paint contain none.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void SetTip(LPaintControl& control, const char* tip)
{
    if (control.view)
        control.view->SetToolTip(tip);
}

} // namespace

void KREditableSndTimeQuad::Hover(int x, int y)
{
    if (!enabled)
        return;
    if (Inside(startArea, x, y)) {
        if (!overStart) {
            platform::Cursor::Set(platform::Cursor::Kind::IBeam);
            overStart = true;
            SetTip(*this, "Set Start Time");
        }
        // Clearing the other flag lets a move straight from one area to the other set the new tip.
        overEnd = false;
    } else if (Inside(endArea, x, y)) {
        if (!overEnd) {
            platform::Cursor::Set(platform::Cursor::Kind::IBeam);
            overEnd = true;
            SetTip(*this, "Set End Time");
        }
        overStart = false;
    } else {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        SetTip(*this, "");
        overStart = overEnd = false;
    }
}

bool KREditableSndTimeQuad::Click(int x, int y)
{
    if (!enabled || !timeEntry)
        return false;
    const bool inStart = Inside(startArea, x, y);
    if (!inStart && !Inside(endArea, x, y))
        return false;
    int64_t entered = 0;
    bool fieldChanged = false;
    char formatted[64];
    if (inStart) {
        // When the entry returns false, nothing has been changed yet and no message is sent.
        if (!timeEntry(0, startMs, fileLengthMs, &entered, &fieldChanged))
            return false;
        startMs = entered;
        FormatTimeMsLong(startMs, formatted);
        text = formatted;
        Redraw();
        // A later start pushes the cursor and end along: with start 1000, cursor 2000 and end
        // 3000, entering 5000 makes all three 5000. The end branch mirrors this, so entering 500
        // there pulls all three down to 500.
        if (startMs > cursorMs)
            cursorMs = startMs;
        if (startMs > endMs)
            endMs = startMs;
    } else {
        if (!timeEntry(0, endMs, fileLengthMs, &entered, &fieldChanged))
            return false;
        endMs = entered;
        FormatTimeMsLong(endMs, formatted);
        valueB = formatted;
        Redraw();
        if (endMs < cursorMs)
            cursorMs = endMs;
        if (endMs < startMs)
            startMs = endMs;
    }
    // Painting parses startMs and endMs from the texts again but leaves these copies alone. They
    // are filled before the message goes out, so its receiver finds them ready.
    requestedCursorMs = cursorMs;
    requestedStartMs = startMs;
    requestedEndMs = endMs;
    changed = true;
    if (window && window->view)
        SendInterWinMessage(window->view.get(), kEditedEvent, fieldChanged ? 1 : 0, 0);
    return true;
}

void KREditableSndTimeQuad::SetHighlight(bool on)
{
    if (highlighted == on)
        return;
    highlighted = on;
    Redraw();
}

// ---- the editable cursor display ----

void KREditableSndTime::OnMouseEnter()
{
    if (!enabled)
        return;
    platform::Cursor::Set(platform::Cursor::Kind::IBeam);
    if (view)
        view->SetToolTip("Set Cursor Position");
}

void KREditableSndTime::OnMouseLeave()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
}

bool KREditableSndTime::Edit()
{
    if (!enabled || !timeEntry)
        return false;
    int64_t entered = 0;
    bool fieldChanged = false;
    if (!timeEntry(0, cursorMs, fileLengthMs, &entered, &fieldChanged))
        return false;
    cursorMs = entered;
    char formatted[64];
    FormatTimeMsLong(cursorMs, formatted);
    text = formatted;
    Redraw();
    // Outside the range: the range closes on the point, as the text shows it.
    if (cursorMs < startMs || cursorMs > endMs) {
        int64_t shown = cursorMs;
        ParseTimeMs(&shown, text.c_str());
        startMs = endMs = shown;
    }
    committedCursorMs = cursorMs;
    committedStartMs = startMs;
    committedEndMs = endMs;
    edited = true;
    if (window && window->view)
        PostCommandToViewWindow(window->view.get(), kEditedEvent, fieldChanged ? 1 : 0, 0);
    return true;
}
