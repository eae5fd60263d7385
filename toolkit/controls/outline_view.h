#pragma once

// The outline view: the common base of the row-based controls. Rows live in
// a tree of nodes owned by the manager; display rows count the nodes in
// pre-order, descending only into expanded rows. Reloads keep the selected
// nodes (not positions) selected, at once or coalesced onto the run loop.

#include "platform/ui/drag_drop.h"
#include "platform/ui/outline_view.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LWindow;
class LDragSource;
class LDropTarget;
class LCocoaOutlineViewManager;
class LCocoaOutlineViewRowModel;
class LCustomCocoaScrollView;
class LGuiImage;

// One cell. Images are positions in the manager's image list (-1: none).
struct LCocoaOutlineViewItemModel
{
    bool _canShowImage = false;
    std::string _text;
    int _image = -1;
    int _selectedImage = -1;
    int _alternateImage = -1;
    uint64_t _data = 0;
};

struct LTreeNode
{
    std::shared_ptr<LCocoaOutlineViewRowModel> row;
    LTreeNode* parent = nullptr;
    std::vector<std::shared_ptr<LTreeNode>> children;
};
using LTreeNodeRef = std::shared_ptr<LTreeNode>;
using LTreeNodeList = std::vector<LTreeNodeRef>;

struct LColor
{
    double red = 0, green = 0, blue = 0;
};

class LCocoaOutlineViewRowModel
{
public:
    explicit LCocoaOutlineViewRowModel(size_t columns = 0) { (void)columns; }
    virtual ~LCocoaOutlineViewRowModel() = default;

    // The item of a column; created on first write. The first item a row gets
    // may show an image.
    LCocoaOutlineViewItemModel* itemForColumn(const std::string& columnId);
    LCocoaOutlineViewItemModel* itemForWriting(const std::string& columnId);
    std::string textForColumn(const std::string& columnId);

    bool _canHaveChildRows = false;
    bool _expanded = false;
    bool _checkboxState = false;
    bool _showCheckBox = true;
    LTreeNode* _treeNode = nullptr;
    bool _textColorSet = false, _backgroundColorSet = false;
    LColor _textColor, _backgroundColor;
    std::map<std::string, LCocoaOutlineViewItemModel> dictItems;
};

// The view. The manager is its data source; the view holds it.
class LCocoaOutlineViewImpl : public platform::OutlineView, public platform::DragDestination
{
public:
    LCocoaOutlineViewImpl(platform::Rect frame, LWindow* window);
    ~LCocoaOutlineViewImpl() override;

    void setID(int id) { SetTag(id); }
    void beginUpdates();
    void endUpdates();
    bool isRedrawSuspended() const { return nBeginUpdatesCntr > 0; }
    void runBlockEvenIfSuspended(const std::function<void()>& block);
    int firstSelectedRow() const { return SelectedRows().empty() ? -1 : SelectedRows().front(); }
    // The top of the visible area at the row / one row further down or up.
    void scrollToRow(int row);
    void scrollByOneRow(bool down) { ScrollByRows(down ? 1 : -1); }
    LTreeNode* itemAtRow(int row) const;
    void setManager(LCocoaOutlineViewManager* manager);
    LCocoaOutlineViewManager* manager() const { return _managerBase.get(); }
    void setScrollView(LCustomCocoaScrollView* scrollView) { _scrollView = scrollView; }
    LCustomCocoaScrollView* scrollView() const { return _scrollView; }

    // Drag destination: passed to the manager.
    uint32_t DraggingEntered(platform::DraggingInfo& info) override;
    uint32_t DraggingUpdated(platform::DraggingInfo& info) override;
    void DraggingExited(platform::DraggingInfo& info) override;
    bool PrepareForDragOperation(platform::DraggingInfo& info) override;
    bool PerformDragOperation(platform::DraggingInfo& info) override;
    void DraggingEnded(platform::DraggingInfo& info) override;
    // Taking the focus refreshes the window's controls.
    bool BecomeFirstResponder() override;
    // While dark the view strokes the sort chevrons itself (dark/dark_texts.cpp).
    bool DrawsSortIndicator() const override;
    void DrawSortIndicator(const platform::Rect& cell, bool ascending, platform::Canvas& ctx) override;

