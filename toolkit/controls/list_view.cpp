/*
 * Builds and drives table and tree lists that sit in a scroll view. CreateList makes the scroll
 * view, the list view and the manager; later LListView calls find the list through the id of its
 * scroll view. The manager keeps rows as nodes under rootNode, a flat list being one level deep,
 * and fillRows turns the shown nodes into the rows the view draws. Manager methods mostly name a
 * column by its index in the creation table, and tableColumn maps that to its present place on
 * screen. Clicks, edits, drags and pull-downs arrive from the view and leave as commands or
 * handler calls.
 */
#include "toolkit/controls/list_view.h"

#include "core/settings/settings_store.h"
#include "core/text/number_text.h"
#include "core/text/string_long.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/window.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char kListViewRowType[] = "com.orvosoftware.LCocoaListViewRowModel";

namespace {

constexpr double kCheckBoxWidth = 14;
// The first column's cell starts 16 points in, past the 14 points of the check box.
constexpr double kCheckCellX = 16;
constexpr double kDefaultTextTop = 20;

// The row drag in progress of a handler-driven drag.
struct RowDrag
{
    // The session and view are set together in dragBegan and cleared together in dragEnded. The
    // view tells which list the drag belongs to.
    LListViewDragHandler* handler = nullptr;
    std::unique_ptr<platform::DragSession> session;
    platform::Ref<platform::View> view;
};

// One record shared by every list, so at most one handler-driven drag can run at a time. Methods
// compare its view with their own list before they use the session.
RowDrag& CurrentDrag()
{
    static RowDrag drag;
    return drag;
}

// Folds the letters A to Z alone; bytes of other alphabets compare as they are.
int CaseFold(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// A toolkit colour as the platform takes it: the high bytes over 255.
LColor PlatformColor(const LGuiColor& c)
{
    return {c.rgb.Red8() / 255.0, c.rgb.Green8() / 255.0, c.rgb.Blue8() / 255.0};
}

// True when the cell starts with the text: "Report" matches "rep" if case is ignored. An empty
// text matches every cell.
bool PrefixMatch(const std::string& cell, const char* text, bool ignoreCase)
{
    size_t n = std::strlen(text);
    if (cell.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        int a = static_cast<unsigned char>(cell[i]), b = static_cast<unsigned char>(text[i]);
        if (ignoreCase ? CaseFold(a) != CaseFold(b) : a != b)
            return false;
    }
    return true;
}

} // namespace

int DefaultListSorter::Compare(const char* textA, const char* textB)
{
    // The direction is applied here by turning the sign, so whoever calls Compare must not reverse
    // the result again. Without a manager the order is ascending.
    int c = CompareNatural(textA ? textA : "", textB ? textB : "");
    return manager && !manager->isSortAscending() ? -c : c;
}

const std::vector<std::string>& LCocoaListViewRowModel::writableTypes()
{
    static const std::vector<std::string> types{kListViewRowType};
    return types;
}

// View.

LCocoaListViewImpl::LCocoaListViewImpl(platform::Rect frame, LWindow* window)
    : LCocoaOutlineViewImpl(frame, window)
{
}

// Has to run before the manager is made, because the manager's constructor reads the editable and
// hierarchical flags while it builds the columns.
void LCocoaListViewImpl::setDefaultSettingsAndFlags(const LListFlags& flags)
{
    allowsEmptySelection = !flags.noEmptySelection;
    allowsMultipleSelection = !flags.singleSelection;
    _singleRowSelection = flags.singleSelection;
    _editable = flags.editable;
    _sortableHeader = flags.sortableHeader;
    sortableHeader = flags.sortableHeader;
    _hierarchical = flags.hierarchical;
}

LCocoaListViewManager* LCocoaListViewImpl::listManager() const
{
    // The cast is unchecked: the manager set on this view must be a list manager or null.
    return static_cast<LCocoaListViewManager*>(manager());
}

void LCocoaListViewImpl::setDefaultText(const char* text)
{
    _defaultText = text ? text : "";
    emptyText = _defaultText;
    SetNeedsDisplay();
    platform::ModelChanged();
}

platform::Rect LCocoaListViewImpl::defaultTextRect() const
{
    // The default text shows just while the list has no rows; an empty rectangle means there is
    // nothing to draw.
    if (_defaultText.empty() || NumberOfRows() > 0)
        return {};
    platform::Rect visible = VisibleRect();
    // The rows start below the header band.
    return {visible.x, HeaderHeight() + kDefaultTextTop, visible.width, visible.height};
}

void LCocoaListViewImpl::editItem(int row, int column)
{
    // The column is a place on screen here, so it is translated before editing begins.
    if (column < 0 || column >= ColumnCount())
        return;
    UserBeginEditing(row, ColumnOfDisplayIndex(column));
}

void LCocoaListViewImpl::setColumnEditable(int column, bool editable)
{
    // The column is the place on screen, not the index in the creation table.
    if (column < 0 || column >= ColumnCount())
        return;
    // The shown flag: cells edit only while the list is editable too.
    ColumnAt(column).editable = editable && _editable;
    ReloadData();
}

platform::Rect LCocoaListViewImpl::getCellBounds(int row, int column) const
{
    // Rows may have been added with their reload still queued. Running it now makes the row count
    // and the positions below match the rows.
    if (auto* m = listManager())
        m->ReloadAndRestoreSelectionsNow(true);
    if (row < 0 || row >= NumberOfRows() || column < 0 || column >= ColumnCount())
        return {};
    platform::Rect r = RectOfRow(row);
    double x = ColumnX(column), w = ColumnAt(column).width;
    // With check boxes the first shown cell gives up its left 16 points: a cell at 0, 100 wide,
    // becomes 16, 84 wide.
    if (column == 0 && listManager() && listManager()->hasCheckboxColumn())
        return {x + kCheckCellX, r.y, w - kCheckCellX, r.height};
    return {x, r.y, w, r.height};
}

platform::Rect LCocoaListViewImpl::getCheckBoxBounds(int row) const
{
    if (!listManager() || !listManager()->hasCheckboxColumn() || row < 0 || row >= NumberOfRows())
        return {};
    platform::Rect r = RectOfRow(row);
    return {ColumnX(0), r.y, kCheckBoxWidth, r.height};
}

// Gives left, top, right and bottom in backing pixels, where getCellBounds gives points and a
// size. At scale 2 a row at y 10.5 and 20.5 high has top 21, height 41 and bottom 62.
LRectangle LCocoaListViewImpl::getRowBounds(int row) const
{
    if (auto* m = listManager())
        m->ReloadAndRestoreSelectionsNow(true);
    if (row < 0 || row >= NumberOfRows())
        return {};
    platform::Rect r = RectOfRow(row);
    double scale = GetBackingScaleFactor(this);
    auto x = int32_t(r.x * scale), y = int32_t(r.y * scale);
    auto w = int32_t(r.width * scale), h = int32_t(r.height * scale);
    return {x, y, x + w, y + h};
}

void LCocoaListViewImpl::setBackgroundImage(const LGuiImage* image)
{
    backgroundImage = image ? image->Image() : nullptr;
    SetNeedsDisplay();
    platform::ModelChanged();
}

void LCocoaListViewImpl::setMouseHoverHandler(LListviewMouseHoverHandler* handler)
{
    pHoverHandler = handler;
    // The old area goes first, so setting a second handler doesn't leave two areas tracking; a
    // null handler ends with none.
    if (trackingArea) {
        RemoveTrackingArea(trackingArea.get());
        trackingArea = nullptr;
    }
    tracksHover = handler != nullptr;
    if (handler) {
        trackingArea = platform::MakeRef<platform::TrackingArea>(
            Bounds(),
            platform::kTrackEnterExit | platform::kTrackMoved | platform::kTrackActiveInKeyWindow |
                platform::kTrackAssumeInside | platform::kTrackInVisibleRect,
            this);
        AddTrackingArea(trackingArea.get());
    }
    platform::ModelChanged();
}

void LCocoaListViewImpl::Hovered(int row, int displayColumn, platform::Point inWindow)
{
    if (!pHoverHandler)
        return;
    // A negative row or column means the pointer is over the list but on no cell.
    if (row < 0 || displayColumn < 0) {
        pHoverHandler->OnHoverNone();
        return;
    }
    // The handler gets the point in pixels of the window's own view. It lives on the stack, so the
    // handler may use it just during the call.
    LPoint px;
    if (pWindow && pWindow->view) {
        platform::Point p = pWindow->view->ConvertPointFromWindow(inWindow);
        double scale = GetBackingScaleFactor(pWindow->view.get());
        px = {int32_t(p.x * scale), int32_t(p.y * scale)};
    }
    pHoverHandler->OnHoverCell(row, displayColumn, &px);
}

void LCocoaListViewImpl::HoverExited()
{
    if (pHoverHandler)
        pHoverHandler->OnHoverExit();
}

void LCocoaListViewImpl::RightMouseDown(const platform::Event& e)
{
    // The key may sit on the list or on the scroll view that carries its id.
    if (pWindow && (SendCommandWithKey(this, &kCommandKeyRightClick, pWindow) ||
                    (scrollView() && SendCommandWithKey(scrollView(), &kCommandKeyRightClick, pWindow))))
        return;
    LCocoaOutlineViewImpl::RightMouseDown(e);
}

std::vector<std::string> LCocoaListViewImpl::DropDownOpened(int row, int column, int* selected)
{
    std::vector<std::string> items;
    LCocoaListViewManager* m = listManager();
    // The manager opens and fills the pull-down here, and it stays open until an item is chosen or
    // the list closes. When the cell has none, the result is empty and *selected is left
    // untouched.
    LCocoaPullDownListImpl* pdl = m ? m->openDropDown(row, column) : nullptr;
    if (!pdl)
        return items;
    for (int i = 0; i < pdl->getItemCount(); ++i)
        items.push_back(pdl->getItemTitleAtIndex(i));
    *selected = pdl->getSelectedItem();
    return items;
}

void LCocoaListViewImpl::DropDownChosen(int index)
{
    if (LCocoaListViewManager* m = listManager()) {
        // A refused index returns without closing, so the close that follows is needed; after a
        // good choice it has nothing left to do.
        m->chooseDropDownItem(index);
        m->closeDropDown();
    }
}

void LCocoaListViewImpl::DropDownClosed()
{
    if (LCocoaListViewManager* m = listManager())
        m->closeDropDown();
}

bool LCocoaListViewImpl::BecomeFirstResponder()
{
    LCocoaOutlineViewImpl::BecomeFirstResponder();
    // The list's own focus command wins. The scroll view's is used when the list has none and the
    // scroll view does.
    if (pWindow && GetCommandId(this, &kCommandKeySetFocus) < 0 && scrollView() &&
        GetCommandId(scrollView(), &kCommandKeySetFocus) >= 0)
        SendCommandWithKey(scrollView(), &kCommandKeySetFocus, pWindow);
    else if (pWindow)
        SendCommandWithKey(this, &kCommandKeySetFocus, pWindow);
    return true;
}

// Clickable button.

void LCocoaListViewClickableButton::MouseDown(const platform::Event& e)
{
    // A press ends in one of two ways: tracking_ means the button still waits for the release,
    // handedOn_ means the list has taken the press over. Both start cleared.
    tracking_ = false;
    handedOn_ = false;
    if (e.modifierFlags & (platform::kFlagShift | platform::kFlagCommand)) {
        // The list extends its selection.
        handedOn_ = true;
        View::MouseDown(e);
        return;
    }
    tracking_ = true;
    // Kept so that MouseDragged can replay the press to the list if the pointer leaves the button.
    firstPress_ = e;
}

void LCocoaListViewClickableButton::MouseDragged(const platform::Event& e)
{
    if (handedOn_) {
        View::MouseDragged(e);
        return;
    }
    // While the pointer stays inside, movement is swallowed and the press can still become a
    // click.
    if (!tracking_ || Bounds().Contains(ConvertPointFromWindow(e.location)))
        return;
    // Out of the button: the list gets the press, so a row drag can start.
    tracking_ = false;
    // From here on the button can't click any more: dragging out, back in and releasing sends the
    // release to the list.
    handedOn_ = true;
    View::MouseDown(firstPress_);
    View::MouseDragged(e);
}

void LCocoaListViewClickableButton::MouseUp(const platform::Event& e)
{
    // The state is copied and cleared first, so the button is ready for the next press whatever
    // the click's action does.
    bool handed = handedOn_, tracking = tracking_;
    tracking_ = handedOn_ = false;
    if (handed)
        View::MouseUp(e);
    else if (tracking)
        PerformClick();
}

// Manager.

LCocoaListViewManager::LCocoaListViewManager(LCocoaListViewImpl* view, const LVColDynamicGlobal* columns,
                                             const char* section, LWindow* window)
    : LCocoaOutlineViewManager(view, window), listView(view)
{
    // Without a window a character counts as 8 points.
    float charWidth = window ? window->charWidthPoints : 8.0f;
    for (int i = 0; columns && columns[i].name; ++i) {
        char id[300];
        // The index keeps ids apart when two columns share a name: "Size" in third place gets
        // "Size_2". adjustColumns relies on this form to find a column by its name.
        std::snprintf(id, sizeof id, "%s_%d", columns[i].name, i);
        if (i == 0)
            nszColumn0ID = id;
        dictAlign[id] = int(columns[i].alignment);
        platform::TableColumn c;
        c.identifier = id;
        c.title = columns[i].name;
        c.alignment = int(columns[i].alignment);
        // Table widths are in characters: 10 characters of 7 points make a minimum of 70 points,
        // which is also the starting width.
        c.minWidth = double(float(columns[i].width) * charWidth);
        c.width = c.minWidth;
        c.autoresizes = columns[i].stretch;
        c.sortKey = id;
        c.sortAscending = true;
        c.editable = view->_editable && i == 0;
        minWidths.push_back(c.minWidth);
        if (section) {
            char key[32];
            // Stored widths are numbered from 1, so the first column reads "ColumnWidth1".
            std::snprintf(key, sizeof key, "ColumnWidth%d", i + 1);
            char text[kSettingTextSize];
            ReadSettingString(kSettingsCurrentUser, section, key, "", text);
            double w = 0;
            // A stored width that is no number or negative leaves the default.
            if (text[0] && StringToDouble(text, &w) && std::isfinite(w) && w >= 0)
                c.width = w;
        }
        // In a tree the first column of the table carries the outline.
        if (i == 0 && view->_hierarchical)
            view->SetOutlineColumn(id);
        view->AddColumn(c);
        arrColumnIDs.push_back(id);
    }
    // A new list counts as sorted by its first column, ascending, until other descriptors are set.
    if (!arrColumnIDs.empty())
        arrSortDesc.push_back({arrColumnIDs.front(), true});
    dropDownColumns.assign(arrColumnIDs.size(), false);
}

int32_t LCocoaListViewManager::listId() const
{
    return listView ? listView->Tag() : -1;
}

// Maps a column of the creation table to its present place on screen, -1 when there is no such
// column. The two differ once columns have been moved: if column 2 was moved to the front,
// tableColumn(2) is 0.
int LCocoaListViewManager::tableColumn(int column) const
{
    if (!listView || column < 0 || size_t(column) >= arrColumnIDs.size())
        return -1;
    return listView->DisplayIndexOf(arrColumnIDs[column]);
}

std::shared_ptr<LCocoaListViewRowModel> LCocoaListViewManager::makeRow(const char* const* texts,
                                                                       int textCount, uint64_t data,
                                                                       bool withData, int image)
{
    auto row = std::make_shared<LCocoaListViewRowModel>(arrColumnIDs.size());
    // Surplus texts are dropped, and columns without a text get no cell yet. A null text counts as
    // empty.
    int n = std::min(textCount, int(arrColumnIDs.size()));
    for (int i = 0; i < n; ++i) {
        auto* item = row->itemForWriting(arrColumnIDs[i]);
        item->_text = texts && texts[i] ? texts[i] : "";
        // The value goes on each cell filled here, so findRowWithData finds the row through any of
        // them.
        if (withData)
            item->_data = data;
    }
    // An image number outside the list's images is ignored and the row is made without it.
    if (image >= 0 && size_t(image) < arrImages.size() && !arrColumnIDs.empty())
        row->itemForWriting(arrColumnIDs[0])->_image = image;
    return row;
}

int LCocoaListViewManager::addPrepared(std::shared_ptr<LCocoaListViewRowModel> row, LTreeNode* parent,
                                       bool canHaveChildRows, bool expanded, int alternateImage,
                                       bool withData)
{
    // Parent, child and expansion settings apply to trees alone; in a flat list the row goes to
    // the end of the top level.
    bool hierarchical = listView && listView->_hierarchical;
    LTreeNode* node = nullptr;
    if (hierarchical) {
        row->_canHaveChildRows = canHaveChildRows;
        node = appendRow(row, parent);
        if (withData && canHaveChildRows && alternateImage >= 0 &&
            size_t(alternateImage) < arrImages.size() && !arrColumnIDs.empty())
            row->itemForWriting(arrColumnIDs[0])->_alternateImage = alternateImage;
        if (canHaveChildRows && expanded)
            row->_expanded = true;
    } else
        node = appendRow(row, nullptr);
    // The reload is queued, not run at once, so a caller that adds many rows does not pay for a
    // reload at each one.
    queueReloadAndRestoreSelections(nullptr);
    if (!hierarchical)
        return int(rootNode->children.size()) - 1;
    // In a tree the new row may stand in the middle, below its parent, so its shown index has to
    // be looked up.
    return indexOfNode(node);
}

int LCocoaListViewManager::addRow(const char* const* texts, int textCount, int parentRow,
                                  bool canHaveChildRows, bool expanded, int image, int alternateImage,
                                  uint64_t data, bool withData)
{
    LTreeNode* parent = nullptr;
    if (listView && listView->_hierarchical && parentRow >= 0) {
        // A parent row past the end adds nothing and answers -1. A negative parent row adds at the
        // top level.
        if (parentRow >= displayedRowCount())
            return -1;
        parent = treeNodeOfRow(parentRow);
    }
    return addPrepared(makeRow(texts, textCount, data, withData, image), parent, canHaveChildRows, expanded,
                       alternateImage, withData);
}

int LCocoaListViewManager::addRowToParentWithText(const char* const* texts, int textCount,
                                                  const char* parentText, bool canHaveChildRows,
                                                  bool expanded, int image, int alternateImage, uint64_t data)
{
    LTreeNode* parent = nullptr;
    // The parent is looked up by the text of the first column. If none is found, parent stays null
    // and the row goes to the top level.
    if (listView && listView->_hierarchical && parentText && *parentText)
        parent = treeNodeOfRow(0, nszColumn0ID, parentText, nullptr);
    return addPrepared(makeRow(texts, textCount, data, true, image), parent, canHaveChildRows, expanded,
                       alternateImage, true);
}

int LCocoaListViewManager::insertRow(const char* text, int index, bool canHaveChildRows, bool expanded,
                                     int image, int alternateImage, uint64_t data)
{
    if (index < 0)
        return -1;
    const char* texts[] = {text};
    if (index >= displayedRowCount())
        return addRowToParentWithText(texts, 1, "", false, expanded, image, alternateImage, data);
    auto row = makeRow(texts, 1, data, true, image);
    std::unique_ptr<LTreeNodeList> snapshot;
    // The selection is noted before the tree changes, since row numbers shift with the insertion.
    // When a reload is already queued, no second snapshot is made.
    if (!bReloadQueued)
        snapshot = std::make_unique<LTreeNodeList>(selectedNodes());
    int answer = index;
    if (!listView->_hierarchical) {
        assignRow(row, "", index);
    } else {
        // Under the parent of the node shown at the index.
        LTreeNode* there = treeNodeOfRow(index);
        LTreeNode* parent = there->parent;
        int position = index - int(std::find_if(rootNode->children.begin(), rootNode->children.end(),
                                                [&](const LTreeNodeRef& n) { return n.get() == there; }) -
                                   rootNode->children.begin());
        auto& siblings = parent->children;
        // The place among the siblings differs from the shown index: under an expanded parent at
        // row 0, the child at row 2 is sibling 1. The new node goes in before it and pushes it
        // down.
        int at = int(std::find_if(siblings.begin(), siblings.end(),
                                  [&](const LTreeNodeRef& n) { return n.get() == there; }) -
                     siblings.begin());
        if (position < 0)
            return -1;
        row->_canHaveChildRows = canHaveChildRows;
        auto node = std::make_shared<LTreeNode>();
        node->row = row;
        // The node owns the row and the row points back to the node. Both this and the parent link
        // must be set before the node's index is looked up.
        row->_treeNode = node.get();
        node->parent = parent;
        siblings.insert(siblings.begin() + at, node);
        if (canHaveChildRows && expanded)
            row->_expanded = true;
        answer = indexOfNode(node.get());
    }
    queueReloadAndRestoreSelections(snapshot.get());
    return answer;
}

// Null when no node is shown at the index; the methods that take a row number rely on this as
// their range test.
LCocoaListViewRowModel* LCocoaListViewManager::rowAtIndex(int row) const
{
    LTreeNode* node = treeNodeOfRow(row);
    return node ? static_cast<LCocoaListViewRowModel*>(node->row.get()) : nullptr;
}

void LCocoaListViewManager::setItemText(const char* text, int row, int column)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || column < 0 || column >= columnCount())
        return;
    auto* item = r->itemForWriting(arrColumnIDs[column]);
    item->_text = text ? text : "";
    // The cell takes over the data of the first column, so sorting and searching by data work on
    // this column too: if the first cell holds 42, this one gets 42.
    if (auto* first = r->itemForColumn(nszColumn0ID))
        item->_data = first->_data;
    if (listView)
        listView->ReloadData();
}

