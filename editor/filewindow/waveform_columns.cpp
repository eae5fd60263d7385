// The waveform's columns: one vertical segment per pixel column from its
// highest to its lowest value, collected into segment buffers and stroked
// once per column range with one pen; the part beyond full scale in red.
// Then the markers over the whole height: beat marks, bookmarks, regions and
// edit markers.

#include "audio/stream/sound_source.h"
#include "core/formats/rounding.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"

#include "core/settings/settings_store.h"
#include "platform/graphics/canvas.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

LGuiSolidBrush Brush(const LGuiColor& c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

void FillBrush(LPaintContext& context, const LGuiColor& c, float x, float y, float w, float h)
{
    context.FillRectRGBA(c.rgb.red, c.rgb.green, c.rgb.blue, 255, x, y, w, h);
}

// Frames the pixels from the smaller to the larger corner, the larger one excluded, with corners
// in either order. For a 10 and b 20 the rectangle starts at 10.5 and is 9 wide, so a line one
// pixel wide covers columns 10 to 19 sharply.
void StrokeFrame(LPaintContext& context, int a, int b, int c, int d)
{
    if (!context.canvas)
        return;
    const double w = std::abs(b - a) - 1, h = std::abs(d - c) - 1;
    context.canvas->StrokeRect({std::min(a, b) + 0.5, std::min(c, d) + 0.5, w, h});
}

} // namespace

// Each column needs two points and one count: 800 columns make 1600 points and 800 counts. A
// buffer that is large enough keeps its size and contents; one that grows is wiped, so call this
// before collecting segments.
void KRWaveformView::EnsureColumnBuffers(int32_t columns)
{
    const size_t n = size_t(std::max(columns, 0)) * 2;
    auto grow = [n](std::vector<LPoint>& buffer) {
        if (buffer.size() < n)
            buffer.assign(n, LPoint());
    };
    grow(segmentsMain);
    if (segmentCounts.size() < n / 2)
        segmentCounts.assign(n / 2, 0);
    if (multicolour) {
        grow(segmentsChannel0);
        grow(segmentsChannel1);
    }
}

void KRWaveformView::AddSegment(int32_t x, int32_t y1, int32_t y2)
{
    // One segment per column drawn: the buffers hold two points per column of
    // the audio, so no column is dropped however wide the view is.
    if (size_t(2 * segmentCount + 1) >= segmentsMain.size() || size_t(segmentCount) >= segmentCounts.size())
        return;
    // Segment k lies at 2k and 2k + 1; StrokeSegments relies on the segments being packed from the
    // start.
    segmentsMain[size_t(2 * segmentCount)] = {x, y1};
    segmentsMain[size_t(2 * segmentCount + 1)] = {x, y2};
    segmentCounts[size_t(segmentCount)] = 2;
    ++segmentCount;
}

// Strokes the first segmentCount segments of the buffer as one path. The count is left as it is,
// so StrokeRange can stroke several buffers filled in step; the caller sets it back to 0.
void KRWaveformView::StrokeSegments(LPaintContext& context, const std::vector<LPoint>& buffer,
                                    const WaveformPen& pen)
{
    if (segmentCount <= 0 || !context.canvas)
        return;
    SetWaveformPen(context, pen);
    const double o = context.exactCoordinates ? 0.0 : 0.5;
    platform::Canvas& c = *context.canvas;
    c.BeginPath();
    size_t at = 0;
    for (int32_t k = 0; k < segmentCount && k < int32_t(segmentCounts.size()); ++k) {
        const size_t points = size_t(segmentCounts[size_t(k)]);
        if (at + points > buffer.size())
            break;
        for (size_t p = 0; p < points; ++p) {
            const LPoint& q = buffer[at + p];
            if (p == 0)
                c.MoveTo(q.x + o, q.y + o);
            else
                c.LineTo(q.x + o, q.y + o);
        }
        at += points;
    }
    c.Stroke();
    ++segmentStrokes;
}

