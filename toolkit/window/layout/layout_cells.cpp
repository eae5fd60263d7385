/*
 * Implements cells whose size depends on something beyond the table: the width a column gets, a
 * child window's own table or the height of a native control. A table measures its cells, fits
 * them to their column widths and then lays them out; the choice cell may change its form in the
 * later steps too. The weighted table swaps its horizontal weight around the base calls, because
 * the outer row and its own columns need different values. The functions at the end build label
 * rows from these cells, and a cell handed to AddCell belongs to the table from then on.
 */
#include "toolkit/window/layout/layout_cells.h"

#include "platform/ui/native_height.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/layout/native_rows.h"

#include <algorithm>
#include <cmath>

// ---- choice cell ----

template <class TOwner>
LLayoutChoiceCellT<TOwner>::LLayoutChoiceCellT(const LLayoutChoiceCellT<TOwner>& o)
    : LLayoutTwoFormCellT<TOwner>(o), threshold(o.threshold)
{
    // The base copy carries the flag over, so it is cleared here: the copy's width and remembered
    // threshold start at their defaults, and it must be measured anew.
    measured = false;
}

// Before the first measurement just the flag changes, since Measure sizes the form later. A width
// equal to the threshold takes the second form: with threshold 300, width 300 gives the second and
// 301 the first.
template <class TOwner> void LLayoutChoiceCellT<TOwner>::Choose(int32_t width)
{
    bool second = threshold >= double(width);
    if (measured && second != useSecond) {
        // Set before Active() is asked, so that the new form is the one measured and copied.
        useSecond = second;
        Active()->Measure(lastPriorityThreshold_);
        this->CopyActiveSize();
    }
    useSecond = second;
}

template <class TOwner> void LLayoutChoiceCellT<TOwner>::Measure(double t)
{
    if (!HasBothForms()) {
        // A missing form measures as an empty cell.
        minWidth = minHeight = horizontalWeight = verticalWeight = 0;
        return;
    }
    lastPriorityThreshold_ = t;
    useSecond = threshold >= double(availableWidth);
    Active()->Measure(t);
    this->CopyActiveSize();
    if (Active()->visible) {
        if (useSecond) {
            // The narrow form gives way to the width on offer: a minimum of 240 with 200 available
            // is reported as 200, so it does not force the column wider.
            minWidth = std::min(availableWidth, second->minWidth);
        } else {
            // The wide form reports the threshold as its minimum unless its real minimum is larger
            // and still below the available width. With threshold 300 and 500 available, a minimum
            // of 340 is reported as 340 and one of 250 as 300; with just 340 available, 340 also
            // becomes 300.
            int32_t atThreshold = int32_t(threshold);
            minWidth = availableWidth > first->minWidth && first->minWidth > atThreshold ? first->minWidth
                                                                                         : atThreshold;
        }
    }
    measured = true;
}

// Repeats the measurement with the priority threshold of the last one, or 2.0 when there was none.
template <class TOwner> void LLayoutChoiceCellT<TOwner>::MeasureForWidth(int32_t width)
{
    availableWidth = width;
    Measure(lastPriorityThreshold_);
}

template <class TOwner> void LLayoutChoiceCellT<TOwner>::FitToWidth(int32_t width)
{
    if (!HasBothForms())
        return;
    availableWidth = width;
    // Choosing comes before fitting, as a change of form replaces all sizes; the fitted height
    // then overrides the measured one.
    Choose(width);
    LLayoutCellT<TOwner>* active = Active();
    if (active->visible) {
        active->FitToWidth(width);
        minHeight = active->minHeight;
    }
}

template <class TOwner>
void LLayoutChoiceCellT<TOwner>::Layout(TOwner* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!HasBothForms())
        return;
    // A root cell has no table to measure it, so it measures and fits itself. A cell inside a
    // table just chooses again, because alignment can make the final width smaller than the fitted
    // one.
    if (isRoot) {
        availableWidth = width;
        Measure(GetStartThreshold(owner, width));
        FitToWidth(width);
    } else {
        availableWidth = width;
        Choose(width);
    }
    // The form is not laid out below its own minimum, so it can reach past the cell: 200 pixels
    // with a minimum of 240 places it 240 wide.
    LLayoutCellT<TOwner>* active = Active();
    if (active->visible)
        active->Layout(owner, x, y, std::max(width, active->minWidth), height);
}