void LCocoaListViewManager::getItemText(char* buffer, int row, int column) const
{
    if (!buffer)
        return;
    // Emptied before any test, so the caller can read the buffer after a failed look-up as well.
    // It needs room for 260 bytes; getItemLongText is there for longer texts.
    buffer[0] = 0;
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || column < 0 || column >= columnCount())
        return;
    if (auto* item = r->itemForColumn(arrColumnIDs[column]))
        controls_detail::CopyToBuffer260(buffer, item->_text);
}

void LCocoaListViewManager::getItemLongText(LStringLongTemplate<char>* text, int row, int column) const
{
    if (!text)
        return;
    text->Assign("");
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || column < 0 || column >= columnCount())
        return;
    if (auto* item = r->itemForColumn(arrColumnIDs[column]))
        text->Assign(item->_text.c_str());
}

void LCocoaListViewManager::setBackgroundColor(int row, const LGuiColor& color)
{
    if (LCocoaListViewRowModel* r = row == -1 ? nullptr : rowAtIndex(row)) {
        r->_backgroundColor = PlatformColor(color);
        // The colour counts only while this flag is set. Resetting clears the flag alone and
        // leaves the old colour stored but unused.
        r->_backgroundColorSet = true;
        reloadAndRestoreSelections();
    }
}

