// The waveform view's picture: background, selection, waveform columns, dB
// scale, full-scale lines, channel labels, cursor, the overview's window and
// the markers, drawn back to front inside the dirty columns only.

#include "core/formats/rounding.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"

#include "core/settings/settings_store.h"
#include "core/text/text_utilities.h"
#include "platform/graphics/canvas.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

LGuiColorAlpha Opaque(const LGuiColor& c)
{
    return LGuiColorAlpha{c.rgb, 255};
}

void FillBrush(LPaintContext& context, const LGuiColor& c, float x, float y, float w, float h)
{
    context.FillRectRGBA(c.rgb.red, c.rgb.green, c.rgb.blue, 255, x, y, w, h);
}

// An empty or inverted rectangle draws nothing. PaintLanes relies on this: ComputeGeometry marks a
// missing overview window with left 0 and right -1, and that pair ends here.
void FillVerticalGradient(LPaintContext& context, const LGuiColor& top, const LGuiColor& bottom, int l, int t,
                          int r, int b)
{
    if (r <= l || b <= t)
        return;
    context.FillGradient(Opaque(top), Opaque(bottom), true, l, t, r - l, b - t);
}

void SetTextColour(LPaintContext& context, const LGuiColor& c)
{
    context.textColour = Opaque(c);
}

// There is one slot for the saved font, so pushes must not nest: a second push before PopFont
// would overwrite the caller's font. The functions here that push pop again before they return.
void PushFont(LPaintContext& context, const LGuiFont& font)
{
    context.savedFont = context.font;
    context.font = font;
}

void PopFont(LPaintContext& context)
{
    context.font = context.savedFont;
}

// Uses the same unbounded box as DrawTextAt, so a measured size is that of the text on one line,
// not cut to the view.
void Measure(LPaintContext& context, const char* text, float* w, float* h)
{
    const float box[4] = {0, 0, 2147483648.0f, 2147483648.0f};
    context.MeasureText(w, h, text, box, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
}

// Left, top, no wrap, clip, in an unbounded box.
void DrawTextAt(LPaintContext& context, const char* text, float x, float y, bool transparent)
{
    context.DrawText(text, 0, 0, 0, 0, transparent, x, y, 2147483648.0f, 2147483648.0f);
}

// A frame between columns a and b and rows c and d covering the outermost
// pixels of the range.
void StrokeFrame(LPaintContext& context, int a, int b, int c, int d)
{
    if (!context.canvas)
        return;
    // The half pixel puts the outline on pixel centres. With a = 10 and b = 20 it runs from x
    // 10.5, width 9, to 19.5, the centres of columns 10 and 19; the larger bound is thus
    // exclusive.
    const double w = std::abs(b - a) - 1, h = std::abs(d - c) - 1;
    context.canvas->StrokeRect({std::min(a, b) + 0.5, std::min(c, d) + 0.5, w, h});
}

// Looks at the first character alone: an empty value and anything beginning with '0' are off, so
// "01" is off as well.
bool SettingSet(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", value);
    return value[0] != 0 && value[0] != '0';
}

// Differs from SettingSet in one case: an empty value counts as on.
bool SettingOn(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", value);
    return value[0] != '0';
}

} // namespace

void KRWaveformView::ReadViewSettings()
{
    showDbLines = SettingSet("ShowDBLines");
    showBeatMarks = SettingSet("ShowBeatMarks");
    clipTypeColouring = SettingOn("ColoringClipTypes");
    showEditMarkers = SettingOn("ShowEditMarkers");
}

void KRWaveformView::SetHeadroom(float range)
{
    // The two flags make PaintLanes draw the full-scale lines. They are dropped when the range
    // really changes; setting the same range again keeps them.
    if (range != headroom) {
        aboveFullScale = 0;
        belowFullScale = 0;
    }
    headroom = range;
}

// Turns an amplitude into rows from the lane's centre, using H and L from the last
// ComputeGeometry. With H = 400, two lanes, zoom 1 and headroom 1, the value 0.5 gives 400 * 0.5 /
// 4 = 50 rows; headroom 2 halves that to 25. The sign is kept, so callers subtract the result from
// the centre row.
int32_t KRWaveformView::AmplitudeOffset(float value) const
{
    const WaveformPaintGeometry& g = geometry;
    return RoundHalfAwayFromZero(float(g.H) * (value / headroom) * zoom / float(2 * g.L));
}

