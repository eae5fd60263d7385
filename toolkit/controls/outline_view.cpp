/*
 * Keeps a tree of rows and shows it as a flat list in a platform outline view, with sorting,
 * expansion, row drags and window commands. The view holds a reference to its manager and forwards
 * platform callbacks to it; the manager points back with a bare pointer, cleared when the view
 * goes or takes another manager. Row numbers are not stored but come from a walk over the expanded
 * part of the tree, so an insertion, sort or expansion can shift them. Reloads therefore carry the
 * selection as nodes. A reload runs at once or waits on the run loop, where later requests join
 * it.
 */
#include "toolkit/controls/outline_view.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Natural order.

int CompareNatural(const char* a, const char* b)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (*a && *b) {
        if (digit(*a) && digit(*b)) {
            const char* ra = a;
            const char* rb = b;
            while (digit(*a))
                ++a;
            while (digit(*b))
                ++b;
            // The full run lengths, zeros included, are kept for the tie-break below.
            size_t runA = size_t(a - ra), runB = size_t(b - rb);
            // Leading zeros do not change the number.
            const char* sa = ra;
            const char* sb = rb;
            // Stops before the last digit, so "000" is compared as "0" and not as an empty number.
            while (sa + 1 < a && *sa == '0')
                ++sa;
            while (sb + 1 < b && *sb == '0')
                ++sb;
            size_t la = size_t(a - sa), lb = size_t(b - sb);
            // Without leading zeros the longer run is the larger number: "file10" against "file9"
            // gives 2 and 1 digits, so "file9" comes first. Nothing is converted to an integer, so
            // long runs cannot overflow.
            if (la != lb)
                return la < lb ? -1 : 1;
            int c = std::strncmp(sa, sb, la);
            if (c != 0)
                return c < 0 ? -1 : 1;
            // Equal numbers that end both texts are ordered by their zeros: "a1" comes before
            // "a01". In the middle of a text the zeros do not count, so "a01b" and "a1b" compare
            // as equal.
            if (!*a && !*b && runA != runB)
                return runA < runB ? -1 : 1;
            continue;
        }
        // Upper-cased, so that '_' and the like sort after the letters.
        int ca = std::toupper(static_cast<unsigned char>(*a)),
            cb = std::toupper(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
    // One text has run out: the one with characters left sorts last, and 0 means both ended
    // together.
    return *a ? 1 : *b ? -1 : 0;
}

// Row model.

LCocoaOutlineViewItemModel* LCocoaOutlineViewRowModel::itemForColumn(const std::string& columnId)
{
    auto it = dictItems.find(columnId);
    return it == dictItems.end() ? nullptr : &it->second;
}

LCocoaOutlineViewItemModel* LCocoaOutlineViewRowModel::itemForWriting(const std::string& columnId)
{
    // Looked up first because an existing item must keep its text and images. Map entries do not
    // move, so the returned pointer stays valid while other columns are added.
    auto it = dictItems.find(columnId);
    if (it != dictItems.end())
        return &it->second;
    LCocoaOutlineViewItemModel item;
    // Must be read before the insertion below, while an empty map still means that this is the
    // row's first item.
    item._canShowImage = dictItems.empty();
    return &dictItems.emplace(columnId, item).first->second;
}

// A column without an item reads as empty text, so searches and sorts treat a missing cell and a
// blank one alike. Nothing is added to the row.
std::string LCocoaOutlineViewRowModel::textForColumn(const std::string& columnId)
{
    auto* item = itemForColumn(columnId);
    return item ? item->_text : std::string();
}

// View.

LCocoaOutlineViewImpl::LCocoaOutlineViewImpl(platform::Rect frame, LWindow* window)
    : platform::OutlineView(frame), pWindow(window)
{
}

LCocoaOutlineViewImpl::~LCocoaOutlineViewImpl()
{
    // A reload queued before the view went away does nothing.
    if (_managerBase) {
        // A queued reload holds its own reference to the manager, which can thus outlive this
        // view. The cleared flag stops that reload, and the cleared back pointer makes the
        // manager's later calls return early.
        _managerBase->setAsyncValid(false);
        _managerBase->destroyClickHandler();
        _managerBase->outlineView = nullptr;
    }
}

bool LCocoaOutlineViewImpl::BecomeFirstResponder()
{
    // No command is stored for the outline's own focus: the window refreshes.
    if (pWindow)
        SendCommand(this, -1, pWindow);
    return true;
}

void LCocoaOutlineViewImpl::scrollToRow(int row)
{
    // Rows still queued count.
    if (_managerBase)
        _managerBase->ReloadAndRestoreSelectionsNow(true);
    ScrollToRow(row);
}

void LCocoaOutlineViewImpl::beginUpdates()
{
    ++nBeginUpdatesCntr;
}

void LCocoaOutlineViewImpl::endUpdates()
{
    // The counter is unsigned: an endUpdates without its beginUpdates would wrap it to a huge
    // value and leave isRedrawSuspended true. Pairs may nest: after two begins and one end the
    // counter is 1 and drawing stays suspended.
    if (nBeginUpdatesCntr > 0)
        --nBeginUpdatesCntr;
    if (nBeginUpdatesCntr == 0)
        SetNeedsDisplay();
}

void LCocoaOutlineViewImpl::runBlockEvenIfSuspended(const std::function<void()>& block)
{
    block();
}

LTreeNode* LCocoaOutlineViewImpl::itemAtRow(int row) const
{
    return _managerBase ? _managerBase->treeNodeOfRow(row) : nullptr;
}

void LCocoaOutlineViewImpl::setManager(LCocoaOutlineViewManager* manager)
{
    // The manager being replaced is cut off first, so neither its queued reload nor a late call
    // reaches this view. Setting the same manager again must skip this, or it would lose its view.
    if (_managerBase && _managerBase.get() != manager) {
        _managerBase->setAsyncValid(false);
        _managerBase->outlineView = nullptr;
    }
    _managerBase = manager;
}

void LCocoaOutlineViewImpl::ProvideRows(std::vector<platform::OutlineRow>* rows)
{
    if (_managerBase)
        _managerBase->fillRows(rows);
}

void LCocoaOutlineViewImpl::SelectionDidChange()
{
    if (_managerBase)
        _managerBase->selectionDidChange();
}

void LCocoaOutlineViewImpl::SortDescriptorsDidChange()
{
    if (_managerBase)
        _managerBase->sortDescriptorsDidChange();
}

void LCocoaOutlineViewImpl::RowClicked(int row, int clickCount)
{
    if (_managerBase)
        _managerBase->rowClicked(row, clickCount);
}

void LCocoaOutlineViewImpl::RowExpansionChanged(int row, bool expanded)
{
    if (_managerBase)
        _managerBase->rowExpansionChanged(row, expanded);
}

void LCocoaOutlineViewImpl::CheckToggled(int row)
{
    if (_managerBase)
        _managerBase->checkToggled(row);
}

void LCocoaOutlineViewImpl::RowDragBegan(const std::vector<int>& rows)
{
    if (_managerBase)
        _managerBase->dragBegan(rows);
}

void LCocoaOutlineViewImpl::RowDragMoved(platform::Point screen)
{
    if (_managerBase)
        _managerBase->dragMoved(screen);
}

void LCocoaOutlineViewImpl::RowDragEnded(int rowUnderPoint, platform::Point inView, platform::Point screen)
{
    if (_managerBase)
        _managerBase->dragEnded(rowUnderPoint, inView, screen);
}

bool LCocoaOutlineViewImpl::CanEditCell(int row, int column)
{
    // Three conditions must hold: the view is editable, it has a manager, and that manager allows
    // the cell. The base manager refuses every cell, so editing needs a derived one.
    return _editable && _managerBase && _managerBase->canEditCell(row, column);
}

void LCocoaOutlineViewImpl::EditingBegan(int row, int column)
{
    if (_managerBase)
        _managerBase->handleBeginEditing(row, column);
}

void LCocoaOutlineViewImpl::EditingEnded(int row, int column, const std::string& text)
{
    if (_managerBase)
        _managerBase->handleEndEditing(row, column, text);
}

// Drags from other programs reach the drop target only when it takes files.
namespace {
bool Accepts(LCocoaOutlineViewManager* m, platform::DraggingInfo& info)
{
    // The flavor test below reads the target, so a missing manager or target must refuse the drag
    // here. The drag callbacks repeat this check before they use pDropTarget.
    if (!m || !m->pDropTarget)
        return false;
    return info.FromThisApplication() || m->pDropTarget->acceptedFlavor == kFlavorTypeHFS;
}
} // namespace

uint32_t LCocoaOutlineViewImpl::DraggingEntered(platform::DraggingInfo& info)
{
    if (!Accepts(_managerBase.get(), info))
        return platform::kDragOperationNone;
    return _managerBase->pDropTarget->Enter(info) ? platform::kDragOperationCopy : platform::kDragOperationNone;
}

uint32_t LCocoaOutlineViewImpl::DraggingUpdated(platform::DraggingInfo& info)
{
    if (!Accepts(_managerBase.get(), info))
        return platform::kDragOperationNone;
    _managerBase->pDropTarget->Over(info);
    return platform::kDragOperationCopy;
}

void LCocoaOutlineViewImpl::DraggingExited(platform::DraggingInfo& info)
{
    if (Accepts(_managerBase.get(), info))
        _managerBase->pDropTarget->Leave();
}

bool LCocoaOutlineViewImpl::PrepareForDragOperation(platform::DraggingInfo& info)
{
    return Accepts(_managerBase.get(), info);
}

bool LCocoaOutlineViewImpl::PerformDragOperation(platform::DraggingInfo& info)
{
    if (!Accepts(_managerBase.get(), info))
        return false;
    return _managerBase->pDropTarget->Drop(info, this);
}

void LCocoaOutlineViewImpl::DraggingEnded(platform::DraggingInfo& info)
{
    if (Accepts(_managerBase.get(), info))
        _managerBase->pDropTarget->Reset();
}

// Click watcher.

LCocoaListControlClickHandler::LCocoaListControlClickHandler(platform::View* control, LWindow* window)
    : hControl(control), pWindow(window)
{
    // Without a scroll view, or with a null control, no monitor is installed. The command fields
    // can still be set, but no press is ever turned into a command.
    if (!dynamic_cast<LCustomCocoaScrollView*>(control))
        return;
    uint64_t mask =
        platform::EventMask(platform::EventType::LeftMouseDown) | platform::EventMask(platform::EventType::RightMouseDown);
    // The monitor captures this object's address, so it has to be removed before the object dies,
    // and the object must not be copied or moved.
    clickEventMonitor = platform::Application::Shared().AddLocalMonitor(mask, [this](const platform::Event& e) {
        Handle(e);
        // The event is handed back unchanged: the watcher only observes, and the press goes on to
        // the view.
        return std::optional<platform::Event>(e);
    });
}

LCocoaListControlClickHandler::~LCocoaListControlClickHandler()
{
    invalidate();
}

// May run twice, since destroyClickHandler calls it and the destructor calls it again. Zeroing the
// monitor id keeps the second call from removing it once more, and the null window makes Handle
// return early.
void LCocoaListControlClickHandler::invalidate()
{
    pWindow = nullptr;
    if (clickEventMonitor) {
        platform::Application::Shared().RemoveMonitor(clickEventMonitor);
        clickEventMonitor = 0;
    }
}

void LCocoaListControlClickHandler::Handle(const platform::Event& e)
{
    auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(hControl);
    platform::Window* native = scroll ? scroll->GetWindow() : nullptr;
    // The monitor covers the whole application, so presses for other windows, or while this window
    // is not the key window, are dropped here.
    if (!native || !pWindow || !native->IsKeyWindow() || e.window != native)
        return;
    platform::View* clip = scroll->Clip();
    // The event location is in window coordinates and has to be converted before it can be tested
    // against the clip view's bounds.
    platform::Point inClip = clip->ConvertPointFromWindow(e.location);
    if (!clip->Bounds().Contains(inClip))
        return;
    if (!pWindow->IsAlive() || !native->IsVisible() || !scroll->IsEnabled() ||
        scroll->IsHiddenOrHasHiddenAncestor())
        return;
    auto* outline = dynamic_cast<LCocoaOutlineViewImpl*>(scroll->DocumentView());
    if (outline) {
        platform::Point p = outline->ConvertPointFromWindow(e.location);
        // A press on the visible column header is not a press on a row and posts no command.
        if (outline->headerVisible && outline->HeaderRect().Contains(p))
            return;
    }
    int32_t command = -1;
    // The right button is tested first, so a list that posts its own left clicks still gets its
    // right-click command from here. For the left button a clickCount of 1 or 2 picks its command;
    // a third click leaves -1 and posts nothing.
    if (e.type == platform::EventType::RightMouseDown)
        command = _rightClickCommand;
    else if (outline && outline->manager() && outline->manager()->rowClicksAreOwn())
        return; // the list view posts its own clicks
    else
        command = e.clickCount == 1 ? _clickCommand : e.clickCount == 2 ? _doubleClickCommand : -1;
    if (command >= 0)
        PostCommandToWindowView(scroll, command, 0, pWindow);
}

// Manager.

LCocoaOutlineViewManager::LCocoaOutlineViewManager(LCocoaOutlineViewImpl* view, LWindow* window)
    : pWindow(window), outlineView(view), rootNode(std::make_shared<LTreeNode>())
{
    // The root is never displayed: the walks start at its children, so row 0 is its first child.
    // It has no parent, which is why refOfNode answers null for it.
    rootNode->row = std::make_shared<LCocoaOutlineViewRowModel>();
    rootNode->row->_canHaveChildRows = true;
    rootNode->row->_expanded = true;
    rootNode->row->_treeNode = rootNode.get();
}

LCocoaOutlineViewManager::~LCocoaOutlineViewManager()
{
    destroyClickHandler();
}

namespace {
int CountTree(const LTreeNode* node)
{
    // Counts the descendants without the node itself, and looks below collapsed rows too.
    int n = 0;
    for (const auto& c : node->children)
        n += 1 + CountTree(c.get());
    return n;
}

// This test decides for both VisitDisplayed and fillRows whether children take up rows. The two
// must agree, or a row number from the view would lead to the wrong node.
bool Descends(const LTreeNode* node)
{
    return !node->children.empty() && node->row && node->row->_expanded;
}

// Visits displayed nodes in pre-order; stops when the visitor answers true.
bool VisitDisplayed(LTreeNode* parent, int* counter, const std::function<bool(LTreeNode*, int)>& visit)
{
    for (const auto& c : parent->children) {
        // The counter is shared by the whole recursion and starts at -1, so the first node gets 0.
        // With A expanded over A1 and A2, followed by B, the rows are A 0, A1 1, A2 2 and B 3;
        // with A collapsed, B is 1. The visitor must not change the lists being walked.
        ++*counter;
        if (visit(c.get(), *counter))
            return true;
        if (Descends(c.get()) && VisitDisplayed(c.get(), counter, visit))
            return true;
    }
    return false;
}
} // namespace

// Counts nodes, not visible rows. With A collapsed over two children and followed by B, a
// hierarchical view gives 4 here while displayedRowCount gives 2. A flat view, or a manager
// without a view, counts the top level alone.
int LCocoaOutlineViewManager::rowCount() const
{
    if (!outlineView || !outlineView->_hierarchical)
        return int(rootNode->children.size());
    return CountTree(rootNode.get());
}

int LCocoaOutlineViewManager::displayedRowCount() const
{
    // The visitor never stops the walk, so the counter ends at the last row's number. An empty
    // tree leaves it at -1, which gives 0 rows.
    int counter = -1;
    VisitDisplayed(rootNode.get(), &counter, [](LTreeNode*, int) { return false; });
    return counter + 1;
}

bool LCocoaOutlineViewManager::isRowValid(int row) const
{
    return row >= 0 && treeNodeOfRow(row) != nullptr;
}

// With a parent given, row 0 is that parent's first child. Each call walks the tree from the
// start, so its cost grows with the row number. A row past the end gives null.
LTreeNode* LCocoaOutlineViewManager::treeNodeOfRow(int row, LTreeNode* parent) const
{
    if (row < 0)
        return nullptr;
    LTreeNode* found = nullptr;
    int counter = -1;
    VisitDisplayed(parent ? parent : rootNode.get(), &counter, [&](LTreeNode* n, int i) {
        if (i == row)
            found = n;
        return found != nullptr;
    });
    return found;
}

LTreeNode* LCocoaOutlineViewManager::treeNodeOfRow(int, const std::string& columnId, const std::string& text,
                                                   LTreeNode* parent) const
{
    // The row number plays no part in this overload. It searches collapsed branches too and
    // returns the first match in pre-order, so with duplicate texts the uppermost wins.
    LTreeNode* start = parent ? parent : rootNode.get();
    std::function<LTreeNode*(LTreeNode*)> walk = [&](LTreeNode* n) -> LTreeNode* {
        for (const auto& c : n->children) {
            if (c->row && c->row->textForColumn(columnId) == text)
                return c.get();
            if (LTreeNode* f = walk(c.get()))
                return f;
        }
        return nullptr;
    };
    LTreeNode* f = walk(start);
    // A failed search returns the parent passed in, and null only when none was given; a caller
    // that passes a parent cannot tell failure by a null result.
    return f ? f : parent;
}

int LCocoaOutlineViewManager::searchForTreeNode(int fromRow,
                                                const std::function<bool(LTreeNode*)>& predicate) const
{
    int answer = -1;
    int counter = -1;
    VisitDisplayed(rootNode.get(), &counter, [&](LTreeNode* n, int i) {
        // The starting row itself is included, and the predicate is not called for rows before it.
        // The answer stays -1 when nothing matches.
        if (i >= fromRow && predicate(n))
            answer = i;
        return answer >= 0;
    });
    return answer;
}

int LCocoaOutlineViewManager::indexOfNode(const LTreeNode* node) const
{
    // Compares addresses along the displayed rows, so a node under a collapsed ancestor gives -1
    // although it is still in the tree.
    return searchForTreeNode(0, [node](LTreeNode* n) { return n == node; });
}

LTreeNodeRef LCocoaOutlineViewManager::refOfNode(const LTreeNode* node) const
{
    // The owning reference lives in the parent's child list, so it is looked up there. The node
    // itself is read, so it must still be alive; isAttached has no such need.
    if (!node || !node->parent)
        return nullptr;
    for (const auto& c : node->parent->children)
        if (c.get() == node)
            return c;
    return nullptr;
}

bool LCocoaOutlineViewManager::isAttached(const LTreeNode* node) const
{
    // Walks down from the root instead of up the parent pointers, because nodes inside a removed
    // branch keep theirs. The node is compared by address and never read.
    std::function<bool(const LTreeNode*)> walk = [&](const LTreeNode* parent) {
        for (const auto& c : parent->children)
            if (c.get() == node || walk(c.get()))
                return true;
        return false;
    };
    return node && walk(rootNode.get());
}

LTreeNode* LCocoaOutlineViewManager::appendRow(std::shared_ptr<LCocoaOutlineViewRowModel> row,
                                               LTreeNode* parent)
{
    auto node = std::make_shared<LTreeNode>();
    node->row = std::move(row);
    // The row is reached through the node because the parameter has been moved from. A null row
    // would fail here. The tree owns the new node, and the caller gets a bare pointer. No reload
    // is made.
    node->row->_treeNode = node.get();
    node->parent = parent ? parent : rootNode.get();
    node->parent->children.push_back(node);
    return node.get();
}

void LCocoaOutlineViewManager::assignRow(std::shared_ptr<LCocoaOutlineViewRowModel> row,
                                         const std::string& parentText, int index)
{
    // The parent is found by its text in the first column, collapsed branches included. An empty
    // or unknown text puts the row at the top level.
    LTreeNode* parent = parentText.empty() ? nullptr : treeNodeOfRow(0, nszColumn0ID, parentText, nullptr);
    if (!parent)
        parent = rootNode.get();
    auto node = std::make_shared<LTreeNode>();
    node->row = std::move(row);
    node->row->_treeNode = node.get();
    node->parent = parent;
    // A negative index or one past the last child appends. Among three children, index 1 inserts
    // before the second, while 3 goes to the end.
    if (index < 0 || size_t(index) >= parent->children.size())
        parent->children.push_back(node);
    else
        parent->children.insert(parent->children.begin() + index, node);
}

void LCocoaOutlineViewManager::deleteAllRows()
{
    // Nodes still held in a list, such as draggedNodes or a queued selection, survive this; bare
    // pointers to the others dangle. A queued selection then finds no rows for the removed nodes.
    rootNode->children.clear();
    if (outlineView)
        outlineView->ReloadData();
}

void LCocoaOutlineViewManager::deleteRow(int row)
{
    if (row < 0 || !outlineView)
        return;
    // Deselected before the list is taken, so the row to be deleted is not among the nodes to
    // restore. The list has to be taken before the erase, while row numbers still fit: with
    // childless rows 1 and 3 selected, deleting 1 leaves the other node to be found again at row
    // 2.
    outlineView->DeselectRow(row);
    LTreeNodeList others = selectedNodes();
    LTreeNode* node = treeNodeOfRow(row);
    if (!node || !node->row)
        return;
    auto& siblings = node->parent->children;
    // Erasing drops the tree's reference to the node and its branch, so the node pointer must not
    // be used after this.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [node](const LTreeNodeRef& c) { return c.get() == node; }),
                   siblings.end());
    reloadAndRestoreGivenSelections(&others);
}

