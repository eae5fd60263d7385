/*
 * Turns the text and its change list into runs and rows, then answers caret, hit-test and style
 * questions from those records. An edit goes through ReplaceRange, which changes the text and sets
 * dirty but leaves the old runs and rows in place, so Layout has to run before positions are asked
 * for again. Layout works on local vectors and copies them to the members at the end. The queries
 * find a run first and reach its row through the run's row index. Measuring goes through one
 * shared context whose selected font is state, so each measuring path selects its font first.
 */
#include "toolkit/controls/styledtext/styled_text_layout.h"

#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// The context is built on the first call and stays owned by the static pointer, so callers must
// not delete it. A font selected through one layout is also the selected font for the others.
LPaintContext* StyledTextMeasuringContext()
{
    static std::unique_ptr<LMeasuringPaintContext> context =
        std::make_unique<LMeasuringPaintContext>(LFontSpec{}, true);
    return context.get();
}

namespace {

// Gives 0 while the context has no font, so a failed selection yields flat rows instead of a null
// access.
float Ascent(const LPaintContext* context)
{
    return context->font.font ? float(context->font.font->GetMetrics().ascent) : 0.0f;
}

} // namespace

LStyledTextLayout::LStyledTextLayout() : measure(StyledTextMeasuringContext()) {}

// The stored size is in half points: 24 becomes 12 at scale 1 and 24 at scale 2. A style flag is
// set just for the value 1, and a font name too long for the face buffer is cut.
LFontSpec LStyledTextLayout::MakeFontSpec(const int a[6]) const
{
    LFontSpec spec;
    snprintf(spec.face, sizeof spec.face, "%s", text.FontName(a[kStyleFont]));
    spec.size = float(a[kStyleSize]) * 0.5f * scale;
    spec.sizeUnit = kFontSizePoints2;
    spec.factor = 1.0f;
    spec.style = (a[kStyleBold] == 1 ? kFontStyleBold : 0) | (a[kStyleItalic] == 1 ? kFontStyleItalic : 0) |
                 (a[kStyleUnderline] == 1 ? kFontStyleUnderline : 0);
    return spec;
}

// The result points into this object and is overwritten by the next call, so copy it to keep it.
const int* LStyledTextLayout::GetStartAttributes()
{
    text.GetStartAttributes(startAttributes);
    return startAttributes;
}

// For a row 40 wide in a width of 100 the offset is 0 at left, 30 at centre and 60 at right. A
// centred or right-aligned row wider than the box gets a negative offset.
float LStyledTextLayout::RowXOffset(float rowWidth, float width) const
{
    return horizontal == 2 ? width - rowWidth : horizontal == 1 ? (width - rowWidth) * 0.5f : 0.0f;
}

void LStyledTextLayout::MeasureChar(const char* s, uint64_t len, float* w, float* h) const
{
    (void)len;
    measure->MeasureTextN(w, h, s, 1);
}