void LCocoaListViewManager::resetBackgroundColor(int row)
{
    if (LCocoaListViewRowModel* r = row == -1 ? nullptr : rowAtIndex(row)) {
        r->_backgroundColorSet = false;
        reloadAndRestoreSelections();
    }
}

bool LCocoaListViewManager::isBackgroundColorSet(int row) const
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    return r && r->_backgroundColorSet;
}

void LCocoaListViewManager::setTextColor(int row, const LGuiColor& color)
{
    if (LCocoaListViewRowModel* r = row == -1 ? nullptr : rowAtIndex(row)) {
        r->_textColor = PlatformColor(color);
        r->_textColorSet = true;
        reloadAndRestoreSelections();
    }
}

void LCocoaListViewManager::resetTextColor(int row)
{
    if (LCocoaListViewRowModel* r = row == -1 ? nullptr : rowAtIndex(row)) {
        r->_textColorSet = false;
        reloadAndRestoreSelections();
    }
}

bool LCocoaListViewManager::isTextColorSet(int row) const
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    return r && r->_textColorSet;
}

void LCocoaListViewManager::setItemImage(int image, int row, int column, bool alternate)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    // Negative image numbers are refused, so this method can't take an image away again.
    if (!r || image < 0 || size_t(image) >= arrImages.size() || column < 0 || column >= columnCount())
        return;
    auto* item = r->itemForWriting(arrColumnIDs[column]);
    // Without this flag fillRows passes the cell over and getItemImage answers -1, whatever image
    // number is stored.
    item->_canShowImage = true;
    (alternate ? item->_alternateImage : item->_image) = image;
    if (listView)
        listView->ReloadData();
}