const WaveformPen& KRWaveformView::MainPen(int32_t lane, bool selected) const
{
    if (IsVariantQwaiOn() && channelDisplayMode == 2 && ChannelMuted(lane))
        return selected ? theme->mutedSelectedWave : theme->mutedWave;
    return selected ? theme->selectedWave : theme->wave;
}

// Turns the high and low value of one column into a segment, or draws the part beyond full scale
// at once. Within full scale it only collects, and the caller must stroke the buffer later. A null
// context leaves out the direct lines but still collects; a null pen means the normal or selected
// wave pen.
void KRWaveformView::DrawColumn(LPaintContext* context, int32_t dataColumn, int32_t drawColumn, int32_t lane,
                                int32_t centre, int32_t laneTop, int32_t laneBottom, bool selected,
                                const WaveformPen* pen)
{
    // A lane without arrays of its own uses the last ones. With no arrays, size() - 1 would wrap
    // round to a huge index, which DrawColumnRange prevents by returning early.
    const size_t a = std::min(size_t(lane), upperColumns.size() - 1);
    const float M = upperColumns[a][size_t(dataColumn)];
    const float m = lowerColumns[a][size_t(dataColumn)];
    const int32_t top = centre - AmplitudeOffset(M);
    // The extra 1 gives a column with equal high and low a segment one pixel long, so silence
    // still shows as a line.
    const int32_t bottom = centre + 1 - AmplitudeOffset(m);
    if (!overview) {
        if (M > 1.0f)
            aboveFullScale = 1;
        if (m < -1.0f)
            belowFullScale = 1;
    }
    if (M <= 1.0f && m >= -1.0f) {
        AddSegment(drawColumn, top, bottom);
        return;
    }
    const WaveformPen& P = pen ? *pen : (selected ? theme->selectedWave : theme->wave);
    const int32_t x = dataColumn;
    // Over on both sides: three direct lines fill the column, so no segment is added.
    if (M > 1.0f && m < -1.0f) {
        if (context) {
            SetWaveformPen(*context, theme->overRange);
            context->DrawLine(x, top, x, laneTop);
            context->DrawLine(x, laneBottom, x, bottom);
            SetWaveformPen(*context, P);
            context->DrawLine(x, laneTop, x, laneBottom);
        }
    } else if (M > 1.0f) {
        // With a high of 1.2 and a low of -0.5, the over-range pen draws from top to laneTop, the
        // wave pen from laneTop to centre, and the segment adds centre to bottom.
        if (context) {
            SetWaveformPen(*context, theme->overRange);
            context->DrawLine(x, top, x, laneTop);
            SetWaveformPen(*context, P);
            context->DrawLine(x, laneTop, x, centre);
        }
        AddSegment(drawColumn, centre, bottom);
    } else {
        if (context) {
            SetWaveformPen(*context, theme->overRange);
            context->DrawLine(x, laneBottom, x, bottom);
            SetWaveformPen(*context, P);
            context->DrawLine(x, centre, x, laneBottom);
        }
        AddSegment(drawColumn, top, centre);
    }
}