// The members are defined in this source, so each owner kind needs its instantiation here for
// other sources to link.
template class LLayoutChoiceCellT<LWindow>;
template class LLayoutChoiceCellT<LControlLayoutOwner>;

// ---- window cell ----

bool LGUILayoutWindowCell::ChildAlive() const
{
    // Reads the child's fields, so the child object itself must still exist while the cell is in
    // use.
    return child && child->view && child->view->Superview() && !child->closing;
}

LGUILayoutTable* LGUILayoutWindowCell::ChildTable() const
{
    return sizeFromChild && ChildAlive() && child->rootTable.FirstRow() ? &child->rootTable : nullptr;
}

void LGUILayoutWindowCell::Measure(double threshold)
{
    // Starts from the given sizes each time, because the last pass may have raised them to the
    // table's; otherwise the cell could not shrink again.
    minWidth = given_.minWidth;
    minHeight = given_.minHeight;
    horizontalWeight = given_.horizontalWeight;
    verticalWeight = given_.verticalWeight;
    LGUILayoutTable* table = ChildTable();
    if (!table)
        return;
    table->Measure(threshold);
    // The given minimums act as a floor, 120 against the table's 90 stays 120, while the weights
    // below are taken over without one.
    minWidth = std::max(minWidth, table->minWidth);
    minHeight = std::max(minHeight, table->minHeight);
    horizontalWeight = table->horizontalWeight;
    verticalWeight = table->verticalWeight;
    // A largest size below the minimum would contradict it, so the minimum wins.
    if (maxWidthFromChild)
        maxWidth = std::max(minWidth, table->maxWidth);
    if (maxHeightFromChild)
        maxHeight = std::max(minHeight, table->maxHeight);
}

void LGUILayoutWindowCell::FitToWidth(int32_t width)
{
    // The child's rows may need more height at this width.
    if (LGUILayoutTable* table = ChildTable()) {
        // The height is built from the given one and not from the last result, so a wider cell can
        // become lower again.
        table->FitToWidth(width);
        minHeight = std::max(given_.minHeight, table->minHeight);
    }
}

void LGUILayoutWindowCell::Layout(LWindow*, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (ChildAlive())
        child->SetRect(x, y, width, height);
}

void LGUILayoutWindowCell::Show(LWindow*, bool show)
{
    if (ChildAlive())
        LWindow::Show(child, show);
}

bool LGUILayoutWindowCell::IsShown(LWindow*)
{
    return ChildAlive() && child->IsShown();
}

// ---- weighted nested table ----

LGUIWeightedNestedTable::LGUIWeightedNestedTable(LWindow* owner, double weight)
    : LGUILayoutNestedTable(owner), weight(weight)
{
    horizontalAlignment = verticalAlignment = 1;
}

int32_t LGUIWeightedNestedTable::ShownWeight() const
{
    // Adding a half guards against floating point: 0.29 times 100 lies just below 29 and would be
    // cut to 28.
    return int32_t(weight * 100 + 0.5);
}

// The base call leaves the sum of the column weights in horizontalWeight; it is kept before the
// shown weight replaces it. Columns of 0, 0 and 60 in a table of weight 0.3 keep 60 and show 30.
// While placing, a root table measures from within Layout, and then the sum must stay in place.
void LGUIWeightedNestedTable::Measure(double threshold)
{
    LGUILayoutNestedTable::Measure(threshold);
    columnWeightSum_ = horizontalWeight;
    if (!placing_)
        horizontalWeight = ShownWeight();
}

// While it places its own columns the table weighs them by their sum.
void LGUIWeightedNestedTable::BeginPlacing()
{
    placing_ = true;
    // The spare width is divided by this value, so it must match the columns' total. With 30 in
    // place of 60 the columns would spread over twice the spare width.
    horizontalWeight = columnWeightSum_;
}

void LGUIWeightedNestedTable::EndPlacing()
{
    placing_ = false;
    horizontalWeight = ShownWeight();
}

// Fitting computes column positions just as Layout does, so both need the swapped weight.
void LGUIWeightedNestedTable::FitToWidth(int32_t width)
{
    BeginPlacing();
    LGUILayoutNestedTable::FitToWidth(width);
    EndPlacing();
}

void LGUIWeightedNestedTable::Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    BeginPlacing();
    LGUILayoutNestedTable::Layout(owner, x, y, width, height);
    EndPlacing();
}

