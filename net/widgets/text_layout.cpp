#include "net/widgets/text_edit_control.h"

#include "core/text/string_functions.h"

#include <algorithm>
#include <cmath>

namespace textlayout {

namespace {

constexpr float kSameWidth = 1.1920929e-7f;

bool IsBlank(unsigned char lead)
{
    return lead < 33;
}

// Starts a new line below `closed`.
TextLine NextLine(const TextLine& closed, float left, uint64_t offset)
{
    TextLine line;
    line.rect = {left, closed.rect.y2, left, closed.rect.y2};
    line.offset = offset;
    return line;
}

void AddSegment(TextLine* line, const LineSegment& s)
{
    line->rect = line->segments.empty() ? s.rect : line->rect.Union(s.rect);
    line->segments.push_back(s);
    line->length += s.length;
}

} // namespace

int CharLength(unsigned char lead)
{
    return UTF8LeadByteLength(lead);
}

uint64_t PreviousChar(const char* text, uint64_t pos)
{
    if (pos == 0)
        return 0;
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

uint64_t NextChar(const char* text, uint64_t length, uint64_t pos)
{
    if (pos >= length)
        return length;
    return std::min<uint64_t>(length, pos + uint64_t(CharLength(static_cast<unsigned char>(text[pos]))));
}

std::vector<TextRun> CutRuns(const char* text, uint64_t length, const TextMeasureFn& measure, float breakWidth)
{
    std::vector<TextRun> runs;
    uint64_t start = 0;
    bool open = false;
    bool blank = false;
    auto close = [&](uint64_t at) {
        if (open && at > start) {
            TextRun r;
            r.offset = start;
            r.length = at - start;
            runs.push_back(r);
        }
        open = false;
    };
    uint64_t i = 0;
    while (i < length) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || c == '\n' || c == '\r') {
            close(i);
            TextRun r;
            r.offset = i;
            r.length = (c == '\r' && i + 1 < length && text[i + 1] == '\n') ? 2 : 1;
            r.isBreak = c != '\t';
            r.isTab = c == '\t';
            runs.push_back(r);
            i += r.length;
            continue;
        }
        bool b = IsBlank(c);
        if (!open || b != blank) {
            close(i);
            open = true;
            blank = b;
            start = i;
        }
        i = NextChar(text, length, i);
    }
    close(length);
    for (TextRun& r : runs) {
        measure(text + r.offset, r.length, &r.width, &r.height);
        if (r.isBreak)
            r.width = breakWidth;
    }
    return runs;
}

LViewBox Wrap(const char* text, const std::vector<TextRun>& runs, float w, const Margins& m,
              const TextMeasureFn& measure, std::vector<TextLine>* out)
{
    std::vector<TextLine>& lines = *out;
    lines.clear();
    TextLine line;
    line.rect = {m.left, m.top, m.left, m.top};
    float step = 5 * m.space;
    auto right = [&] { return line.segments.empty() ? m.left : line.rect.x2; };
    auto closeLine = [&](uint64_t nextOffset) {
        TextLine next = NextLine(line, m.left, nextOffset);
        lines.push_back(std::move(line));
        line = std::move(next);
    };
    for (const TextRun& r : runs) {
        float x = right();
        float top = line.rect.y1;
        if (r.isBreak) {
            AddSegment(&line, {r.offset, r.length, {x, top, x + r.width, top + r.height}});
            closeLine(r.offset + r.length);
            continue;
        }
        if (r.isTab) {
            float edge = x;
            if (step > 0) {
                float stop = m.left + step * (std::floor((x - m.left) / step) + 1);
                if (stop - x < m.space)
                    stop += step;
                edge = std::max(x, std::min(stop, w));
            }
            AddSegment(&line, {r.offset, r.length, {x, top, edge, top + r.height}});
            continue;
        }
        if (x + r.width <= w) {
            AddSegment(&line, {r.offset, r.length, {x, top, x + r.width, top + r.height}});
            continue;
        }
        if (!line.segments.empty() && r.width < w - m.left) {
            closeLine(r.offset);
            AddSegment(&line, {r.offset, r.length, {m.left, line.rect.y1, m.left + r.width, line.rect.y1 + r.height}});
            continue;
        }
        // Broken between characters: each piece as long as it still ends within w.
        uint64_t pieceStart = r.offset, stop = r.offset + r.length;
        while (pieceStart < stop) {
            float px = right();
            uint64_t e = pieceStart;
            float width = 0, height = r.height;
            while (e < stop) {
                uint64_t n = std::min(stop, e + uint64_t(CharLength(static_cast<unsigned char>(text[e]))));
                float pw = 0, ph = 0;
                measure(text + pieceStart, n - pieceStart, &pw, &ph);
                // A line that holds nothing yet takes one character whatever its width.
                if (px + pw > w && !(e == pieceStart && line.segments.empty()))
                    break;
                e = n;
                width = pw;
                height = ph;
            }
            if (e == pieceStart) {
                closeLine(pieceStart);
                continue;
            }
            float y = line.rect.y1;
            AddSegment(&line, {pieceStart, e - pieceStart, {px, y, px + width, y + height}});
            pieceStart = e;
            if (pieceStart < stop)
                closeLine(pieceStart);
        }
    }
    lines.push_back(std::move(line));
    LViewBox bounds = lines.front().rect;
    for (const TextLine& l : lines)
        bounds = bounds.Union(l.rect);
    return bounds;
}

bool SameWidth(float a, float b)
{
    return std::fabs(a - b) <= kSameWidth;
}

size_t LineOf(const std::vector<TextLine>& lines, uint64_t p)
{
    if (lines.empty())
        return 0;
    // Lines are in offset order: the last whose offset is at or before p.
    size_t lo = 0, hi = lines.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (lines[mid].offset <= p)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace textlayout