// Fills one slot in the channel buffers, and in display mode 0 also in the main buffer. The
// buffers share segmentCount, so one slot number stands for the same column in all three.
void KRWaveformView::AddMulticolourColumn(int32_t dataColumn, int32_t drawColumn, int32_t lane, int32_t centre)
{
    const WaveformPaintGeometry& g = geometry;
    const int channels = std::max<int>(cutList.GetChannels(), 1);
    // k is the divisor for stacked lanes: with g.H 400, headroom 1 and zoom 1, a value of 0.5
    // gives 100 pixels for k 1 and 50 for k 2.
    auto offset = [&](float v, int k) {
        return RoundHalfAwayFromZero(float(g.H) * (v / headroom) * zoom / float(2 * k));
    };
    auto value = [&](const std::vector<std::vector<float>>& arrays, size_t i) {
        // A missing channel reads as 0 and gives a flat line at the centre.
        return i < arrays.size() ? arrays[i][size_t(dataColumn)] : 0.0f;
    };
    const size_t slot = size_t(segmentCount);
    if (2 * slot + 1 >= segmentsChannel0.size() || 2 * slot + 1 >= segmentsChannel1.size() ||
        2 * slot + 1 >= segmentsMain.size() || slot >= segmentCounts.size())
        return;
    auto put = [&](std::vector<LPoint>& buffer, int32_t y1, int32_t y2) {
        buffer[2 * slot] = {drawColumn, y1};
        buffer[2 * slot + 1] = {drawColumn, y2};
    };
    if (channelDisplayMode == 0) {
        const int32_t top0 = centre - offset(value(upperColumns, 0), 1);
        const int32_t bottom0 = centre + 1 - offset(value(lowerColumns, 0), 1);
        const int32_t top1 = centre - offset(value(upperColumns, 1), 1);
        const int32_t bottom1 = centre + 1 - offset(value(lowerColumns, 1), 1);
        put(segmentsChannel0, top0, bottom0);
        // The main buffer gets the part both channels cover: 80 to 121 and 90 to 111 give 90 to
        // 111. StrokeRange draws it last, over the two channel colours.
        put(segmentsMain, std::max(top0, top1), std::min(bottom0, bottom1));
        put(segmentsChannel1, top1, bottom1);
    } else if (channelDisplayMode == 2) {
        const int k = channels;
        if (lane == 0)
            put(segmentsChannel0, centre - offset(value(upperColumns, 0), k),
                centre + 1 - offset(value(lowerColumns, 0), k));
        else if (lane == 1)
            put(segmentsChannel1, centre - offset(value(upperColumns, 1), k),
                centre + 1 - offset(value(lowerColumns, 1), k));
    } else {
        const int k = channels >= 3 ? channels : 1;
        // Both halves read array 0: its highs rise from the centre in the channel 0 buffer, its
        // lows fall from it in the channel 1 buffer.
        put(segmentsChannel0, centre - offset(value(upperColumns, 0), k), centre);
        put(segmentsChannel1, centre, centre + 1 - offset(value(lowerColumns, 0), k));
    }
    segmentCounts[slot] = 2;
    ++segmentCount;
}

void KRWaveformView::GetClipTypeColours(LGuiColor* normal, LGuiColor* selected, uint16_t segmentId)
{
    const ClipTypeColours* pair = &theme->clipTypes[kClipTableDefault][0];
    if (clipTypeColouring)
        pair = &theme->clipTypes[ClipTypeTableOf(GetSegmentClipType(segmentId))][0];
    *normal = pair->base;
    *selected = pair->tint;
}

// Strokes what was collected for one range and empties the buffers by setting the count to 0. The
// overview's pens come first, then an inactive lane's, then the plain or per-channel ones.
void KRWaveformView::StrokeRange(LPaintContext& context, int32_t lane, int32_t first, int32_t end, bool selected)
{
    const WaveformPaintGeometry& g = geometry;
    if (overview) {
        // A range reaching past either window edge counts wholly as outside, so a range to be
        // shown half and half has to come in two calls.
        const bool outside = first < g.windowLeft || g.windowRight < end;
        const WaveformPen& pen = outside ? (selected ? theme->outsideSelectedWave : theme->outsideWave)
                                         : (selected ? theme->selectedWave : theme->wave);
        StrokeSegments(context, segmentsMain, pen);
    } else if (LaneInactive(lane)) {
        StrokeSegments(context, segmentsMain, theme->mutedWave);
    } else if (!multicolour) {
        StrokeSegments(context, segmentsMain, MainPen(lane, selected));
    } else {
        const bool qwai = IsVariantQwaiOn();
        auto channelPen = [&](int channel, const WaveformPen& normal, const WaveformPen& chosen) -> const WaveformPen& {
            (void)normal;
            // The mute is looked up by channel, not by lane, so it also shows where both channels
            // share one lane.
            if (qwai && ChannelMuted(channel))
                return selected ? theme->mutedSelectedWave : theme->mutedWave;
            return chosen;
        };
        // In mode 2 lanes 0 and 1 each filled one channel buffer; the other may still hold points
        // from elsewhere and must not be stroked.
        if (!(channelDisplayMode == 2 && lane == 1))
            StrokeSegments(context, segmentsChannel0,
                           channelPen(0, theme->channel0, selected ? theme->channel0Selected : theme->channel0));
        if (!(channelDisplayMode == 2 && lane == 0))
            StrokeSegments(context, segmentsChannel1,
                           channelPen(1, theme->channel1, selected ? theme->channel1Selected : theme->channel1));
        if (channelDisplayMode == 0)
            StrokeSegments(context, segmentsMain, selected ? theme->selectedWave : theme->wave);
    }
    segmentCount = 0;
}

