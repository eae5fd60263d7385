/*
 * Holds the columns, rows, selection and sort order of a table, and turns mouse and key events
 * into the same User* calls that a backend makes. Rows arrive from ProvideRows on a reload, and
 * selection changes pass through SetSelection, which leaves the list sorted, unique and in range.
 * Columns have two indexes: the order of adding, which cell texts use, and the display position,
 * which order_ maps to it. Subclasses hear of actions through virtual hooks, while ModelChanged
 * tells the backend to refresh what it shows.
 */
#include "platform/ui/outline_view.h"

#include "platform/graphics/image.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// A press must move this far before it drags rows.
constexpr double kDragThreshold = 4;
} // namespace

OutlineView::OutlineView(Rect frame) : View(frame) {}

int OutlineView::AddColumn(const TableColumn& column)
{
    columns_.push_back(column);
    columns_.back().width = std::max(column.width, column.minWidth);
    order_.push_back(int(columns_.size()) - 1);
    ModelChanged();
    return int(columns_.size()) - 1;
}

int OutlineView::DisplayIndexOf(const std::string& identifier) const
{
    for (size_t i = 0; i < order_.size(); ++i)
        if (columns_[order_[i]].identifier == identifier)
            return int(i);
    return -1;
}

void OutlineView::MoveColumn(int from, int to)
{
    int n = int(order_.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return;
    // The target is the position after the removal: moving 0 to 2 in A B C leaves B C, then gives
    // B C A.
    int c = order_[from];
    order_.erase(order_.begin() + from);
    order_.insert(order_.begin() + to, c);
    ModelChanged();
}

void OutlineView::SetColumnWidth(int displayIndex, double width)
{
    if (displayIndex < 0 || displayIndex >= ColumnCount())
        return;
    TableColumn& c = ColumnAt(displayIndex);
    c.width = std::max(width, c.minWidth);
    ModelChanged();
}

void OutlineView::SetColumnHidden(int displayIndex, bool hidden)
{
    if (displayIndex < 0 || displayIndex >= ColumnCount())
        return;
    ColumnAt(displayIndex).hidden = hidden;
    ModelChanged();
}

void OutlineView::ReloadData()
{
    // Filled apart from rows_, so queries made inside ProvideRows still see the old rows.
    std::vector<OutlineRow> rows;
    ProvideRows(&rows);
    rows_ = std::move(rows);
    ++reloads_;
    // The selection is kept by position, not by content: with 3 rows left, a selection of 1 and 4
    // becomes 1. SelectionDidChange runs only when a position is lost, even if the kept rows now
    // show something else.
    std::vector<int> kept;
    for (int r : selected_)
        if (r < int(rows_.size()))
            kept.push_back(r);
    if (kept != selected_)
        SetSelection(kept);
    SetNeedsDisplay();
    ModelChanged();
}

std::string OutlineView::CellText(int row, int column) const
{
    if (row < 0 || row >= NumberOfRows() || column < 0 || size_t(column) >= rows_[row].texts.size())
        return {};
    return rows_[row].texts[column];
}

bool OutlineView::IsRowSelected(int row) const
{
    // Relies on the ascending order that SetSelection maintains.
    return std::binary_search(selected_.begin(), selected_.end(), row);
}

void OutlineView::SetSelection(std::vector<int> rows)
{
    // The sort must come first, since unique removes only adjacent duplicates: with 5 rows, 3 1 3
    // 9 becomes 1 3.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= NumberOfRows(); }),
               rows.end());
    // An unchanged selection is not reported, which also stops a hook that sets the same selection
    // again from recursing.
    if (rows == selected_)
        return;
    selected_ = std::move(rows);
    ModelChanged();
    SelectionDidChange();
}

void OutlineView::SelectRows(const std::vector<int>& rows, bool extend)
{
    std::vector<int> next = extend ? selected_ : std::vector<int>{};
    next.insert(next.end(), rows.begin(), rows.end());
    SetSelection(next);
}

void OutlineView::DeselectRow(int row)
{
    std::vector<int> next = selected_;
    next.erase(std::remove(next.begin(), next.end(), row), next.end());
    SetSelection(next);
}

void OutlineView::DeselectAll()
{
    SetSelection({});
}

void OutlineView::SetSortDescriptors(const std::vector<SortDescriptor>& descriptors)
{
    if (descriptors == sortDescriptors_)
        return;
    sortDescriptors_ = descriptors;
    ModelChanged();
    SortDescriptorsDidChange();
}