void LCocoaOutlineViewManager::expandRow(LCocoaOutlineViewRowModel* row)
{
    if (!row)
        return;
    // Set before the reload, because fillRows reads it to decide whether the children are listed.
    // Unlike rowExpansionChanged, this posts no opened-or-closed command.
    row->_expanded = true;
    bManuallyExpandingRow = true;
    reloadAndRestoreSelections();
    bManuallyExpandingRow = false;
}

void LCocoaOutlineViewManager::collapseRow(LCocoaOutlineViewRowModel* row)
{
    if (!row)
        return;
    row->_expanded = false;
    bManuallyCollapsingRow = true;
    reloadAndRestoreSelections();
    bManuallyCollapsingRow = false;
}

int LCocoaOutlineViewManager::setIcon(const LGuiImage* image)
{
    if (!image || image->IsEmpty())
        return -1;
    // Stores a copy, so the caller keeps its own image. Images are only appended, which keeps
    // positions already stored in cells valid. An empty image takes no place and gives -1.
    arrImages.push_back(std::make_shared<LGuiImage>(*image));
    return int(arrImages.size()) - 1;
}

void LCocoaOutlineViewManager::setImages(const unsigned* ids)
{
    for (const unsigned* id = ids; id && *id; ++id) {
        auto image = std::make_shared<LGuiImage>();
        image->LoadResourceBitmap(std::to_string(*id).c_str());
        arrImages.push_back(image);
    }
}