// Draws columns a up to but not including b of one lane. With clip type colouring it walks the
// segments and strokes after each one it draws, as each may have its own colour; otherwise it
// collects the whole range and leaves the pens to StrokeRange.
void KRWaveformView::DrawColumnRange(LPaintContext& context, int32_t lane, int32_t a, int32_t b, int32_t centre,
                                     int32_t laneTop, int32_t laneBottom, bool selected)
{
    const WaveformPaintGeometry& g = geometry;
    if (upperColumns.empty() || lowerColumns.empty())
        return;
    const int32_t arrayEntries = int32_t(std::min(upperColumns[0].size(), lowerColumns[0].size()));
    const int32_t first = std::max(a, g.DL);
    // b is clipped to the geometry and to the shorter array, so x stays inside both first arrays
    // below.
    const int32_t end = std::min({b, g.DR, g.W - 1, arrayEntries});
    if (first >= end)
        return;
    segmentCount = 0;
    if (clipTypeColouring) {
        const auto& segments = cutList.GetSegments();
        if (segments.empty())
            return;
        const LSoundTime s0 = ColumnToSample(first), s1 = ColumnToSample(end);
        LGuiColor normalDefault = theme->clipTypes[kClipTableDefault][0].base;
        LGuiColor selectedDefault = theme->clipTypes[kClipTableDefault][0].tint;
        LGuiColor currentNormal = normalDefault, currentSelected = selectedDefault;
        GetClipTypeColours(&currentNormal, &currentSelected, currentSegmentId);
        const bool inactive = !overview && LaneInactive(lane);
        const bool muted = ChannelMuted(lane);
        // At 256 samples or more per column, clip edges follow the stored boundary columns that
        // DrawEditMarkers draws at, so colour and line meet. For 800 columns this starts at 204800
        // samples.
        const bool snapping = visibleLength >= 256 * int64_t(columnCount);
        // Moves forward only, which needs segmentBoundaries in ascending position.
        auto marker = segmentBoundaries.begin();
        // The start of a segment is the sum of the lengths before it, so p must advance past
        // skipped segments too.
        LSoundTime p = 0;
        int previousId = -1;
        LGuiColor normal = normalDefault, chosen = selectedDefault;
        for (const auto& segment : segments) {
            if (p >= s1)
                break;
            const LSoundTime segmentEnd = p + segment.length;
            if (segmentEnd < s0) {
                p = segmentEnd;
                continue;
            }
            int32_t c0 = p >= s0 ? SampleToColumn(p) : first;
            int32_t c1 = segmentEnd <= s1 ? SampleToColumn(segmentEnd) : end;
            if (snapping) {
                while (marker != segmentBoundaries.end() && marker->first < p)
                    ++marker;
                // A stored column up to 3 away replaces the computed one: 102 replaces 100, while
                // 105 is ignored.
                if (marker != segmentBoundaries.end() && marker->first == p && marker->second >= 0 &&
                    marker->second < g.W && std::abs(marker->second - c0) <= 3)
                    c0 = marker->second;
                auto last = marker;
                while (last != segmentBoundaries.end() && last->first < segmentEnd)
                    ++last;
                if (last != segmentBoundaries.end() && last->first == segmentEnd && last->second > 0 &&
                    last->second <= g.W && std::abs(last->second - c1) <= 3)
                    c1 = last->second;
            }
            // Clamped after snapping, since a stored column may lie outside the range.
            c0 = std::max(c0, first);
            c1 = std::min(c1, end);
            if (c0 < c1) {
                if (segment.id == currentSegmentId) {
                    normal = currentNormal;
                    chosen = currentSelected;
                } else if (int(segment.id) != previousId) {
                    // Skipped when the id repeats, so a run of pieces with one id needs a single
                    // lookup.
                    GetClipTypeColours(&normal, &chosen, segment.id);
                }
                previousId = segment.id;
                WaveformPen clipPen;
                clipPen.colour = selected ? chosen : normal;
                for (int32_t x = c0; x < c1; ++x)
                    DrawColumn(&context, x, x, lane, centre, laneTop, laneBottom, selected, &clipPen);
                const WaveformPen* strokePen = &clipPen;
                if (!overview) {
                    if (inactive)
                        strokePen = &theme->mutedWave;
                    else if (IsVariantQwaiOn() && channelDisplayMode == 2 && muted)
                        strokePen = selected ? &theme->mutedSelectedWave : &theme->mutedWave;
                }
                StrokeSegments(context, segmentsMain, *strokePen);
                segmentCount = 0;
            }
            p = segmentEnd;
        }
        return;
    }
    // StrokeRange strokes segmentsMain for an inactive lane, so its columns must be collected
    // there even in multicolour.
    const bool plain = !multicolour || LaneInactive(lane);
    for (int32_t x = first; x < end; ++x) {
        if (plain)
            DrawColumn(&context, x, x, lane, centre, laneTop, laneBottom, selected, nullptr);
        else
            AddMulticolourColumn(x, x, lane, centre);
    }
    StrokeRange(context, lane, first, end, selected);
}