Rect OutlineView::HeaderRect() const
{
    return {0, 0, Frame().width, HeaderHeight()};
}

Rect OutlineView::RectOfRow(int row) const
{
    if (row < 0 || row >= NumberOfRows())
        return {};
    return {0, HeaderHeight() + row * kRowHeight, Frame().width, kRowHeight};
}

int OutlineView::RowAtPoint(Point p) const
{
    // Measured from the bottom of the header: with a header of 22, y = 65 leaves 43, and 43 / 20
    // gives row 2.
    double y = p.y - HeaderHeight();
    if (y < 0 || p.x < 0 || p.x >= Frame().width)
        return -1;
    int row = int(std::floor(y / kRowHeight));
    return row < NumberOfRows() ? row : -1;
}

// Hidden columns add no width. An index past the end gives the total width of the shown columns.
double OutlineView::ColumnX(int displayIndex) const
{
    double x = 0;
    for (int i = 0; i < displayIndex && i < ColumnCount(); ++i)
        if (!ColumnAt(i).hidden)
            x += ColumnAt(i).width;
    return x;
}

int OutlineView::ColumnAtX(double x) const
{
    double left = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        if (ColumnAt(i).hidden)
            continue;
        double right = left + ColumnAt(i).width;
        // The range excludes its right edge, so a border belongs to the next column: with widths
        // 100 and 50, x = 100 is position 1.
        if (x >= left && x < right)
            return i;
        left = right;
    }
    return -1;
}

void OutlineView::UserClickHeader(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= ColumnCount())
        return;
    const TableColumn& c = ColumnAt(displayIndex);
    if (c.sortKey.empty())
        return;
    // The platform's rule: the same key flips its direction, another key
    // goes first with its prototype's direction.
    std::vector<SortDescriptor> next = sortDescriptors_;
    if (!next.empty() && next.front().key == c.sortKey)
        next.front().ascending = !next.front().ascending;
    else {
        // Removing the older entry keeps a key from appearing twice, and the other keys stay as
        // later criteria: from name, size a click on the size column gives size, name.
        next.erase(std::remove_if(next.begin(), next.end(),
                                  [&](const SortDescriptor& d) { return d.key == c.sortKey; }),
                   next.end());
        next.insert(next.begin(), {c.sortKey, c.sortAscending});
    }
    SetSortDescriptors(next);
}

// A negative row means empty space. Command toggles one row, Shift selects from the anchor to the
// row, and other clicks select the row alone, as do modified clicks when multiple selection is
// off. Shift leaves the anchor in place: with anchor 2, Shift on 5 selects 2 to 5, and Shift on 1
// then selects 1 to 2.
void OutlineView::UserClickRow(int row, int clickCount, uint32_t modifiers)
{
    if (!enabled_)
        return;
    if (row < 0) {
        if (allowsEmptySelection && !(modifiers & (kFlagShift | kFlagCommand)))
            DeselectAll();
    } else if ((modifiers & kFlagCommand) && allowsMultipleSelection) {
        // The last selected row stays selected when an empty selection is not allowed.
        if (IsRowSelected(row)) {
            if (allowsEmptySelection || selected_.size() > 1)
                DeselectRow(row);
        } else
            SelectRows({row}, true);
        anchor_ = row;
    } else if ((modifiers & kFlagShift) && allowsMultipleSelection && anchor_ >= 0) {
        // A reload leaves the anchor as it was, so the range may run past the last row;
        // SetSelection drops those positions.
        std::vector<int> range;
        for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
            range.push_back(r);
        SelectRows(range, false);
    } else {
        SelectRows({row}, false);
        anchor_ = row;
    }
    // Runs after the selection is settled, so the hook reads the new one, and also for empty
    // space, with the negative row.
    RowClicked(row, clickCount);
}

void OutlineView::UserSetSelection(const std::vector<int>& rows)
{
    if (!allowsEmptySelection && rows.empty())
        return;
    // In single selection the first row given wins, not the lowest: 4, 2 selects 4.
    if (!allowsMultipleSelection && rows.size() > 1)
        SetSelection({rows.front()});
    else
        SetSelection(rows);
}

void OutlineView::UserRowClicked(int row, int clickCount)
{
    if (enabled_)
        RowClicked(row, clickCount);
}

