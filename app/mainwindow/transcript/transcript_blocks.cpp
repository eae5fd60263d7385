// Transcript blocks: word splitting and measuring, the flowing layout with
// its markers, hit tests, bounds and painting.

#include "app/mainwindow/transcript/transcript_blocks.h"

#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<uint32_t> gSerials{0};

void SetTextColour(LPaintContext& c, LRGBColor colour)
{
    c.textColour.rgb = colour;
    c.textColour.alpha = 255;
}

void DrawTextIn(LPaintContext& c, const char* text, const LDrawTextFormat& f, float x1, float y1, float x2, float y2)
{
    c.DrawText(text, f.horizontal, f.vertical, f.wrap, f.lineBreak, true, x1, y1, x2 - x1, y2 - y1);
}

} // namespace

// Markers ------------------------------------------------------------------------

void LSndTranscriptDlgEdgeMarker::Place(float centreX, int32_t row)
{
    const float w = metrics ? float(metrics->markerWidth) : 0;
    const float h = metrics ? float(metrics->lineHeight) : 0;
    x1 = centreX - w / 2;
    x2 = centreX + w / 2;
    y1 = float(row) * h;
    y2 = float(row + 1) * h;
}

const char* LSndTranscriptDlgEdgeMarker::Glyph() const
{
    if (hot)
        return "|";
    if (!hover)
        return nullptr;
    if (stateA)
        return "|";
    if (stateB)
        return "+";
    return nullptr;
}

void LSndTranscriptDlgEdgeMarker::Paint(LPaintContext& context) const
{
    const char* glyph = Glyph();
    if (!glyph)
        return;
    SetTextColour(context, kTranscriptTextColour);
    DrawTextIn(context, glyph, format, x1, y1, x2, y2);
}

// The base ------------------------------------------------------------------------

LSndTranscriptDlgBlock::LSndTranscriptDlgBlock(int64_t start, int64_t end, const LSndTranscriptDlgMetrics* metrics)
    : start(start), end(end), serial(gSerials.fetch_add(1)), metrics(metrics)
{
    startMarker.time = start;
    endMarker.time = end;
    startMarker.metrics = endMarker.metrics = metrics;
}

uint32_t LSndTranscriptDlgBlock::SerialsIssued()
{
    return gSerials.load();
}

void LSndTranscriptDlgBlock::GetActionBarPosition(const LViewBox& bar, float* x, float* y) const
{
    const LViewBox b = GetBounds();
    *x = (b.x1 + b.x2) / 2 - bar.Width() / 2;
    *y = b.y1 - bar.Height();
    if (*y < 0)
        *y = b.y2;
}

void LSndTranscriptDlgBlock::FillBackground(LPaintContext& c, const LViewBox& box) const
{
    if (!selected && !hovered)
        return;
    const LRGBColor& k = selected ? kTranscriptSelectedColour : kTranscriptHoveredColour;
    const float x1 = std::trunc(box.x1), y1 = std::trunc(box.y1);
    const float x2 = std::trunc(box.x2), y2 = std::trunc(box.y2);
    c.FillRectRGBA(k.red, k.green, k.blue, 255, x1, y1, x2 - x1, y2 - y1);
}

// Word blocks ---------------------------------------------------------------------