LTreeNodeList LCocoaOutlineViewManager::selectedNodes() const
{
    LTreeNodeList nodes;
    if (!outlineView)
        return nodes;
    // The view's row numbers are resolved against the tree as it stands now, so deleteRow and
    // sortDescriptorsDidChange take this list before they change the tree. The shared references
    // keep the nodes alive meanwhile.
    for (int r : outlineView->SelectedRows())
        if (LTreeNodeRef n = refOfNode(treeNodeOfRow(r)))
            nodes.push_back(n);
    return nodes;
}

void LCocoaOutlineViewManager::reloadAndRestoreGivenSelections(const LTreeNodeList* nodes)
{
    if (!outlineView)
        return;
    // The reload and the reselection can report selection changes; while this is set,
    // selectionDidChange sends no command for them.
    bIgnoreSelectionChangeNotification = true;
    // Null means the current selection, which has to be read before ReloadData. The copy holds
    // references to the nodes until the end of the method.
    LTreeNodeList keep = nodes ? *nodes : selectedNodes();
    outlineView->ReloadData();
    // Rows that moved: select the nodes where they are now.
    std::vector<int> rows;
    for (const auto& n : keep) {
        int r = indexOfNode(n.get());
        // Nodes that were removed or sit under a collapsed row have no row number and are left
        // out.
        if (r >= 0)
            rows.push_back(r);
    }
    if (!keep.empty())
        outlineView->SelectRows(rows, nodes != nullptr);
    bIgnoreSelectionChangeNotification = false;
    outlineView->SetNeedsDisplay();
}