// Walks the text once, character by character, keeping one open run and the totals of the current
// row. The height only affects the vertical offset, so a change of height alone never causes a new
// walk.
void LStyledTextLayout::Layout(float width, float height)
{
    const char* s = text.Text();
    const uint64_t length = text.length;
    if (length == 0) {
        runs.SetCount(0);
        // Empty text still gets one row, without runs, so that the caret has a height and an
        // aligned x to stand at.
        if (rows.SetCount(1)) {
            measure->SelectFont(MakeFontSpec(GetStartAttributes()));
            platform::Font::Metrics m;
            if (measure->font.font)
                m = measure->font.font->GetMetrics();
            LStyledTextRow row;
            row.height = float(m.ascent);
            row.bottom = float(m.ascent + m.descent);
            row.xOffset = RowXOffset(0, width);
            rows[0] = row;
        }
        dirty = false;
        verticalOffset = GetVerticalOffset(height);
        return;
    }
    // With unchanged text, a width within an eighth of a scaled unit of the last one keeps the
    // rows; only the vertical offset is computed again.
    if (!dirty && std::fabs(width - lastWidth) < scale * 0.125f) {
        verticalOffset = GetVerticalOffset(height);
        return;
    }
    lastWidth = width;

    std::vector<LStyledTextRun> outRuns;
    std::vector<LStyledTextRow> outRows;
    std::vector<float> tops;
    int attrs[6] = {};
    const LStyledTextChange* change = text.changes;
    float x = 0, top = 0, rowMaxH = 0, rowAscent = 0, fontAscent = 0, runMaxH = 0;
    uint64_t rowStart = 0, rowFirstRun = 0, wordStart = kStyledTextNone;
    LStyledTextRun cur;
    bool open = false, fontSelected = false;

    // Runs that hold no characters are dropped here; the one empty run a layout can have is added
    // after the loop.
    auto closeRun = [&] {
        if (open && cur.end > cur.start)
            outRuns.push_back(cur);
        open = false;
    };
    // Row top and row index are known only now, so they are written into the row's finished runs
    // here. A run still open is not in outRuns yet and therefore falls to the next row. Clearing
    // wordStart also keeps a word that has already moved down from being moved again.
    auto endRow = [&](float rowWidth) {
        LStyledTextRow row;
        row.width = rowWidth;
        row.bottom = top + rowMaxH;
        row.height = rowAscent;
        row.xOffset = RowXOffset(rowWidth, width);
        row.start = rowStart;
        row.hasRuns = outRuns.size() > rowFirstRun;
        row.firstRun = rowFirstRun;
        row.lastRun = row.hasRuns ? outRuns.size() - 1 : rowFirstRun;
        for (uint64_t i = rowFirstRun; i < outRuns.size(); ++i) {
            outRuns[i].y = top;
            outRuns[i].row = uint32_t(outRows.size());
        }
        outRows.push_back(row);
        tops.push_back(top);
        top = row.bottom;
        rowMaxH = rowAscent = 0;
        rowFirstRun = outRuns.size();
        wordStart = kStyledTextNone;
    };

    for (uint64_t pos = 0; pos < length;) {
        bool changed = false;
        // Changes are consumed in list order up to the current character. One that falls inside a
        // multi-byte character takes effect at the next character.
        for (; change && change->position <= pos; change = change->next) {
            if (change->kind <= kStyleUnderline)
                attrs[change->kind] = int(change->value);
            changed = true;
        }
        // A run has a single style, so it must be closed before the new font is selected for the
        // characters that follow.
        if (changed || !fontSelected) {
            closeRun();
            measure->SelectFont(MakeFontSpec(attrs));
            fontAscent = Ascent(measure);
            fontSelected = true;
        }
        // The length is cut at the end of the text, so a truncated last character cannot carry pos
        // past it.
        uint64_t len = std::min(StyledCharLength(uint8_t(s[pos])), length - pos);
        bool lineFeed = s[pos] == '\n';
        float w = 0, h = 0;
        MeasureChar(s + pos, len, &w, &h);
        if (lineFeed) {
            // A line feed belongs to no run and adds half its measured height, which is what gives
            // a blank line its height.
            rowMaxH = std::max(rowMaxH, h * 0.5f);
            closeRun();
            endRow(x);
            x = 0;
            pos += 1;
            rowStart = pos;
            continue;
        }
        // The first character of a row is never wrapped, even when it is wider than the box;
        // otherwise the row would stay empty and the walk would not advance.
        if (x > 0 && x + w > width && pos > rowStart) {
            // With characters 10 wide and a width of 50, "ab cdef" overflows at "e": the run "cd"
            // starts at x 30, so the row ends with width 30, "cd" moves to x 0 and "e" follows at
            // 20. A word wider than the box, or one whose style changed midway, breaks at the
            // current character instead.
            if (open && cur.start == wordStart && pos != cur.start) {
                // The word moves down whole; the current character follows it.
                float shift = cur.x;
                endRow(shift);
                cur.x = 0;
                x -= shift;
                rowStart = cur.start;
                // endRow has cleared the totals, so those of the moved word are put back for its
                // new row.
                rowMaxH = runMaxH;
                rowAscent = cur.height;
            } else {
                closeRun();
                endRow(x);
                x = 0;
                rowStart = pos;
            }
        }
        if (!open) {
            cur = LStyledTextRun{};
            cur.font = attrs[kStyleFont];
            cur.size = attrs[kStyleSize];
            cur.colour = attrs[kStyleColour];
            cur.bold = attrs[kStyleBold];
            cur.italic = attrs[kStyleItalic];
            cur.underline = attrs[kStyleUnderline];
            cur.start = uint32_t(pos);
            cur.x = x;
            cur.height = fontAscent;
            runMaxH = 0;
            open = true;
        }
        x += w;
        pos += len;
        cur.end = uint32_t(pos);
        rowMaxH = std::max(rowMaxH, h);
        runMaxH = std::max(runMaxH, h);
        // A new size is counted once a character of it is in the row.
        rowAscent = std::max(rowAscent, fontAscent);
        // The run is split after the last space before a word, so trailing spaces stay with the
        // word before them and the next word can move down alone.
        if (s[pos - len] == ' ' && pos < length && s[pos] != ' ' && s[pos] != '\n') {
            closeRun();
            wordStart = pos;
        }
    }
    closeRun();
    bool endsWithLineFeed = s[length - 1] == '\n';
    if (!endsWithLineFeed)
        endRow(x);
    else if (!outRows.empty()) {
        // After a final line feed the caret needs a row of its own. It copies the last row's
        // height: for "ab\n" with a row from 0 to 20, the added row ends at 40 and holds an empty
        // run at offset 3.
        LStyledTextRow row = outRows.back();
        float rowTop = row.hasRuns ? outRuns[row.firstRun].y : tops.back();
        float span = row.bottom - rowTop;
        LStyledTextRun empty;
        // The style comes from the last run, or from the current attributes when the last row is
        // blank.
        if (row.hasRuns) {
            empty = outRuns[row.lastRun];
        } else {
            empty.font = attrs[kStyleFont];
            empty.size = attrs[kStyleSize];
            empty.colour = attrs[kStyleColour];
            empty.bold = attrs[kStyleBold];
            empty.italic = attrs[kStyleItalic];
            empty.underline = attrs[kStyleUnderline];
        }
        empty.start = empty.end = uint32_t(length);
        empty.x = 0;
        empty.y = row.bottom;
        empty.height = row.height;
        empty.row = uint32_t(outRows.size());
        outRuns.push_back(empty);
        row.bottom += span;
        row.width = 0;
        row.xOffset = RowXOffset(0, width);
        row.start = length;
        row.hasRuns = true;
        row.firstRun = row.lastRun = outRuns.size() - 1;
        outRows.push_back(row);
    }

    if (runs.SetCount(outRuns.size()))
        std::copy(outRuns.begin(), outRuns.end(), runs.begin());
    if (rows.SetCount(outRows.size()))
        std::copy(outRows.begin(), outRows.end(), rows.begin());
    dirty = false;
    verticalOffset = GetVerticalOffset(height);
}