// Fills the record that the drawing helpers read, so it must run before them in each paint. H and
// L come first because the amplitude scaling below divides by the lane count.
void KRWaveformView::ComputeGeometry(const LPaintContext& context)
{
    WaveformPaintGeometry& g = geometry;
    g.W = width;
    g.H = height;
    g.L = LaneCount();
    g.peakOffset = RoundHalfAwayFromZero(float(g.H) * (filePeak / headroom) * zoom / float(2 * g.L));
    UpdateLayout();
    g.F = RoundHalfAwayFromZero(float(g.H) * (1.0f / headroom) * zoom / float(2 * g.L));
    // V is how far the lanes are scrolled up. With content 800 high in a view of 400 and no
    // offset, V is 200, so content row 400 appears at view row 200. A verticalOffset of 50 makes V
    // 150 and moves the lanes 50 rows down.
    g.V = (contentHeight - g.H) / 2 - verticalOffset;
    g.DL = int32_t(context.area.x);
    g.DR = int32_t(context.area.x + context.area.width);
    g.dirtyTop = int32_t(context.area.y);
    g.dirtyBottom = int32_t(context.area.y + context.area.height);
    // The column where the sound ends, limited to the dirty area's right edge; column drawing
    // stops here. The inner max keeps the upper bound from falling below 0, which std::clamp does
    // not allow.
    g.E = std::clamp(SampleToColumn(cutList.GetLength()), 0, std::max(g.DR, 0));
    const LSoundTime lo = std::min(selection.start, selection.end), hi = std::max(selection.start, selection.end);
    // Pins a selection edge to the part being painted. With DL = 100 and E = 500, a selection over
    // columns 40 to 300 becomes 100 to 300, while one over 20 to 60 collapses to 100 and 100,
    // which the painting code treats as no selection.
    auto edge = [&](LSoundTime s) {
        const int32_t x = SampleToColumn(s);
        return x <= g.DL ? g.DL : std::min(x, g.E);
    };
    g.SL = edge(lo);
    g.SR = edge(hi);
    g.C = SampleToColumn(renderingImage ? imageCursor : cursor);
    // A cursor one column right of the middle is moved onto it: at width 800, column 401 becomes
    // 400. The cursor line, its peak lookup and its head all use the moved column.
    if (g.C == (g.W >> 1) + 1)
        g.C = g.W >> 1;
    if (window) {
        g.dux = window->charWidthPixels;
        g.duy = window->charHeightPixels;
    } else {
        g.dux = hostDux;
        g.duy = hostDuy;
    }
    if (visibleLength > 0) {
        g.windowLeft = SampleToColumn(overviewStart);
        g.windowRight = SampleToColumn(overviewEnd);
    } else {
        // Right before left stands for no window, so the gradient fill for it returns at once.
        g.windowLeft = 0;
        g.windowRight = -1;
    }
}

// The area must be set before Paint, which derives its dirty columns from it. Saving and restoring
// the canvas state keeps the clip from outliving this call.
void KRWaveformView::PaintToContext(LPaintContext& context, double x, double y, double w, double h)
{
    context.area = platform::Rect{x, y, w, h};
    // On screen the toolkit clips to the dirty area; here the caller's area does.
    if (context.canvas) {
        context.canvas->SaveState();
        context.canvas->ClipToRect(context.area);
    }
    Paint(context);
    if (context.canvas)
        context.canvas->RestoreState();
}

// Paints at the given size with cursorFrame in place of the live cursor; a negative cursorFrame
// leaves the cursor out. Sizes are truncated, so a width or height below 1 draws nothing. The view
// keeps the new width and height afterwards, while renderingImage and imageCursor are reset.
void KRWaveformView::RenderToImage(LPaintContext& context, double x, double y, double w, double h,
                                   LSoundTime cursorFrame)
{
    const int32_t W = int32_t(w), H = int32_t(h);
    if (W == 0 || H == 0)
        return;
    const bool resized = W != width || H != height;
    width = W;
    height = H;
    UpdateLayout();
    // The columns were made for the old width.
    if (resized && SoundReady())
        SetViewRange(cursor, visibleStart, visibleLength, false);
    renderingImage = true;
    imageCursor = cursorFrame;
    PaintToContext(context, x, y, w, h);
    renderingImage = false;
    imageCursor = -1;
}

