#pragma once

// The list view: the outline view specialised for rows of several text
// columns, with widths kept in the settings store, sorting, a check-box
// column, searching, and handlers the dialog supplies for label editing, row
// drags and drop-down cells. Dialogs reach it only through LListView by id.

#include "platform/ui/controls.h"
#include "toolkit/controls/outline_view.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LCocoaListViewManager;
class LCocoaPullDownListImpl;
class LDragSource;
struct LRGBColor;
template <class T> class LStringLongTemplate;

// The type a dragged row offers; no row data travels with it.
extern const char kListViewRowType[];

struct LListFlags
{
    bool sortableHeader = false;
    bool reserved2 = false;
    bool reserved3 = false;
    bool editable = false;
    bool singleSelection = false;
    bool noEmptySelection = false;
    bool noHorizontalScroller = false;
    bool hierarchical = false;
    bool reserved9 = false;
};

struct LVColDynamicGlobal
{
    const char* name;   // null ends the list
    int32_t width;      // minimum width in characters
    uint64_t alignment; // 0 left, 1 right, 2 centre
    bool stretch;
};

class LListViewSorter
{
public:
    virtual ~LListViewSorter() = default;
    // Negative when A goes first in the current direction.
    virtual int Compare(const char* textA, const char* textB) = 0;

    LCocoaListViewManager* manager = nullptr;
    int32_t value = 0;
    uint64_t data1 = 0, data2 = 0;
};

// Natural order in the manager's current direction.
class DefaultListSorter : public LListViewSorter
{
public:
    int Compare(const char* textA, const char* textB) override;
};

class LListViewLabelEditHandler
{
public:
    virtual ~LListViewLabelEditHandler() = default;
    virtual void OnBeginLabelEdit(int32_t listId) = 0;
    virtual void OnEndLabelEdit(int32_t listId, const char* text) = 0;
};

class LListViewDragHandler
{
public:
    virtual ~LListViewDragHandler() = default;
    virtual void OnDropRow(int32_t, int32_t) {}
    virtual void OnBeginDrag(int32_t) {}
    virtual void OnEndDrag(int32_t, int32_t, int32_t) {}
    virtual void OnDragMove(int32_t, int32_t, int32_t) {}

    // Binds to the list with the id (list_view_accessors.cpp); a missing list
    // leaves the id -1.
    void Attach(LWindow* window, int32_t id);

    int32_t listId = -1;
    LCocoaListViewManager* manager = nullptr;
    LDragSource* dragSource = nullptr;
};

class LListViewDropDownHandler
{
public:
    virtual ~LListViewDropDownHandler() = default;
    virtual void FillDropDown(int32_t listId, int32_t column, int32_t row) = 0;
    virtual void OnDropDownSelect(int32_t listId, int32_t row, int32_t column, int32_t item,
                                  const char* title) = 0;
    void* object = nullptr;
};

struct LVDropDownCol
{
    int32_t column;
    bool reserved;
};

// Learns which cell the pointer is over, in a list view or in a paint
// control; the dialog owns it and detaches it before it goes away.
class LListviewMouseHoverHandler
{
public:
    virtual ~LListviewMouseHoverHandler() = default;
    virtual void OnHoverNone() {}
    virtual void OnHoverExit() {}
    // The point is in pixels of the window's content view.
    virtual void OnHoverCell(int32_t /*row*/, int32_t /*column*/, const LPoint* /*point*/) {}

    // Installs the handler on the window's control with the id: a paint
    // control's host, else a list view. Nothing while it is attached to
    // another window.
    void Attach(LWindow* target, int32_t id);
    // Removes it from its control and forgets the window.
    void Detach();

    int32_t listId = -1;         // -1: not on a list view
    int32_t paintControlId = -1; // -1: not on a paint control
    LWindow* window = nullptr;
};

class LCocoaListViewImpl;

struct LVIterator
{
    LCocoaListViewImpl* view = nullptr;
    int32_t index = 0;
};

