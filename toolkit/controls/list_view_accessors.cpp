/*
 * Serves dialogs that know a list only by its control id. The LListView functions look the list or
 * its manager up again on every call and pass the request on. Selection calls share RunSelection,
 * which applies pending rows first so that row numbers agree with what the dialog has added or
 * deleted. A selection iterator takes a snapshot of the selected rows and mutes selection
 * notifications until it is destroyed, so deletions belong inside its lifetime. Hover and drag
 * handlers are joined to a control by plain pointers, which Detach and Destroy clear again.
 */
#include "toolkit/controls/list_view.h"

#include "core/text/string_long.h"
#include "platform/ui/window.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/paint_types.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

LCocoaListViewManager* ManagerOf(platform::View* view, int32_t id)
{
    return LListView::Manager(view, id);
}

platform::View* ViewOf(LWindow* window)
{
    return window ? window->view.get() : nullptr;
}

// Pending rows first, so that row numbers mean what the dialog sees.
void FlushPending(LCocoaListViewManager* m)
{
    m->ReloadAndRestoreSelectionsNow(true);
}

// Scrolls no further than needed and keeps the horizontal position. The header takes up the top of
// the visible area, so a row beneath it counts as hidden. Example: header 20, visible height 100,
// scrolled to 50. A row at y 60 lies above 70, so the list scrolls to 40. A row at y 140 with
// height 18 ends at 158, past 150, so it scrolls to 58.
void ScrollRowToVisible(LCocoaListViewImpl* list, int row)
{
    LCustomCocoaScrollView* scroller = list->scrollView();
    if (!scroller || row < 0 || row >= list->NumberOfRows())
        return;
    platform::Rect r = list->RectOfRow(row);
    platform::Point at = scroller->ScrollPosition();
    double height = scroller->ContentSize().height;
    if (r.y < at.y + list->HeaderHeight())
        scroller->ScrollPoint({at.x, r.y - list->HeaderHeight()});
    else if (r.y + r.height > at.y + height)
        scroller->ScrollPoint({at.x, r.y + r.height - height});
}

// Moves no rows: it asks for a redraw and announces a model change, for callers that wrote
// straight into a row model.
void Reorder(LCocoaListViewImpl* list)
{
    list->SetNeedsDisplay();
    platform::ModelChanged();
}

} // namespace

// Creation and set-up.

LCocoaListViewImpl* LListView::Create(LWindow* window, int32_t id, const LListFlags* flags)
{
    LListFlags f = flags ? *flags : LListFlags{};
    // Null columns and section choose the other overload; the list has no columns until
    // InitColumns supplies them.
    LCocoaListViewImpl* list = Create(window, id, f, nullptr, nullptr);
    if (list) {
        controls_detail::MakeDark(window, list);
        list->scrollView()->SetDocumentTracksClip(true);
    }
    return list;
}

LCocoaListViewImpl* LListView::CreateAt(LWindow* window, int32_t id, const LListFlags* flags, int x, int y,
                                        int width, int height)
{
    LListFlags f = flags ? *flags : LListFlags{};
    LCocoaListViewImpl* list = CreateAt(window, id, f, nullptr, nullptr, x, y, width, height);
    if (list) {
        controls_detail::MakeDark(window, list);
        list->scrollView()->SetDocumentTracksClip(true);
    }
    return list;
}

// Swaps the manager made at creation for one built with the columns. Once the list has columns,
// further calls change nothing; AdjustColumns is the call for a list already set up.
void LListView::InitColumns(LWindow* window, int32_t id, const LVColDynamicGlobal* columns, const char* key)
{
    LCocoaListViewImpl* list = Find(ViewOf(window), id);
    if (!list)
        return;
    // The manager made at creation has no columns; a list created with its
    // columns keeps them.
    if (list->ColumnCount() > 0)
        return;
    if (LCocoaListViewManager* old = list->listManager())
        old->destroyClickHandler();
    auto manager = platform::MakeRef<LCocoaListViewManager>(list, columns, key, window);
    // A std::string must not be assigned a null pointer, so a null key becomes an empty section.
    manager->settingsSection = key ? key : "";
    manager->adjustColumns(columns);
    list->setManager(manager.get());
}

void LListView::AdjustColumns(platform::View* view, int32_t id, const LVColDynamicGlobal* columns)
{
    if (auto* m = ManagerOf(view, id))
        m->adjustColumns(columns);
}

void LListView::SetRect(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    LCocoaListViewImpl* list = Find(ViewOf(window), id);
    if (!list || !list->scrollView())
        return;
    // The scroll view is placed, not the list, because the list sits inside it.
    window->PlaceSubview(list->scrollView(), x, y, width, height);
    if (auto* m = list->listManager())
        m->reloadAndRestoreSelections();
}

