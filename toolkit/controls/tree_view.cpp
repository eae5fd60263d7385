#include "toolkit/controls/tree_view.h"

#include "platform/ui/clipboard.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <algorithm>
#include <cstring>
#include <functional>

const char kTreeViewColumnId[] = "TVCOLUMN";
const char kTreeViewRowType[] = "com.orvosoftware.LCocoaTreeViewRowModel";

namespace {

constexpr double kMinColumnWidth = 200;
constexpr double kIndentPerLevel = 16;
constexpr double kCheckShift = 20;
constexpr platform::Rect kCheckFrame{0, 0, 14, 16};

using Siblings = std::vector<LTreeNodeRef>;

Siblings::iterator PositionIn(Siblings& siblings, const LTreeNode* node)
{
    return std::find_if(siblings.begin(), siblings.end(), [&](const LTreeNodeRef& n) { return n.get() == node; });
}

void ScrollRowToVisible(LCocoaOutlineViewImpl* view, int row)
{
    LCustomCocoaScrollView* scroller = view ? view->scrollView() : nullptr;
    if (!scroller || row < 0 || row >= view->NumberOfRows())
        return;
    platform::Rect r = view->RectOfRow(row);
    platform::Point at = scroller->ScrollPosition();
    double height = scroller->ContentSize().height;
    if (r.y < at.y)
        scroller->ScrollPoint({at.x, r.y});
    else if (r.y + r.height > at.y + height)
        scroller->ScrollPoint({at.x, r.y + r.height - height});
}

} // namespace

const std::vector<std::string>& LCocoaTreeViewRowModel::writableTypes()
{
    static const std::vector<std::string> types{kTreeViewRowType};
    return types;
}

// Check button.

LCocoaTreeViewCheckButton::LCocoaTreeViewCheckButton(platform::Rect frame, LWindow* window)
    : LCocoaButtonImpl(frame, window)
{
    setTypeCheckBox();
    title.clear();
    action = [this](platform::Button*) { handleCheckboxClick(); };
}

void LCocoaTreeViewCheckButton::handleCheckboxClick()
{
    if (row)
        row->_checkboxState = state == 1;
    if (treeViewManager)
        treeViewManager->handleCheckboxClick();
}

// View.

LCocoaTreeViewImpl::LCocoaTreeViewImpl(platform::Rect frame, LWindow* window) : LCocoaOutlineViewImpl(frame, window)
{
}

void LCocoaTreeViewImpl::setDefaultSettingsAndFlags(LTreeFlags flags)
{
    _editable = (flags & kTreeFlagEditable) != 0;
    _hierarchical = true;
    _checkBoxes = (flags & kTreeFlagCheckBoxes) != 0;
    _hasCheckboxes = _checkBoxes;
    // Sorting goes through the manager's descriptor; there is no header to click.
    _sortableHeader = true;
    headerVisible = false;
}

LCocoaTreeViewManager* LCocoaTreeViewImpl::treeManager() const
{
    return static_cast<LCocoaTreeViewManager*>(manager());
}

void LCocoaTreeViewImpl::RightMouseDown(const platform::Event& e)
{
    if (pWindow && SendCommandWithKey(this, &kCommandKeyRightClick, pWindow))
        return;
    LCocoaOutlineViewImpl::RightMouseDown(e);
}

// Manager.

LCocoaTreeViewManager::LCocoaTreeViewManager(LCocoaTreeViewImpl* view, LWindow* window)
    : LCocoaOutlineViewManager(view, window), treeView(view)
{
    platform::TableColumn c;
    c.identifier = kTreeViewColumnId;
    c.minWidth = kMinColumnWidth;
    c.width = std::max(kMinColumnWidth, view->Frame().width);
    c.autoresizes = true;
    c.sortKey = kTreeViewColumnId;
    c.sortAscending = true;
    c.editable = view->_editable;
    view->AddColumn(c);
    view->SetOutlineColumn(kTreeViewColumnId);
    arrSortDesc.push_back({kTreeViewColumnId, true});
    arrColumnIDs.push_back(kTreeViewColumnId);
    nszColumn0ID = kTreeViewColumnId;
}