    LWindow* pWindow = nullptr;
    uint64_t nBeginUpdatesCntr = 0;
    bool _editable = false, _singleRowSelection = false, _sortableHeader = false, _hierarchical = false,
         _hasCheckboxes = false;

protected:
    void ProvideRows(std::vector<platform::OutlineRow>* rows) override;
    void SelectionDidChange() override;
    void SortDescriptorsDidChange() override;
    void RowClicked(int row, int clickCount) override;
    void RowExpansionChanged(int row, bool expanded) override;
    void CheckToggled(int row) override;
    void RowDragBegan(const std::vector<int>& rows) override;
    void RowDragMoved(platform::Point screen) override;
    void RowDragEnded(int rowUnderPoint, platform::Point inView, platform::Point screen) override;
    bool CanEditCell(int row, int column) override;
    void EditingBegan(int row, int column) override;
    void EditingEnded(int row, int column, const std::string& text) override;

    platform::Ref<LCocoaOutlineViewManager> _managerBase;
    LCustomCocoaScrollView* _scrollView = nullptr;
};

// The click watcher: a local monitor that turns presses on the list's scroll
// view into posted commands.
class LCocoaListControlClickHandler
{
public:
    LCocoaListControlClickHandler(platform::View* control, LWindow* window);
    ~LCocoaListControlClickHandler();
    LCocoaListControlClickHandler(const LCocoaListControlClickHandler&) = delete;
    LCocoaListControlClickHandler& operator=(const LCocoaListControlClickHandler&) = delete;
    void invalidate();

    // Not held: the scroll view holds the list, whose manager holds the watcher.
    platform::View* hControl = nullptr;
    LWindow* pWindow = nullptr;
    uint64_t clickEventMonitor = 0;
    int32_t _clickCommand = -1, _doubleClickCommand = -1, _rightClickCommand = -1;

private:
    void Handle(const platform::Event& e);
};

class LCocoaOutlineViewManager : public platform::Object
{
public:
    LCocoaOutlineViewManager(LCocoaOutlineViewImpl* view, LWindow* window);
    ~LCocoaOutlineViewManager() override;

    // Rows.
    int rowCount() const;
    int displayedRowCount() const;
    bool isRowValid(int row) const;
    LTreeNode* treeNodeOfRow(int row, LTreeNode* parent = nullptr) const;
    LTreeNode* treeNodeOfRow(int row, const std::string& columnId, const std::string& text,
                             LTreeNode* parent = nullptr) const;
    int searchForTreeNode(int fromRow, const std::function<bool(LTreeNode*)>& predicate) const;
    int indexOfNode(const LTreeNode* node) const;
    LTreeNodeRef refOfNode(const LTreeNode* node) const;
    // Whether the node still hangs in the tree (one removed with an ancestor does not).
    bool isAttached(const LTreeNode* node) const;
    void assignRow(std::shared_ptr<LCocoaOutlineViewRowModel> row, const std::string& parentText, int index);
    LTreeNode* appendRow(std::shared_ptr<LCocoaOutlineViewRowModel> row, LTreeNode* parent);
    void deleteAllRows();
    void deleteRow(int row);
    void expandRow(LCocoaOutlineViewRowModel* row);
    void collapseRow(LCocoaOutlineViewRowModel* row);
    void sortRows();
    int setIcon(const LGuiImage* image);
    // Appends the images loaded from resources by their ids (ending with 0);
    // one that does not load still takes its place, so indices stay.
    void setImages(const unsigned* ids);
    LTreeNode* root() const { return rootNode.get(); }

    // Reloading.
    LTreeNodeList selectedNodes() const;
    void reloadAndRestoreSelections() { reloadAndRestoreGivenSelections(nullptr); }
    void reloadAndRestoreGivenSelections(const LTreeNodeList* nodes);
    void queueReloadAndRestoreSelections(const LTreeNodeList* nodes);
    void ReloadAndRestoreSelectionsNow(bool onlyIfQueued = false);
    void setAsyncValid(bool valid) { bAsyncValid = valid; }
    bool asyncValid() const { return bAsyncValid; }