// Returns the first run that ends at or after the position, or null past the last one.
const LStyledTextRun* LStyledTextLayout::FindRun(uint64_t position) const
{
    for (uint64_t i = 0; i < runs.Count(); ++i) {
        if (runs[i].end < position)
            continue;
        // Where two runs touch, the later one wins, so a caret at a wrap point stands at the start
        // of the lower row. Before a line feed the runs do not touch, and the caret stays at the
        // end of the upper row.
        if (runs[i].end == position && i + 1 < runs.Count() && runs[i + 1].start == position)
            return &runs[i + 1];
        return &runs[i];
    }
    return nullptr;
}

void LStyledTextLayout::GetRunAt(int64_t position, int out[6])
{
    const LStyledTextRun* run = position < 0 ? nullptr : FindRun(uint64_t(position));
    if (!run) {
        GetStartAttributes();
        std::copy(startAttributes, startAttributes + 6, out);
        return;
    }
    out[kStyleFont] = run->font;
    out[kStyleSize] = run->size;
    out[kStyleColour] = run->colour;
    out[kStyleBold] = run->bold;
    out[kStyleItalic] = run->italic;
    out[kStyleUnderline] = run->underline;
}

// Unlike GetRunAt, this resolves the font and colour indices to a name and a colour, and adds the
// alignment of the whole layout.
LStyledTextAttributes LStyledTextLayout::GetAttributesAt(uint64_t position) const
{
    int a[6];
    const LStyledTextRun* run = FindRun(position);
    if (run) {
        a[kStyleFont] = run->font, a[kStyleSize] = run->size, a[kStyleColour] = run->colour;
        a[kStyleBold] = run->bold, a[kStyleItalic] = run->italic, a[kStyleUnderline] = run->underline;
    } else {
        text.GetStartAttributes(a);
    }
    LStyledTextAttributes out;
    snprintf(out.fontName, sizeof out.fontName, "%s", text.FontName(a[kStyleFont]));
    out.size = a[kStyleSize];
    out.bold = a[kStyleBold];
    out.italic = a[kStyleItalic];
    out.underline = a[kStyleUnderline];
    out.colour = text.Colour(a[kStyleColour]);
    out.horizontal = horizontal;
    out.vertical = vertical;
    return out;
}

// For a text 40 high in a height of 100 this gives 0, 30 or 60. It is negative when a centred or
// bottom-aligned text is taller than the box.
float LStyledTextLayout::GetVerticalOffset(float height) const
{
    float textHeight = GetTextHeight();
    return vertical == 1 ? height * 0.5f - textHeight * 0.5f : vertical == 2 ? height - textHeight : 0.0f;
}

