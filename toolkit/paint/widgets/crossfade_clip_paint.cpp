// Painting of the crossfade clip views and the peak cache behind their
// waveform.

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/channel_convert.h"
#include "platform/graphics/canvas.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// FillSpan reads just the colour, since it fills rectangles instead of stroking; width and dash
// matter to SelectPen.
struct Pen
{
    bool dashed;
    uint8_t r, g, b;
    int width;
};

constexpr Pen kFadeOutlinePen{false, 255, 255, 153, 2};
constexpr Pen kOwnFadePen{false, 34, 177, 159, 1};
constexpr Pen kOverlapPen{false, 94, 237, 219, 1};
constexpr Pen kOutsidePen{false, 64, 64, 64, 1};
constexpr Pen kBackgroundPen{false, 0, 0, 0, 1};
constexpr Pen kBeatPen{true, 255, 157, 66, 1};
constexpr Pen kGapPen{false, 0, 0, 255, 2};
constexpr Pen kPlayCursorPen{false, 255, 0, 0, 2};

// Samples above +24 dB saturate the record.
constexpr float kPeakCeiling = 15.848932f;
// Neighbouring columns whose right one lies this close to the wave's right
// edge do not tell the frames per column.
constexpr float kEdgeEpsilon = 1.19e-7f;

void SelectPen(LPaintContext& c, const Pen& pen)
{
    if (!c.canvas)
        return;
    c.canvas->SetStrokeColour(platform::Colour{pen.r / 255.0, pen.g / 255.0, pen.b / 255.0, 1.0});
    c.canvas->SetLineWidth(pen.width);
    static const double kDash[] = {3, 2};
    c.canvas->SetLineDash(0, pen.dashed ? kDash : nullptr, pen.dashed ? 2 : 0);
}

void FillBlack(LPaintContext& c, float x, float y, float w, float h)
{
    c.FillRect(LGuiSolidBrush(LGuiColorAlpha{{0, 0, 0}, 255}), x, y, w, h);
}

// One pixel column of rows int(y1) up to int(y2), in the pen's colour: a
// one-pixel span still shows, where a line of no length would not.
void FillSpan(LPaintContext& c, const Pen& pen, int x, float y1, float y2)
{
    // Both edges are cut to whole rows the same way, so spans that share an edge neither overlap
    // nor leave a gap: 10.2 to 15.6 fills rows 10 to 14, and 15.6 to 20 fills rows 15 to 19.
    const int top = int(y1);
    const int bottom = int(y2);
    if (bottom <= top)
        return;
    const LGuiColorAlpha colour{{uint16_t(pen.r << 8), uint16_t(pen.g << 8), uint16_t(pen.b << 8)}, 255};
    c.FillRect(LGuiSolidBrush(colour), float(x), float(top), 1, float(bottom - top));
}

// Level of one sample on one side of the zero line. The caller passes v for the positive half and
// -v for the negative one, so at least one of the two gives zero.
uint16_t EncodeSample(float v)
{
    // Written as a negated test so that NaN gives zero as well.
    if (!(v > 0))
        return 0;
    if (v > kPeakCeiling)
        return 65535;
    return EncodePeakLevel(v);
}

} // namespace

// ---- the peak cache ----

const LPeakEntry* LCrossfadePeakCache::Find(LSoundTime frame) const
{
    // An empty cache or a frame before the first record is a miss. The test also keeps a zero
    // divisor out of the index below.
    if (framesPerRecord < 1 || count < 1 || frame < first)
        return nullptr;
    const int64_t index = (frame - first) / framesPerRecord;
    // Never past the filled records nor the buffer.
    if (index >= std::min<int64_t>(count, int64_t(records.size())))
        return nullptr;
    return &records[size_t(index)];
}