// The selected rows of a list when it was made; position -1 when done.
// Ending it reports one selection change for what the deletions did.
struct LListViewSelectionIterator
{
    LListViewSelectionIterator(platform::View* view, int32_t id);
    ~LListViewSelectionIterator();
    LListViewSelectionIterator(const LListViewSelectionIterator&) = delete;
    LListViewSelectionIterator& operator=(const LListViewSelectionIterator&) = delete;
    // The display row of the current position, -1 when done.
    int32_t Row() const;

    LCocoaListViewImpl* view = nullptr;
    int32_t position = -1;
    std::unique_ptr<LTreeNodeList> selected;
};

class LCocoaListViewRowModel : public LCocoaOutlineViewRowModel
{
public:
    using LCocoaOutlineViewRowModel::LCocoaOutlineViewRowModel;
    // As a pasteboard writer: the one type, answering the type itself.
    static const std::vector<std::string>& writableTypes();
};

class LCocoaListViewImpl : public LCocoaOutlineViewImpl
{
public:
    LCocoaListViewImpl(platform::Rect frame, LWindow* window);
    void setDefaultSettingsAndFlags(const LListFlags& flags);
    LCocoaListViewManager* listManager() const;

    // Shown centred when the list has no rows; empty for none.
    const std::string& defaultText() const { return _defaultText; }
    void setDefaultText(const char* text);
    // Where the default text is drawn (the visible area from 20 points down);
    // empty while there are rows or no text.
    platform::Rect defaultTextRect() const;
    // Edits a cell (display column).
    void editItem(int row, int column);
    // Makes a column's cells (display column) editable or not; they edit
    // only while the list is editable too.
    void setColumnEditable(int column, bool editable);
    // The cell's rectangle in points; with the check-box column, the first
    // column's cell starts right of the check box.
    platform::Rect getCellBounds(int row, int column) const;
    platform::Rect getCheckBoxBounds(int row) const;
    // The row's frame in backing pixels of the view; all zero for no row.
    LRectangle getRowBounds(int row) const;

    // A faint image in the bottom right corner of the visible area; null for none.
    void setBackgroundImage(const LGuiImage* image);
    // Null for none; the handler is not owned.
    void setMouseHoverHandler(LListviewMouseHoverHandler* handler);
    LListviewMouseHoverHandler* mouseHoverHandler() const { return pHoverHandler; }

    std::string _defaultText;
    LListviewMouseHoverHandler* pHoverHandler = nullptr;
    platform::Ref<platform::TrackingArea> trackingArea;

    // The command stored under the right-click key goes out at once; without
    // one the press goes on.
    void RightMouseDown(const platform::Event& e) override;
    // After the outline's own focus handling, the set-focus key's command.
    bool BecomeFirstResponder() override;

protected:
    void Hovered(int row, int displayColumn, platform::Point inWindow) override;
    void HoverExited() override;
    std::vector<std::string> DropDownOpened(int row, int column, int* selected) override;
    void DropDownChosen(int index) override;
    void DropDownClosed() override;
};

// A button inside a list cell that leaves the list its row gestures: a press
// with Shift or Command, and a press dragged out of the button, go to the
// list; a press released without leaving it sends the action.
class LCocoaListViewClickableButton : public platform::Button
{
public:
    using platform::Button::Button;
    void MouseDown(const platform::Event& e) override;
    void MouseDragged(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;

private:
    bool tracking_ = false;
    bool handedOn_ = false;
    platform::Event firstPress_;
};

class LCocoaListViewManager : public LCocoaOutlineViewManager
{
public:
    LCocoaListViewManager(LCocoaListViewImpl* view, const LVColDynamicGlobal* columns, const char* section,
                          LWindow* window);