    // Commands.
    void setClickCommand(int32_t command);
    void setDoubleClickCommand(int32_t command);
    void setRightClickCommand(int32_t command);
    int32_t clickCommand() const { return clickHandler ? clickHandler->_clickCommand : -1; }
    int32_t doubleClickCommand() const { return clickHandler ? clickHandler->_doubleClickCommand : -1; }
    int32_t rightClickCommand() const { return clickHandler ? clickHandler->_rightClickCommand : -1; }
    void createClickHandler();
    void destroyClickHandler();
    void setSelectionChangeCommand(int32_t c) { _selectionChangeCommand = c; }
    void setCheckStateChangeCommand(int32_t c) { _checkStateChangeCommand = c; }
    void setOpenedOrClosedCommand(int32_t c) { _openedOrClosedCommand = c; }
    int32_t openedOrClosedRow() const { return _openedOrClosedRow; }
    void setDragStartCommand(int32_t c) { _dragStartCommand = c; }
    void setDragSource(LDragSource* source);
    LDragSource* dragSource() const { return pDragSource; }
    // The dragging object of this view's row drag in progress; null when none.
    virtual platform::DragSession* dragSession() const { return draggingSession.get(); }
    void resetDraggingSession();
    void setDropTarget(LDropTarget* target) { pDropTarget = target; }
    LDropTarget* dropTarget() const { return pDropTarget; }

    // Hooks of the view.
    virtual void fillRows(std::vector<platform::OutlineRow>* rows);
    virtual void selectionDidChange();
    virtual void sortDescriptorsDidChange();
    virtual void rowClicked(int row, int clickCount);
    virtual void rowExpansionChanged(int row, bool expanded);
    virtual void checkToggled(int row);
    // Row drags with a drag source attached: the dragged rows become the
    // selection and the drag-start command goes out; the end delivers the
    // drop and clears the source's session when it is this drag's or none.
    virtual void dragBegan(const std::vector<int>& rows);
    virtual void dragMoved(platform::Point screen);
    virtual void dragEnded(int rowUnderPoint, platform::Point inView, platform::Point screen);
    // The type each dragged row offers; none here.
    virtual const char* rowPasteboardType() const { return nullptr; }
    virtual bool canEditCell(int, int) { return false; }
    virtual void handleBeginEditing(int, int) {}
    virtual void handleEndEditing(int, int, const std::string&) {}
    virtual int columnCount() const { return int(arrColumnIDs.size()); }
    // A list view posts its own left clicks; the watcher leaves them.
    virtual bool rowClicksAreOwn() const { return false; }
    // Orders two rows by a sort descriptor (negative: a first).
    virtual int compareRows(const LCocoaOutlineViewRowModel& a, const LCocoaOutlineViewRowModel& b,
                            const platform::SortDescriptor& descriptor);

    LWindow* pWindow = nullptr;
    LCocoaOutlineViewImpl* outlineView = nullptr;
    LTreeNodeRef rootNode;
    std::vector<std::string> arrColumnIDs;
    std::vector<std::shared_ptr<LGuiImage>> arrImages;
    std::vector<platform::SortDescriptor> arrSortDesc;
    std::string nszColumn0ID;
    std::map<std::string, int> dictAlign;
    bool bIgnoreSelectionChangeNotification = false;
    bool bReceivedSelectionChangeNotification = false;
    std::unique_ptr<LCocoaListControlClickHandler> clickHandler;
    LDropTarget* pDropTarget = nullptr;
    LDragSource* pDragSource = nullptr;
    LTreeNodeList draggedNodes;
    std::unique_ptr<platform::DragSession> draggingSession;
    bool bManuallyExpandingRow = false, bManuallyCollapsingRow = false;
    bool bReloadQueued = false;
    std::unique_ptr<LTreeNodeList> arrSelectedRowsQueued;
    bool bAsyncValid = true;
    int32_t _selectionChangeCommand = -1, _checkStateChangeCommand = -1, _dragStartCommand = -1;
    int32_t _openedOrClosedRow = -1, _openedOrClosedCommand = -1;

protected:
    // Rows can be dragged while a drag source or a handler is attached.
    virtual void updateRowsDraggable();
    void sortTree(LTreeNode* node, const platform::SortDescriptor& descriptor);
    void sendCommand(int32_t command);
    void postCommand(int32_t command);
};

// Natural order: digit runs as numbers, other characters ignoring case, a
// text that begins the other first.
int CompareNatural(const char* a, const char* b);