float LStyledTextLayout::GetTextHeight() const
{
    uint64_t n = rows.Count();
    if (n == 0)
        return 0;
    if (n == 1 || runs.Count() == 0)
        return rows[n - 1].bottom;
    const LStyledTextRun& last = runs[runs.Count() - 1];
    // Adds the last row's own height to its top, plus the amount by which the row's ascent exceeds
    // that of its last run. With bottoms at 20 and 40 and equal ascents the result is 40.
    return rows[n - 1].bottom - rows[n - 2].bottom + rows[n - 1].height - last.height + last.y;
}

float LStyledTextLayout::MeasureRange(const LStyledTextRun& run, uint64_t from, uint64_t to) const
{
    int a[6] = {run.font, run.size, run.colour, run.bold, run.italic, run.underline};
    measure->SelectFont(MakeFontSpec(a));
    const char* s = text.Text();
    to = std::min<uint64_t>(to, text.length);
    float sum = 0;
    for (uint64_t pos = from; pos < to;) {
        uint64_t len = std::min(StyledCharLength(uint8_t(s[pos])), text.length - pos);
        float w = 0, h = 0;
        MeasureChar(s + pos, len, &w, &h);
        sum += w;
        pos += len;
    }
    return sum;
}

// The y is the bottom of the row, not its top, and x includes the alignment offset. Without a
// matching run both stay 0.
void LStyledTextLayout::GetCaretPoint(uint64_t position, float* x, float* y) const
{
    *x = *y = 0;
    if (text.length == 0) {
        if (rows.Count())
            *x = rows[0].xOffset;
        return;
    }
    const LStyledTextRun* run = FindRun(position);
    if (!run || run->row >= rows.Count())
        return;
    const LStyledTextRow& row = rows[run->row];
    *x = run->x + row.xOffset + (position > run->start ? MeasureRange(*run, run->start, position) : 0.0f);
    *y = row.bottom + verticalOffset;
}

// Expects x in the same coordinates as GetCaretPoint. An x left of the run gives its start, one
// beyond it gives its end.
uint64_t LStyledTextLayout::CharIndexAtX(const LStyledTextRun* run, float x) const
{
    if (!run)
        return kStyledTextNone;
    float r = x - (run->x + (run->row < rows.Count() ? rows[run->row].xOffset : 0.0f));
    int a[6] = {run->font, run->size, run->colour, run->bold, run->italic, run->underline};
    measure->SelectFont(MakeFontSpec(a));
    const char* s = text.Text();
    uint64_t pos = run->start;
    while (r > 0 && pos < run->end) {
        uint64_t len = std::min(StyledCharLength(uint8_t(s[pos])), text.length - pos);
        float w = 0, h = 0;
        MeasureChar(s + pos, len, &w, &h);
        // The caret goes before a character until x passes 70% of its width: in one 10 wide, 6
        // lands before it and 8 after it.
        if (r - 0.7f * w < 0)
            return pos;
        r -= w;
        pos += len;
    }
    return pos;
}

uint64_t LStyledTextLayout::CharIndexInRow(const LStyledTextRow& row, float x) const
{
    if (!row.hasRuns)
        return row.start;
    uint64_t pick = row.lastRun;
    // Picks the run before the first one that starts at or beyond x. With runs at 0, 30 and 60, an
    // x of 40 picks the second; without a match the last run stays picked.
    for (uint64_t i = row.firstRun; i < row.lastRun; ++i)
        if (runs[i + 1].x + row.xOffset >= x) {
            pick = i;
            break;
        }
    return CharIndexAtX(&runs[pick], x);
}

// On the first or last row the position comes back unchanged. The caller passes x, so a column can
// be kept across shorter rows.
uint64_t LStyledTextLayout::VerticalMove(uint64_t position, bool up, float x) const
{
    const LStyledTextRun* run = FindRun(position);
    if (!run)
        return kStyledTextNone;
    uint64_t row = run->row;
    if ((up && row == 0) || (!up && row + 1 >= rows.Count()))
        return position;
    return CharIndexInRow(rows[up ? row - 1 : row + 1], x);
}

void LStyledTextLayout::ReplaceRange(uint64_t position, uint64_t count, const char* inserted, uint64_t n)
{
    // The position is clamped first because the count is limited by what remains after it; the
    // unsigned subtraction would wrap otherwise.
    position = std::min(position, text.length);
    count = std::min(count, text.length - position);
    if (count) {
        dirty = true;
        // At position 0 the removal starts at 1, so the changes at 0, which hold the start
        // attributes, survive when the beginning or all of the text is replaced.
        text.RemoveChanges(position == 0 ? 1 : position, position + count);
        text.ShiftChanges(position, count, n);
    } else {
        text.ShiftChanges(position, 0, n);
    }
    text.SpliceText(position, count, inserted, n);
    dirty = true;
}