void LCocoaOutlineViewManager::queueReloadAndRestoreSelections(const LTreeNodeList* nodes)
{
    // A newer list replaces the waiting one, while a call with null leaves it in place.
    if (nodes)
        arrSelectedRowsQueued = std::make_unique<LTreeNodeList>(*nodes);
    // One reload is enough for many changes in the same turn of the run loop.
    if (bReloadQueued)
        return;
    bReloadQueued = true;
    // The block holds the manager and the window's view, so both last until it runs. The window
    // itself is looked up again from the view at that time, because it may be gone by then.
    platform::Ref<LCocoaOutlineViewManager> self(this);
    platform::Ref<platform::View> windowView = pWindow ? pWindow->view : platform::Ref<platform::View>();
    platform::RunLoop::Post([self, windowView] {
        // The flag is already clear when ReloadAndRestoreSelectionsNow got there first;
        // bAsyncValid is false once the view has gone or changed its manager.
        if (!self->bReloadQueued || !self->bAsyncValid)
            return;
        // The list and the flag are cleared before the reload, so that a request made during it
        // queues a fresh one.
        std::unique_ptr<LTreeNodeList> list = std::move(self->arrSelectedRowsQueued);
        self->bReloadQueued = false;
        self->reloadAndRestoreGivenSelections(list.get());
        if (LWindow* window = windowView ? GetBoundWindow(windowView.get()) : nullptr)
            if (window->IsAlive())
                window->UpdateControls();
    });
}