void LListView::EndUpdates(LWindow* window, int32_t id)
{
    LCocoaListViewImpl* list = Find(ViewOf(window), id);
    if (!list)
        return;
    list->endUpdates();
    list->SetNeedsDisplay();
    if (LCustomCocoaScrollView* scroller = list->scrollView()) {
        scroller->SetNeedsDisplay();
        if (scroller->Clip())
            scroller->Clip()->SetNeedsDisplay();
    }
    // The list was found through this window's view, so neither pointer can be null here.
    window->view->SetNeedsDisplay();
}

// Only the manager goes; the list view stays in its window. No column widths are saved, unlike
// Destroy with a key.
void LListView::DetachManager(platform::View* view, int32_t id)
{
    LCocoaListViewImpl* list = Find(view, id);
    if (!list || !list->listManager())
        return;
    list->listManager()->destroyClickHandler();
    list->setManager(nullptr);
}

// Takes the manager off the list but leaves the view in place. Widths are saved and the drag
// handler is released while the manager is still attached; a null or empty key skips the saving.
void LListView::Destroy(platform::View* view, int32_t id, const char* key)
{
    LCocoaListViewImpl* list = Find(view, id);
    if (!list || !list->listManager())
        return;
    // This reference keeps the manager alive until the function returns, whatever the list does
    // with its own hold on it.
    platform::Ref<LCocoaListViewManager> m(list->listManager());
    m->destroyClickHandler();
    if (key && *key)
        m->saveColumnWidths(key);
    // The link runs both ways, so both ends are cleared. The handler may live on after the manager
    // and must not keep a pointer to it.
    if (LListViewDragHandler* handler = m->lvDragHandler()) {
        handler->listId = -1;
        handler->manager = nullptr;
        m->setLvDragHandler(nullptr);
    }
    list->setManager(nullptr);
}

void LListView::SetHasCheckboxColumn(platform::View* view, int32_t id)
{
    if (auto* m = ManagerOf(view, id))
        m->setHasCheckboxColumn(true);
}

void LListView::SetImages(platform::View* view, int32_t id, const unsigned* imageIds)
{
    if (auto* m = ManagerOf(view, id))
        m->setImages(imageIds);
}

void LListView::ShowHeader(platform::View* view, int32_t id, bool show)
{
    if (auto* m = ManagerOf(view, id))
        m->showHeader(show);
}

// Rows and cells.

int32_t LListView::AddRow(LWindow* window, int32_t id, const char* first, ...)
{
    LCocoaListViewManager* m = ManagerOf(ViewOf(window), id);
    if (!m || !first)
        return -1;
    // Callers must end the texts with a null of pointer type, since each argument is read as a
    // const char*.
    va_list args;
    va_start(args, first);
    std::vector<const char*> texts{first};
    // Up to ten texts go in together with the row. With three texts, the null after the third is
    // read here and ends the loop; with ten, the null is still unread when the loop stops.
    while (texts.size() < 10) {
        const char* t = va_arg(args, const char*);
        if (!t)
            break;
        texts.push_back(t);
    }
    int32_t row = m->addRow(texts.data(), int(texts.size()), -1, false, false);
    // Only a row of ten texts may have more.
    if (texts.size() == 10 && row >= 0)
        for (int column = 10;; ++column) {
            // Reached only if the first loop stopped at its limit; after the null has been read,
            // another va_arg would be undefined. With twelve texts, columns 10 and 11 are set here
            // and the next read meets the null.
            const char* t = va_arg(args, const char*);
            if (!t)
                break;
            m->setItemText(t, row, column);
        }
    va_end(args);
    return row;
}

int32_t LListView::AddRowWithImage(platform::View* view, int32_t id, const char* text, int32_t image, uint64_t data)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    if (!m)
        return -1;
    // A null text still adds a row, with an empty first cell.
    const char* texts[] = {text ? text : ""};
    return m->addRow(texts, 1, -1, false, false, image, -1, data, true);
}

int32_t LListView::InsertRow(platform::View* view, int32_t id, int32_t index, const char* text, int32_t image,
                             uint64_t data)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    return m ? m->insertRow(text, index, false, false, image, -1, data) : -1;
}

void LListView::DeleteRow(platform::View* view, int32_t id, int32_t row)
{
    if (auto* m = ManagerOf(view, id))
        m->deleteRow(row);
}

void LListView::DeleteAllRows(platform::View* view, int32_t id)
{
    if (auto* m = ManagerOf(view, id))
        m->deleteAllRows();
}