// Layers go back to front, so moving a call changes what covers what. An area under one pixel wide
// or high, or a missing theme, paints nothing. A view without a sound still gets its background,
// and outside the overview its message and the countdown.
void KRWaveformView::Paint(LPaintContext& context)
{
    if (int32_t(context.area.width) == 0 || int32_t(context.area.height) == 0)
        return;
    if (!theme)
        return;
    ComputeGeometry(context);
    const WaveformPaintGeometry& g = geometry;
    FillVerticalGradient(context, backgroundTop, backgroundBottom, g.DL, 0, g.DR, g.H);
    const bool empty = cutList.GetLength() <= 0 || cutList.GetChannels() <= 0 || !SoundReady();
    if (empty) {
        if (!overview) {
            DrawEmptyView(context);
            DrawCountdown(context);
        }
        return;
    }
    // The cursor is drawn in two passes: a plain line under the suggestion bands and lanes, then,
    // over them, the line again with the peak marks and the head. On screen both passes run; in an
    // image they need a cursor position.
    const bool cursorShown = !renderingImage || imageCursor >= 0;
    if (cursorShown)
        DrawCursor(context, true);
    // Must come before PaintLanes, because DrawChannelLabel looks up a record for its lane and
    // writes the label's rectangle into it.
    if (!overview && g.L >= 2)
        BuildChannelHeaders();
    EnsureColumnBuffers(g.E);
    // The bands lie under the lanes: opaque, they would hide the waveform.
    PaintSuggestionBands(context);
    PaintLanes(context);
    if (overview) {
        SetWaveformPen(context, theme->overviewFrame);
        StrokeFrame(context, g.windowLeft, g.windowRight - 1, 0, g.H - 1);
    }
    if (cursorShown)
        DrawCursor(context, false);
    DrawMuteBadges(context);
    DrawMarkers(context);
    // A picture of the view shows the sound, not what the pointer brought up
    // (suggestion bubbles, focus frames, quick-action buttons, quick menus).
    if (!renderingImage)
        PaintSuggestionItems(context);
    if (overview)
        DrawOverviewWindow(context);
    DrawCountdown(context);
    if (!renderingImage)
        DrawFocusFrames(context);
    if (cursorShown)
        PaintOverlays(context);
}

// PaintLanes repeats this condition to hide the selection band, so the two have to change
// together.
bool KRWaveformView::LaneInactive(int32_t lane) const
{
    return channelDisplayMode == 2 && focusMode && lane != focusedLane;
}

// The range test comes before the cast: without it lane 256 would wrap to channel 0. Without an
// owner no lane counts as muted.
bool KRWaveformView::ChannelMuted(int32_t lane) const
{
    return owner && lane >= 0 && lane < 256 && owner->IsChannelMuted(uint8_t(lane));
}

void KRWaveformView::DrawFrameGrid(LPaintContext& context, int32_t top, int32_t bottom)
{
    const WaveformPaintGeometry& g = geometry;
    if (columnCount <= 0 || visibleLength <= 0)
        return;
    const LSoundTime frame = cutList.LosslessFrameLength();
    // Samples per column, rounded to nearest. The grid is left out once a frame is narrower than
    // about five columns: for a frame of 1152 samples the limit is 230 per column, so 231 draws no
    // lines.
    const LSoundTime perColumn = (visibleLength + columnCount / 2) / columnCount;
    if (perColumn > frame / 5)
        return;
    SetWaveformPen(context, theme->frameGrid);
    LSoundTime boundary = 0;
    // The search starts one column before the dirty area, so that a boundary at its left edge is
    // not missed.
    cutList.SnapToMP3Frame(ColumnToSample(g.DL - 1), false, false, &boundary);
    int32_t last = std::numeric_limits<int32_t>::min();
    for (;;) {
        const int32_t x = SampleToColumn(boundary);
        // Stops at the right edge, and also when the column does not advance, which guarantees
        // that the loop ends even if the snap returns the same boundary again.
        if (x <= last || x >= g.DR)
            break;
        context.DrawLine(x, top, x, bottom);
        last = x;
        cutList.SnapToMP3Frame(boundary + 1, false, false, &boundary);
    }
}