LGUIWeightedNestedTable* AddWeightedNestedTable(LGUILayoutTable* table, LWindow* owner, double weight)
{
    if (!table)
        return nullptr;
    // BeginRow on a plain table would close an open row and put the nested table beneath it, hence
    // the test.
    if (!table->openRow)
        table->BeginRow();
    auto* nested = new LGUIWeightedNestedTable(owner, weight);
    table->AddCell(nested);
    return nested;
}

// ---- label rows ----

namespace {

int32_t Lines(LWindow* w, double lines)
{
    // Without a window a line counts as 17 pixels: 1.23 lines are 20.91, rounded to 21.
    return int32_t(lines * (w ? w->charHeightPixels : 17) + 0.5);
}

void ApplySizes(LGUILayoutCell* cell, const LGUILayoutCellSizes& sizes)
{
    cell->minWidth = sizes.minWidth;
    cell->minHeight = sizes.minHeight;
    cell->horizontalWeight = sizes.widthPercent;
    cell->verticalWeight = sizes.heightPercent;
    cell->horizontalAlignment = sizes.horizontalAlignment;
    cell->verticalAlignment = sizes.verticalAlignment;
    cell->maxWidth = sizes.maxWidth;
    cell->maxHeight = sizes.maxHeight;
}

int32_t Columns(LWindow* w, double columns)
{
    // Without a window a character counts as 7 pixels: 1.25 of them are 8.75, rounded to 9.
    return int32_t(columns * (w ? w->charWidthPixels : 7) + 0.5);
}

// A row of its own holding a weighted nested table; the stretching cell
// carries the same weight.
LGUILayoutTable* WeightedRow(LGUILayoutTable* table, LWindow* owner, int32_t weight)
{
    // The table must not be null here. The outer row is ended at once, and later cells go into the
    // nested table that is returned.
    table->BeginRow();
    LGUILayoutTable* row = AddWeightedNestedTable(table, owner, weight / 100.0);
    table->EndRow();
    return row;
}

void AddLabel(LGUILayoutTable* row, LWindow* owner, int32_t labelId, int32_t labelWidth)
{
    // Weight 0 keeps the label at its width when the row has room to spare, and alignment 1
    // centres it vertically.
    row->AddCell(new LGUILayoutControlCell(labelId, labelWidth, Lines(owner, 1.23), 0, 0, 0, 1));
    row->AddStandardSpacing();
}

} // namespace

LGUILayoutValueCell::LGUILayoutValueCell(int32_t id, const LGUILayoutCellSizes& sizes)
    : LGUILayoutControlCell(id, 0, 0, 0, 0, 0, 1)
{
    // Overrides the base constructor's values, its vertical alignment of 1 included, so the
    // record's default of 0 applies unless set.
    ApplySizes(this, sizes);
}

void LGUILayoutValueCell::Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A native control taller than the line takes the row's own height.
    const int32_t native = TallestNativeControl(owner, controlId);
    if (native > Lines(owner, 1.23)) {
        // Here the control starts at y itself and may exceed the cell: 28 pixels in a cell of 25
        // are placed 28 high.
        LGUILayoutControlCell::Layout(owner, x, y, width, std::max(native, height));
        return;
    }
    // The cell's height is ignored, so a stretched row does not stretch the field.
    LGUILayoutControlCell::Layout(owner, x, y + 1, width, Lines(owner, 1.23));
}

int32_t TallestNativeControl(platform::View* view)
{
    if (!view)
        return 0;
    // The view given counts even when hidden; hidden subviews are skipped with all they contain.
    // Rounding up keeps a height of 21.5 from being cut to 21.
    int32_t tallest = int32_t(std::ceil(platform::NativeHeight(view)));
    for (const auto& sub : view->Subviews())
        if (!sub->IsHidden())
            tallest = std::max(tallest, TallestNativeControl(sub.get()));
    return tallest;
}

int32_t TallestNativeControl(LWindow* owner, int32_t id)
{
    return owner && owner->view ? TallestNativeControl(LControl::Find(owner->view.get(), id)) : 0;
}

int32_t WidestNativeControl(LWindow* owner, int32_t id)
{
    if (!owner || !owner->view)
        return 0;
    platform::View* control = LControl::Find(owner->view.get(), id);
    // Unlike the height search this looks at the control alone, not its subviews, and a hidden
    // control answers 0.
    return control && !control->IsHidden() ? int32_t(std::ceil(platform::NativeWidth(control))) : 0;
}

