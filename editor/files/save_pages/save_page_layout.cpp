/*
 * Turns pairs of label and control ids into table rows measured in the page's character size, so
 * the layout follows the font. LayoutSaveFormatRows rebuilds a whole page, while AddGroupRows
 * fills one group box inside a table that the caller is building.
 */
#include "editor/files/save_pages/save_page_layout.h"

#include "core/formats/rounding.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/native_rows.h"

#include <algorithm>

void LayoutSaveFormatRows(LLayoutWindow* page, const int32_t (*rows)[2], int32_t count, double labelColumns,
                          int32_t trailingId, double rowWeight)
{
    if (!page || !page->view)
        return;
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    // With a character height of 16, 1.23 * 16 = 19.68 gives lines of 20 pixels and 0.59 * 16 =
    // 9.44 gives gaps of 9.
    const int32_t lineHeight = RoundAddHalfTruncate(1.23 * line), gap = RoundAddHalfTruncate(0.59 * line);
    page->rootTable.DeleteRows();
    page->rootTable.Reset(page);
    LGUILayoutTable* table =
        page->rootTable.AddMarginTable(RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line),
                                       RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line));
    LGUILayoutCellSizes label;
    // labelColumns counts character widths: 20 columns at 7 pixels make the label at least 140
    // wide.
    label.minWidth = RoundAddHalfTruncate(labelColumns * cw);
    label.minHeight = lineHeight;
    LGUILayoutCellSizes value;
    value.minHeight = lineHeight;
    value.widthPercent = 100;
    for (int32_t i = 0; i < count; ++i) {
        // The gap is a row of its own before each row but the first, so none is left under the
        // last.
        if (i > 0) {
            table->BeginRow();
            table->AddCell(new LGUILayoutCell(0, gap, 100, 0));
            table->EndRow();
        }
        LGUILayoutTable* row = table;
        if (rowWeight > 0)
            row = AddWeightedNestedTable(table, page, rowWeight);
        AddLabelControlRow(row, rows[i][0], label, rows[i][1], value, true, false);
        table->EndRow();
    }
    // An id of 0 or less means there is no trailing control.
    if (trailingId > 0) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, gap, 100, 0));
        table->EndRow();
        table->BeginRow();
        auto* cell = new LGUILayoutControlCell(trailingId, 0, lineHeight, 100, 0, 0, 1);
        cell->columnSpan = 3;
        table->AddCell(cell);
        table->EndRow();
    }
    page->rootTable.AddFillerRow();
}

namespace formatpage {

// The page is not checked here, so the caller must make sure it has a view. The group is returned
// still open, and the caller has to call End on it, as LayoutM4aPage does.
LGroupBoxTable* AddGroupRows(LLayoutWindow* page, LGUILayoutTable* table, int32_t groupId,
                             const int32_t (*rows)[2], int32_t count, double labelColumns)
{
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const int32_t lineHeight = RoundAddHalfTruncate(1.23 * line), gap = RoundAddHalfTruncate(0.59 * line);
    LGroupBoxTable* group = AddSubTableRow(table, groupId);
    group->Begin(page);
    LGUILayoutCellSizes label;
    label.minWidth = RoundAddHalfTruncate(labelColumns * cw);
    label.minHeight = lineHeight;
    label.verticalAlignment = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            group->BeginRow();
            group->AddCell(new LGUILayoutCell(0, gap, 100, 0));
            group->EndRow();
        }
        LGUILayoutCellSizes value;
        value.minWidth = WidestNativeControl(page, rows[i][1]);
        // A native control may be taller than a text line: one of 26 pixels against a line of 20
        // makes the row 26. It must already exist to be measured.
        value.minHeight = std::max(lineHeight, TallestNativeControl(page, rows[i][1]));
        value.widthPercent = 100;
        group->BeginRow();
        AddLabelControlRow(AddWeightedNestedTable(group, page, 0.3), rows[i][0], label, rows[i][1], value, true,
                           false);
        group->EndRow();
    }
    return group;
}

} // namespace formatpage