void KRWaveformView::UpdateMuteButtons()
{
    if (overview || height <= 0 || !SoundReady() || muteButtons.empty())
        return;
    UpdateLayout();
    const float dux = window ? window->charWidthPixels : hostDux, duy = window ? window->charHeightPixels : hostDuy;
    const int32_t size = RoundHalfAwayFromZero(3 * duy), left = RoundHalfAwayFromZero(dux);
    const int32_t lanes = std::min<int32_t>(LaneCount(), int32_t(muteButtons.size()));
    for (int32_t i = 0; i < int32_t(muteButtons.size()); ++i) {
        MuteButtonRecord& m = muteButtons[size_t(i)];
        // Records without a lane get an empty rectangle, which DrawMuteBadges skips.
        if (i >= lanes) {
            m.left = m.top = m.right = m.bottom = 0;
            continue;
        }
        // This is the lane centre as PaintLanes computes it, with V written out, less half the
        // button. It reads the layout members instead of the paint geometry, so it does not depend
        // on a paint having run. With duy = 16 the button is 48 high and starts 24 rows above the
        // centre.
        const int32_t top =
            halfLaneHeight + verticalOffset - (contentHeight - height) / 2 - size / 2 + i * lanePitch;
        m.left = left;
        m.top = top;
        m.right = left + size;
        m.bottom = top + size;
    }
}

void KRWaveformView::DrawMuteBadges(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    if (overview || g.H <= 0 || !owner || !SoundReady() || muteButtons.empty())
        return;
    // The rectangles are refreshed before the display mode is tested, so they stay current in
    // modes that draw no badge.
    UpdateMuteButtons();
    if (channelDisplayMode != 2)
        return;
    const int32_t channels = std::min<int32_t>(cutList.GetChannels(), int32_t(muteButtons.size()));
    for (int32_t c = 0; c < channels; ++c) {
        if (!ChannelMuted(c))
            continue;
        const MuteButtonRecord& m = muteButtons[size_t(c)];
        const bool hovered = c < g.L && m.hovered && IsVariantQwaiOn();
        const LGuiImage& image = muteBadgeImages[hovered ? 1 : 0];
        if (!image.IsEmpty() && m.right > m.left && m.bottom > m.top)
            image.DrawStretched(context, m.left, m.top, m.right - m.left, m.bottom - m.top, 1.0f);
    }
}