    // Rows.
    int addRow(const char* const* texts, int textCount, int parentRow, bool canHaveChildRows, bool expanded,
               int image = -1, int alternateImage = -1, uint64_t data = 0, bool withData = false);
    int addRowToParentWithText(const char* const* texts, int textCount, const char* parentText,
                               bool canHaveChildRows, bool expanded, int image, int alternateImage,
                               uint64_t data);
    int insertRow(const char* text, int index, bool canHaveChildRows, bool expanded, int image,
                  int alternateImage, uint64_t data);
    LCocoaListViewRowModel* rowAtIndex(int row) const;
    void setItemText(const char* text, int row, int column);
    // Into a 260-byte buffer, cut to 259 bytes on a character boundary.
    void getItemText(char* buffer, int row, int column) const;
    // The whole text (empty when there is none).
    void getItemLongText(LStringLongTemplate<char>* text, int row, int column) const;
    void setItemImage(int image, int row, int column, bool alternate);
    int getItemImage(int row, int column, bool alternate) const;
    void setItemData(uint64_t data, int row, int column);
    uint64_t getItemData(int row, int column) const;
    // Row colours; row -1 and rows that do not exist are ignored.
    void setBackgroundColor(int row, const LGuiColor& color);
    void resetBackgroundColor(int row);
    bool isBackgroundColorSet(int row) const;
    void setTextColor(int row, const LGuiColor& color);
    void resetTextColor(int row);
    bool isTextColorSet(int row) const;
    int findRowWithText(const char* text, int column, int startRow) const;
    int findRowWithTextPartialMatch(const char* text, int column, int startRow, bool ignoreCase) const;
    int findRowWithText(const char* text, const int* columns, int startRow, bool partial,
                        bool ignoreCase) const;
    int findRowWithData(uint64_t data, int column, int startRow) const;
    void deleteRowWithText(const char* text);
    void deleteRowUsingIterator(LVIterator* iterator, const LTreeNodeList* selectedRows);
    std::unique_ptr<LTreeNodeList> createSelectedRowsArray() const;
    void endSelectedRowsIteration(const LTreeNodeList* snapshot);

    // Columns (definition indexes).
    int getColumnWidth(int column) const;
    void setColumnWidth(int width, int column);
    void showHideColumn(int column, bool hide);
    bool isColumnHidden(int column) const;
    void setColumnHeaderTitle(const char* title, int column);
    void showHeader(bool show);
    // The header band in points; all zero without a header.
    platform::Rect getHeaderItemRect() const;
    void adjustColumns(const LVColDynamicGlobal* columns);
    // The first count columns keep their widths and the stretch column takes
    // what is left of the visible width (at least minWidth pixels).
    void resizeColumns(int count, int columnToStretch, int minWidth);
    // Display position k shows the column of definition order[k].
    void rearrangeColumns(int count, const int* order);
    void saveColumnWidths(const char* section) const;
    void loadColumnWidths(const char* section);

    // Sorting.
    void setLvSorter(LListViewSorter* sorter);
    LListViewSorter* lvSorter() const { return pSorter; }
    void sortRowsUsingColumn(int column);
    void sortRowsUsingColumn(int column, bool ascending);
    int getSortColumn() const;
    bool isSortAscending() const;

    // Check boxes.
    void setHasCheckboxColumn(bool on);
    bool hasCheckboxColumn() const { return _hasCheckboxColumn; }
    void changeCheckState(int row, bool check);
    bool isRowChecked(int row) const;
    void showCheck(int row, bool show);

    // Handlers.
    void setEditHandler(LListViewLabelEditHandler* handler) { pEditHandler = handler; }
    LListViewLabelEditHandler* editHandler() const { return pEditHandler; }
    void setLvDragHandler(LListViewDragHandler* handler);
    LListViewDragHandler* lvDragHandler() const { return pDragHandler; }
    void setDropDownColumns(const LVDropDownCol* columns);
    bool isDropDownColumn(int column) const;
    void setDropDownColumnsHandler(LListViewDropDownHandler* handler) { pDropDownHandler = handler; }
    LListViewDropDownHandler* dropDownColumnsHandler() const { return pDropDownHandler; }
    // A drop-down cell's menu opens (the handler fills it) and an item is chosen.
    LCocoaPullDownListImpl* openDropDown(int row, int column);
    void chooseDropDownItem(int index);
    void closeDropDown();
    LCocoaPullDownListImpl* openedPDL() const { return _openedPDL.get(); }