int LCocoaListViewManager::getItemImage(int row, int column, bool alternate) const
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || column < 0 || column >= columnCount())
        return -1;
    auto* item = r->itemForColumn(arrColumnIDs[column]);
    if (!item || !item->_canShowImage)
        return -1;
    return alternate ? item->_alternateImage : item->_image;
}

void LCocoaListViewManager::setItemData(uint64_t data, int row, int column)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || column < 0 || column >= columnCount())
        return;
    // Data is not drawn, so no reload follows.
    r->itemForWriting(arrColumnIDs[column])->_data = data;
}

uint64_t LCocoaListViewManager::getItemData(int row, int column) const
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || column < 0 || column >= columnCount())
        return 0;
    auto* item = r->itemForColumn(arrColumnIDs[column]);
    // 0 also stands for a missing row, column or cell, so a stored 0 can't be told from none.
    return item ? item->_data : 0;
}

int LCocoaListViewManager::findRowWithText(const char* text, int column, int startRow) const
{
    // The column list ends at the first negative number, so a negative column leaves nothing to
    // search.
    const int columns[] = {column, -1};
    return findRowWithText(text, columns, startRow, false, false);
}

int LCocoaListViewManager::findRowWithTextPartialMatch(const char* text, int column, int startRow,
                                                       bool ignoreCase) const
{
    if (startRow < 0)
        return -1;
    const int columns[] = {column, -1};
    return findRowWithText(text, columns, startRow, true, ignoreCase);
}

// The look-up behind the other text searches: a row matches when any listed column does. A start
// of -1 means the beginning, and lower values find nothing.
int LCocoaListViewManager::findRowWithText(const char* text, const int* columns, int startRow, bool partial,
                                           bool ignoreCase) const
{
    if (!text || !columns || startRow < -1)
        return -1;
    startRow = std::max(startRow, 0);
    return searchForTreeNode(startRow, [&](LTreeNode* node) {
        for (const int* c = columns; *c >= 0; ++c) {
            // A column past the end is skipped and doesn't end the list.
            if (*c >= columnCount())
                continue;
            std::string cell = node->row->textForColumn(arrColumnIDs[*c]);
            // Partial compares the start of the cell. Ignoring case without partial adds a test
            // for equal length, so "report" finds "Report" but not "Reports".
            if (partial ? PrefixMatch(cell, text, ignoreCase)
                        : (ignoreCase ? cell.size() == std::strlen(text) && PrefixMatch(cell, text, true)
                                      : cell == text))
                return true;
        }
        return false;
    });
}

int LCocoaListViewManager::findRowWithData(uint64_t data, int column, int startRow) const
{
    if (startRow < 0 || column < 0 || column >= columnCount())
        return -1;
    return searchForTreeNode(startRow, [&](LTreeNode* node) {
        auto* item = node->row->itemForColumn(arrColumnIDs[column]);
        return item && item->_data == data;
    });
}

void LCocoaListViewManager::deleteRowWithText(const char* text)
{
    // Needs the whole text of the first column, case included, and removes the first such row
    // alone.
    int row = findRowWithText(text, 0, 0);
    if (row >= 0)
        deleteRow(row);
}

// Deletes the row at the iterator's place, counted in the given snapshot or, without one, among
// the top-level rows. Places in the snapshot stay valid through a series of deletions because the
// snapshot itself is not changed.
void LCocoaListViewManager::deleteRowUsingIterator(LVIterator* iterator, const LTreeNodeList* selectedRows)
{
    if (!iterator || !iterator->view || iterator->index < 0 || !listView)
        return;
    listView->AbortEditing();
    LTreeNodeRef node;
    if (selectedRows) {
        if (size_t(iterator->index) >= selectedRows->size())
            return;
        node = (*selectedRows)[iterator->index];
    } else {
        if (size_t(iterator->index) >= rootNode->children.size())
            return;
        node = rootNode->children[iterator->index];
    }
    // A row removed together with its parent row has nothing left to delete.
    if (!isAttached(node.get()))
        return;
    // With a snapshot the selection changes caused by each deletion are kept quiet;
    // endSelectedRowsIteration then reports them once. The former value is put back at the end, so
    // a caller that had already set the flag keeps it.
    bool wasIgnoring = bIgnoreSelectionChangeNotification;
    if (selectedRows)
        bIgnoreSelectionChangeNotification = true;
    // The remaining selected rows stay selected where they now are (below a
    // flat row's position: one row up).
    LTreeNodeList keep;
    // The nodes are kept, not their row numbers, which go stale with the deletion.
    for (const LTreeNodeRef& n : selectedNodes())
        if (n != node)
            keep.push_back(n);
    auto& siblings = node->parent->children;
    // The local reference keeps the node alive after the list of siblings drops it.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    node->parent = nullptr;
    listView->ReloadData();
    // With rows 2, 4 and 5 selected in a flat list and 4 deleted, the new numbers are 2 and 4.
    // Nodes that are no longer shown are left out.
    std::vector<int> rows;
    for (const LTreeNodeRef& n : keep)
        if (int r = indexOfNode(n.get()); r >= 0)
            rows.push_back(r);
    listView->SelectRows(rows, false);
    bIgnoreSelectionChangeNotification = wasIgnoring;
}