void KRWaveformView::PaintLanes(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    for (int32_t i = 0; i < g.L; ++i) {
        // The lane's centre row in the view. Lanes scrolled wholly above or below the view are
        // skipped by the next test.
        const int32_t y = halfLaneHeight - g.V + i * lanePitch;
        if (!(y + halfLaneHeight > 0 && y - halfLaneHeight < g.H))
            continue;
        const int32_t wl = g.windowLeft, wr = g.windowRight;
        if (overview)
            FillVerticalGradient(context, windowTop, windowBottom, wl, 0, wr, g.H);
        // The selection band.
        const bool bandHidden = focusMode && channelDisplayMode == 2 && i != focusedLane;
        if (!bandHidden && g.SL < g.SR) {
            if (!overview) {
                FillBrush(context, theme->selectionBrush, float(g.SL), float(y - g.F), float(g.SR - g.SL),
                          float(2 * g.F + 1));
            } else if (g.SR > wl && g.SL < wr) {
                // The whole selection is filled first, then its parts outside the window are
                // painted over. A selection over 100 to 500 with a window of 200 to 300 is
                // refilled from 100 to 200 and from 300 to 500, leaving 200 to 300 in the first
                // colour.
                FillBrush(context, WaveColour(63, 65, 75), float(g.SL), 0, float(g.SR - g.SL), float(g.H));
                if (g.SL < wl && wl < g.SR)
                    FillBrush(context, theme->outsideSelectionBrush, float(g.SL), 0, float(wl - g.SL), float(g.H));
                if (g.SL < wr && wr < g.SR)
                    FillBrush(context, theme->outsideSelectionBrush, float(wr), 0, float(g.SR - wr), float(g.H));
            } else {
                FillBrush(context, theme->outsideSelectionBrush, float(g.SL), 0, float(g.SR - g.SL), float(g.H));
            }
        }
        // bottom is exclusive: the lane covers F rows on each side of the centre plus the centre
        // row, the same 2F + 1 rows as the selection band.
        const int32_t top = y - g.F, bottom = y + g.F + 1;
        if (IsLosslessOn())
            DrawFrameGrid(context, top, bottom);
        if (!overview) {
            // The three ranges meet without gaps. With no selection in the dirty area SL equals
            // SR, the middle range drops out, and the other two together still cover DL to E.
            if (g.DL < g.SL)
                DrawColumnRange(context, i, g.DL, g.SL, y, top, bottom, false);
            if (g.SL < g.SR)
                DrawColumnRange(context, i, g.SL, g.SR, y, top, bottom, true);
            if (g.SR < g.E)
                DrawColumnRange(context, i, g.SR, g.E, y, top, bottom, false);
            DrawDragPreview(context, i, y, top, bottom);
        } else {
            // The four edges split the columns into at most five pieces, each wholly inside or
            // outside both selection and window. For columns 0 to 800, selection 100 to 500 and
            // window 200 to 300, the pieces are 0-100, 100-200, 200-300, 300-500 and 500-800; the
            // middle three are drawn as selected.
            int32_t cuts[] = {g.SL, g.SR, wl, wr};
            std::sort(std::begin(cuts), std::end(cuts));
            int32_t from = g.DL;
            for (int k = 0; k <= 4 && from < g.E; ++k) {
                int32_t to = g.E;
                for (int32_t c : cuts)
                    if (c > from) {
                        to = std::min(c, g.E);
                        break;
                    }
                DrawColumnRange(context, i, from, to, y, top, bottom, from >= g.SL && to <= g.SR && g.SL < g.SR);
                from = to;
            }
        }
        if (!overview) {
            // Reset before DrawDbScale, since DrawDbLevel keeps the lowest label it meets and
            // would otherwise compare with the lane before.
            labelBandTop = 0;
            labelBandBottom = 0;
        }
        if (showDbLines)
            DrawDbScale(context, y);
        if (aboveFullScale) {
            SetWaveformPen(context, theme->fullScaleLimit);
            // Keeps the line within the view when full scale reaches its edge: with centre 100 and
            // F = 100 it moves from row 0 to row 1. The lower line is held at H - 1 in the same
            // way.
            const int32_t ly = std::max(y - g.F, 1);
            context.DrawLine(g.DL, ly, g.DR, ly);
        }
        if (belowFullScale) {
            SetWaveformPen(context, theme->fullScaleLimit);
            const int32_t ly = std::min(y + g.F + 1, g.H - 1);
            context.DrawLine(g.DL, ly, g.DR, ly);
        }
        if (!overview && channelDisplayMode == 2)
            DrawChannelLabel(context, i, y);
    }
}