    void setClickCommandOwn(int32_t command) { _clickCommand = command; }
    void setDoubleClickCommandOwn(int32_t command) { _doubleClickCommand = command; }

    // The pasteboard of the row drag in progress; null when none.
    platform::Pasteboard* dragPasteboard() const;
    // The dragging object of this list's row drag in progress; null when none.
    platform::DragSession* dragSession() const override;
    const char* rowPasteboardType() const override { return kListViewRowType; }

    // Hooks.
    void fillRows(std::vector<platform::OutlineRow>* rows) override;
    void rowClicked(int row, int clickCount) override;
    void checkToggled(int row) override;
    void dragBegan(const std::vector<int>& rows) override;
    void dragMoved(platform::Point screen) override;
    void dragEnded(int rowUnderPoint, platform::Point inView, platform::Point screen) override;
    bool canEditCell(int row, int column) override;
    void handleBeginEditing(int row, int column) override;
    void handleEndEditing(int row, int column, const std::string& text) override;
    int compareRows(const LCocoaOutlineViewRowModel& a, const LCocoaOutlineViewRowModel& b,
                    const platform::SortDescriptor& descriptor) override;
    bool rowClicksAreOwn() const override { return true; }

protected:
    void updateRowsDraggable() override;

public:
    LCocoaListViewImpl* listView = nullptr;
    LListViewLabelEditHandler* pEditHandler = nullptr;
    LListViewSorter* pSorter = nullptr;
    LListViewDragHandler* pDragHandler = nullptr;
    LListViewDropDownHandler* pDropDownHandler = nullptr;
    bool _hasCheckboxColumn = false;
    platform::Ref<LCocoaPullDownListImpl> _openedPDL;
    int _openedRow = -1, _openedColumn = -1;
    std::vector<double> minWidths; // per definition
    std::vector<bool> dropDownColumns;
    int32_t _clickCommand = -1, _doubleClickCommand = -1;
    std::string settingsSection; // where the accessors keep the widths

private:
    int tableColumn(int column) const; // display index, -1 when none
    platform::Point screenPointsToWindowPixels(platform::Point screen) const;
    int addPrepared(std::shared_ptr<LCocoaListViewRowModel> row, LTreeNode* parent, bool canHaveChildRows,
                    bool expanded, int alternateImage, bool withData);
    std::shared_ptr<LCocoaListViewRowModel> makeRow(const char* const* texts, int textCount, uint64_t data,
                                                    bool withData, int image);
    int32_t listId() const;
};

// The toolkit's accessors: lists found by control id.
struct LListView
{
    // Creates the list in a scroll view with the id at the rectangle (points).
    static LCocoaListViewImpl* CreateAt(LWindow* window, int32_t id, const LListFlags& flags,
                                        const LVColDynamicGlobal* columns, const char* section, int x, int y,
                                        int width, int height);
    // The same at the placeholder (500 x 30 points at the origin) for later
    // layout; no horizontal scroller when the flags say so.
    static LCocoaListViewImpl* Create(LWindow* window, int32_t id, const LListFlags& flags,
                                      const LVColDynamicGlobal* columns, const char* section);
    static LCocoaListViewImpl* Find(platform::View* view, int32_t id);
    static LCocoaListViewManager* Manager(platform::View* view, int32_t id);
    // Saves the widths, detaches the drag handler and removes the list.
    static void Destroy(LWindow* window, int32_t id);
    static void SetDragHandler(LWindow* window, int32_t id, LListViewDragHandler* handler);
    static void SetClickCommand(LWindow* window, int32_t id, int32_t command);
    static void SetDoubleClickCommand(LWindow* window, int32_t id, int32_t command);
    static void SetRightClickCommand(LWindow* window, int32_t id, int32_t command);
    static void SetSelectionChangeCommand(LWindow* window, int32_t id, int32_t command);
    static void SetCheckStateChangeCommand(LWindow* window, int32_t id, int32_t command);