// Replaces the whole cache with records of n frames starting at first. The buffer keeps its size,
// which sets how many records fit. The key fields are written before the early exits, so a fill
// that finds nothing leaves the new key with a count of zero, and Find then misses.
void KRFadeOutClipView::FillPeakCache(LSoundTime first, LSoundTime n, int mode)
{
    LCrossfadePeakCache& cache = peakCache;
    cache.first = first;
    cache.framesPerRecord = n;
    cache.mode = mode;
    cache.count = 0;
    ++cache.fills;
    std::fill(cache.records.begin(), cache.records.end(), LPeakEntry());
    if (!sound || n < 1)
        return;
    const int64_t capacity = int64_t(cache.records.size());
    if (mode == LCrossfadePeakCache::kPeakFiles) {
        peakReader.SetList(sound);
        peakReader.SetMergeChannels(true);
        peakReader.SetApplyGains(true); // as the computed peaks, which hear the gains
        // The reader is asked for capacity columns over capacity * n frames, so one column is one
        // record of n frames.
        peakReader.SetColumns(capacity * n, capacity);
        peakReader.Seek(first);
        LPeakEntry* out = cache.records.data();
        while (peakReader.ColumnsLeft() > 0) {
            // The growth of the column counter tells how far the output moves. A pass that gives
            // neither records nor columns ends the loop, which would otherwise spin.
            const int64_t before = peakReader.ColumnsProduced();
            const int64_t records = peakReader.Read(out);
            out += peakReader.ColumnsProduced() - before;
            if (records == 0 && peakReader.ColumnsProduced() == before)
                break;
        }
        cache.count = std::min(peakReader.ColumnsProduced(), capacity);
        return;
    }
    // Computed peaks: the cut list is rendered as one channel, and a record keeps the highest
    // level above and below zero among its n frames.
    LSoundSource clip;
    CreateCutListSource(clip, *sound);
    LSoundSource mono;
    ChannelConvertProcess(1).CreateStream(mono, clip);
    if (!mono.Get())
        return;
    mono->Seek(first);
    const LSoundTime end = std::min(first + capacity * n, mono->GetLength());
    std::vector<float> block(8192);
    LSoundTime at = first;
    int64_t inRecord = 0;
    LPeakEntry* record = cache.records.data();
    while (at < end) {
        const LSoundTime take = std::min<LSoundTime>(8192, end - at);
        mono->Read(block.data(), take);
        for (LSoundTime i = 0; i < take; ++i) {
            const float v = block[size_t(i)];
            record->positive = std::max(record->positive, EncodeSample(v));
            record->negative = std::max(record->negative, EncodeSample(-v));
            if (++inRecord == n) {
                inRecord = 0;
                ++record;
                ++cache.count;
            }
        }
        at += take;
    }
    // A last record that got fewer than n frames counts too: 250 remaining frames at n = 100 give
    // three records, the third from 50 frames.
    if (inRecord > 0)
        ++cache.count;
}

// On a miss the cache is refilled from the asked frame with the same record size and mode.
// DrawWave goes left to right, so one fill serves the columns that follow until the buffer runs
// out. The second lookup can still fail, for instance past the end of the sound.
const LPeakEntry* KRFadeOutClipView::LookUpPeak(LSoundTime frame)
{
    if (const LPeakEntry* e = peakCache.Find(frame))
        return e;
    if (peakCache.framesPerRecord < 1 || peakCache.mode == LCrossfadePeakCache::kNone)
        return nullptr;
    FillPeakCache(frame, peakCache.framesPerRecord, peakCache.mode);
    return peakCache.Find(frame);
}

// Takes the frames per pixel from the first usable pair of neighbouring columns and refills the
// cache when that number or the mode has changed. The start is not compared, because LookUpPeak
// moves the cache when a frame is outside it.
void KRFadeOutClipView::CheckPeakCache()
{
    for (float x = waveRect.x1; x + 1 < waveRect.x2; x += 1) {
        if (std::fabs(x + 1 - waveRect.x2) <= kEdgeEpsilon)
            break;
        const LSoundTime a = FrameAtX(x);
        const LSoundTime b = FrameAtX(x + 1);
        // Columns in the padding before the clip give frames of zero or less and are passed over.
        if (a > 0 && b > a) {
            const LSoundTime n = b - a;
            const int mode = n < kCrossfadePeakFileFrames ? LCrossfadePeakCache::kComputed
                                                          : LCrossfadePeakCache::kPeakFiles;
            if (mode == peakCache.mode && n == peakCache.framesPerRecord)
                return;
            FillPeakCache(a, n, mode);
            return;
        }
    }
}

// ---- painting ----

void KRFadeOutClipView::ComputeLayout()
{
    // The rectangles build on each other from the bottom up: the text strip, the frame above it,
    // then the wave area inset in the frame. The 1.25 is also the text size in DrawStrip, so the
    // two must change together.
    const float vu08 = float(UnitsToPixelsY(0.8f));
    const float vu125 = float(UnitsToPixelsY(1.25f));
    const float vu15 = float(UnitsToPixelsY(1.5f));
    const float vu06 = float(UnitsToPixelsY(0.6f));
    const float hu06 = float(UnitsToPixelsX(0.6f));
    stripRect = {bounds.x1, bounds.y2 - (vu08 + vu125), bounds.x2, bounds.y2};
    frameRect = {bounds.x1 + vu15, bounds.y1 + vu06, bounds.x2 - vu15, stripRect.y1};
    waveRect = {frameRect.x1 + hu06, frameRect.y1 + vu06, frameRect.x2 - hu06, frameRect.y2 - vu06};
    layoutDirty = false;
}

