#pragma once

// The outline (and table) view of the model: columns in display order, a
// header band at the top, rows of fixed height below it, a selection of
// display rows and the sort descriptors. The rows are what the last reload
// collected from the subclass; a backend shows them and hands the person's
// actions (clicks on rows and headers, check boxes, expansion, column
// resizes, row drags) back through the User* calls, as mouse events do.

#include "platform/ui/view.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Canvas;
class Image;

struct TableColumn
{
    std::string identifier;
    std::string title;
    double width = 100;
    double minWidth = 10;
    int alignment = 0; // 0 left, 1 right, 2 centre
    bool hidden = false;
    bool editable = false;
    bool userResizable = true;
    bool autoresizes = false;
    // Its cells open a menu of choices the subclass gives when asked.
    bool dropDown = false;
    // The descriptor a click on the header makes; none when the key is empty.
    std::string sortKey;
    bool sortAscending = true;
};

struct SortDescriptor
{
    std::string key;
    bool ascending = true;
    bool operator==(const SortDescriptor& o) const { return key == o.key && ascending == o.ascending; }
};

struct RowColor
{
    double red = 0, green = 0, blue = 0;
    bool operator==(const RowColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

struct OutlineRow
{
    int depth = 0;
    bool expandable = false;
    bool expanded = false;
    std::vector<std::string> texts; // one per column, in the order the columns were added
    bool hasCheckBox = false;
    bool checked = false;
    bool checkBoxShown = true;
    int imageColumn = -1; // the column (order of adding) whose cell shows an image
    std::shared_ptr<platform::Image> image;
    // The row's own colours; none means the platform's.
    std::optional<RowColor> textColor, backgroundColor;
};

class OutlineView : public View
{
public:
    static constexpr double kRowHeight = 20;
    static constexpr double kHeaderHeight = 22;

    explicit OutlineView(Rect frame = {});

    // Columns. Display positions change by MoveColumn; the order of adding
    // stays the index rows use for their texts.
    int AddColumn(const TableColumn& column);
    int ColumnCount() const { return int(columns_.size()); }
    // By display position.
    const TableColumn& ColumnAt(int displayIndex) const { return columns_[order_[displayIndex]]; }
    TableColumn& ColumnAt(int displayIndex) { return columns_[order_[displayIndex]]; }
    // Display position of the column with the identifier, -1 when none.
    int DisplayIndexOf(const std::string& identifier) const;
    // Order-of-adding index of the column at a display position.
    int ColumnOfDisplayIndex(int displayIndex) const { return order_[displayIndex]; }
    void MoveColumn(int from, int to);
    void SetColumnWidth(int displayIndex, double width);
    void SetColumnHidden(int displayIndex, bool hidden);
    void SetOutlineColumn(const std::string& identifier) { outlineColumn_ = identifier; }
    const std::string& OutlineColumn() const { return outlineColumn_; }

    bool headerVisible = true;
    bool allowsMultipleSelection = true;
    bool allowsEmptySelection = true;
    bool sortableHeader = false;
    bool rowsDraggable = false; // a backend lets the person drag selected rows
    // Drawn centred from 20 points below the first row's top while there are no rows.
    std::string emptyText;
    // Drawn faintly in the bottom right corner of the visible area, above the rows.
    std::shared_ptr<platform::Image> backgroundImage;
    static constexpr double kBackgroundImageOpacity = 0.6;
    // Where the background image goes (view space); empty without one.
    Rect BackgroundImageRect() const;
    // The backend reports the cell under the pointer (UserHover) while set.
    bool tracksHover = false;

    // Rows: a reload asks ProvideRows and keeps the selected positions that
    // still exist.
    void ReloadData();
    int NumberOfRows() const { return int(rows_.size()); }
    const std::vector<OutlineRow>& Rows() const { return rows_; }
    uint64_t ReloadCount() const { return reloads_; }
    // The text of a shown cell (column in order of adding); empty when none.
    std::string CellText(int row, int column) const;

    // Selection, ascending display rows. Program changes report too.
    const std::vector<int>& SelectedRows() const { return selected_; }
    bool IsRowSelected(int row) const;
    void SelectRows(const std::vector<int>& rows, bool extend);
    void DeselectRow(int row);
    void DeselectAll();

    const std::vector<SortDescriptor>& SortDescriptors() const { return sortDescriptors_; }
    void SetSortDescriptors(const std::vector<SortDescriptor>& descriptors);
    // A view may draw the sorted column's indicator itself, in place of the
    // backend's: the header cell in points from its top left, on a canvas in
    // points with the origin at the top.
    virtual bool DrawsSortIndicator() const { return false; }
    virtual void DrawSortIndicator(const Rect& /*cell*/, bool /*ascending*/, platform::Canvas& /*ctx*/) {}

    // Scrolling is the backend's (the model's rows keep the visible height):
    // a request it carries out once, newest serial first.
    struct ScrollRequest
    {
        uint64_t serial = 0;
        int row = -1; // put this row at the top, or
        int by = 0;   // move this many rows down (negative: up)
    };
    void ScrollToRow(int row);
    void ScrollByRows(int rows);
    const ScrollRequest& PendingScroll() const { return scroll_; }

    // Geometry in the view's (flipped) space: the header band, then rows.
    double HeaderHeight() const { return headerVisible ? kHeaderHeight : 0; }
    Rect HeaderRect() const;
    Rect RectOfRow(int row) const;
    // -1 when no row lies under the point.
    int RowAtPoint(Point p) const;
    // Display position of the column under x, -1 when none.
    int ColumnAtX(double x) const;
    double ColumnX(int displayIndex) const;

    // The person's actions.
    void UserClickHeader(int displayIndex);
    void UserClickRow(int row, int clickCount, uint32_t modifiers);
    void UserSetSelection(const std::vector<int>& rows);
    // A click whose selection change the backend already reported.
    void UserRowClicked(int row, int clickCount);
    void UserToggleCheck(int row);
    void UserSetExpanded(int row, bool expanded);
    void UserResizeColumn(int displayIndex, double width);
    // The pointer over a cell (display column; -1 for none) at a point of
    // the window's base space, and the pointer leaving the view.
    void UserHover(int row, int displayColumn, Point inWindow);
    void UserHoverExit();
    // A drop-down cell (column in order of adding) opens its menu: the
    // choices and the one shown selected (-1 for none); then one is chosen,
    // or the menu closes without a choice.
    std::vector<std::string> UserOpenDropDown(int row, int column, int* selected);
    void UserChooseDropDownItem(int index);
    void UserCloseDropDown();
    // A row drag: begins with the selected rows, moves in screen space,
    // ends over a row (-1 for none) at a point of the view.
    void UserBeginRowDrag();
    void UserMoveRowDrag(Point screen);
    void UserEndRowDrag(int rowUnderPoint, Point inView, Point screen);
    bool IsDraggingRows() const { return dragging_; }
    // In-place editing of a cell (column in order of adding): begins, then
    // ends with the text the person left in the field.
    void UserBeginEditing(int row, int column);
    void UserEndEditing(const std::string& text);
    bool IsEditing() const { return editRow_ >= 0; }
    int EditedRow() const { return editRow_; }
    int EditedColumn() const { return editColumn_; }
    // Ends an edit without a text (a reload, another click).
    void AbortEditing() { editRow_ = editColumn_ = -1; }

    void MouseDown(const Event& e) override;
    void MouseDragged(const Event& e) override;
    void MouseUp(const Event& e) override;
    void RightMouseDown(const Event& e) override;
    void MouseMoved(const Event& e) override;
    void MouseEntered(const Event& e) override;
    void MouseExited(const Event& e) override;
    // Up and down arrows move the selection (Shift extends it).
    void KeyDown(const Event& e) override;
    bool AcceptsFirstResponder() const override { return true; }
    bool CanBecomeKeyView() const override { return !IsHiddenOrHasHiddenAncestor(); }
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override;

protected:
    virtual void ProvideRows(std::vector<OutlineRow>*) {}
    virtual void SelectionDidChange() {}
    virtual void SortDescriptorsDidChange() {}
    virtual void RowClicked(int /*row*/, int /*clickCount*/) {}
    virtual void RightClicked(int /*row*/) {}
    virtual void CheckToggled(int /*row*/) {}
    virtual void RowExpansionChanged(int /*row*/, bool /*expanded*/) {}
    virtual void ColumnResized(int /*displayIndex*/) {}
    virtual void Hovered(int /*row*/, int /*displayColumn*/, Point /*inWindow*/) {}
    virtual void HoverExited() {}
    virtual std::vector<std::string> DropDownOpened(int /*row*/, int /*column*/, int* /*selected*/)
    {
        return {};
    }
    virtual void DropDownChosen(int /*index*/) {}
    virtual void DropDownClosed() {}
    virtual void RowDragBegan(const std::vector<int>& /*rows*/) {}
    virtual void RowDragMoved(Point /*screen*/) {}
    virtual void RowDragEnded(int /*rowUnderPoint*/, Point /*inView*/, Point /*screen*/) {}
    virtual bool CanEditCell(int /*row*/, int /*column*/) { return false; }
    virtual void EditingBegan(int /*row*/, int /*column*/) {}
    virtual void EditingEnded(int /*row*/, int /*column*/, const std::string& /*text*/) {}

private:
    void SetSelection(std::vector<int> rows);

    std::vector<TableColumn> columns_;
    std::vector<int> order_; // display position -> index of adding
    std::string outlineColumn_;
    std::vector<OutlineRow> rows_;
    uint64_t reloads_ = 0;
    std::vector<int> selected_;
    std::vector<SortDescriptor> sortDescriptors_;
    bool enabled_ = true;
    bool dragging_ = false;
    bool pressed_ = false;
    Point pressPoint_;
    int anchor_ = -1;
    ScrollRequest scroll_;
    int keptRow_ = -1; // a press inside the selection, which a release without a drag selects alone
    int editRow_ = -1, editColumn_ = -1;
};

} // namespace platform