LCocoaTreeViewRowModel* LCocoaTreeViewManager::modelOf(LTreeNode* node) const
{
    return node && node != rootNode.get() ? static_cast<LCocoaTreeViewRowModel*>(node->row.get()) : nullptr;
}

bool LCocoaTreeViewManager::validImage(int image) const
{
    return image >= 0 && size_t(image) < arrImages.size() && arrImages[size_t(image)];
}

int LCocoaTreeViewManager::depthOf(const LTreeNode* node) const
{
    int depth = -1;
    for (const LTreeNode* n = node; n && n != rootNode.get(); n = n->parent)
        ++depth;
    return depth;
}

std::shared_ptr<LCocoaTreeViewRowModel> LCocoaTreeViewManager::createItem(const char* text, int image,
                                                                         uint64_t data)
{
    auto row = std::make_shared<LCocoaTreeViewRowModel>();
    LCocoaOutlineViewItemModel* item = row->item();
    item->_canShowImage = true;
    item->_text = text ? text : "";
    item->_data = data;
    if (validImage(image))
        item->_image = image;
    return row;
}

LTreeNode* LCocoaTreeViewManager::addItem(const char* text, LTreeNode* parent, LTreeNode* after, int image,
                                          uint64_t data)
{
    LTreeNode* p = parent ? parent : rootNode.get();
    auto node = std::make_shared<LTreeNode>();
    node->row = createItem(text, image, data);
    node->row->_treeNode = node.get();
    node->parent = p;
    p->row->_canHaveChildRows = true;
    auto at = after ? PositionIn(p->children, after) : p->children.end();
    p->children.insert(at == p->children.end() ? at : at + 1, node);
    // Deeper items need a wider column.
    if (treeView && treeView->ColumnCount() > 0) {
        platform::TableColumn& c = treeView->ColumnAt(0);
        c.minWidth = std::max(c.minWidth, kMinColumnWidth + kIndentPerLevel * depthOf(node.get()));
        if (c.width < c.minWidth)
            treeView->SetColumnWidth(0, c.minWidth);
    }
    reloadAndRestoreSelections();
    ScrollRowToVisible(treeView, indexOfNode(node.get()));
    return node.get();
}

LTreeNode* LCocoaTreeViewManager::addItemFirst(const char* text, LTreeNode* parent, int image, uint64_t data)
{
    LTreeNode* p = parent ? parent : rootNode.get();
    auto node = std::make_shared<LTreeNode>();
    node->row = createItem(text, image, data);
    node->row->_treeNode = node.get();
    node->parent = p;
    p->row->_canHaveChildRows = true;
    p->children.insert(p->children.begin(), node);
    reloadAndRestoreSelections();
    ScrollRowToVisible(treeView, indexOfNode(node.get()));
    return node.get();
}

LTreeNode* LCocoaTreeViewManager::addItemLast(const char* text, LTreeNode* parent, int image, uint64_t data)
{
    return addItem(text, parent, nullptr, image, data);
}

void LCocoaTreeViewManager::setText(const char* text, LTreeNode* node)
{
    if (LCocoaTreeViewRowModel* r = modelOf(node)) {
        r->setText(text);
        if (treeView)
            treeView->ReloadData();
    }
}

void LCocoaTreeViewManager::getText(char* buffer, LTreeNode* node) const
{
    if (!buffer)
        return;
    buffer[0] = 0;
    if (LCocoaTreeViewRowModel* r = modelOf(node))
        controls_detail::CopyToBuffer260(buffer, r->text());
}

void LCocoaTreeViewManager::setImage(int image, LTreeNode* node)
{
    LCocoaTreeViewRowModel* r = modelOf(node);
    if (!r || !validImage(image))
        return;
    r->item()->_image = image;
    if (treeView)
        treeView->ReloadData();
}

void LCocoaTreeViewManager::setSelectedImage(int image, LTreeNode* node)
{
    LCocoaTreeViewRowModel* r = modelOf(node);
    if (!r || !validImage(image))
        return;
    r->item()->_selectedImage = image;
    if (treeView)
        treeView->ReloadData();
}

int LCocoaTreeViewManager::imageForItem(LTreeNode* node) const
{
    LCocoaTreeViewRowModel* r = modelOf(node);
    if (!r)
        return 0;
    int image = r->item()->_image;
    return validImage(image) ? image : 0;
}