void LCocoaOutlineViewManager::ReloadAndRestoreSelectionsNow(bool onlyIfQueued)
{
    if (onlyIfQueued && !bReloadQueued)
        return;
    // The posted block cannot be withdrawn, but with the flag clear it does nothing. If a new
    // reload is queued before that block runs, the block serves it, and the second block finds
    // nothing to do.
    bReloadQueued = false;
    std::unique_ptr<LTreeNodeList> list = std::move(arrSelectedRowsQueued);
    reloadAndRestoreGivenSelections(list.get());
}

void LCocoaOutlineViewManager::fillRows(std::vector<platform::OutlineRow>* rows)
{
    int counter = -1;
    std::function<void(LTreeNode*, int)> walk = [&](LTreeNode* parent, int depth) {
        for (const auto& c : parent->children) {
            ++counter;
            platform::OutlineRow r;
            r.depth = depth;
            r.expandable = c->row->_canHaveChildRows;
            r.expanded = c->row->_expanded;
            // Adds one text per column, empty where the row has no item, so that positions in
            // texts match arrColumnIDs.
            for (const std::string& id : arrColumnIDs) {
                auto* item = c->row->itemForColumn(id);
                r.texts.push_back(item ? item->_text : std::string());
            }
            if (c->row->_textColorSet)
                r.textColor =
                    platform::RowColor{c->row->_textColor.red, c->row->_textColor.green, c->row->_textColor.blue};
            if (c->row->_backgroundColorSet)
                r.backgroundColor =
                    platform::RowColor{c->row->_backgroundColor.red, c->row->_backgroundColor.green,
                                   c->row->_backgroundColor.blue};
            rows->push_back(r);
            // Children follow their parent directly, in the order VisitDisplayed counts them, so
            // the row at position i here is treeNodeOfRow(i).
            if (Descends(c.get()))
                walk(c.get(), depth + 1);
        }
    };
    walk(rootNode.get(), 0);
}