// Null, not an empty list, when nothing is selected. The references keep the nodes alive while the
// caller deletes rows.
std::unique_ptr<LTreeNodeList> LCocoaListViewManager::createSelectedRowsArray() const
{
    LTreeNodeList nodes = selectedNodes();
    if (nodes.empty())
        return nullptr;
    return std::make_unique<LTreeNodeList>(std::move(nodes));
}

void LCocoaListViewManager::endSelectedRowsIteration(const LTreeNodeList* snapshot)
{
    // Read before it is cleared; it tells whether the selection changed while notifications were
    // being ignored.
    bool received = bReceivedSelectionChangeNotification;
    bReceivedSelectionChangeNotification = false;
    bIgnoreSelectionChangeNotification = false;
    if (!received || !snapshot || snapshot->empty())
        return;
    // One command covers the whole run, and none is sent if the same nodes are selected again.
    // After two selected rows were deleted, the now empty selection differs from the snapshot and
    // the command goes out.
    if (selectedNodes() != *snapshot)
        sendCommand(_selectionChangeCommand);
}

int LCocoaListViewManager::getColumnWidth(int column) const
{
    int t = tableColumn(column);
    // The fraction is cut off, so a width of 100.7 reads as 100. An unknown column reads as 0.
    return t < 0 ? 0 : int(listView->ColumnAt(t).width);
}

void LCocoaListViewManager::setColumnWidth(int width, int column)
{
    int t = tableColumn(column);
    if (t >= 0)
        listView->SetColumnWidth(t, width);
}

void LCocoaListViewManager::showHideColumn(int column, bool hide)
{
    int t = tableColumn(column);
    if (t < 0)
        return;
    listView->SetColumnHidden(t, hide);
    reloadAndRestoreSelections();
}

bool LCocoaListViewManager::isColumnHidden(int column) const
{
    int t = tableColumn(column);
    return t >= 0 && listView->ColumnAt(t).hidden;
}

void LCocoaListViewManager::setColumnHeaderTitle(const char* title, int column)
{
    int t = tableColumn(column);
    if (t < 0)
        return;
    // The identifier stays as it was, so adjustColumns still finds the column by its first name.
    listView->ColumnAt(t).title = title ? title : "";
    platform::ModelChanged();
}

void LCocoaListViewManager::showHeader(bool show)
{
    if (!listView)
        return;
    listView->headerVisible = show;
    platform::ModelChanged();
}

platform::Rect LCocoaListViewManager::getHeaderItemRect() const
{
    return listView && listView->headerVisible ? listView->HeaderRect() : platform::Rect{};
}

// Sets new minimum widths from the table and shares the free width among the stretching columns.
// Table rows whose column the list lacks are skipped, and an empty table leads to a reload alone.
void LCocoaListViewManager::adjustColumns(const LVColDynamicGlobal* columns)
{
    if (!listView)
        return;
    if (!columns || !columns[0].name) {
        reloadAndRestoreSelections();
        return;
    }
    double fixed = 20;
    int stretchers = 0;
    std::vector<int> stretch;
    for (int i = 0; columns[i].name; ++i) {
        std::string stem = std::string(columns[i].name) + "_";
        int found = -1;
        for (int t = 0; t < listView->ColumnCount(); ++t)
            if (listView->ColumnAt(t).identifier.compare(0, stem.size(), stem) == 0) {
                found = t;
                break;
            }
        if (found < 0)
            continue;
        platform::TableColumn& c = listView->ColumnAt(found);
        // A table width of 10 gives 8 * 10 - 12 = 68 points; this replaces the minimum set by the
        // constructor.
        c.minWidth = 8.0 * columns[i].width - 12;
        if (columns[i].stretch) {
            ++stretchers;
            stretch.push_back(found);
        } else
            fixed += std::max(c.width, c.minWidth) + 12;
    }
    if (stretchers > 0) {
        double width = listView->Frame().width;
        // With a list 500 wide, one fixed column of 100 and two stretching ones, fixed is 20 + 112
        // = 132 and each share is (500 - 132) / 2 - 12 = 172. A share below the column's minimum
        // gives way to the minimum.
        double share = (width - fixed) / stretchers - 12;
        for (int t : stretch)
            listView->SetColumnWidth(t, std::max(listView->ColumnAt(t).minWidth, share));
    }
    reloadAndRestoreSelections();
}

void LCocoaListViewManager::resizeColumns(int count, int columnToStretch, int minWidth)
{
    if (!listView || !listView->GetWindow() || !listView->scrollView())
        return;
    double available = listView->scrollView()->Clip()->Frame().width;
    double left = available;
    // Columns are counted by place on screen here. A number outside the list means that none is
    // stretched.
    int stretch = columnToStretch >= 0 && columnToStretch < listView->ColumnCount() ? columnToStretch : -1;
    for (int t = 0; t < count && t < listView->ColumnCount(); ++t)
        if (t != stretch)
            left -= listView->ColumnAt(t).width + 12;
    if (stretch >= 0) {
        double scale = GetBackingScaleFactor(listView);
        // With 400 points available and other columns of 100 and 80, left is 400 - 112 - 92 = 196
        // and the column gets 184. If nothing is left, the minimum counts in pixels: 120 at scale
        // 2 gives 60 - 12 = 48.
        double width = (left > 0 ? left : minWidth / scale) - 12;
        listView->SetColumnWidth(stretch, std::max(0.0, width));
    }
    reloadAndRestoreSelections();
}

void LCocoaListViewManager::rearrangeColumns(int count, const int* order)
{
    if (!listView || !listView->GetWindow() || !order)
        return;
    for (int k = 0; k < count && k < listView->ColumnCount(); ++k) {
        // The place is looked up anew at each step because earlier moves shift the columns. With
        // A, B, C and the order 2, 0, 1, C moves to the front; A and B then already stand where
        // they belong.
        int from = tableColumn(order[k]);
        if (from >= 0 && from != k)
            listView->MoveColumn(from, k);
    }
    reloadAndRestoreSelections();
}

void LCocoaListViewManager::saveColumnWidths(const char* section) const
{
    if (!section || !listView)
        return;
    int number = 0;
    for (int t = 0; t < listView->ColumnCount(); ++t) {
        const platform::TableColumn& c = listView->ColumnAt(t);
        if (c.hidden)
            continue;
        char key[32];
        // Hidden columns use up no number: with the second of three hidden, the third is stored as
        // "ColumnWidth2". loadColumnWidths counts the same way, so a width returns to its column
        // when the same columns are hidden and in the same order.
        std::snprintf(key, sizeof key, "ColumnWidth%d", ++number);
        char value[260];
        FormatDouble(value, 16, 'f', c.width);
        WriteSettingString(kSettingsCurrentUser, section, key, value);
    }
}