void LCocoaTreeViewManager::setData(uint64_t data, LTreeNode* node)
{
    if (LCocoaTreeViewRowModel* r = modelOf(node))
        r->item()->_data = data;
}

uint64_t LCocoaTreeViewManager::dataForItem(LTreeNode* node) const
{
    LCocoaTreeViewRowModel* r = modelOf(node);
    return r ? r->item()->_data : 0;
}

void LCocoaTreeViewManager::deleteItem(LTreeNode* node)
{
    if (!modelOf(node) || !node->parent)
        return;
    Siblings& siblings = node->parent->children;
    auto it = PositionIn(siblings, node);
    if (it == siblings.end())
        return;
    cells_.erase(node->row.get());
    LTreeNodeRef keep = *it; // the node outlives its removal here
    siblings.erase(it);
    keep->parent = nullptr;
}

LTreeNode* LCocoaTreeViewManager::getSelectedItem() const
{
    if (!treeView || treeView->SelectedRows().empty())
        return nullptr;
    return treeNodeOfRow(treeView->SelectedRows().front());
}

void LCocoaTreeViewManager::selectItem(LTreeNode* node)
{
    if (!treeView)
        return;
    if (!node) {
        treeView->DeselectAll();
        return;
    }
    if (!modelOf(node))
        return;
    expandAncestors(node);
    int row = indexOfNode(node);
    if (row < 0)
        return;
    treeView->DeselectAll();
    treeView->SelectRows({row}, false);
    ScrollRowToVisible(treeView, row);
}

int LCocoaTreeViewManager::getItemIndex(LTreeNode* node) const
{
    return node ? indexOfNode(node) : -1;
}

LTreeNode* LCocoaTreeViewManager::getItem(int row) const
{
    return row < 0 ? nullptr : treeNodeOfRow(row);
}

platform::Rect LCocoaTreeViewManager::getItemRect(LTreeNode* node) const
{
    int row = getItemIndex(node);
    if (!treeView || row < 0 || row >= treeView->NumberOfRows())
        return {};
    double s = GetBackingScaleFactor(treeView);
    platform::Rect r = treeView->RectOfRow(row);
    return {r.x * s, -(r.y + r.height) * s, r.width * s, r.height * s};
}

LTreeNode* LCocoaTreeViewManager::firstChildOfItem(LTreeNode* node) const
{
    LTreeNode* p = node ? node : rootNode.get();
    return p->children.empty() ? nullptr : p->children.front().get();
}

LTreeNode* LCocoaTreeViewManager::getRoot() const
{
    return firstChildOfItem(nullptr);
}

LTreeNode* LCocoaTreeViewManager::nextSiblingOfItem(LTreeNode* node) const
{
    if (!node || !node->parent)
        return nullptr;
    Siblings& siblings = node->parent->children;
    auto it = PositionIn(siblings, node);
    return it == siblings.end() || it + 1 == siblings.end() ? nullptr : (it + 1)->get();
}

LTreeNode* LCocoaTreeViewManager::previousSiblingOfItem(LTreeNode* node) const
{
    if (!node || !node->parent)
        return nullptr;
    Siblings& siblings = node->parent->children;
    auto it = PositionIn(siblings, node);
    return it == siblings.end() || it == siblings.begin() ? nullptr : (it - 1)->get();
}

void LCocoaTreeViewManager::expandTreeRoot()
{
    expandItem(getRoot());
}

void LCocoaTreeViewManager::expandAncestors(LTreeNode* node)
{
    std::vector<LTreeNode*> chain;
    for (LTreeNode* p = node ? node->parent : nullptr; p && p != rootNode.get(); p = p->parent)
        chain.push_back(p);
    if (chain.empty())
        return;
    // Outermost first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->row->_expanded = true;
    reloadAndRestoreSelections();
}

void LCocoaTreeViewManager::expandItem(LTreeNode* node)
{
    if (LCocoaTreeViewRowModel* r = modelOf(node))
        expandRow(r);
}

void LCocoaTreeViewManager::collapseItem(LTreeNode* node)
{
    if (LCocoaTreeViewRowModel* r = modelOf(node))
        collapseRow(r);
}

