#pragma once

// The tree view: the outline view with one column of items (text, image, an
// image for the selected state, data, an optional check box), addressed by
// their tree nodes. Dialogs reach it through LTreeView by id.

#include "toolkit/controls/button.h"
#include "toolkit/controls/outline_view.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class LWindow;

// Bit 3 (8): labels editable; bit 8 (256): every item has a check box.
using LTreeFlags = uint32_t;
inline constexpr LTreeFlags kTreeFlagEditable = 8;
inline constexpr LTreeFlags kTreeFlagCheckBoxes = 256;

// The column and the type a dragged item offers (its data is the type itself).
extern const char kTreeViewColumnId[];
extern const char kTreeViewRowType[];

class LCocoaTreeViewManager;

class LTreeViewLabelEditHandler
{
public:
    virtual ~LTreeViewLabelEditHandler() = default;
    virtual void OnBeginLabelEdit(int32_t) {}
    virtual bool OnCanEditLabel(int32_t, LTreeNode*) { return true; }
    virtual void OnEndLabelEdit(int32_t treeId, LTreeNode* node, const char* text) = 0;
};

class LTreeViewDragHandler
{
public:
    virtual ~LTreeViewDragHandler() = default;
    virtual void OnBeginDrag(int32_t) {}
    virtual void OnEndDrag(int32_t) {}
    int32_t id = -1;
    void* object = nullptr;
};

// One item, kept under the one column: every column argument is ignored.
class LCocoaTreeViewRowModel : public LCocoaOutlineViewRowModel
{
public:
    LCocoaOutlineViewItemModel* item() { return itemForWriting(kTreeViewColumnId); }
    void setText(const char* text) { item()->_text = text ? text : ""; }
    std::string text() { return item()->_text; }
    // As a pasteboard writer: the one type, answering the type itself.
    static const std::vector<std::string>& writableTypes();
};

// The check box in an item's cell; it holds neither its row nor its manager.
class LCocoaTreeViewCheckButton : public LCocoaButtonImpl
{
public:
    LCocoaTreeViewCheckButton(platform::Rect frame, LWindow* window);
    void handleCheckboxClick();

    LCocoaTreeViewRowModel* row = nullptr;
    LCocoaTreeViewManager* treeViewManager = nullptr;
};

class LCocoaTreeViewImpl : public LCocoaOutlineViewImpl
{
public:
    LCocoaTreeViewImpl(platform::Rect frame, LWindow* window);
    void setDefaultSettingsAndFlags(LTreeFlags flags);
    LCocoaTreeViewManager* treeManager() const;

    // A right-click command sent keeps the click from the native handling.
    void RightMouseDown(const platform::Event& e) override;

    bool _checkBoxes = false;
};

class LCocoaTreeViewManager : public LCocoaOutlineViewManager
{
public:
    LCocoaTreeViewManager(LCocoaTreeViewImpl* view, LWindow* window);

    std::shared_ptr<LCocoaTreeViewRowModel> createItem(const char* text, int image, uint64_t data);
    LTreeNode* addItem(const char* text, LTreeNode* parent, LTreeNode* after, int image, uint64_t data);
    LTreeNode* addItemFirst(const char* text, LTreeNode* parent, int image, uint64_t data);
    LTreeNode* addItemLast(const char* text, LTreeNode* parent, int image, uint64_t data);
    void setText(const char* text, LTreeNode* node);
    // Into a 260-byte buffer; empty for no node.
    void getText(char* buffer, LTreeNode* node) const;
    void setImage(int image, LTreeNode* node);
    void setSelectedImage(int image, LTreeNode* node);
    // 0 also for no image: the first image and none look alike.
    int imageForItem(LTreeNode* node) const;
    void setData(uint64_t data, LTreeNode* node);
    uint64_t dataForItem(LTreeNode* node) const;
    void deleteItem(LTreeNode* node);
    LTreeNode* getSelectedItem() const;
    void selectItem(LTreeNode* node);
    int getItemIndex(LTreeNode* node) const;
    LTreeNode* getItem(int row) const;
    // Backing pixels, y as -(y + height).
    platform::Rect getItemRect(LTreeNode* node) const;
    LTreeNode* firstChildOfItem(LTreeNode* node) const;
    LTreeNode* getRoot() const;
    LTreeNode* nextSiblingOfItem(LTreeNode* node) const;
    LTreeNode* previousSiblingOfItem(LTreeNode* node) const;
    void expandTreeRoot();
    void expandAncestors(LTreeNode* node);
    void expandItem(LTreeNode* node);
    void collapseItem(LTreeNode* node);
    void ensureVisible(LTreeNode* node);
    void changeCheckState(int row, bool check);
    bool isRowChecked(int row);
    void handleCheckboxClick();