void KRWaveformView::DrawDbScale(LPaintContext& context, int32_t centre)
{
    SetWaveformPen(context, theme->dbLine);
    PushFont(context, theme->dbLabelFont);
    SetTextColour(context, dbLabelColour);
    // Each level is the amplitude ratio 10^(dB/20), so -6 dB is 0.501 and -60 dB is 0.001.
    static const struct
    {
        float level;
        const char* label;
    } kLevels[] = {{1.0f, "0dB"},           {0.5011872f, "-6dB"},   {0.2511886f, "-12dB"},
                   {0.1258925f, "-18dB"},   {0.06309573f, "-24dB"}, {0.005623413f, "-45dB"},
                   {0.001f, "-60dB"},       {3.162278e-05f, "-90dB"}, {1e-06f, "-120dB"}};
    for (const auto& l : kLevels)
        DrawDbLevel(context, centre, l.level, l.label);
    SetWaveformPen(context, theme->positiveDbLine);
    SetTextColour(context, positiveDbLabelColour);
    const float R = headroom;
    // Levels above full scale appear as far as the headroom reaches. The +3 dB line is a
    // stand-alone case for a headroom from about 1.41 up to, but not including, 1.995; from there
    // +6 dB takes its place.
    if (R >= 1.995262f) {
        DrawDbLevel(context, centre, 1.995262f, "+6dB");
        if (R >= 3.981072f) {
            DrawDbLevel(context, centre, 3.981072f, "+12dB");
            if (R >= 7.943282f) {
                DrawDbLevel(context, centre, 7.943282f, "+18dB");
                if (R >= 15.84893f)
                    DrawDbLevel(context, centre, 15.84893f, "+24dB");
            }
        }
    } else if (R >= 1.412538f) {
        DrawDbLevel(context, centre, 1.412538f, "+3dB");
    }
    // The text colour is left black, not put back to what it was on entry.
    SetTextColour(context, WaveColour(0, 0, 0));
    PopFont(context);
}

void KRWaveformView::DrawDbLevel(LPaintContext& context, int32_t centre, float level, const char* label)
{
    const WaveformPaintGeometry& g = geometry;
    float tw = 0, thf = 0;
    Measure(context, label, &tw, &thf);
    const int32_t th = int32_t(std::ceil(thf));
    const int32_t d = AmplitudeOffset(level);
    // A label needs more rows than its height between line and centre. Levels above -24 dB keep
    // their line without a label; from -24 dB down both go. If full scale is 100 rows and the
    // label 14 high, -18 dB lies at 13 rows and gets a bare line, while -24 dB at 6 rows gets
    // nothing.
    const bool fits = th < d;
    if (!(level > 0.06309573f || fits))
        return;
    const int32_t ys[2] = {centre - d, centre + d};
    for (int k = 0; k < 2; ++k)
        context.DrawLine(0, ys[k], g.W, ys[k]);
    for (int k = 0; k < 2; ++k) {
        // Both labels sit on the centre side of their lines: below the upper line, above the lower
        // one.
        if (fits)
            DrawTextAt(context, label, 2, float(k == 0 ? ys[k] : ys[k] - th), false);
        if (!overview) {
            const int32_t shown = fits ? th : 0;
            const int32_t t = k == 0 ? ys[k] : ys[k] - shown;
            const int32_t b = std::min(t + shown, g.dirtyBottom);
            // Remembers the lowest label top that is not below the dirty area; on a tie the later
            // one wins.
            if (t <= g.dirtyBottom && t >= labelBandTop) {
                labelBandTop = t;
                labelBandBottom = b;
            }
        }
    }
}

void KRWaveformView::BuildChannelHeaders()
{
    const int channels = cutList.GetChannels();
    // All records are replaced on each call, so rectangles from an earlier paint are gone until
    // DrawChannelLabel writes new ones.
    channelHeaders.assign(size_t(std::max(channels, 0)), ChannelHeaderRecord());
    for (int i = 0; i < channels; ++i) {
        ChannelHeaderRecord& r = channelHeaders[size_t(i)];
        r.owner = this;
        r.channel = uint8_t(i);
        if (channels == 2) {
            const char* self = i == 0 ? "Left" : "Right";
            const char* other = i == 0 ? "Right" : "Left";
            std::snprintf(r.tip, sizeof r.tip, "Click to listen to %s channel only", self);
            std::snprintf(r.secondTip, sizeof r.secondTip, "Click to unmute %s channel", other);
        } else {
            std::snprintf(r.tip, sizeof r.tip, "%s", "Click to mute other channels");
            std::snprintf(r.secondTip, sizeof r.secondTip, "%s", "Click to listen to all channels");
        }
    }
}