LSndTranscriptDlgWordBlock::LSndTranscriptDlgWordBlock(int64_t start, int64_t end, const char* text,
                                                       const LSndTranscriptDlgMetrics* metrics,
                                                       LPaintContext* measure, LSndTranscriptDlgWidthCache* cache)
    : LSndTranscriptDlgBlock(start, end, metrics)
{
    lines_.emplace_back();
    std::vector<LSndTranscriptDlgWord>& words = lines_.front().words;
    const int32_t padding = metrics ? metrics->padding : 0;
    auto add = [&](const char* p, size_t n) {
        LSndTranscriptDlgWord w;
        n = std::min<size_t>(n, sizeof w.text - 1);
        std::memcpy(w.text, p, n);
        w.text[n] = 0;
        float width = 0, height = 0;
        if (measure && n > 0) {
            auto known = cache ? cache->widths.find(w.text) : decltype(cache->widths)::iterator{};
            if (cache && known != cache->widths.end()) {
                width = known->second;
            } else {
                const float box[4] = {0, 0, 1e9f, 1e9f};
                measure->MeasureText(&width, &height, w.text, box, LDrawTextFormat{0, 1, 0, 0});
                if (cache)
                    cache->widths.emplace(w.text, width);
            }
        }
        w.width = int32_t(std::ceil(width)) + 2 * padding;
        words.push_back(w);
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        if (*p <= 32) {
            while (*p && *p <= 32)
                ++p;
            if (!*p)
                add("", 0); // a text that ends in spaces keeps an empty last word
            continue;
        }
        const unsigned char* begin = p;
        while (*p > 32)
            ++p;
        add(reinterpret_cast<const char*>(begin), size_t(p - begin));
    }
}

int32_t LSndTranscriptDlgWordBlock::Layout(int32_t x, int32_t firstRow, int32_t maximumX)
{
    firstRow_ = firstRow;
    std::vector<LSndTranscriptDlgWord> words;
    for (LSndTranscriptDlgLine& line : lines_)
        for (LSndTranscriptDlgWord& w : line.words)
            words.push_back(w);
    lines_.clear();
    lines_.emplace_back();
    const int32_t margin = metrics->leftMargin;
    for (LSndTranscriptDlgWord& w : words) {
        if (x + w.width > maximumX && x != margin) {
            lines_.emplace_back();
            x = margin;
        }
        w.x = x;
        lines_.back().words.push_back(w);
        x += w.width;
    }
    const LSndTranscriptDlgLine* first = nullptr;
    const LSndTranscriptDlgLine* last = nullptr;
    int32_t firstIndex = 0, lastIndex = 0;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i].words.empty()) {
            if (!first) {
                first = &lines_[i];
                firstIndex = int32_t(i);
            }
            last = &lines_[i];
            lastIndex = int32_t(i);
        }
    if (first) {
        const float halfGap = float(metrics->gap) / 2;
        const LSndTranscriptDlgWord& a = first->words.front();
        const LSndTranscriptDlgWord& b = last->words.back();
        startMarker.Place(float(a.x) - halfGap, firstRow + firstIndex);
        endMarker.Place(float(b.x + b.width) + halfGap, firstRow + lastIndex);
    }
    return x;
}

LViewBox LSndTranscriptDlgWordBlock::LineBox(size_t index) const
{
    const LSndTranscriptDlgLine& line = lines_[index];
    if (line.words.empty())
        return {};
    const float h = float(metrics->lineHeight);
    const int32_t row = firstRow_ + int32_t(index);
    return {float(line.words.front().x), float(row) * h, float(line.words.back().x + line.words.back().width),
            float(row + 1) * h};
}

bool LSndTranscriptDlgWordBlock::HitTest(int32_t x, int32_t y) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].words.empty())
            continue;
        const LViewBox b = LineBox(i);
        if (b.Contains(float(x), float(y)))
            return true;
    }
    return false;
}

LViewBox LSndTranscriptDlgWordBlock::GetBounds() const
{
    LViewBox out;
    bool any = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const LViewBox b = LineBox(i);
        if (b.Width() <= 0 || b.Height() <= 0)
            continue;
        out = any ? out.Union(b) : b;
        any = true;
    }
    return out;
}

uint32_t LSndTranscriptDlgWordBlock::GetLineCount() const
{
    return uint32_t(lines_.size());
}

bool LSndTranscriptDlgWordBlock::StartsOnNewRow() const
{
    return !lines_.empty() && lines_.front().words.empty();
}