void LCocoaTreeViewManager::ensureVisible(LTreeNode* node)
{
    if (!modelOf(node))
        return;
    expandAncestors(node);
    ScrollRowToVisible(treeView, indexOfNode(node));
}

namespace {
LCocoaTreeViewCheckButton* CheckButtonOf(platform::View* cell)
{
    if (!cell)
        return nullptr;
    for (const auto& v : cell->Subviews())
        if (auto* b = dynamic_cast<LCocoaTreeViewCheckButton*>(v.get()))
            return b;
    return nullptr;
}
} // namespace

void LCocoaTreeViewManager::changeCheckState(int row, bool check)
{
    LTreeNode* node = getItem(row);
    LCocoaTreeViewCheckButton* button = CheckButtonOf(viewForItem(node));
    if (!button)
        return;
    button->SetState(check ? 1 : 0);
    modelOf(node)->_checkboxState = check;
    if (treeView)
        treeView->ReloadData();
}

bool LCocoaTreeViewManager::isRowChecked(int row)
{
    if (row < 0)
        return false;
    LCocoaTreeViewCheckButton* button = CheckButtonOf(viewForItem(getItem(row)));
    return button && button->state == 1;
}

void LCocoaTreeViewManager::handleCheckboxClick()
{
    sendCommand(_checkStateChangeCommand);
}

platform::View* LCocoaTreeViewManager::viewForItem(LTreeNode* node)
{
    LCocoaTreeViewRowModel* r = modelOf(node);
    if (!r || !treeView)
        return nullptr;
    auto found = cells_.find(r);
    if (found != cells_.end()) {
        if (LCocoaTreeViewCheckButton* b = CheckButtonOf(found->second.get())) {
            b->SetHidden(!r->_showCheckBox);
            return found->second.get();
        }
    }
    platform::Ref<platform::View> cell;
    if (found != cells_.end())
        cell = found->second;
    else {
        // The plain cell: the image, then the text.
        double width = treeView->ColumnCount() > 0 ? treeView->ColumnAt(0).width : kMinColumnWidth;
        cell = platform::MakeRef<platform::View>(platform::Rect{0, 0, width, platform::OutlineView::kRowHeight});
        cell->AddSubview(platform::MakeRef<platform::ImageView>(platform::Rect{0, 2, 16, 16}).get());
        cell->AddSubview(platform::MakeRef<platform::View>(platform::Rect{20, 0, std::max(0.0, width - 20), 17}).get());
        cells_[r] = cell;
    }
    if (treeView->_checkBoxes) {
        auto button = platform::MakeRef<LCocoaTreeViewCheckButton>(kCheckFrame, pWindow);
        button->row = r;
        button->treeViewManager = this;
        button->state = r->_checkboxState ? 1 : 0;
        button->SetHidden(!r->_showCheckBox);
        for (const auto& v : cell->Subviews()) {
            platform::Rect f = v->Frame();
            v->SetFrame({f.x + kCheckShift, f.y, f.width, f.height});
        }
        cell->AddSubview(button.get());
    }
    return cell.get();
}

double LCocoaTreeViewManager::columnMinWidth() const
{
    return treeView && treeView->ColumnCount() > 0 ? treeView->ColumnAt(0).minWidth : 0;
}

void LCocoaTreeViewManager::setTvDragHandler(LTreeViewDragHandler* handler)
{
    pDragHandler = handler;
    if (treeView)
        treeView->rowsDraggable = handler != nullptr;
}

LCocoaTreeViewRowModel* LCocoaTreeViewManager::pasteboardWriterForItem(LTreeNode* node) const
{
    return pDragHandler ? modelOf(node) : nullptr;
}

void LCocoaTreeViewManager::fillRows(std::vector<platform::OutlineRow>* rows)
{
    LCocoaOutlineViewManager::fillRows(rows);
    int counter = -1;
    std::function<void(LTreeNode*)> walk = [&](LTreeNode* parent) {
        for (const auto& c : parent->children) {
            platform::OutlineRow& r = (*rows)[size_t(++counter)];
            auto* model = static_cast<LCocoaTreeViewRowModel*>(c->row.get());
            LCocoaOutlineViewItemModel* item = model->item();
            r.expandable = !c->children.empty();
            r.hasCheckBox = treeView && treeView->_checkBoxes;
            r.checked = model->_checkboxState;
            r.checkBoxShown = model->_showCheckBox;
            // A selected row shows its selected image when it has one.
            bool selected = treeView && treeView->IsRowSelected(counter);
            int shown = selected && validImage(item->_selectedImage) ? item->_selectedImage : item->_image;
            if (validImage(shown)) {
                r.imageColumn = 0;
                r.image = arrImages[size_t(shown)]->Image();
            }
            if (!c->children.empty() && c->row->_expanded)
                walk(c.get());
        }
    };
    walk(rootNode.get());
}