void KRWaveformView::DrawChannelLabel(LPaintContext& context, int32_t lane, int32_t centre)
{
    const WaveformPaintGeometry& g = geometry;
    const int channels = cutList.GetChannels();
    if (channels < 2 || size_t(lane) >= channelHeaders.size())
        return;
    char text[16];
    if (channels == 2)
        std::snprintf(text, sizeof text, "%s", lane == 0 ? "L" : "R");
    else
        std::snprintf(text, sizeof text, "%d", lane);
    const int32_t s = RoundHalfAwayFromZero(2.0f * g.duy);
    LGuiFont font;
    font.SetSystemFont(s, 400);
    PushFont(context, font);
    float twf = 0, thf = 0;
    Measure(context, text, &twf, &thf);
    const int32_t tw = int32_t(std::ceil(twf));
    // Places the label's foot three rows above the lane's lower edge: centre 100, F = 90 and s =
    // 32 give 191 - 32 - 3 = 156. The limit at 0 applies before the 3 is taken off, so a label
    // held at the top starts at row -3.
    const int32_t y = std::max(centre + g.F + 1 - s, 0) - 3;
    ChannelHeaderRecord& r = channelHeaders[size_t(lane)];
    SetTextColour(context, r.highlighted ? WaveColour(232, 232, 232) : WaveColour(75, 75, 75));
    context.DrawText(text, 1, 0, 1, 0, false, 2, float(y), float(tw), float(s));
    r.left = 2;
    r.top = y;
    r.right = tw + 2;
    r.bottom = y + s;
    PopFont(context);
}

void KRWaveformView::DrawCursor(LPaintContext& context, bool behind)
{
    const WaveformPaintGeometry& g = geometry;
    const bool visible = g.C >= 0 && g.C <= g.W;
    // In the main view the line starts at row 9, leaving the rows above it to the cursor head.
    const int32_t T = overview ? 0 : 9;
    if (behind) {
        if (visible) {
            SetWaveformPen(context, theme->cursor);
            context.DrawLine(g.C, T, g.C, g.H);
        }
        return;
    }
    // Tested before the early return below, so the play position is drawn even when the cursor
    // itself is out of view.
    if (!overview && playShown && playColumn >= 0 && playColumn <= g.W) {
        SetWaveformPen(context, theme->playPosition);
        context.DrawLine(playColumn, 0, playColumn, g.H);
    }
    if (!visible)
        return;
    SetWaveformPen(context, theme->cursor);
    context.DrawLine(g.C, T, g.C, g.H);
    // Columns or lanes without data count as silence; the level mark then shrinks to the step from
    // the centre row to the one below.
    auto peak = [&](const std::vector<std::vector<float>>& arrays, int32_t lane) {
        if (size_t(lane) >= arrays.size() || g.C >= columnCount || size_t(g.C) >= arrays[size_t(lane)].size())
            return 0.0f;
        return arrays[size_t(lane)][size_t(g.C)];
    };
    SetWaveformPen(context, theme->cursorLevel);
    for (int32_t i = 0; i < g.L; ++i) {
        const int32_t y = halfLaneHeight - g.V + i * lanePitch;
        const int32_t top = y - AmplitudeOffset(peak(upperColumns, i));
        // A lower peak below zero has a negative offset, so subtracting it moves the end below the
        // centre.
        const int32_t bottom = y + 1 - AmplitudeOffset(peak(lowerColumns, i));
        context.DrawLine(g.C, top, g.C, bottom);
    }
    if (!overview) {
        // When the first lane's peak reaches row 8 or higher, the other head image is used. Either
        // image is centred by the width of cursorHeadAtTop, so the two should be equally wide.
        const int32_t h0 = halfLaneHeight - AmplitudeOffset(peak(upperColumns, 0));
        const LGuiImage& head = h0 <= 8 ? theme->cursorHeadAtTop : theme->cursorHead;
        const int32_t w = theme->cursorHeadAtTop.IsEmpty() ? 0 : int32_t(theme->cursorHeadAtTop.GetSize().width);
        if (!head.IsEmpty())
            head.Draw(context, g.C - w / 2, 0, 1.0f);
    }
}