// A loop that deletes must not also advance the index, or it skips a row. With three rows and
// index 1, the first deletion leaves two rows and index 1 names the former third. The second
// leaves one row, and 1 >= 1 ends the iteration with -1.
void LListView::DeleteIteratorRow(platform::View* view, int32_t id, LVIterator* iterator)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    if (!m || !iterator || iterator->index < 0)
        return;
    m->deleteRowUsingIterator(iterator, nullptr);
    // The next row moved into the current position; past the last one the iteration ends.
    if (iterator->index >= m->rowCount())
        iterator->index = -1;
}

// The position counts through the snapshot, not through display rows. Deleting does not shorten
// the snapshot, so the position moves on here, where DeleteIteratorRow leaves its index alone.
// Three selected rows give positions 0, 1, 2 and then -1.
void LListView::DeleteSelectionIteratorRow(platform::View* view, int32_t id, LListViewSelectionIterator* iterator)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    if (!m || !iterator || iterator->position < 0 || !iterator->selected)
        return;
    // The manager gets a copy, so advancing the position stays with this function alone.
    LVIterator at{iterator->view, iterator->position};
    m->deleteRowUsingIterator(&at, iterator->selected.get());
    if (++iterator->position >= int32_t(iterator->selected->size()))
        iterator->position = -1;
}

void LListView::SetItemText(platform::View* view, int32_t id, int32_t row, int32_t column, const char* text)
{
    if (auto* m = ManagerOf(view, id))
        m->setItemText(text, row, column);
}

void LListView::GetItemText(platform::View* view, int32_t id, int32_t row, char* buffer)
{
    GetItemTextAt(view, id, row, 0, buffer);
}

// The buffer must hold the 260 bytes that the manager's getItemText works with.
void LListView::GetItemTextAt(platform::View* view, int32_t id, int32_t row, int32_t column, char* buffer)
{
    if (!buffer)
        return;
    // Emptied before the lookup, so that a missing list does not leave the caller's old bytes in
    // place.
    buffer[0] = 0;
    if (auto* m = ManagerOf(view, id))
        m->getItemText(buffer, row, column);
}

void LListView::GetItemLongText(platform::View* view, int32_t id, int32_t row, int32_t column,
                                LStringLongTemplate<char>* out)
{
    if (!out)
        return;
    out->Clear();
    LCocoaListViewManager* m = ManagerOf(view, id);
    if (!m || column < 0 || column >= m->columnCount())
        return;
    // Rows keep their texts under column ids, so the index is first translated through
    // arrColumnIDs. The range check above protects that access.
    if (LCocoaListViewRowModel* r = m->rowAtIndex(row))
        out->Assign(r->textForColumn(m->arrColumnIDs[size_t(column)]).c_str());
}

void LListView::SetItemData(platform::View* view, int32_t id, int32_t row, uint64_t data)
{
    // Data set by row is kept with column 0; GetItemData has to read the same column.
    if (auto* m = ManagerOf(view, id))
        m->setItemData(data, row, 0);
}

uint64_t LListView::GetItemData(platform::View* view, int32_t id, int32_t row)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    return m ? m->getItemData(row, 0) : 0;
}

// Counts the model's rows, which can differ from the rows the view shows until pending changes are
// applied.
int32_t LListView::GetRowCount(platform::View* view, int32_t id)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    return m ? m->rowCount() : 0;
}

int32_t LListView::RowAtScreenPoint(LWindow* window, int32_t id, int x, int y)
{
    LCocoaListViewImpl* list = Find(ViewOf(window), id);
    if (!list || !list->GetWindow())
        return -1;
    if (auto* m = list->listManager())
        FlushPending(m);
    // The point arrives in screen pixels while the view works in points. At scale 2, pixel (300,
    // 200) becomes (150, 100), which is then converted to window and finally to list coordinates.
    double scale = GetBackingScaleFactor(list);
    platform::Point inWindow = list->GetWindow()->ConvertPointFromScreen({x / scale, y / scale});
    return list->RowAtPoint(list->ConvertPointFromWindow(inWindow));
}

void LListView::SetRowChecked(platform::View* view, int32_t id, int32_t row, bool checked)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    if (!m)
        return;
    m->ReloadAndRestoreSelectionsNow(false);
    // Fetched after the reload, so the number is resolved against the refreshed rows.
    LCocoaListViewRowModel* r = m->rowAtIndex(row);
    if (!r)
        return;
    // Written before changeCheckState, which therefore finds the new state already in the row.
    r->_checkboxState = checked;
    m->changeCheckState(row, checked);
}