// The layers go from back to front: black surround, wave, beat lines, fade outline, gap marker,
// play cursor, text. DrawWave must come before the outline, because it fills its columns opaquely
// and also lays out the shapes that DrawOwnShape reads.
void KRFadeOutClipView::Paint(LPaintContext& c)
{
    if (bounds.Width() <= 0 || !c.canvas)
        return;
    if (layoutDirty)
        ComputeLayout();
    c.canvas->SaveState();
    // The context keeps its own antialias flag beside the canvas, so both are switched off for the
    // whole-pixel drawing and both are restored at the end.
    const bool aa = c.canvas->Antialias();
    c.canvas->SetAntialias(false);
    c.antialias = false;
    FillFrame(c);
    FillBlack(c, bounds.x1, stripRect.y1 - 1, bounds.Width() + 1, stripRect.Height() + 1 + 1);
    DrawWave(c);
    DrawBeats(c);
    DrawOwnShape(c);
    DrawGapMarker(c);
    if (playCursor != -1) {
        SelectPen(c, kPlayCursorPen);
        const int x = int(TimeToX(FramesToMs(playCursor)));
        c.DrawLine(x, int(waveRect.y1), x, int(waveRect.y2));
    }
    DrawStrip(c);
    c.canvas->SetAntialias(aa);
    c.antialias = aa;
    c.canvas->RestoreState();
}

void KRFadeOutClipView::FillFrame(LPaintContext& c)
{
    const LViewBox& v = bounds;
    const LViewBox& w = waveRect;
    // Each band one pixel taller than its height, so no seam shows.
    FillBlack(c, v.x1, v.y1, v.Width(), w.y1 - v.y1 + 1);
    FillBlack(c, v.x1, w.y2, v.Width(), frameRect.y2 - w.y2 + 1);
    FillBlack(c, v.x1, w.y1, w.x1 - v.x1 + 1, w.Height() + 1);
    FillBlack(c, w.x2 - 1, w.y1, v.x2 - w.x2 + 1, w.Height() + 1);
}

void KRFadeOutClipView::DrawWave(LPaintContext& c)
{
    if (!sound)
        return;
    LayoutShapes();
    CheckPeakCache();
    const float height = waveRect.Height();
    const float up = 0.5f * height - 1;
    const float down = height - up;
    const float centre = waveRect.y1 + up;
    const float scale = verticalScale == 0.0f ? 1.0f : verticalScale;
    const LSoundTime clipFrames = sound->GetLength();
    for (float x = waveRect.x1; x <= waveRect.x2; x += 1) {
        const LSoundTime frame = FrameAtX(x);
        // Without a peak the column is one row at the centre, which gives the flat line in the
        // padding and past the clip's end.
        float top = centre;
        float bottom = centre + 1;
        if (frame >= 1) {
            float ap = 0, an = 0;
            if (frame < clipFrames) {
                if (const LPeakEntry* e = LookUpPeak(frame)) {
                    ap = DecodePeakLevel(e->positive);
                    an = DecodePeakLevel(e->negative);
                }
            }
            // A tiny scale saturates the column instead of wrapping its height.
            const auto half = [scale](float a, float room) {
                return float(std::trunc(std::clamp(double(a) * room / scale, 0.0, 65535.0)));
            };
            const float pu = half(ap, up);
            const float pd = half(an, down);
            // With halves of 49 and 51 rows and both peaks at 0.5, pu is 24 and pd is 25: the
            // column starts at row 25 and ends before row 75.
            top = waveRect.y1 + (up - pu);
            bottom = top + pu + pd + 1;
        }
        const int ix = int(x);
        if (top > waveRect.y1)
            FillSpan(c, kBackgroundPen, ix, waveRect.y1, top);
        if (bottom < waveRect.y2)
            FillSpan(c, kBackgroundPen, ix, bottom, waveRect.y2 + 1);
        const Pen* pen = &kOutsidePen;
        // The column is peeled from the outside in. What sticks out of the own shape gets the
        // outside colour, what lies between the two shapes the own fade colour, and the rest the
        // overlap colour if x is in the other shape's span. A column from 10 to 90 with own edges
        // 20 and 80 and other edges 35 and 65 has rows 10-19 and 80-89 outside, 20-34 and 65-79
        // own, and 35-64 overlap.
        if (ownShape->InSpan(x)) {
            const LFadeShape* shapes[] = {ownShape, otherShape};
            for (const LFadeShape* s : shapes) {
                const float upper = s->UpperEdgeAt(x);
                if (upper > top) {
                    FillSpan(c, *pen, ix, top, upper);
                    top = upper;
                }
                const float lower = s->LowerEdgeAt(x);
                if (lower < bottom) {
                    FillSpan(c, *pen, ix, lower, bottom);
                    bottom = lower;
                }
                pen = &kOwnFadePen;
            }
            // Beyond the tip of the other shape its edges meet at the centre, so the loop has
            // already painted the whole column.
            if (bottom <= top)
                continue;
            if (otherShape->InSpan(x))
                pen = &kOverlapPen;
        }
        FillSpan(c, *pen, ix, top, bottom);
    }
}