void LCocoaListViewManager::loadColumnWidths(const char* section)
{
    if (!section || !listView)
        return;
    int number = 0;
    for (int t = 0; t < listView->ColumnCount(); ++t) {
        platform::TableColumn& c = listView->ColumnAt(t);
        if (c.hidden)
            continue;
        char key[32];
        std::snprintf(key, sizeof key, "ColumnWidth%d", ++number);
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "", text);
        double w = 0;
        // An absent width is the minimum; one that is no number or negative is ignored.
        if (!text[0])
            listView->SetColumnWidth(t, c.minWidth);
        else if (StringToDouble(text, &w) && std::isfinite(w) && w >= 0)
            listView->SetColumnWidth(t, w);
    }
    reloadAndRestoreSelections();
}

void LCocoaListViewManager::setLvSorter(LListViewSorter* sorter)
{
    // The sorter is used at every later comparison, so it has to stay alive while it is set here.
    // With null, compareRows falls back to the base class, but the header stays sortable.
    pSorter = sorter;
    if (listView) {
        listView->_sortableHeader = true;
        listView->sortableHeader = true;
    }
}

void LCocoaListViewManager::sortRowsUsingColumn(int column)
{
    int t = tableColumn(column);
    if (t < 0)
        return;
    const platform::TableColumn& c = listView->ColumnAt(t);
    // Clearing first makes the same column and direction count as a new setting, so the rows are
    // sorted again.
    listView->SetSortDescriptors({});
    listView->SetSortDescriptors({{c.sortKey, c.sortAscending}});
}

void LCocoaListViewManager::sortRowsUsingColumn(int column, bool ascending)
{
    int t = tableColumn(column);
    if (t < 0)
        return;
    platform::TableColumn& c = listView->ColumnAt(t);
    // Stored on the column as well, so the overload without a direction repeats this one.
    c.sortAscending = ascending;
    bool wasIgnoring = bIgnoreSelectionChangeNotification;
    // Sorting moves the selected rows, which the dialog should not take for a choice by the user;
    // the former value returns afterwards.
    bIgnoreSelectionChangeNotification = true;
    listView->SetSortDescriptors({});
    listView->SetSortDescriptors({{c.sortKey, ascending}});
    bIgnoreSelectionChangeNotification = wasIgnoring;
}

int LCocoaListViewManager::getSortColumn() const
{
    if (arrSortDesc.empty())
        return 0;
    auto it = std::find(arrColumnIDs.begin(), arrColumnIDs.end(), arrSortDesc.front().key);
    // An unknown key, such as the mark for an unsorted list, also answers 0, so 0 does not prove
    // that the first column is sorted.
    return it == arrColumnIDs.end() ? 0 : int(it - arrColumnIDs.begin());
}

bool LCocoaListViewManager::isSortAscending() const
{
    return !arrSortDesc.empty() && arrSortDesc.front().ascending;
}

int LCocoaListViewManager::compareRows(const LCocoaOutlineViewRowModel& a, const LCocoaOutlineViewRowModel& b,
                                       const platform::SortDescriptor& d)
{
    if (!pSorter)
        return LCocoaOutlineViewManager::compareRows(a, b, d);
    // A dialog marks its list unsorted with the key "Bogus".
    if (arrSortDesc.empty() || arrSortDesc.front().key == "Bogus")
        return 0;
    auto& ma = const_cast<LCocoaOutlineViewRowModel&>(a);
    auto& mb = const_cast<LCocoaOutlineViewRowModel&>(b);
    auto* ia = ma.itemForColumn(d.key);
    auto* ib = mb.itemForColumn(d.key);
    // The sorter gets the cells' data through these two members, so both must be set before
    // Compare runs.
    pSorter->data1 = ia ? ia->_data : 0;
    pSorter->data2 = ib ? ib->_data : 0;
    // The sorter's result already holds the direction.
    int r = pSorter->Compare(ia ? ia->_text.c_str() : "", ib ? ib->_text.c_str() : "");
    // The result is cut down to its sign.
    return r > 0 ? 1 : r < 0 ? -1 : 0;
}

void LCocoaListViewManager::setHasCheckboxColumn(bool on)
{
    _hasCheckboxColumn = on;
    if (listView)
        listView->ReloadData();
}

void LCocoaListViewManager::changeCheckState(int row, bool check)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || !_hasCheckboxColumn)
        return;
    // Sends no command; checkToggled, which handles the user's click, does.
    r->_checkboxState = check;
    if (listView)
        listView->ReloadData();
}

bool LCocoaListViewManager::isRowChecked(int row) const
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    return r && _hasCheckboxColumn && r->_checkboxState;
}

void LCocoaListViewManager::showCheck(int row, bool show)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r)
        return;
    // Hides or shows the box alone: the stored state stays, and isRowChecked goes on reporting it.
    r->_showCheckBox = show;
    if (listView)
        listView->ReloadData();
}

void LCocoaListViewManager::fillRows(std::vector<platform::OutlineRow>* rows)
{
    // The base class must fill the rows first, since the walk below writes into entries that
    // already exist.
    LCocoaOutlineViewManager::fillRows(rows);
    int counter = -1;
    // Visits the nodes in the order they are shown, so the counter matches the row number. An
    // expanded P with children X and Y, followed by Q, gives 0, 1, 2, 3; with P collapsed, Q is 1.
    // It is a std::function because it calls itself.
    std::function<void(LTreeNode*)> walk = [&](LTreeNode* parent) {
        for (const auto& c : parent->children) {
            platform::OutlineRow& r = (*rows)[++counter];
            r.hasCheckBox = _hasCheckboxColumn;
            r.checked = c->row->_checkboxState;
            r.checkBoxShown = c->row->_showCheckBox;
            for (size_t i = 0; i < arrColumnIDs.size(); ++i) {
                auto* item = c->row->itemForColumn(arrColumnIDs[i]);
                if (item && item->_canShowImage && item->_image >= 0) {
                    r.imageColumn = int(i);
                    // An expanded row with children shows its alternate image.
                    int shown = c->row->_canHaveChildRows && c->row->_expanded && item->_alternateImage >= 0
                                    ? item->_alternateImage
                                    : item->_image;
                    if (size_t(shown) < arrImages.size())
                        r.image = arrImages[shown]->Image();
                    // A row shows one image, that of the first column in table order that has one.
                    break;
                }
            }
            // Children of a collapsed row have no entry and must not move the counter.
            if (!c->children.empty() && c->row->_expanded)
                walk(c.get());
        }
    };
    walk(rootNode.get());
}

void LCocoaListViewManager::rowClicked(int row, int clickCount)
{
    // A click on no row only clears the selection: the dialog must not act
    // on a row the user did not click.
    if (row < 0)
        return;
    // Posted, after the selection was updated.
    if (clickCount == 1)
        postCommand(_clickCommand);
    else if (clickCount == 2)
        postCommand(_doubleClickCommand);
}

void LCocoaListViewManager::checkToggled(int row)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r)
        return;
    // The view has already switched its box, so the state is copied from there into the row before
    // the command lets the window ask for it.
    r->_checkboxState = listView->Rows()[row].checked;
    sendCommand(_checkStateChangeCommand);
}