void OutlineView::UserToggleCheck(int row)
{
    if (!enabled_ || row < 0 || row >= NumberOfRows() || !rows_[row].hasCheckBox || !rows_[row].checkBoxShown)
        return;
    rows_[row].checked = !rows_[row].checked;
    ModelChanged();
    CheckToggled(row);
}

void OutlineView::UserSetExpanded(int row, bool expanded)
{
    if (row < 0 || row >= NumberOfRows() || !rows_[row].expandable || rows_[row].expanded == expanded)
        return;
    // Only reports the request. The stored expanded flag keeps its value until a reload supplies
    // new rows.
    RowExpansionChanged(row, expanded);
}

void OutlineView::UserResizeColumn(int displayIndex, double width)
{
    if (displayIndex < 0 || displayIndex >= ColumnCount() || !ColumnAt(displayIndex).userResizable)
        return;
    // The stored width may be larger than the one asked for because of the column's minimum, so
    // the hook should read it from the column.
    SetColumnWidth(displayIndex, width);
    ColumnResized(displayIndex);
}

void OutlineView::UserBeginRowDrag()
{
    if (dragging_ || selected_.empty() || !rowsDraggable)
        return;
    // Set before the hook, so IsDraggingRows is true inside it and a nested begin is ignored.
    dragging_ = true;
    RowDragBegan(selected_);
}

void OutlineView::UserMoveRowDrag(Point screen)
{
    if (dragging_)
        RowDragMoved(screen);
}

void OutlineView::UserEndRowDrag(int rowUnderPoint, Point inView, Point screen)
{
    if (!dragging_)
        return;
    dragging_ = false;
    RowDragEnded(rowUnderPoint, inView, screen);
}

void OutlineView::UserBeginEditing(int row, int column)
{
    if (!enabled_ || row < 0 || row >= NumberOfRows() || column < 0 || column >= ColumnCount() ||
        !CanEditCell(row, column))
        return;
    editRow_ = row;
    editColumn_ = column;
    EditingBegan(row, column);
}

void OutlineView::UserEndEditing(const std::string& text)
{
    // A text that arrives after AbortEditing is dropped here.
    if (editRow_ < 0)
        return;
    // Copied and cleared before the hook, so EditingEnded can begin another edit without having it
    // wiped on return.
    int row = editRow_, column = editColumn_;
    editRow_ = editColumn_ = -1;
    EditingEnded(row, column, text);
}

void OutlineView::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    ModelChanged();
}

void OutlineView::MouseDown(const Event& e)
{
    Point p = ConvertPointFromWindow(e.location);
    if (headerVisible && p.y < HeaderHeight()) {
        // Without the return below, a header press would count as a click on empty space and could
        // clear the selection.
        UserClickHeader(ColumnAtX(p.x));
        return;
    }
    int row = RowAtPoint(p);
    // A check box sits at the left of the first shown column.
    if (row >= 0 && rows_[row].hasCheckBox && p.x - ColumnX(0) >= 0 && p.x - ColumnX(0) < 14) {
        // Returns before pressed_ is set, so moving the pointer after a press on a check box does
        // not drag rows.
        UserToggleCheck(row);
        return;
    }
    // A press inside the selection keeps it, so it can be dragged.
    keptRow_ = -1;
    // Only a plain single press on a selected row is held back: with rows 1 to 3 selected, a press
    // on 2 keeps all three until MouseUp.
    if (!(row >= 0 && IsRowSelected(row) && e.clickCount == 1 && e.modifierFlags == 0))
        UserClickRow(row, e.clickCount, e.modifierFlags);
    else {
        keptRow_ = row;
        RowClicked(row, e.clickCount);
    }
    pressed_ = true;
    pressPoint_ = p;
}

void OutlineView::MouseDragged(const Event& e)
{
    Point p = ConvertPointFromWindow(e.location);
    // The distance is taken from the press point, so slow moves add up: 3 across and 3 down is
    // about 4.24, enough to start.
    if (pressed_ && !dragging_ && std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) >= kDragThreshold)
        UserBeginRowDrag();
    if (dragging_ && GetWindow())
        UserMoveRowDrag(GetWindow()->ConvertPointToScreen(e.location));
}