    // The cell of an item's row, made on first use.
    platform::View* viewForItem(LTreeNode* node);
    double columnMinWidth() const;

    void setEditHandler(LTreeViewLabelEditHandler* handler) { pEditHandler = handler; }
    LTreeViewLabelEditHandler* editHandler() const { return pEditHandler; }
    void setTvDragHandler(LTreeViewDragHandler* handler);
    LTreeViewDragHandler* tvDragHandler() const { return pDragHandler; }
    // The item's pasteboard writer: its row model, none without a drag handler.
    LCocoaTreeViewRowModel* pasteboardWriterForItem(LTreeNode* node) const;
    // The pasteboard of the last drag started; null when none.
    platform::Pasteboard* dragPasteboard() const { return _dragPasteboard.get(); }

    // Hooks.
    void fillRows(std::vector<platform::OutlineRow>* rows) override;
    void selectionDidChange() override;
    void checkToggled(int row) override;
    void dragBegan(const std::vector<int>& rows) override;
    bool canEditCell(int row, int column) override;
    void handleEndEditing(int row, int column, const std::string& text) override;

    LCocoaTreeViewImpl* treeView = nullptr;
    LTreeViewLabelEditHandler* pEditHandler = nullptr;
    LTreeViewDragHandler* pDragHandler = nullptr;
    std::set<int> selectedIndexes;
    // The rows whose cells the last selection change reloaded.
    std::vector<int> lastReloadedRows;

private:
    LCocoaTreeViewRowModel* modelOf(LTreeNode* node) const;
    bool validImage(int image) const;
    int depthOf(const LTreeNode* node) const;

    std::map<const LCocoaOutlineViewRowModel*, platform::Ref<platform::View>> cells_;
    platform::Ref<platform::Pasteboard> _dragPasteboard;
};

struct LTreeView
{
    static LCocoaTreeViewImpl* Create(LWindow* window, int32_t id, const LTreeFlags* flags);
    static void InitManager(LWindow* window, int32_t id);
    static LCocoaTreeViewImpl* Find(platform::View* view, int32_t id);
    static LCocoaTreeViewManager* Manager(platform::View* view, int32_t id);
    static void SetImages(platform::View* view, int32_t id, const unsigned* imageIds);
    static void DeleteAllItems(platform::View* view, int32_t id);
    // The tree with id 100.
    static LTreeNode* AddItem(platform::View* view, const char* text, uint64_t data, LTreeNode* parent);
    static LTreeNode* AddItemFirst(platform::View* view, int32_t id, const char* text, LTreeNode* parent);
    static LTreeNode* AddItemSorted(platform::View* view, int32_t id, const char* text, uint64_t data,
                                    LTreeNode* parent);
    // The tree with id 100.
    static uint64_t GetItemData(LWindow* window, LTreeNode* node);
    static void GetItemText(LWindow* window, int32_t id, LTreeNode* node, char* buffer);
    static LTreeNode* GetSelectedItem(platform::View* view, int32_t id);
    static void DeleteItem(LWindow* window, int32_t id, LTreeNode* node);
    static LTreeNode* GetRoot(platform::View* view, int32_t id);
    static LTreeNode* GetFirstChild(platform::View* view, int32_t id, LTreeNode* node);
    static LTreeNode* GetNextSibling(platform::View* view, int32_t id, LTreeNode* node);
    static void SelectItem(platform::View* view, int32_t id, LTreeNode* node);
    static void ExpandItem(platform::View* view, int32_t id, LTreeNode* node);
    static void SetSelectionChangeCommand(platform::View* view, int32_t id, int32_t command);
    static void SetCheckStateChangeCommand(platform::View* view, int32_t id, int32_t command);
    static void SetRightClickCommand(LWindow* window, int32_t id, int32_t command);
};