void KRWaveformView::DrawMarkers(LPaintContext& context)
{
    // The order sets what lies on top where they meet: edit markers cover regions, regions cover
    // bookmarks, and those cover beat marks.
    DrawBeatMarks(context);
    DrawBookmarks(context);
    DrawRegions(context);
    DrawEditMarkers(context);
}

void KRWaveformView::DrawBeatMarks(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    if (overview || !showBeatMarks || beatMarks.empty())
        return;
    const int32_t a = RoundHalfAwayFromZero(0.5f * g.dux), b = RoundHalfAwayFromZero(0.35f * g.duy);
    // With g.dux 10, a is 5 and the gap is 8 + 5 = 13, so the triangles, 10 wide, stay apart.
    const int32_t gap = RoundHalfAwayFromZero(0.8f * g.dux) + a;
    // Lines are added below 500 rounded samples per column: 399000 samples over 800 columns give
    // 499 and lines, 400000 give 500 and triangles alone.
    const bool dense = columnCount <= 0 || (visibleLength + columnCount / 2) / columnCount < 500;
    // Starts far to the left, so that in a view at least one gap wide the first mark is not
    // dropped as too close; it then moves only with marks that are drawn.
    int32_t last = -g.W;
    for (LSoundTime position : beatMarks) {
        const int32_t x = SampleToColumn(position);
        if (x < 0 || x > g.W || std::abs(last - x) < gap)
            continue;
        if (dense) {
            SetWaveformPen(context, theme->beatLine);
            context.DrawLine(x, 6, x, g.H);
        }
        context.FillTriangle(Brush(theme->beatTriangleBrush), x, b, x - a, 0, x + a, 0);
        last = x;
    }
}