void LCocoaListViewManager::setLvDragHandler(LListViewDragHandler* handler)
{
    pDragHandler = handler;
    updateRowsDraggable();
}

platform::Point LCocoaListViewManager::screenPointsToWindowPixels(platform::Point screen) const
{
    if (!pWindow || !pWindow->view || !pWindow->view->GetWindow())
        return {0, 0};
    platform::Window* native = pWindow->view->GetWindow();
    platform::Point p = pWindow->view->ConvertPointFromWindow(native->ConvertPointFromScreen(screen));
    double scale = GetBackingScaleFactor(pWindow->view.get());
    // Rounds to the nearest pixel: 10.3 points at scale 2 is 20.6 and becomes 21. Without a window
    // on screen the answer is 0, 0.
    return {std::floor(p.x * scale + 0.5), std::floor(p.y * scale + 0.5)};
}

platform::Pasteboard* LCocoaListViewManager::dragPasteboard() const
{
    RowDrag& d = CurrentDrag();
    return d.session && d.view.get() == listView ? d.session->Info().GetPasteboard() : nullptr;
}

void LCocoaListViewManager::updateRowsDraggable()
{
    LCocoaOutlineViewManager::updateRowsDraggable();
    // A handler can turn dragging on but never off; without one the base class's answer stands.
    if (listView && pDragHandler)
        listView->rowsDraggable = true;
}

platform::DragSession* LCocoaListViewManager::dragSession() const
{
    // A handler-driven drag of this list comes first; otherwise the base class's own drag, if any,
    // is the answer.
    RowDrag& d = CurrentDrag();
    if (d.session && d.view.get() == listView)
        return d.session.get();
    return LCocoaOutlineViewManager::dragSession();
}

void LCocoaListViewManager::dragBegan(const std::vector<int>& rows)
{
    if (!pDragHandler) {
        LCocoaOutlineViewManager::dragBegan(rows);
        return;
    }
    if (!listView)
        return;
    // Dragged rows are held as nodes, so they can still be found if the handler changes the list
    // during the drag.
    draggedNodes.clear();
    for (int r : rows)
        if (LTreeNodeRef n = refOfNode(treeNodeOfRow(r)))
            draggedNodes.push_back(n);
    // Each row offers the one type, answering the type itself.
    auto pasteboard = platform::Pasteboard::Create();
    // Items are numbered from 1. Their content is just the type name; the rows themselves stay in
    // draggedNodes.
    for (size_t i = 0; i < draggedNodes.size(); ++i)
        pasteboard->PutItemFlavor(i + 1, kListViewRowType, kListViewRowType, std::strlen(kListViewRowType));
    RowDrag& d = CurrentDrag();
    d.handler = pDragHandler;
    d.view = listView;
    d.session = std::make_unique<platform::DragSession>(platform::MakeRef<platform::DraggingInfo>(
        pasteboard, true, platform::kDragOperationMove | platform::kDragOperationCopy));
    // Called once the session is in place, so the handler can already reach it through dragSession
    // and dragPasteboard.
    pDragHandler->OnBeginDrag(listId());
    std::vector<int> again;
    // Row numbers are looked up again because the handler has run since the drag began.
    for (const auto& n : draggedNodes)
        if (int r = indexOfNode(n.get()); r >= 0)
            again.push_back(r);
    listView->SelectRows(again, false);
}

void LCocoaListViewManager::dragMoved(platform::Point screen)
{
    if (!CurrentDrag().session || CurrentDrag().view.get() != listView) {
        LCocoaOutlineViewManager::dragMoved(screen);
        return;
    }
    if (!pDragHandler || draggedNodes.empty())
        return;
    platform::Point px = screenPointsToWindowPixels(screen);
    pDragHandler->OnDragMove(listId(), int32_t(px.x), int32_t(px.y));
    RowDrag& d = CurrentDrag();
    // The session is tested again because OnDragMove ran in between and may have ended the drag.
    if (d.session && listView->GetWindow())
        d.session->Move(listView->GetWindow(), listView->GetWindow()->ConvertPointFromScreen(screen));
}

void LCocoaListViewManager::dragEnded(int rowUnderPoint, platform::Point inView, platform::Point screen)
{
    if (!CurrentDrag().session || CurrentDrag().view.get() != listView) {
        LCocoaOutlineViewManager::dragEnded(rowUnderPoint, inView, screen);
        return;
    }
    if (!pDragHandler) {
        draggedNodes.clear();
        return;
    }
    int dropRow = rowUnderPoint;
    // A drop on no row goes to the top or the end. With a header 20 high, y 10 gives row 0, while
    // y 300 below five rows gives 5, one past the last.
    if (dropRow < 0)
        dropRow = inView.y - listView->HeaderHeight() < 0 ? 0 : displayedRowCount();
    int32_t id = listId();
    // Held in a local so that OnEndDrag reaches the handler that got OnDropRow, even if that call
    // sets another one.
    LListViewDragHandler* handler = pDragHandler;
    handler->OnDropRow(id, dropRow);
    platform::Point px = screenPointsToWindowPixels(screen);
    handler->OnEndDrag(id, int32_t(px.x), int32_t(px.y));
    RowDrag& d = CurrentDrag();
    // The drag source forgets a drag that is this one or none.
    if (d.handler && d.handler->dragSource &&
        (!d.handler->dragSource->draggingSession ||
         d.handler->dragSource->draggingSession == d.session.get()))
        d.handler->dragSource->draggingSession = nullptr;
    if (d.session) {
        d.session->Leave();
        d.session.reset();
    }
    d.handler = nullptr;
    d.view = nullptr;
    draggedNodes.clear();
}

bool LCocoaListViewManager::canEditCell(int, int column)
{
    // The row plays no part: whether a cell can be edited depends on its column alone.
    int t = column >= 0 && column < columnCount() ? tableColumn(column) : -1;
    return t >= 0 && listView->ColumnAt(t).editable;
}

void LCocoaListViewManager::handleBeginEditing(int, int)
{
    if (pEditHandler)
        pEditHandler->OnBeginLabelEdit(listId());
}

void LCocoaListViewManager::handleEndEditing(int, int, const std::string& text)
{
    // The list keeps its own text; the handler stores the new one or not.
    if (pEditHandler)
        pEditHandler->OnEndLabelEdit(listId(), text.c_str());
    // Draws the cells from the stored texts again, so what was typed vanishes unless the handler
    // has stored it.
    if (listView)
        listView->ReloadData();
}

void LCocoaListViewManager::setDropDownColumns(const LVDropDownCol* columns)
{
    dropDownColumns.assign(arrColumnIDs.size(), false);
    // The list ends at the first column number outside the table. Null clears the mark on all
    // columns.
    for (const LVDropDownCol* c = columns; c && c->column >= 0 && c->column < columnCount(); ++c)
        dropDownColumns[c->column] = true;
    // The marks are kept by table index, but the view's columns are reached by their place on
    // screen.
    for (int c = 0; c < columnCount(); ++c)
        if (int t = tableColumn(c); t >= 0)
            listView->ColumnAt(t).dropDown = dropDownColumns[c];
    platform::ModelChanged();
}

bool LCocoaListViewManager::isDropDownColumn(int column) const
{
    return column >= 0 && size_t(column) < dropDownColumns.size() && dropDownColumns[column];
}