void OutlineView::MouseUp(const Event& e)
{
    pressed_ = false;
    if (!dragging_) {
        // Released without a drag: the click selects its row alone.
        if (keptRow_ >= 0 && keptRow_ < NumberOfRows() && SelectedRows().size() > 1) {
            // With rows 1 to 3 selected, a press and release on 2 ends here, leaving 2 selected
            // and making it the anchor for a later Shift click.
            anchor_ = keptRow_;
            UserSetSelection({keptRow_});
        }
        keptRow_ = -1;
        return;
    }
    keptRow_ = -1;
    Point p = ConvertPointFromWindow(e.location);
    Point screen = GetWindow() ? GetWindow()->ConvertPointToScreen(e.location) : e.location;
    UserEndRowDrag(RowAtPoint(p), p, screen);
}

void OutlineView::KeyDown(const Event& e)
{
    bool up = e.keyCode == kKeyUp, down = e.keyCode == kKeyDown;
    if ((!up && !down) || !enabled_ || NumberOfRows() == 0) {
        View::KeyDown(e);
        return;
    }
    // An empty selection starts just outside the list: with 5 rows, Up goes from 5 to 4 and Down
    // from -1 to 0. Otherwise Up leaves from the first selected row and Down from the last, and
    // the clamp holds the result at the ends.
    int from = selected_.empty() ? (up ? NumberOfRows() : -1) : (up ? selected_.front() : selected_.back());
    int to = std::clamp(from + (up ? -1 : 1), 0, NumberOfRows() - 1);
    // Shift adds the neighbouring row and leaves the anchor alone: with 2 and 3 selected, Down
    // gives 2 to 4.
    if ((e.modifierFlags & kFlagShift) && allowsMultipleSelection)
        SelectRows({to}, true);
    else {
        SelectRows({to}, false);
        anchor_ = to;
    }
}

void OutlineView::RightMouseDown(const Event& e)
{
    Point p = ConvertPointFromWindow(e.location);
    // The hook runs before the base class handles the event, and the selection is left unchanged.
    RightClicked(RowAtPoint(p));
    View::RightMouseDown(e);
}

Rect OutlineView::BackgroundImageRect() const
{
    if (!backgroundImage)
        return {};
    Size size = backgroundImage->GetSize();
    Rect visible = VisibleRect();
    // An image larger than the visible area starts left of it or above it, keeping its bottom
    // right corner in place.
    return {visible.x + visible.width - size.width, visible.y + visible.height - size.height, size.width,
            size.height};
}

void OutlineView::UserHover(int row, int displayColumn, Point inWindow)
{
    // A row or column past the end turns both into -1, so the hook is not given half a cell.
    if (row >= NumberOfRows() || displayColumn >= ColumnCount())
        row = displayColumn = -1;
    Hovered(row, displayColumn, inWindow);
}

void OutlineView::ScrollToRow(int row)
{
    if (row < 0 || row >= NumberOfRows())
        return;
    // A new serial lets a backend tell a repeated request for the same row from one already
    // carried out. A later request overwrites an earlier one.
    scroll_ = {scroll_.serial + 1, row, 0};
    ModelChanged();
}

void OutlineView::ScrollByRows(int rows)
{
    scroll_ = {scroll_.serial + 1, -1, rows};
    ModelChanged();
}

void OutlineView::UserHoverExit()
{
    HoverExited();
}

std::vector<std::string> OutlineView::UserOpenDropDown(int row, int column, int* selected)
{
    // Set first, so the early return below also leaves the caller a defined value.
    if (selected)
        *selected = -1;
    if (row < 0 || row >= NumberOfRows() || column < 0 || column >= ColumnCount() ||
        !columns_[column].dropDown)
        return {};
    int shown = -1;
    std::vector<std::string> items = DropDownOpened(row, column, &shown);
    // An index outside the list becomes -1: with three items, 3 is refused.
    if (selected)
        *selected = shown >= 0 && shown < int(items.size()) ? shown : -1;
    return items;
}

void OutlineView::UserChooseDropDownItem(int index)
{
    DropDownChosen(index);
}

void OutlineView::UserCloseDropDown()
{
    DropDownClosed();
}

void OutlineView::MouseMoved(const Event& e)
{
    Point p = ConvertPointFromWindow(e.location);
    int row = RowAtPoint(p);
    // The column is looked up only over a row, so the header and the space below the rows report
    // -1 for both.
    UserHover(row, row >= 0 ? ColumnAtX(p.x) : -1, e.location);
}

void OutlineView::MouseEntered(const Event& e)
{
    // Entering counts as a first move, so the cell is reported even if the pointer then rests.
    MouseMoved(e);
}

void OutlineView::MouseExited(const Event&)
{
    UserHoverExit();
}

} // namespace platform