bool LListView::IsRowChecked(platform::View* view, int32_t id, int32_t row)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    return m && m->rowCount() > 0 && m->isRowChecked(row);
}

// Selection.

namespace {
// Hands the body a non-null manager and list. Without them the body never runs, so callers that
// return a value preset it to their "nothing" answer. GetFirstSelectedRow and GetSelectedCount
// capture that value by reference and need the body to have finished when this returns.
template <class F> void RunSelection(platform::View* view, int32_t id, F body)
{
    LCocoaListViewManager* m = ManagerOf(view, id);
    if (!m || !m->listView)
        return;
    LCocoaListViewImpl* list = m->listView;
    list->runBlockEvenIfSuspended([&] {
        FlushPending(m);
        body(m, list);
    });
}
} // namespace

void LListView::SelectAll(platform::View* view, int32_t id)
{
    RunSelection(view, id, [](LCocoaListViewManager*, LCocoaListViewImpl* list) {
        // Sized after pending rows are applied, so rows just added are selected too.
        std::vector<int> rows(size_t(list->NumberOfRows()));
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        list->SelectRows(rows, false);
    });
}

void LListView::DeselectAll(platform::View* view, int32_t id)
{
    RunSelection(view, id, [](LCocoaListViewManager*, LCocoaListViewImpl* list) { list->DeselectAll(); });
}

void LListView::SelectRow(platform::View* view, int32_t id, int32_t row)
{
    RunSelection(view, id, [row](LCocoaListViewManager*, LCocoaListViewImpl* list) {
        // Only -1 clears the selection; any other row out of range, such as -2, leaves it as it
        // was.
        if (row == -1) {
            list->DeselectAll();
            return;
        }
        if (row < 0 || row >= list->NumberOfRows())
            return;
        list->SelectRows({row}, false);
        ScrollRowToVisible(list, row);
    });
}

void LListView::SetRowSelected(platform::View* view, int32_t id, int32_t row, bool selected)
{
    RunSelection(view, id, [row, selected](LCocoaListViewManager*, LCocoaListViewImpl* list) {
        if (row < 0 || row >= list->NumberOfRows())
            return;
        if (selected)
            list->SelectRows({row}, true);
        else
            list->DeselectRow(row);
    });
}

int32_t LListView::GetFirstSelectedRow(platform::View* view, int32_t id)
{
    int32_t answer = -1;
    RunSelection(view, id, [&](LCocoaListViewManager* m, LCocoaListViewImpl* list) {
        // The view may still show rows the model no longer has.
        if (m->rowCount() > 0)
            answer = list->firstSelectedRow();
    });
    return answer;
}

int32_t LListView::GetSelectedCount(platform::View* view, int32_t id)
{
    int32_t answer = 0;
    RunSelection(view, id, [&](LCocoaListViewManager* m, LCocoaListViewImpl* list) {
        if (m->rowCount() > 0)
            answer = int32_t(list->SelectedRows().size());
    });
    return answer;
}