void LCocoaOutlineViewManager::setDragSource(LDragSource* source)
{
    pDragSource = source;
    updateRowsDraggable();
}

void LCocoaOutlineViewManager::updateRowsDraggable()
{
    if (outlineView)
        outlineView->rowsDraggable = pDragSource != nullptr;
}

void LCocoaOutlineViewManager::resetDraggingSession()
{
    draggedNodes.clear();
    draggingSession.reset();
}

void LCocoaOutlineViewManager::dragBegan(const std::vector<int>& rows)
{
    if (!pDragSource || !outlineView)
        return;
    draggedNodes.clear();
    // References, not row numbers, are kept, so the dragged nodes can still be found if the tree
    // changes during the drag.
    for (int r : rows)
        if (LTreeNodeRef n = refOfNode(treeNodeOfRow(r)))
            draggedNodes.push_back(n);
    auto pasteboard = platform::Pasteboard::Create();
    // Items are numbered from 1, and each carries the type's own name as its data, without the
    // final null. The base manager has no type and leaves the pasteboard empty.
    if (const char* type = rowPasteboardType())
        for (size_t i = 0; i < draggedNodes.size(); ++i)
            pasteboard->PutItemFlavor(i + 1, type, type, std::strlen(type));
    // Created before the drag-start command goes out, so that whoever handles the command already
    // finds it through dragSession.
    draggingSession = std::make_unique<platform::DragSession>(platform::MakeRef<platform::DraggingInfo>(
        pasteboard, true, platform::kDragOperationMove | platform::kDragOperationCopy));
    outlineView->SelectRows(rows, false);
    sendCommand(_dragStartCommand);
}