void KRWaveformView::DrawBookmarks(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    const int64_t r = SoundReady() ? cutList.GetRate() : 44100;
    const int32_t a = RoundHalfAwayFromZero(0.5f * g.dux), b = RoundHalfAwayFromZero(0.35f * g.duy),
                  c = RoundHalfAwayFromZero(0.82f * g.duy);
    const int32_t q = RoundHalfAwayFromZero(0.375f * g.duy);
    const LSoundTime length = cutList.GetLength();
    for (const WaveformBookmark& mark : bookmarks) {
        const LSoundTime sample = MillisecondsToFrames(mark.milliseconds, int32_t(r));
        const int32_t x = visibleLength > 0 ? SampleToColumn(sample) : 0;
        if (x < 0 || x > g.W)
            continue;
        int32_t o = 0;
        // In the overview a mark inside the shown window moves in by q at top and bottom, unless
        // the window covers the whole sound and the mouse is elsewhere.
        if (overview && showWindow && (!(overviewStart == 0 && overviewEnd == length) || mouseInside) &&
            g.windowLeft <= x && x <= g.windowRight)
            o = q;
        char label[16];
        std::snprintf(label, sizeof label, "%d", mark.number);
        float twf = 0, thf = 0;
        const float box[4] = {0, 0, 2147483648.0f, 2147483648.0f};
        // Numbers below 100 are measured as 99, so their flags are equally wide; longer ones get
        // the width of their own label.
        context.MeasureText(&twf, &thf, mark.number < 100 ? "99" : label, box,
                            LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
        const int32_t tw = int32_t(std::ceil(twf));
        if (clipTypeColouring) {
            WaveformPen pen;
            pen.dashed = 1;
            pen.colour = WaveColour(197, 252, 250);
            SetWaveformPen(context, pen);
        } else {
            SetWaveformPen(context, theme->bookmarkLine);
        }
        context.DrawLine(x, 6, x, g.H - 6);
        const int32_t bw = a + tw;
        // Keeps the flag inside the right edge: with g.W 800, bw 20 and x 795 it starts at 779.
        const int32_t bx = std::min(x, g.W - bw - 1);
        FillBrush(context, theme->bookmarkFlagBrush, float(bx), float(g.H - (o + c)), float(bw), float(c));
        SetWaveformPen(context, theme->bookmarkBoxEdge);
        const int32_t top = g.H - c - o, bottom = g.H - o - 1, right = bx + bw - 1;
        context.DrawLine(bx, top, right, top);
        context.DrawLine(right, top, right, bottom);
        context.DrawLine(right, bottom, bx, bottom);
        context.DrawLine(bx, bottom, bx, top);
        context.FillTriangle(Brush(theme->bookmarkFlagBrush), x, o + b, x - a, o, x + a, o);
        // The font is put back at the end of the turn, so the next label is again measured with
        // the context's own font.
        context.savedFont = context.font;
        context.font = theme->bookmarkFont;
        context.textColour = LGuiColorAlpha{LRGBColor::FromBytes(0, 0, 0), 255};
        context.DrawText(label, 0, 0, 0, 0, false, float(bx + 3), float(g.H + 2 - c - o), 2147483648.0f,
                         2147483648.0f);
        context.font = context.savedFont;
    }
}

void KRWaveformView::DrawRegions(LPaintContext& context)
{
    const WaveformPaintGeometry& g = geometry;
    const int32_t a = RoundHalfAwayFromZero(0.5f * g.dux), e = RoundHalfAwayFromZero(0.2f * g.duy),
                  q = RoundHalfAwayFromZero(0.375f * g.duy);
    const int32_t t = RoundHalfAwayFromZero(1.077f * g.duy);
    const LSoundTime length = cutList.GetLength();
    const int32_t dirtyHeight = g.dirtyBottom - g.dirtyTop;
    for (const WaveformRegion& region : regions) {
        SetWaveformPen(context,
                       region.selected || region.startHovered ? theme->activeRegionEdge : theme->regionEdge);
        context.DrawLine(region.startColumn, 0, region.startColumn, dirtyHeight);
        SetWaveformPen(context, region.selected || region.endHovered ? theme->activeRegionEdge : theme->regionEdge);
        context.DrawLine(region.endColumn, 0, region.endColumn, dirtyHeight);
        if (!overview) {
            auto fill = [&](const LRectangle& r, const LGuiColor& c) {
                FillBrush(context, c, float(r.left), float(r.top), float(r.Width()), float(r.Height()));
            };
            fill(region.bar, region.selected ? region.SelectedBody() : region.Body());
            fill(region.startHandle,
                 region.selected || region.startHovered ? region.ActiveHandle() : region.Handle());
            fill(region.endHandle,
                 region.selected || region.endHovered ? region.ActiveHandle() : region.Handle());
            WaveformPen black;
            black.colour = WaveColour(0, 0, 0);
            SetWaveformPen(context, black);
            const int32_t handleWidth = region.startHandle.Width();
            StrokeFrame(context, region.startColumn, region.endColumn, 0, region.bar.Height());
            StrokeFrame(context, region.startColumn, region.startColumn + handleWidth, 0,
                        region.startHandle.Height());
            StrokeFrame(context, region.endColumn - region.endHandle.Width(), region.endColumn, 0,
                        region.endHandle.Height());
            // Held inside the view, so a region that starts off screen still shows its name: a bar
            // from -50 with a 5 gives x0 0. A bar too narrow for the insets gets no text.
            const int32_t x0 = std::max(region.bar.left + a, 0), x1 = std::min(region.bar.right - a, g.W);
            if (x0 < x1) {
                context.savedFont = context.font;
                context.font = theme->messageFont;
                const bool light = region.selected || hoveredRegion == &region;
                context.textColour = LGuiColorAlpha{light ? LRGBColor::FromBytes(255, 255, 255)
                                                          : LRGBColor::FromBytes(0, 0, 0),
                                                    255};
                const int32_t bh = region.bar.Height();
                // Centres the name vertically, with one pixel more above it for an odd bar height:
                // bh 21 and t 15 give 1 + 3 = 4.
                context.DrawText(region.name.c_str(), 0, 0, 0, 3, true, float(x0), float(bh % 2 + (bh - t) / 2),
                                 float(x1 - x0), float(bh));
                context.font = context.savedFont;
            }
        } else {
            const int32_t wl = g.windowLeft, wr = g.windowRight;
            const bool shown = showWindow && !(overviewStart == 0 && overviewEnd == length) &&
                               std::max(wl, region.startColumn) < std::min(wr, region.endColumn);
            FillBrush(context, region.Body(), float(region.startColumn), 0,
                      float(region.endColumn - region.startColumn), float(e));
            if (shown) {
                // A second strip covers just the overlap: region 100 to 300 and window 200 to 400
                // give 200 to 300.
                const int32_t l = std::max(wl, region.startColumn), r = std::min(wr, region.endColumn);
                FillBrush(context, region.Body(), float(l), float(q + 1), float(r - l), float(e));
            }
        }
    }
}

bool KRWaveformView::DrawEditMarker(LPaintContext& context, int32_t x)
{
    const WaveformPaintGeometry& g = geometry;
    // The last column gets no line, which also leaves out a sound's end when it falls there.
    if (x == g.W - 1)
        return false;
    SetWaveformPen(context, g.SL < x && x < g.SR ? theme->editMarkerInSelection : theme->editMarker);
    context.DrawLine(x, 0, x, g.dirtyBottom - g.dirtyTop);
    return true;
}

void KRWaveformView::DrawEditMarkers(LPaintContext& context)
{
    if (!showEditMarkers)
        return;
    if (visibleLength < 256 * int64_t(columnCount)) {
        // Adds up the lengths to place a line at each segment's end, computed afresh; from 256
        // samples per column the stored columns are used, the same ones DrawColumnRange snaps to.
        LSoundTime p = 0;
        for (const auto& segment : cutList.GetSegments()) {
            DrawEditMarker(context, visibleLength > 0 ? SampleToColumn(p + segment.length) : 0);
            p += segment.length;
        }
    } else {
        for (const auto& entry : segmentBoundaries)
            DrawEditMarker(context, entry.second);
    }
}