bool LSndTranscriptDlgWordBlock::HasSameContent(const LSndTranscriptDlgBlock& other) const
{
    if (other.IsSilence() || other.start != start || other.end != end)
        return false;
    const auto& o = static_cast<const LSndTranscriptDlgWordBlock&>(other);
    std::vector<const LSndTranscriptDlgWord*> a, b;
    for (const auto& line : lines_)
        for (const auto& w : line.words)
            a.push_back(&w);
    for (const auto& line : o.lines_)
        for (const auto& w : line.words)
            b.push_back(&w);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::strcmp(a[i]->text, b[i]->text) != 0)
            return false;
    return true;
}

void LSndTranscriptDlgWordBlock::DrawWords(LPaintContext& c, const LDrawTextFormat& f, int32_t dx, int32_t dy) const
{
    const int32_t h = metrics->lineHeight, padding = metrics->padding;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const int32_t row = firstRow_ + int32_t(i);
        for (const LSndTranscriptDlgWord& w : lines_[i].words)
            DrawTextIn(c, w.text, f, float(w.x + padding + dx), float(row * h + dy),
                       float(w.x + padding + w.width + dx), float((row + 1) * h + dy));
    }
}

void LSndTranscriptDlgWordBlock::Paint(LPaintContext& c, const LDrawTextFormat& f)
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i].words.empty())
            FillBackground(c, LineBox(i));
    DrawWords(c, f, 0, 0);
    startMarker.Paint(c);
    endMarker.Paint(c);
}

void LSndTranscriptDlgWordBlock::PaintDragged(LPaintContext& c, const LDrawTextFormat& f, int32_t dx, int32_t dy)
{
    SetTextColour(c, kTranscriptDraggedColour);
    DrawWords(c, f, dx, dy);
    SetTextColour(c, kTranscriptTextColour);
}

// Silence blocks ------------------------------------------------------------------

LSndTranscriptDlgSilenceBlock::LSndTranscriptDlgSilenceBlock(int64_t start, int64_t end,
                                                             const LSndTranscriptDlgMetrics* metrics)
    : LSndTranscriptDlgBlock(start, end, metrics)
{
}

int32_t LSndTranscriptDlgSilenceBlock::Layout(int32_t, int32_t firstRow, int32_t maximumX)
{
    firstRow_ = firstRow;
    left_ = float(metrics->leftMargin);
    right_ = float(maximumX);
    startMarker.Place(left_, firstRow + 1);
    endMarker.Place(right_, firstRow + 1);
    return maximumX;
}

LViewBox LSndTranscriptDlgSilenceBlock::GetBounds() const
{
    const float h = float(metrics->lineHeight);
    return {left_, float(firstRow_ + 1) * h, right_, float(firstRow_ + 2) * h};
}

bool LSndTranscriptDlgSilenceBlock::HitTest(int32_t x, int32_t y) const
{
    return GetBounds().Contains(float(x), float(y));
}

bool LSndTranscriptDlgSilenceBlock::HasSameContent(const LSndTranscriptDlgBlock& other) const
{
    return other.IsSilence() && other.start == start && other.end == end;
}

void LSndTranscriptDlgSilenceBlock::Paint(LPaintContext& c, const LDrawTextFormat& f)
{
    const LViewBox b = GetBounds();
    FillBackground(c, b);
    startMarker.Paint(c);
    endMarker.Paint(c);
    SetTextColour(c, kTranscriptTextColour);
    LDrawTextFormat centred = f;
    centred.horizontal = 1;
    DrawTextIn(c, kTranscriptSilenceCaption, centred, b.x1, b.y1, b.x2, b.y2);
}

void LSndTranscriptDlgSilenceBlock::PaintDragged(LPaintContext& c, const LDrawTextFormat& f, int32_t dx, int32_t dy)
{
    const LViewBox b = GetBounds().Offset(float(dx), float(dy));
    SetTextColour(c, kTranscriptDraggedColour);
    LDrawTextFormat centred = f;
    centred.horizontal = 1;
    DrawTextIn(c, kTranscriptSilenceCaption, centred, b.x1, b.y1, b.x2, b.y2);
    SetTextColour(c, kTranscriptTextColour);
}