void LCocoaTreeViewManager::selectionDidChange()
{
    LCocoaOutlineViewManager::selectionDidChange();
    if (!treeView)
        return;
    std::set<int> now(treeView->SelectedRows().begin(), treeView->SelectedRows().end());
    lastReloadedRows.clear();
    // Rows that lost the selection, then the selected ones.
    for (int r : selectedIndexes)
        if (!now.count(r))
            lastReloadedRows.push_back(r);
    lastReloadedRows.insert(lastReloadedRows.end(), now.begin(), now.end());
    selectedIndexes = now;
    if (!lastReloadedRows.empty())
        treeView->ReloadData();
}

void LCocoaTreeViewManager::checkToggled(int row)
{
    LTreeNode* node = getItem(row);
    LCocoaTreeViewCheckButton* button = CheckButtonOf(viewForItem(node));
    if (!button || !treeView || row >= treeView->NumberOfRows())
        return;
    button->SetState(treeView->Rows()[size_t(row)].checked ? 1 : 0);
    button->handleCheckboxClick();
}

void LCocoaTreeViewManager::dragBegan(const std::vector<int>& rows)
{
    _dragPasteboard = nullptr;
    if (!pDragHandler)
        return;
    _dragPasteboard = platform::Pasteboard::Create();
    LDragSourceDataProvider provider(kTreeViewRowType, std::strlen(kTreeViewRowType));
    uint64_t item = 0;
    for (int r : rows)
        if (pasteboardWriterForItem(getItem(r)))
            provider.ProvideDataForType(*_dragPasteboard, ++item, kTreeViewRowType);
    pDragHandler->OnBeginDrag(treeView ? treeView->Tag() : -1);
}

bool LCocoaTreeViewManager::canEditCell(int row, int)
{
    if (!treeView || !treeView->_editable)
        return false;
    return !pEditHandler || pEditHandler->OnCanEditLabel(treeView->Tag(), getItem(row));
}

void LCocoaTreeViewManager::handleEndEditing(int row, int, const std::string& text)
{
    LTreeNode* node = getItem(row);
    if (!pEditHandler || !node || indexOfNode(node) < 0)
        return;
    pEditHandler->OnEndLabelEdit(treeView ? treeView->Tag() : -1, node, text.c_str());
}

// Accessors.

LCocoaTreeViewImpl* LTreeView::Create(LWindow* window, int32_t id, const LTreeFlags* flags)
{
    if (!window || !window->view)
        return nullptr;
    platform::Rect frame{0, -300, 0, 30};
    auto scroller = platform::MakeRef<LCustomCocoaScrollView>(frame, id);
    scroller->SetHasScrollers(true, true);
    scroller->EnableDarkTheme(window->darkTheme);
    auto tree = platform::MakeRef<LCocoaTreeViewImpl>(frame, window);
    tree->setID(id);
    tree->setDefaultSettingsAndFlags(flags ? *flags : 0);
    scroller->SetSubView(tree.get());
    scroller->SetDocumentTracksClip(true);
    tree->setScrollView(scroller.get());
    controls_detail::AddToWindow(window, scroller.get());
    controls_detail::MakeDark(window, tree.get());
    platform::ControlChanged(tree.get());
    return tree.get();
}

void LTreeView::InitManager(LWindow* window, int32_t id)
{
    LCocoaTreeViewImpl* tree = Find(window ? window->view.get() : nullptr, id);
    if (!tree)
        return;
    auto manager = platform::MakeRef<LCocoaTreeViewManager>(tree, window);
    tree->setManager(manager.get());
}