void LCocoaOutlineViewManager::dragMoved(platform::Point screen)
{
    platform::Window* native = outlineView ? outlineView->GetWindow() : nullptr;
    if (draggingSession && native)
        draggingSession->Move(native, native->ConvertPointFromScreen(screen));
}

void LCocoaOutlineViewManager::dragEnded(int, platform::Point, platform::Point screen)
{
    if (!draggingSession)
        return;
    // Brings the session to the release point before the drop is delivered there.
    dragMoved(screen);
    // This comparison needs the session pointer, so it has to come before the move below empties
    // draggingSession.
    if (pDragSource &&
        (!pDragSource->draggingSession || pDragSource->draggingSession == draggingSession.get()))
        pDragSource->draggingSession = nullptr;
    // Kept alive while the destination reads the drop.
    std::unique_ptr<platform::DragSession> session = std::move(draggingSession);
    // During the drop dragSession already answers null, while draggedNodes is still filled; it is
    // cleared only afterwards.
    session->Drop();
    resetDraggingSession();
}

void LCocoaOutlineViewManager::sendCommand(int32_t command)
{
    // Passes a command of -1 on as well, unlike postCommand, which drops negative ones.
    if (outlineView && pWindow)
        SendCommand(outlineView, command, pWindow);
}

void LCocoaOutlineViewManager::postCommand(int32_t command)
{
    if (outlineView && pWindow && command >= 0)
        PostCommandToWindowView(outlineView, command, 0, pWindow);
}