    // The accessors by id (list_view_accessors.cpp). A missing list or
    // manager: setters do nothing, rows -1, counts and data 0, texts empty.
    static LCocoaListViewImpl* Create(LWindow* window, int32_t id, const LListFlags* flags);
    static LCocoaListViewImpl* CreateAt(LWindow* window, int32_t id, const LListFlags* flags, int x, int y,
                                        int width, int height);
    static void InitColumns(LWindow* window, int32_t id, const LVColDynamicGlobal* columns, const char* key);
    static void AdjustColumns(platform::View* view, int32_t id, const LVColDynamicGlobal* columns);
    static void SetRect(LWindow* window, int32_t id, int x, int y, int width, int height);
    static void EndUpdates(LWindow* window, int32_t id);
    static void DetachManager(platform::View* view, int32_t id);
    static void Destroy(platform::View* view, int32_t id, const char* key);
    static void SetHasCheckboxColumn(platform::View* view, int32_t id);
    static void SetImages(platform::View* view, int32_t id, const unsigned* imageIds);
    static void ShowHeader(platform::View* view, int32_t id, bool show);

    // Texts up to a null; the row or -1.
    static int32_t AddRow(LWindow* window, int32_t id, const char* first, ...);
    static int32_t AddRowWithImage(platform::View* view, int32_t id, const char* text, int32_t image, uint64_t data);
    static int32_t InsertRow(platform::View* view, int32_t id, int32_t index, const char* text, int32_t image,
                             uint64_t data);
    static void DeleteRow(platform::View* view, int32_t id, int32_t row);
    static void DeleteAllRows(platform::View* view, int32_t id);
    static void DeleteIteratorRow(platform::View* view, int32_t id, LVIterator* iterator);
    static void DeleteSelectionIteratorRow(platform::View* view, int32_t id, LListViewSelectionIterator* iterator);
    static void SetItemText(platform::View* view, int32_t id, int32_t row, int32_t column, const char* text);
    static void GetItemText(platform::View* view, int32_t id, int32_t row, char* buffer);
    static void GetItemTextAt(platform::View* view, int32_t id, int32_t row, int32_t column, char* buffer);
    static void GetItemLongText(platform::View* view, int32_t id, int32_t row, int32_t column,
                                LStringLongTemplate<char>* out);
    static void SetItemData(platform::View* view, int32_t id, int32_t row, uint64_t data);
    static uint64_t GetItemData(platform::View* view, int32_t id, int32_t row);
    static int32_t GetRowCount(platform::View* view, int32_t id);
    // A point in screen pixels.
    static int32_t RowAtScreenPoint(LWindow* window, int32_t id, int x, int y);
    static void SetRowChecked(platform::View* view, int32_t id, int32_t row, bool checked);
    static bool IsRowChecked(platform::View* view, int32_t id, int32_t row);

    // Selection, applied even while the list suspends redrawing.
    static void SelectAll(platform::View* view, int32_t id);
    static void DeselectAll(platform::View* view, int32_t id);
    static void SelectRow(platform::View* view, int32_t id, int32_t row);
    static void SetRowSelected(platform::View* view, int32_t id, int32_t row, bool selected);
    static int32_t GetFirstSelectedRow(platform::View* view, int32_t id);
    static int32_t GetSelectedCount(platform::View* view, int32_t id);
    // The selected rows the list still has, ascending; empty without a view.
    static std::vector<int32_t> GetSelectedRows(platform::View* view, int32_t id);

    // The lists of single dialogs: 101, 102 and 103.
    static void SelectRowWithText(platform::View* view, const char* text);
    static int32_t FindRowWithText(platform::View* view, const char* text);
    static void SetSecondColumnTitle(platform::View* view, const char* text);
    static void SetItemImage(platform::View* view, int32_t row, int32_t column, int32_t image);
    static void SetColumnWidthPixels(LWindow* window, int32_t column, int widthPixels);
    static void SetRowTextColor(platform::View* view, int32_t row, const LRGBColor* color);
};