int32_t AppendCells(LGUILayoutTable* table, LGUILayoutCell* const* cells, int32_t count, bool horizontalGap,
                    bool verticalGap)
{
    if (!table || !cells || !table->owner || count < 1)
        return 0;
    LWindow* owner = table->owner;
    int32_t appended = 0;
    for (int32_t i = 0; i < count && cells[i]; ++i) {
        // One spacer serves both gaps: its width separates the cells, and its height is a floor
        // for the row.
        if (i > 0 && (horizontalGap || verticalGap))
            table->AddCell(new LGUILayoutCell(horizontalGap ? Columns(owner, 1.25) : 0,
                                              verticalGap ? Lines(owner, 0.59) : 0, 0, 0));
        table->AddCell(cells[i]);
        ++appended;
    }
    return appended;
}

void AddLabelControlRow(LGUILayoutTable* table, int32_t labelId, const LGUILayoutCellSizes& labelSizes,
                        int32_t controlId, const LGUILayoutCellSizes& controlSizes, bool horizontalGap,
                        bool verticalGap)
{
    auto* label = new LGUILayoutControlCell(labelId, 0, 0, 0, 0, 0, 1);
    ApplySizes(label, labelSizes);
    LGUILayoutCell* cells[2] = {label, new LGUILayoutValueCell(controlId, controlSizes)};
    int32_t appended = AppendCells(table, cells, 2, horizontalGap, verticalGap);
    // Cells that were not appended still belong to this function; the appended ones are deleted
    // with their row. With a null table both are freed here.
    for (int32_t i = appended; i < 2; ++i)
        delete cells[i];
}

LGUILayoutTable* AddLabelControlRow(LWindow* dialog, LGUILayoutTable* table, int32_t labelId,
                                    int32_t controlId)
{
    char text[260];
    int32_t labelWidth =
        LControl::MeasureTextWidth(dialog, labelId, LControl::GetText(dialog, labelId, text));
    table->BeginRow();
    AddLabel(table, dialog, labelId, labelWidth);
    // The minimum height follows the native control, matching the value cell's choice when
    // placing. Weight 100 takes all spare width, as label and gap have weight 0.
    table->AddCell(new LGUILayoutValueCell(controlId, 0, std::max(Lines(dialog, 1.23),
                                                                  TallestNativeControl(dialog, controlId)),
                                           100, 0));
    table->EndRow();
    // This is the table passed in; the row is added to it directly.
    return table;
}

LGUILayoutTable* AddLabelWindowRowWeighted(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                           int32_t labelWidth, LEmbeddedWindow* child, int32_t childHeight,
                                           int32_t weight)
{
    LGUILayoutTable* row = WeightedRow(table, owner, weight);
    AddLabel(row, owner, labelId, labelWidth);
    // A null child adds 0, so the requested height stands.
    childHeight = std::max(childHeight, TallestNativeControl(child ? child->view.get() : nullptr));
    // Label and gap weigh 0, so inside the row any positive weight gives this cell the whole spare
    // width.
    row->AddCell(new LGUILayoutWindowCell(child, 0, childHeight, weight, 0));
    return row;
}

LGUILayoutTable* AddLabelWindowRow(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                   int32_t labelWidth, LEmbeddedWindow* child, int32_t childHeight)
{
    return AddLabelWindowRowWeighted(table, owner, labelId, labelWidth, child, childHeight, 60);
}

LGUILayoutTable* AddLabelControlRowWeighted(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                            int32_t labelWidth, int32_t controlId, int32_t controlHeight,
                                            int32_t weight)
{
    LGUILayoutTable* row = WeightedRow(table, owner, weight);
    AddLabel(row, owner, labelId, labelWidth);
    controlHeight = std::max(controlHeight, TallestNativeControl(owner, controlId));
    // The plain control cell passes its rectangle on unchanged, so a tall control keeps the full
    // height.
    row->AddCell(new LGUILayoutControlCell(controlId, 0, controlHeight, weight, 0, 0, 1));
    return row;
}

LGUILayoutTable* AddLabelLineControlRowWeighted(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                                int32_t labelWidth, int32_t controlId, int32_t controlHeight,
                                                int32_t weight)
{
    LGUILayoutTable* row = WeightedRow(table, owner, weight);
    AddLabel(row, owner, labelId, labelWidth);
    controlHeight = std::max(controlHeight, TallestNativeControl(owner, controlId));
    // The requested height sizes the row; the value cell still places a low control just 1.23
    // lines high.
    row->AddCell(new LGUILayoutValueCell(controlId, 0, controlHeight, weight, 0));
    return row;
}