void KRFadeOutClipView::DrawBeats(LPaintContext& c)
{
    if (beatList.empty())
        return;
    SelectPen(c, kBeatPen);
    const float spacing = float(UnitsToPixelsX(3.0f));
    size_t next = 0;
    LSoundTime previous = 0;
    float lastLine = 0;
    for (float x = waveRect.x1; x <= waveRect.x2 && next < beatList.size(); x += 1) {
        const LSoundTime f = FrameAtX(x);
        while (next < beatList.size() && beatList[next] < previous)
            ++next;
        bool draw = false;
        while (next < beatList.size() && beatList[next] <= f) {
            draw = true;
            ++next;
        }
        // A beat too near the last line is dropped, not moved, as next has already passed it.
        if (draw && previous > 0 && x - lastLine >= spacing) {
            c.DrawLine(int(x), int(waveRect.y1), int(x), int(waveRect.y2));
            lastLine = x;
        }
        previous = f;
    }
}

void KRFadeOutClipView::DrawHandle(LPaintContext& c, LViewBox* rect, float cx, float cy)
{
    const float s = float(UnitsToPixelsY(0.3f));
    *rect = {cx - s, cy - s, cx + s, cy + s};
    const int ix = int(rect->x1);
    const int iy = int(rect->y1);
    const int w = int(rect->Width());
    const int h = int(rect->Height()) + 1;
    c.canvas->SaveState();
    c.canvas->SetLineDash(0, nullptr, 0);
    c.canvas->SetLineWidth(1);
    c.canvas->SetStrokeColour(platform::Colour{0, 0, 0, 1});
    // The half-pixel offset puts the one-pixel stroke on pixel centres. At w = 7 it covers columns
    // 0 to 6, and the white fill below takes 1 to 5.
    c.canvas->StrokeRect(platform::Rect{ix + 0.5, iy + 0.5, double(w - 1), double(h - 1)});
    c.canvas->RestoreState();
    c.FillRect(LGuiSolidBrush(LGuiColorAlpha{{0xFF00, 0xFF00, 0xFF00}, 255}), float(ix + 1), float(iy + 1),
               float(w - 2), float(h - 2));
}

void KRFadeOutClipView::DrawOwnShape(LPaintContext& c)
{
    SelectPen(c, kFadeOutlinePen);
    ownShape->Draw(c);
    float outer, full, ramp, top, bottom, centre;
    ownShape->GetGeometry(&outer, &full, &ramp, &top, &bottom, &centre);
    c.DrawLine(int(ramp), int(centre), int(waveRect.x2), int(centre));
    DrawHandle(c, &handleA, full, top);
    DrawHandle(c, &handleB, full, bottom);
    DrawHandle(c, &handleC, ramp, centre);
    // From now on the handle rectangles hold real positions, so the hit tests may use them.
    handlesDrawn = true;
}

// Mirror image of the fade-out: the centre line runs from the left edge to the tip of the ramp. A
// and B now mark the end of the fade and C its start, which is why the hit tests of the handles
// are overridden too.
void KRFadeInClipView::DrawOwnShape(LPaintContext& c)
{
    SelectPen(c, kFadeOutlinePen);
    ownShape->Draw(c);
    float outer, full, ramp, top, bottom, centre;
    ownShape->GetGeometry(&outer, &full, &ramp, &top, &bottom, &centre);
    c.DrawLine(int(waveRect.x1), int(centre), int(ramp), int(centre));
    DrawHandle(c, &handleC, ramp, centre);
    DrawHandle(c, &handleA, full, top);
    DrawHandle(c, &handleB, full, bottom);
    handlesDrawn = true;
}