LCocoaPullDownListImpl* LCocoaListViewManager::openDropDown(int row, int column)
{
    LCocoaListViewRowModel* r = rowAtIndex(row);
    if (!r || !isDropDownColumn(column))
        return nullptr;
    std::string title = r->textForColumn(arrColumnIDs[column]);
    // Set before the handler is called, together with the row and column, so that the open
    // pull-down is there while FillDropDown runs.
    _openedPDL = platform::MakeRef<LCocoaPullDownListImpl>(platform::Rect{0, 0, 100, 20}, pWindow);
    _openedRow = row;
    _openedColumn = column;
    if (!pDropDownHandler) {
        // The cell's single item.
        _openedPDL->addItem(title.c_str());
        _openedPDL->selectAtIndex(0);
        return _openedPDL.get();
    }
    pDropDownHandler->FillDropDown(listId(), column, row);
    // Marks the item that equals the cell's present text.
    _openedPDL->selectWithTitle(title.c_str());
    return _openedPDL.get();
}

void LCocoaListViewManager::chooseDropDownItem(int index)
{
    // Without a handler there is nobody to take the choice, so the single item shown then can't be
    // chosen.
    if (!_openedPDL || !pDropDownHandler || index < 0 || index >= _openedPDL->getItemCount())
        return;
    _openedPDL->selectAtIndex(index);
    std::string title = _openedPDL->getItemTitleAtIndex(index);
    // The cell's text is not changed here; storing the choice is up to the handler.
    pDropDownHandler->OnDropDownSelect(listId(), _openedRow, _openedColumn, index, title.c_str());
    closeDropDown();
}

void LCocoaListViewManager::closeDropDown()
{
    _openedPDL = nullptr;
    _openedRow = _openedColumn = -1;
}

// Accessors.

namespace {
// Puts a list together in a fixed order: the flags go on the view before the manager reads them,
// and the columns exist before adjustColumns sizes them. The result is null when the window has no
// view.
LCocoaListViewImpl* CreateList(LWindow* window, int32_t id, const LListFlags& flags,
                               const LVColDynamicGlobal* columns, const char* section, platform::Rect frame,
                               bool horizontal)
{
    if (!window || !window->view)
        return nullptr;
    auto scroller = platform::MakeRef<LCustomCocoaScrollView>(frame, id);
    scroller->SetHasScrollers(horizontal, true);
    scroller->EnableDarkTheme(window->darkTheme);
    platform::Size content = scroller->ContentSize();
    auto view = platform::MakeRef<LCocoaListViewImpl>(platform::Rect{0, 0, content.width, content.height}, window);
    // The scroll view and the list share the id. Find looks for the scroll view and takes the list
    // from inside it.
    view->setID(id);
    view->setDefaultSettingsAndFlags(flags);
    scroller->SetSubView(view.get());
    view->setScrollView(scroller.get());
    auto manager = platform::MakeRef<LCocoaListViewManager>(view.get(), columns, section, window);
    manager->adjustColumns(columns);
    view->setManager(manager.get());
    // Remembered for Destroy, which saves the column widths there; without a section they are not
    // saved.
    manager->settingsSection = section ? section : "";
    platform::RegisterDragTypes(view.get(), {platform::uti::kFileURL, kListViewRowType});
    controls_detail::AddToWindow(window, scroller.get());
    // Every way of making a list gives it the window's dark look.
    controls_detail::MakeDark(window, view.get());
    platform::ControlChanged(view.get());
    return view.get();
}
} // namespace

LCocoaListViewImpl* LListView::CreateAt(LWindow* window, int32_t id, const LListFlags& flags,
                                        const LVColDynamicGlobal* columns, const char* section, int x, int y,
                                        int width, int height)
{
    platform::Rect frame = controls_detail::AlignToBacking({double(x), double(y), double(width), double(height)},
                                                       controls_detail::Scale(window));
    // A list made at a fixed place gets a horizontal scroller whatever the flag says.
    return CreateList(window, id, flags, columns, section, frame, true);
}

LCocoaListViewImpl* LListView::Create(LWindow* window, int32_t id, const LListFlags& flags,
                                      const LVColDynamicGlobal* columns, const char* section)
{
    return CreateList(window, id, flags, columns, section, {0, 0, 500, 30}, !flags.noHorizontalScroller);
}

LCocoaListViewImpl* LListView::Find(platform::View* view, int32_t id)
{
    auto* scroller = controls_detail::Find<LCustomCocoaScrollView>(view, id);
    // Null also when the scroll view with that id holds something other than a list.
    return scroller ? dynamic_cast<LCocoaListViewImpl*>(scroller->DocumentView()) : nullptr;
}

LCocoaListViewManager* LListView::Manager(platform::View* view, int32_t id)
{
    LCocoaListViewImpl* list = Find(view, id);
    return list ? list->listManager() : nullptr;
}

void LListView::Destroy(LWindow* window, int32_t id)
{
    LCocoaListViewImpl* list = Find(window ? window->view.get() : nullptr, id);
    if (!list)
        return;
    // This reference keeps the manager alive after the list lets go of it below.
    platform::Ref<LCocoaListViewManager> m(list->listManager());
    if (m) {
        m->destroyClickHandler();
        std::string section = m->settingsSection;
        if (!section.empty())
            m->saveColumnWidths(section.c_str());
        if (m->pDragHandler) {
            // The handler may outlive the list, so its way back to the manager is cut.
            m->pDragHandler->listId = -1;
            m->pDragHandler->manager = nullptr;
        }
        m->setLvDragHandler(nullptr);
        m->setAsyncValid(false);
    }
    // Fetched and held before the list is taken apart, so the scroll view lives until it has left
    // its parent.
    platform::Ref<platform::View> scroller(list->scrollView());
    list->setManager(nullptr);
    if (scroller)
        scroller->RemoveFromSuperview();
    platform::ModelChanged();
}

void LListView::SetDragHandler(LWindow* window, int32_t id, LListViewDragHandler* handler)
{
    LCocoaListViewManager* m = Manager(window ? window->view.get() : nullptr, id);
    if (!m)
        return;
    if (handler) {
        // The handler learns its list before it is installed, so it can use both members from its
        // first call on.
        handler->listId = id;
        handler->manager = m;
    }
    m->setLvDragHandler(handler);
}

void LListView::SetClickCommand(LWindow* window, int32_t id, int32_t command)
{
    // An id without a list is ignored, here and in the other command setters.
    if (auto* m = Manager(window ? window->view.get() : nullptr, id))
        m->setClickCommandOwn(command);
}

void LListView::SetDoubleClickCommand(LWindow* window, int32_t id, int32_t command)
{
    if (auto* m = Manager(window ? window->view.get() : nullptr, id))
        m->setDoubleClickCommandOwn(command);
}

void LListView::SetRightClickCommand(LWindow* window, int32_t id, int32_t command)
{
    if (auto* m = Manager(window ? window->view.get() : nullptr, id))
        m->setRightClickCommand(command);
}

void LListView::SetSelectionChangeCommand(LWindow* window, int32_t id, int32_t command)
{
    if (auto* m = Manager(window ? window->view.get() : nullptr, id))
        m->setSelectionChangeCommand(command);
}

void LListView::SetCheckStateChangeCommand(LWindow* window, int32_t id, int32_t command)
{
    if (auto* m = Manager(window ? window->view.get() : nullptr, id))
        m->setCheckStateChangeCommand(command);
}