void LCocoaOutlineViewManager::selectionDidChange()
{
    if (bIgnoreSelectionChangeNotification) {
        bReceivedSelectionChangeNotification = true;
        return;
    }
    sendCommand(_selectionChangeCommand);
}

void LCocoaOutlineViewManager::rowClicked(int, int) {}

void LCocoaOutlineViewManager::checkToggled(int) {}

void LCocoaOutlineViewManager::rowExpansionChanged(int row, bool expanded)
{
    LTreeNode* node = treeNodeOfRow(row);
    if (!node)
        return;
    node->row->_expanded = expanded;
    // Stored before the command is posted, so that its handler can read openedOrClosedRow. The
    // number still fits after the reload, since opening or closing a row shifts only the rows
    // below it.
    _openedOrClosedRow = row;
    reloadAndRestoreSelections();
    postCommand(_openedOrClosedCommand);
}

int LCocoaOutlineViewManager::compareRows(const LCocoaOutlineViewRowModel& a,
                                          const LCocoaOutlineViewRowModel& b, const platform::SortDescriptor& d)
{
    // The casts are needed because textForColumn is not const; it only looks the column up and
    // changes nothing in the row.
    auto& ma = const_cast<LCocoaOutlineViewRowModel&>(a);
    auto& mb = const_cast<LCocoaOutlineViewRowModel&>(b);
    int c = CompareNatural(ma.textForColumn(d.key).c_str(), mb.textForColumn(d.key).c_str());
    return d.ascending ? c : -c;
}

void LCocoaOutlineViewManager::sortTree(LTreeNode* node, const platform::SortDescriptor& descriptor)
{
    // Only siblings are ordered against each other, so children stay with their parent. Rows that
    // compare as equal keep their earlier order. Collapsed branches are sorted as well.
    std::stable_sort(node->children.begin(), node->children.end(),
                     [&](const LTreeNodeRef& x, const LTreeNodeRef& y) {
                         return compareRows(*x->row, *y->row, descriptor) < 0;
                     });
    for (auto& c : node->children)
        sortTree(c.get(), descriptor);
}

void LCocoaOutlineViewManager::sortDescriptorsDidChange()
{
    if (!outlineView || !outlineView->_sortableHeader || outlineView->SortDescriptors().empty())
        return;
    const platform::SortDescriptor& first = outlineView->SortDescriptors().front();
    // Only the first descriptor sorts the tree. It replaces the front entry, and further stored
    // ones stay as they are.
    if (arrSortDesc.empty())
        arrSortDesc.push_back(first);
    else
        arrSortDesc.front() = first;
    // Taken before the sort, while the view's row numbers still match the tree.
    LTreeNodeList selected = selectedNodes();
    sortTree(rootNode.get(), first);
    reloadAndRestoreGivenSelections(selected.empty() ? nullptr : &selected);
}

void LCocoaOutlineViewManager::sortRows()
{
    if (!outlineView)
        return;
    // Works on a copy because sortDescriptorsDidChange writes to arrSortDesc. If the view reports
    // the empty list set next, that method returns without sorting.
    std::vector<platform::SortDescriptor> active = arrSortDesc;
    outlineView->SetSortDescriptors({});
    outlineView->SetSortDescriptors(active);
}

void LCocoaOutlineViewManager::setClickCommand(int32_t command)
{
    // The watcher is made on first use. If it cannot be made yet, for want of a window or view,
    // the command is dropped and clickCommand keeps answering -1.
    createClickHandler();
    if (clickHandler)
        clickHandler->_clickCommand = command;
}

void LCocoaOutlineViewManager::setDoubleClickCommand(int32_t command)
{
    createClickHandler();
    if (clickHandler)
        clickHandler->_doubleClickCommand = command;
}

void LCocoaOutlineViewManager::setRightClickCommand(int32_t command)
{
    createClickHandler();
    if (clickHandler)
        clickHandler->_rightClickCommand = command;
}

void LCocoaOutlineViewManager::createClickHandler()
{
    if (clickHandler || !pWindow || !outlineView || !pWindow->view)
        return;
    // The control is searched by the outline's tag, so setID has to come before the first click
    // command is set. An existing watcher is kept, and the search is not repeated.
    platform::View* control = LControl::Find(pWindow->view.get(), outlineView->Tag());
    clickHandler = std::make_unique<LCocoaListControlClickHandler>(control, pWindow);
}

void LCocoaOutlineViewManager::destroyClickHandler()
{
    if (clickHandler)
        clickHandler->invalidate();
    clickHandler.reset();
}