void KRWaveformView::DrawOverviewWindow(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    if (!showWindow)
        return;
    const LSoundTime length = cutList.GetLength();
    const bool whole = overviewStart == 0 && overviewEnd == length;
    // A window over the whole sound is not drawn until the pointer is inside the view.
    if (whole && !mouseInside)
        return;
    int32_t wl = SampleToColumn(overviewStart), wr = SampleToColumn(overviewEnd);
    const int32_t gw = RoundHalfAwayFromZero(1.85f * g.dux), k = RoundHalfAwayFromZero(0.375f * g.duy);
    // The grips lie outside the window's edges, so for a whole-sound window the edges move inwards
    // to make room. With dux = 8 a grip is 15 wide; edges at 0 and 800 become 15 and 785, and the
    // grips fill 0-15 and 785-800.
    if (mouseInside && whole) {
        wl += gw;
        wr -= gw;
    }
    const LGuiColor grip = WaveColour(94, 96, 108);
    FillBrush(context, grip, float(wl), 0, float(wr - wl), float(k));
    FillBrush(context, grip, float(wl), float(g.H - k - 1), float(wr - wl), float(k));
    FillBrush(context, grip, float(wl - gw), 0, float(gw), float(g.H));
    FillBrush(context, grip, float(wr), 0, float(gw), float(g.H));
    SetWaveformPen(context, theme->windowFrame);
    StrokeFrame(context, wl - gw, wr + gw, 0, g.H - 1);
    StrokeFrame(context, wl, wr, k, g.H - k - 1);
    const int32_t quarter = g.H / 4;
    // The grip marks are a quarter of the height and centred: at H = 80 they run from row 30 to
    // row 50, two lines three columns apart on each grip.
    const int32_t y0 = (g.H - quarter) / 2, y1 = (g.H + quarter) / 2;
    const int32_t half = gw / 2;
    for (int32_t x : {wl - half - 2, wl - half + 1, wr + half - 1, wr + half + 2})
        context.DrawLine(x, y0, x, y1);
}

void KRWaveformView::DrawFocusFrames(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    if (!focusMode || channelDisplayMode != 2 || !mouseInside)
        return;
    for (int32_t i = 0; i < g.L; ++i) {
        const int32_t y = halfLaneHeight - g.V + i * lanePitch;
        if (!(y + halfLaneHeight > 0 && y - halfLaneHeight < g.H) || i == focusedLane)
            continue;
        // The frame goes to the lane under the pointer, and only if the pointer's column is being
        // repainted. The row test includes one edge, so neighbouring lanes that share an edge row
        // cannot both match there.
        if (!(g.DL < mouseColumn && mouseColumn < g.DR && y - g.F < mouseRow && mouseRow <= y + g.F))
            continue;
        const WaveformPen& pen = (g.L == 2 && multicolour) ? (i == 0 ? theme->channel0 : theme->channel1)
                                                            : theme->selectedWave;
        SetWaveformPen(context, pen);
        StrokeFrame(context, g.DL, g.DR - 1, y - g.F + 1, y + g.F - 2);
    }
}

void KRWaveformView::DrawEmptyView(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    const int32_t u = RoundHalfAwayFromZero(1.077f * g.duy);
    // The block's gaps are fixed by the first empty paint of the process.
    static const int32_t gap = u / 4;
    // Three lines and two gaps: duy = 16 gives u = 17, a gap of 4 and a block of 59 rows, so the
    // message needs a view at least 118 high.
    static const int32_t block = 3 * u + 2 * gap;
    PushFont(context, theme->messageFont);
    SetTextColour(context, WaveColour(160, 160, 160));
    if (2 * block <= g.H) {
        float w2 = 0, h2 = 0;
        Measure(context, theme->messageLine2, &w2, &h2);
        // The second line stands for all three in the width test: the message appears if that line
        // fills at most half the view. Each line is then centred by its own width.
        if (2 * w2 <= float(g.W)) {
            int32_t y = (g.H - block) / 2;
            for (const char* line : {theme->messageLine1, theme->messageLine2, theme->messageLine3}) {
                float w = 0, h = 0;
                Measure(context, line, &w, &h);
                DrawTextAt(context, line, float(int32_t((float(g.W) - w) / 2)), float(y), true);
                y += u + gap;
            }
        }
    }
    PopFont(context);
}