void KRFadeOutClipView::DrawGapMarker(LPaintContext& c)
{
    SelectPen(c, kGapPen);
    const float x = TimeToX(mixPoint);
    c.DrawLine(int(x), int(frameRect.y1), int(x), int(frameRect.y2));
    DrawHandle(c, &handleGap, x, frameRect.y1 + 0.75f * frameRect.Height());
}

void KRFadeOutClipView::DrawStrip(LPaintContext& c)
{
    const int32_t size = UnitsToPixelsY(1.25f);
    c.font.SetSystemFont(size, 400);
    c.textColour = LGuiColorAlpha{{0xFF00, 0xFF00, 0xFF00}, 255};
    const float lineTop = frameRect.y2 + (stripRect.Height() - float(size)) * 0.5f;
    const float lineHeight = stripRect.y2 - lineTop;
    char cursorLine[300] = {};
    // Right-aligned text needs its measured width first; its left edge is then the limit for the
    // hint.
    float cursorLeft = waveRect.x2;
    int32_t cursorWidth = 0;
    if (cursorText[0]) {
        std::snprintf(cursorLine, sizeof cursorLine, "Cursor: %s", cursorText);
        int32_t h = 0;
        c.font.MeasureText(cursorLine, -1, &cursorWidth, &h);
        cursorLeft = waveRect.x2 - float(cursorWidth);
    }
    if (hintText && hintText[0]) {
        int32_t w = 0, h = 0;
        c.font.MeasureText(hintText, -1, &w, &h);
        // A hint that would run into the cursor text is left out.
        if (!cursorLine[0] || float(w) + waveRect.x1 <= cursorLeft)
            c.DrawText(hintText, 0, 0, 0, 0, true, waveRect.x1, lineTop, float(w) + 1, lineHeight);
    }
    if (cursorLine[0])
        c.DrawText(cursorLine, 0, 0, 0, 0, true, cursorLeft, lineTop, float(cursorWidth) + 1, lineHeight);
}

// ---- shapes ----

void KRFadeOutShape::Draw(LPaintContext& c) const
{
    // LayoutShapes sets noOuterEdge when the clip goes on beyond the view, where an edge line
    // would show a false start.
    if (!noOuterEdge)
        c.DrawLine(int(x0), int(top), int(x0), int(bottom));
    c.DrawLine(int(x0), int(top), int(x1), int(top));
    c.DrawLine(int(x0), int(bottom), int(x1), int(bottom));
    if (curveType == kFadeCurveLinear) {
        c.DrawLine(int(x1), int(top), int(x4), int(centre));
        c.DrawLine(int(x1), int(bottom), int(x4), int(centre));
        return;
    }
    // The curve is drawn as one-pixel steps mirrored about the centre. The distance is measured
    // from the tip x4, so the offset shrinks to the right. The extra pixel in the lower half
    // matches LowerEdgeAt, which clips the wave.
    for (float x = x1; x <= x4; x += 1) {
        const float o = FadeCurveOffset(*this, x4 - x, x4 - x1);
        c.DrawLine(int(x), int(centre - o), int(x + 1), int(centre - o));
        c.DrawLine(int(x), int(centre + o + 1), int(x + 1), int(centre + o + 1));
    }
}

void KRFadeInShape::Draw(LPaintContext& c) const
{
    if (!noOuterEdge)
        c.DrawLine(int(x1), int(top), int(x1), int(bottom));
    c.DrawLine(int(x0), int(top), int(x1), int(top));
    c.DrawLine(int(x0), int(bottom), int(x1), int(bottom));
    if (curveType == kFadeCurveLinear) {
        c.DrawLine(int(x0), int(top), int(x4), int(centre));
        c.DrawLine(int(x0), int(bottom), int(x4), int(centre));
        return;
    }
    // The same steps with the tip on the left: the distance grows from x4 to x0, and a step ends
    // at x instead of starting there.
    for (float x = x4; x <= x0; x += 1) {
        const float o = FadeCurveOffset(*this, x - x4, x0 - x4);
        c.DrawLine(int(x - 1), int(centre - o), int(x), int(centre - o));
        c.DrawLine(int(x - 1), int(centre + o + 1), int(x), int(centre + o + 1));
    }
}