// Reads the selection through an iterator and drops nodes that have no valid row any more. In a
// list of 10 rows, answers of 7, -1 and 2 give 2, 7.
std::vector<int32_t> LListView::GetSelectedRows(platform::View* view, int32_t id)
{
    std::vector<int32_t> rows;
    if (!view)
        return rows;
    const int32_t count = GetRowCount(view, id);
    {
        // The block makes the iterator end, and with it the muting of notifications, before the
        // result is sorted.
        LListViewSelectionIterator it(view, id);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            // Row() answers for the current position, so the position is moved by hand to read
            // each node.
            it.position = int32_t(i);
            if (it.Row() >= 0 && it.Row() < count)
                rows.push_back(it.Row());
        }
        it.position = -1;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Lists of single dialogs.

void LListView::SelectRowWithText(platform::View* view, const char* text)
{
    int32_t row = FindRowWithText(view, text);
    // Without a match the selection stays as it was. A match is not scrolled into view, as
    // SelectRow would do.
    if (row >= 0)
        SetRowSelected(view, 101, row, true);
}

int32_t LListView::FindRowWithText(platform::View* view, const char* text)
{
    LCocoaListViewManager* m = ManagerOf(view, 101);
    if (!m || !text)
        return -1;
    FlushPending(m);
    return m->findRowWithText(text, 0, 0);
}

void LListView::SetSecondColumnTitle(platform::View* view, const char* text)
{
    if (auto* m = ManagerOf(view, 101))
        m->setColumnHeaderTitle(text, 1);
}

void LListView::SetItemImage(platform::View* view, int32_t row, int32_t column, int32_t image)
{
    if (auto* m = ManagerOf(view, 102))
        m->setItemImage(image, row, column, false);
}

void LListView::SetColumnWidthPixels(LWindow* window, int32_t column, int widthPixels)
{
    LCocoaListViewManager* m = ManagerOf(ViewOf(window), 103);
    if (!m)
        return;
    double scale = GetBackingScaleFactor(window->view.get());
    // The division turns pixels into points and the cast drops the fraction: 121 pixels at scale 2
    // give 60.
    m->setColumnWidth(int(widthPixels / scale), column);
}

void LListView::SetRowTextColor(platform::View* view, int32_t row, const LRGBColor* color)
{
    LCocoaListViewManager* m = ManagerOf(view, 103);
    if (!m || !color)
        return;
    LCocoaListViewRowModel* r = m->rowAtIndex(row);
    if (!r)
        return;
    r->_textColorSet = true;
    // Channels go from 0 to 255 down to 0 to 1, so 51 becomes 0.2.
    r->_textColor = {color->Red8() / 255.0, color->Green8() / 255.0, color->Blue8() / 255.0};
    if (m->listView)
        Reorder(m->listView);
}

// Iterators and handlers.

LListViewSelectionIterator::LListViewSelectionIterator(platform::View* v, int32_t id)
{
    LCocoaListViewManager* m = ManagerOf(v, id);
    // Without a manager the members keep their defaults: Row() answers -1 and the destructor does
    // nothing.
    if (!m)
        return;
    FlushPending(m);
    view = m->listView;
    selected = m->createSelectedRowsArray();
    // Deletions report no selection change of their own; the end reports one.
    m->bIgnoreSelectionChangeNotification = true;
    position = selected && !selected->empty() ? 0 : -1;
}

// Runs for an empty selection as well, because the constructor has already muted notifications.
// The view is held by a plain pointer and must outlive the iterator; its manager may have been
// detached meanwhile.
LListViewSelectionIterator::~LListViewSelectionIterator()
{
    if (view && view->listManager())
        view->listManager()->endSelectedRowsIteration(selected.get());
}

// The snapshot holds nodes, not numbers, and the row is looked up at each call, so it stays right
// after deletions. With rows 2 and 5 selected, position 1 answers 4 once row 2 is gone.
int32_t LListViewSelectionIterator::Row() const
{
    if (position < 0 || !selected || size_t(position) >= selected->size() || !view || !view->listManager())
        return -1;
    return view->listManager()->indexOfNode((*selected)[size_t(position)].get());
}

void LListviewMouseHoverHandler::Attach(LWindow* target, int32_t id)
{
    if (window && window != target)
        return;
    // Remembered even if no control has the id, so moving to another window takes a Detach first.
    window = target;
    platform::View* found = target && target->view ? LControl::Find(target->view.get(), id) : nullptr;
    // The cast gives null for a missing control and for one of another kind, and both fall through
    // to the list lookup.
    if (auto* host = dynamic_cast<LCocoaPaintControlImpl*>(found); host && host->GetPaintControl()) {
        paintControlId = id;
        host->GetPaintControl()->hoverHandler = this;
    } else if (LCocoaListViewImpl* list = LListView::Find(ViewOf(target), id)) {
        listId = id;
        list->setMouseHoverHandler(this);
    }
}

void LListviewMouseHoverHandler::Detach()
{
    // Looked up again: the control may have gone with its window meanwhile.
    platform::View* root = ViewOf(window);
    if (paintControlId > 0) {
        auto* host = root ? dynamic_cast<LCocoaPaintControlImpl*>(LControl::Find(root, paintControlId)) : nullptr;
        // Cleared only while it is still this handler; one installed later on the same control
        // must stay.
        if (host && host->GetPaintControl() && host->GetPaintControl()->hoverHandler == this)
            host->GetPaintControl()->hoverHandler = nullptr;
        paintControlId = -1;
    }
    if (listId > 0) {
        LCocoaListViewImpl* list = LListView::Find(root, listId);
        if (list && list->mouseHoverHandler() == this)
            list->setMouseHoverHandler(nullptr);
        listId = -1;
    }
    // With the window and both ids reset, Attach accepts a new window and a second Detach finds
    // nothing to do.
    window = nullptr;
}

void LListViewDragHandler::Attach(LWindow* window, int32_t id)
{
    listId = id;
    LCocoaListViewManager* m = ManagerOf(ViewOf(window), id);
    if (!m) {
        listId = -1;
        return;
    }
    // Id and manager are both set before the manager learns of the handler. The pointer is not
    // owned; Destroy by view resets it.
    manager = m;
    m->setLvDragHandler(this);
}