LCocoaTreeViewImpl* LTreeView::Find(platform::View* view, int32_t id)
{
    auto* scroller = controls_detail::Find<LCustomCocoaScrollView>(view, id);
    return scroller ? dynamic_cast<LCocoaTreeViewImpl*>(scroller->DocumentView()) : nullptr;
}

LCocoaTreeViewManager* LTreeView::Manager(platform::View* view, int32_t id)
{
    LCocoaTreeViewImpl* tree = Find(view, id);
    return tree ? tree->treeManager() : nullptr;
}

void LTreeView::SetImages(platform::View* view, int32_t id, const unsigned* imageIds)
{
    if (auto* m = Manager(view, id))
        m->setImages(imageIds);
}

void LTreeView::DeleteAllItems(platform::View* view, int32_t id)
{
    if (auto* m = Manager(view, id))
        m->deleteAllRows();
}

LTreeNode* LTreeView::AddItem(platform::View* view, const char* text, uint64_t data, LTreeNode* parent)
{
    auto* m = Manager(view, 100);
    return m ? m->addItemLast(text, parent, -1, data) : nullptr;
}

LTreeNode* LTreeView::AddItemFirst(platform::View* view, int32_t id, const char* text, LTreeNode* parent)
{
    auto* m = Manager(view, id);
    return m ? m->addItemFirst(text, parent, 0, 0) : nullptr;
}

LTreeNode* LTreeView::AddItemSorted(platform::View* view, int32_t id, const char* text, uint64_t data,
                                    LTreeNode* parent)
{
    auto* m = Manager(view, id);
    if (!m)
        return nullptr;
    LTreeNode* node = m->addItemLast(text, parent, 0, data);
    m->sortRows();
    return node;
}

uint64_t LTreeView::GetItemData(LWindow* window, LTreeNode* node)
{
    auto* m = Manager(window ? window->view.get() : nullptr, 100);
    return m && node ? m->dataForItem(node) : 0;
}

void LTreeView::GetItemText(LWindow* window, int32_t id, LTreeNode* node, char* buffer)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    if (auto* m = Manager(window ? window->view.get() : nullptr, id))
        m->getText(buffer, node);
}

LTreeNode* LTreeView::GetSelectedItem(platform::View* view, int32_t id)
{
    auto* m = Manager(view, id);
    return m ? m->getSelectedItem() : nullptr;
}

void LTreeView::DeleteItem(LWindow* window, int32_t id, LTreeNode* node)
{
    auto* m = Manager(window ? window->view.get() : nullptr, id);
    if (!m)
        return;
    m->expandTreeRoot();
    m->deleteItem(node);
    m->reloadAndRestoreSelections();
}

LTreeNode* LTreeView::GetRoot(platform::View* view, int32_t id)
{
    auto* m = Manager(view, id);
    return m ? m->getRoot() : nullptr;
}

LTreeNode* LTreeView::GetFirstChild(platform::View* view, int32_t id, LTreeNode* node)
{
    auto* m = Manager(view, id);
    return m ? m->firstChildOfItem(node) : nullptr;
}

LTreeNode* LTreeView::GetNextSibling(platform::View* view, int32_t id, LTreeNode* node)
{
    auto* m = Manager(view, id);
    return m ? m->nextSiblingOfItem(node) : nullptr;
}

void LTreeView::SelectItem(platform::View* view, int32_t id, LTreeNode* node)
{
    if (auto* m = Manager(view, id))
        m->selectItem(node);
}

void LTreeView::ExpandItem(platform::View* view, int32_t id, LTreeNode* node)
{
    if (auto* m = Manager(view, id))
        m->expandItem(node);
}

void LTreeView::SetSelectionChangeCommand(platform::View* view, int32_t id, int32_t command)
{
    if (auto* m = Manager(view, id))
        m->setSelectionChangeCommand(command);
}

void LTreeView::SetCheckStateChangeCommand(platform::View* view, int32_t id, int32_t command)
{
    if (auto* m = Manager(view, id))
        m->setCheckStateChangeCommand(command);
}

void LTreeView::SetRightClickCommand(LWindow* window, int32_t id, int32_t command)
{
    if (LCocoaTreeViewImpl* tree = Find(window ? window->view.get() : nullptr, id))
        SetCommandId(tree, command, &kCommandKeyRightClick);
}
