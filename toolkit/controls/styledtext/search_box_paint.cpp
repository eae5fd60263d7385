/*
 * Paints a search bar's text, selection highlight and caret from its editor's layout. Runs are
 * visited one by one, each filling its share of the selection before its glyphs, so the highlight
 * stays behind the text. The caret comes last, only without a selection and while caretPhase is
 * false. Rows and runs are read as they stand, so layout must be done beforehand.
 */
#include "toolkit/controls/styledtext/styled_text_editor.h"

#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <string>

void PaintSearchBarText(LPaintContext& c, LAppSearchBar& bar, bool showCaret)
{
    LStyledTextEditor& e = bar.editor;
    LStyledTextLayout& layout = *e.layout;
    const float left = e.box[0], top = e.box[1] + layout.verticalOffset;
    uint64_t lo = 0, hi = 0;
    e.GetSelection(&lo, &hi);
    const char* s = layout.text.Text();
    for (const LStyledTextRun& run : layout.runs) {
        if (run.row >= layout.rows.Count() || run.end <= run.start)
            continue;
        const LStyledTextRow& row = layout.rows[run.row];
        float x = left + run.x + row.xOffset;
        // Runs of one row share the baseline of its largest ascent.
        float y = top + run.y + (row.height - run.height);
        // Both ranges are half-open and the highlight is clipped to the run. For run [10, 20) and
        // selection [15, 30), x0 lies after the width of [10, 15) and x1 after that of [10, 20).
        if (hi > lo && lo < run.end && hi > run.start) {
            float x0 = x + layout.MeasureRange(run, run.start, std::max<uint64_t>(lo, run.start));
            float x1 = x + layout.MeasureRange(run, run.start, std::min<uint64_t>(hi, run.end));
            c.FillRect(LGuiSolidBrush({LRGBColor::FromBytes(0x9C, 0xC3, 0xF5), 255}), x0, top + run.y,
                       x1 - x0, row.bottom - run.y);
        }
        int a[6] = {run.font, run.size, run.colour, run.bold, run.italic, run.underline};
        c.SelectFont(layout.MakeFontSpec(a));
        c.textColour = LGuiColorAlpha{layout.text.Colour(run.colour), 255};
        std::string piece(s + run.start, run.end - run.start);
        // A newline that ends the run belongs to the text but is not to be drawn.
        if (!piece.empty() && piece.back() == '\n')
            piece.pop_back();
        float width = layout.MeasureRange(run, run.start, run.end) + 4;
        c.DrawText(piece.c_str(), 0, 0, 0, 0, true, x, y, width, row.bottom - run.y + 4);
    }
    if (showCaret && !e.caretPhase && !e.HasSelection()) {
        float x = 0, y = 0;
        layout.GetCaretPoint(e.caret, &x, &y);
        const LStyledTextRun* run = layout.FindRun(e.caret);
        float height = run && run->row < layout.rows.Count() ? layout.rows[run->row].bottom - run->y
                       : layout.rows.Count()                 ? layout.rows[0].bottom
                                                             : 0;
        // The y from GetCaretPoint is used as the bottom edge, so the bar extends upwards from it
        // by height.
        c.FillRect(LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 0), 255}), left + x, e.box[1] + y - height, 1,
                   height);
    }
}
