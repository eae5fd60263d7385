// The tree view on the headless backend: creation, the one column and its
// minimum width by depth, navigation among siblings, images, check boxes in
// the item cells, selection reloads, drags, label edits and right clicks.

#include "platform/ui/clipboard.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/list_fixtures.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/gui_image.h"

#include <cstring>

namespace {

// Builds small trees in a recording window and checks them from three sides: the static calls that
// take an id, the manager that owns the node operations, and the native view with its rows. Make()
// creates the view first and the manager second, and most tests start there. Nodes are passed
// around as pointers, while row numbers exist just for items whose ancestors are expanded, so
// expanding or deleting shifts them. User actions are played on the native view, and the commands
// they cause are read from the window's log.
constexpr int32_t kTree = 100;

class TreeViewTest : public LightWindowTest<ToolkitUi>
{
protected:
    platform::View* V() { return win.view.get(); }
    // Looks the manager up by id on each call, so it works only while the tree sits where a search
    // from the content view finds it. Before InitManager the answer is null.
    LCocoaTreeViewManager* M() { return LTreeView::Manager(V(), kTree); }
    // The order matters: InitManager finds the tree by the id that Create has given it. The scroll
    // view then needs a real frame, since creation leaves it without width.
    LCocoaTreeViewImpl* Make(LTreeFlags flags = 0)
    {
        LCocoaTreeViewImpl* tree = LTreeView::Create(&win, kTree, &flags);
        EXPECT_NE(tree, nullptr);
        LTreeView::InitManager(&win, kTree);
        win.PlaceSubview(tree->scrollView(), 10, 10, 400, 300);
        return tree;
    }
    // The buffer starts with a text of its own, so an empty result shows that the call cleared it,
    // as for a null node.
    std::string Text(LTreeNode* node)
    {
        char buf[260] = "stale";
        LTreeView::GetItemText(&win, kTree, node, buf);
        return buf;
    }
    // Reads the rows from top to bottom. Children of a collapsed item have no row, so one
    // comparison checks both the order and what is expanded.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        LCocoaTreeViewImpl* tree = LTreeView::Find(V(), kTree);
        for (int r = 0; r < tree->NumberOfRows(); ++r)
            out.push_back(tree->CellText(r, 0));
        return out;
    }
    // Runs the posted work first, because a command may still be waiting there. It then empties
    // the whole log, other entries included, so each call reports only what came since the one
    // before.
    std::vector<std::string> Commands()
    {
        Settle();
        std::vector<std::string> out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win.log.clear();
        return out;
    }

};

TEST_F(TreeViewTest, CreationGivesOneHeaderlessColumnAndAManagerOnlyOnRequest)
{
    // A window of its own, as the dark background is set before the tree is created and the
    // fixture's window stays as it is.
    RecordingWindow dark;
    dark.Open({100, 100, 300, 300});
    dynamic_cast<LCocoaWindowContentView*>(dark.view.get())->SetHasDarkBackground(true);
    LTreeFlags flags = kTreeFlagEditable;
    LCocoaTreeViewImpl* tree = LTreeView::Create(&dark, kTree, &flags);
    ASSERT_NE(tree, nullptr);
    // The frame straight after creation, before any layout: no width, and outside the visible
    // area.
    EXPECT_EQ(tree->scrollView()->Frame(), (platform::Rect{0, -300, 0, 30}));
    EXPECT_TRUE(tree->scrollView()->HasHorizontalScroller());
    EXPECT_TRUE(tree->scrollView()->HasVerticalScroller());
    EXPECT_TRUE(tree->scrollView()->DarkTheme());
    EXPECT_TRUE(IsDarkThemeEnabled(tree));
    EXPECT_FALSE(tree->headerVisible);
    // Placed by the layout, the tree fills the visible area.
    LWindow::MoveControl(&dark, kTree, 10, 20, 250, 200);
    EXPECT_EQ(tree->Frame(), (platform::Rect{0, 0, 250, 200}));
    // Without a manager there is no root to ask for; both lookups answer null instead of failing.
    EXPECT_EQ(LTreeView::Manager(dark.view.get(), kTree), nullptr);
    EXPECT_EQ(LTreeView::GetRoot(dark.view.get(), kTree), nullptr);
    LTreeView::InitManager(&dark, kTree);
    ASSERT_EQ(tree->ColumnCount(), 1);
    EXPECT_EQ(tree->ColumnAt(0).identifier, "TVCOLUMN");
    EXPECT_EQ(tree->ColumnAt(0).minWidth, 200);
    // Follows from kTreeFlagEditable in the flags given to Create.
    EXPECT_TRUE(tree->ColumnAt(0).editable);
    EXPECT_EQ(tree->OutlineColumn(), "TVCOLUMN");
    // A list view is no tree.
    EXPECT_EQ(LTreeView::Find(dark.view.get(), 5), nullptr);
    // The fixture does not know this window, so the test closes it and then runs the work that
    // closing may have posted.
    dark.DestroyWindow();
    Settle();
}

TEST_F(TreeViewTest, TheColumnWidensWithTheDepthOfAddedItemsButNotForFirstChildren)
{
    Make();
    LTreeNode* top = LTreeView::AddItem(V(), "top", 1, nullptr);
    EXPECT_EQ(M()->columnMinWidth(), 200);
    LTreeNode* child = LTreeView::AddItemFirst(V(), kTree, "child", top);
    // A first child of the child: depth 2, but added first.
    LTreeView::AddItemFirst(V(), kTree, "first grandchild", child);
    EXPECT_EQ(M()->columnMinWidth(), 200);
    // Same depth as the first grandchild, but added with AddItem, and that is what lifts the
    // minimum from 200 to 232.
    LTreeView::AddItem(V(), "grandchild", 3, child);
    EXPECT_EQ(M()->columnMinWidth(), 232);
    // Never narrower again.
    LTreeView::AddItem(V(), "second", 4, nullptr);
    EXPECT_EQ(M()->columnMinWidth(), 232);
    // The minimum has to reach the native column too, not just the manager's own number.
    EXPECT_GE(LTreeView::Find(V(), kTree)->ColumnAt(0).width, 232);
}

TEST_F(TreeViewTest, ItemsGoAfterTheirSiblingAndSiblingsLeadBothWays)
{
    Make();
    LTreeNode* parent = LTreeView::AddItem(V(), "p", 0, nullptr);
    LTreeNode* a = M()->addItemLast("a", parent, -1, 0);
    LTreeNode* c = M()->addItemLast("c", parent, -1, 0);
    // "c" is already there when "b" is put after "a", so the order a, b, c can come only from the
    // sibling argument and not from the order of the calls.
    LTreeNode* b = M()->addItem("b", parent, a, -1, 0);
    // A sibling that is not among the children: at the end.
    LTreeNode* d = M()->addItem("d", parent, parent, -1, 0);
    EXPECT_EQ(M()->firstChildOfItem(parent), a);
    EXPECT_EQ(M()->nextSiblingOfItem(a), b);
    EXPECT_EQ(M()->nextSiblingOfItem(b), c);
    EXPECT_EQ(M()->nextSiblingOfItem(c), d);
    EXPECT_EQ(M()->nextSiblingOfItem(d), nullptr);
    EXPECT_EQ(M()->previousSiblingOfItem(a), nullptr);
    EXPECT_EQ(M()->previousSiblingOfItem(c), b);
    EXPECT_EQ(M()->previousSiblingOfItem(nullptr), nullptr);
    // The last of three: the second.
    LTreeNode* x = M()->addItemLast("x", nullptr, -1, 0);
    LTreeNode* y = M()->addItemLast("y", nullptr, -1, 0);
    EXPECT_EQ(M()->previousSiblingOfItem(y), x);
    // There may be several top-level items; the root is the first of them, and the others are
    // reached as its siblings. Asking for the first child of null gives the same item.
    EXPECT_EQ(LTreeView::GetRoot(V(), kTree), parent);
    EXPECT_EQ(LTreeView::GetNextSibling(V(), kTree, parent), x);
    EXPECT_EQ(LTreeView::GetFirstChild(V(), kTree, nullptr), parent);
    EXPECT_EQ(Text(b), "b");
    EXPECT_EQ(Text(nullptr), "");
    // The four children exist but have no rows yet, as their parent is still collapsed.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"p", "x", "y"}));
    LTreeView::ExpandItem(V(), kTree, parent);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"p", "a", "b", "c", "d", "x", "y"}));
}

TEST_F(TreeViewTest, ImageIndicesOutsideTheListGiveNoImageAndNoImageReadsAsZero)
{
    Make();
    // An empty image list: no image for any index.
    LTreeNode* bare = M()->addItemLast("bare", nullptr, 0, 0);
    // 0 is also the index of the first image, so this answer can't tell "none" from "first". The
    // image of the row settles it here, and the stored index does so in the cases below.
    EXPECT_EQ(M()->imageForItem(bare), 0);
    EXPECT_EQ(LTreeView::Find(V(), kTree)->Rows()[0].image, nullptr);
    // The list ends at the 0 and holds three images, so 2 is the last valid index. 3 lies outside
    // and is stored as -1.
    const unsigned ids[] = {90001, 90002, 90003, 0};
    LTreeView::SetImages(V(), kTree, ids);
    struct Case
    {
        int image;
        int answer;
        // What the row model keeps, as opposed to the answer: -1 for "none", where imageForItem
        // says 0.
        int stored;
    };
    for (const Case c : {Case{-1, 0, -1}, Case{0, 0, 0}, Case{2, 2, 2}, Case{3, 0, -1}}) {
        SCOPED_TRACE(c.image);
        LTreeNode* n = M()->addItemLast("n", nullptr, c.image, 0);
        EXPECT_EQ(M()->imageForItem(n), c.answer);
        EXPECT_EQ(static_cast<LCocoaTreeViewRowModel*>(n->row.get())->item()->_image, c.stored);
    }
    EXPECT_EQ(M()->imageForItem(nullptr), 0);
    // Setting an image outside the list changes nothing.
    LTreeNode* n = M()->addItemLast("n", nullptr, 1, 0);
    M()->setImage(5, n);
    EXPECT_EQ(M()->imageForItem(n), 1);
    M()->setImage(2, n);
    EXPECT_EQ(M()->imageForItem(n), 2);
}

TEST_F(TreeViewTest, CheckBoxesSitInTheCellAndShiftItsOtherViews)
{
    Make(kTreeFlagCheckBoxes);
    LTreeView::SetCheckStateChangeCommand(V(), kTree, 66);
    LTreeNode* top = M()->addItemLast("top", nullptr, -1, 0);
    LTreeNode* child = M()->addItemLast("child", top, -1, 0);
    LTreeNode* grandchild = M()->addItemLast("grandchild", child, -1, 0);
    // Expands both ancestors. From here on the rows are 0 for "top", 1 for "child" and 2 for
    // "grandchild", and the calls by row number below rely on that.
    M()->ensureVisible(grandchild);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"top", "child", "grandchild"}));
    platform::View* cell = M()->viewForItem(grandchild);
    ASSERT_NE(cell, nullptr);
    // Image, text and button, in this order; the checks below pick them by position.
    ASSERT_EQ(cell->Subviews().size(), 3u);
    // Image and text 20 points right; the button last, 14 x 16 at the left.
    EXPECT_EQ(cell->Subviews()[0]->Frame().x, 20);
    EXPECT_EQ(cell->Subviews()[1]->Frame().x, 40);
    auto* button = dynamic_cast<LCocoaTreeViewCheckButton*>(cell->Subviews()[2].get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Frame(), (platform::Rect{0, 0, 14, 16}));
    EXPECT_TRUE(button->isTypeCheckBox());
    // The cell is made once; a row without a box hides its button.
    grandchild->row->_showCheckBox = false;
    EXPECT_EQ(M()->viewForItem(grandchild), cell);
    EXPECT_EQ(cell->Subviews().size(), 3u);
    EXPECT_TRUE(button->IsHidden());

    // Checking by code changes the state without sending the command, unlike the click further
    // down.
    M()->changeCheckState(2, true);
    EXPECT_TRUE(M()->isRowChecked(2));
    EXPECT_FALSE(M()->isRowChecked(1));
    EXPECT_FALSE(M()->isRowChecked(-1));
    // Also clears the log, so the command found after the click can only come from the click.
    EXPECT_TRUE(Commands().empty());
    // A click on the box of row 1: its model keeps the state, one command.
    LTreeView::Find(V(), kTree)->UserToggleCheck(1);
    EXPECT_TRUE(child->row->_checkboxState);
    EXPECT_TRUE(M()->isRowChecked(1));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command 66"}));
    // The native row has to agree with the model and the manager, or the box on screen would show
    // an old state.
    EXPECT_TRUE(LTreeView::Find(V(), kTree)->Rows()[1].checked);
}

TEST_F(TreeViewTest, WithoutCheckBoxesTheCellHasNoButton)
{
    Make();
    LTreeNode* n = M()->addItemLast("n", nullptr, -1, 0);
    platform::View* cell = M()->viewForItem(n);
    // Image and text only, and the image starts at 0 because no box needs the 20 points.
    ASSERT_EQ(cell->Subviews().size(), 2u);
    EXPECT_EQ(cell->Subviews()[0]->Frame().x, 0);
    EXPECT_FALSE(M()->isRowChecked(0));
}

TEST_F(TreeViewTest, ASelectionChangeReloadsOnlyTheRowsWhoseLookChanges)
{
    Make();
    LTreeView::SetSelectionChangeCommand(V(), kTree, 44);
    for (const char* t : {"a", "b", "c", "d"})
        M()->addItemLast(t, nullptr, -1, 0);
    LCocoaTreeViewImpl* tree = LTreeView::Find(V(), kTree);
    tree->SelectRows({1, 2}, false);
    EXPECT_EQ(M()->lastReloadedRows, (std::vector<int>{1, 2}));
    // The reloaded rows are the old and the new selection together: {1, 2} and {2, 3} give {1, 2,
    // 3}. Row 2 is in both and is reloaded again.
    tree->SelectRows({2, 3}, false);
    // Row 1 lost the selection, 2 and 3 have it; row 0 is left alone.
    EXPECT_EQ(M()->lastReloadedRows, (std::vector<int>{1, 2, 3}));
    // One command for each of the two selection changes, not one for each row.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command 44", "command 44"}));
    // The selected image replaces the image on the selected rows only.
    const unsigned ids[] = {90001, 90002, 0};
    LTreeView::SetImages(V(), kTree, ids);
    LTreeNode* first = M()->getItem(0);
    LTreeNode* last = M()->getItem(3);
    for (LTreeNode* n : {first, last}) {
        // Both items get the same pair of images, so whether the row is selected is all that can
        // make them differ. Row 3 still is, from the call above.
        M()->setImage(0, n);
        M()->setSelectedImage(1, n);
    }
    EXPECT_EQ(tree->Rows()[0].image, M()->arrImages[0]->Image());
    EXPECT_EQ(tree->Rows()[3].image, M()->arrImages[1]->Image());
    // With rows 2 and 3 selected, the answer is the upper one.
    EXPECT_EQ(LTreeView::GetSelectedItem(V(), kTree), M()->getItem(2));
    LTreeView::SelectItem(V(), kTree, nullptr);
    EXPECT_EQ(LTreeView::GetSelectedItem(V(), kTree), nullptr);
}

TEST_F(TreeViewTest, SelectingAnItemExpandsItsAncestors)
{
    Make();
    LTreeNode* top = M()->addItemLast("top", nullptr, -1, 0);
    LTreeNode* mid = M()->addItemLast("mid", top, -1, 0);
    LTreeNode* leaf = M()->addItemLast("leaf", mid, -1, 0);
    // An item under collapsed ancestors exists but has no row, and its index is then the same -1
    // that a null item gets.
    EXPECT_EQ(M()->getItemIndex(leaf), -1);
    LTreeView::SelectItem(V(), kTree, leaf);
    // Top, mid and leaf now fill rows 0, 1 and 2, which also makes row 2 the right one for the
    // rectangle below.
    EXPECT_EQ(M()->getItemIndex(leaf), 2);
    EXPECT_EQ(LTreeView::GetSelectedItem(V(), kTree), leaf);
    EXPECT_EQ(M()->getItem(-1), nullptr);
    EXPECT_EQ(M()->getItemIndex(nullptr), -1);
    // Rectangles in backing pixels, y as -(y + height).
    platform::Rect r = M()->getItemRect(leaf);
    platform::Rect row = LTreeView::Find(V(), kTree)->RectOfRow(2);
    EXPECT_EQ(r.y, -(row.y + row.height));
    EXPECT_EQ(M()->getItemRect(nullptr), platform::Rect{});
}

TEST_F(TreeViewTest, DeleteItemExpandsTheFirstTopLevelItemAndSortedAdditionsSort)
{
    Make();
    LTreeNode* first = LTreeView::AddItem(V(), "first", 1, nullptr);
    LTreeNode* inner = LTreeView::AddItem(V(), "inner", 2, first);
    LTreeView::AddItem(V(), "inner2", 3, first);
    LTreeNode* second = LTreeView::AddItem(V(), "second", 4, nullptr);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second"}));
    // "first" was collapsed before this call. The deletion opens it, so "inner2" appears although
    // nothing asked for it.
    LTreeView::DeleteItem(&win, kTree, inner);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "inner2", "second"}));
    LTreeView::DeleteItem(&win, kTree, second);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "inner2"}));
    EXPECT_EQ(LTreeView::GetItemData(&win, first), 1u);
    // 0 is the answer for a null node, so a caller can't tell it from an item whose data is 0.
    EXPECT_EQ(LTreeView::GetItemData(&win, nullptr), 0u);

    LTreeView::DeleteAllItems(V(), kTree);
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    // Numbers in the text count by value and case is ignored. Plain byte order would give File2,
    // file1, file10 instead.
    for (const char* t : {"file10", "File2", "file1"})
        LTreeView::AddItemSorted(V(), kTree, t, 0, nullptr);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"file1", "File2", "file10"}));
}

// Keeps the arguments of the latest call. The text goes into a string of its own, so it can be
// compared after the handler has returned, whatever happens to the pointer.
struct EditRecorder : LTreeViewLabelEditHandler
{
    void OnEndLabelEdit(int32_t id, LTreeNode* n, const char* text) override
    {
        treeId = id;
        node = n;
        got = text;
    }
    int32_t treeId = 0;
    LTreeNode* node = nullptr;
    std::string got;
};

TEST_F(TreeViewTest, TheLabelEditHandlerGetsTheIdTheNodeAndTheNewText)
{
    LCocoaTreeViewImpl* tree = Make(kTreeFlagEditable);
    EditRecorder handler;
    // The handler is a local passed by address, so it has to outlive the whole edit.
    M()->setEditHandler(&handler);
    M()->addItemLast("a", nullptr, -1, 0);
    LTreeNode* b = M()->addItemLast("b", nullptr, -1, 0);
    // Row 1 and not row 0, so that a handler given the first node by mistake would be noticed.
    tree->UserBeginEditing(1, 0);
    ASSERT_TRUE(tree->IsEditing());
    tree->UserEndEditing("renamed");
    EXPECT_EQ(handler.treeId, kTree);
    EXPECT_EQ(handler.node, b);
    EXPECT_EQ(handler.got, "renamed");
}

// began stays 0 until a drag starts. The tree's id is 100, so the two can't be confused.
struct DragRecorder : LTreeViewDragHandler
{
    void OnBeginDrag(int32_t id) override { began = id; }
    int32_t began = 0;
};

TEST_F(TreeViewTest, OnlyATreeWithADragHandlerCanBeDraggedFromAndOffersOneType)
{
    LCocoaTreeViewImpl* tree = Make();
    LTreeNode* a = M()->addItemLast("a", nullptr, -1, 0);
    M()->addItemLast("b", nullptr, -1, 0);
    EXPECT_EQ(M()->pasteboardWriterForItem(a), nullptr);
    EXPECT_FALSE(tree->rowsDraggable);
    tree->SelectRows({0, 1}, false);
    tree->UserBeginRowDrag();
    // Starting a drag without a handler has to leave no pasteboard behind.
    EXPECT_EQ(M()->dragPasteboard(), nullptr);
    tree->UserEndRowDrag(-1, {0, 0}, {0, 0});

    DragRecorder handler;
    // Setting the handler is enough to make the existing rows draggable; the tree is not created
    // again.
    M()->setTvDragHandler(&handler);
    EXPECT_TRUE(tree->rowsDraggable);
    // The writer is the node's own row model, not a copy made for the drag.
    EXPECT_EQ(M()->pasteboardWriterForItem(a), a->row.get());
    EXPECT_EQ(LCocoaTreeViewRowModel::writableTypes(),
              std::vector<std::string>{"com.orvosoftware.LCocoaTreeViewRowModel"});
    tree->UserBeginRowDrag();
    EXPECT_EQ(handler.began, kTree);
    platform::Pasteboard* pb = M()->dragPasteboard();
    ASSERT_NE(pb, nullptr);
    // Pasteboard items count from 1, and there is one for each of the two selected rows.
    for (uint64_t item : {1, 2}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(pb->ItemFlavors(item), std::vector<std::string>{"com.orvosoftware.LCocoaTreeViewRowModel"});
        std::vector<uint8_t> data;
        pb->CopyItemFlavorData(item, "com.orvosoftware.LCocoaTreeViewRowModel", &data);
        // The data is the type name once more, the same for both items, so it does not tell which
        // row was dragged.
        EXPECT_EQ(std::string(data.begin(), data.end()), "com.orvosoftware.LCocoaTreeViewRowModel");
    }
    tree->UserEndRowDrag(-1, {0, 0}, {0, 0});
}

// Counts the right clicks that reach it through its subviews.
struct RightClickWitness : platform::View
{
    using platform::View::View;
    // Does not call the base class: the click is counted and goes no further.
    void RightMouseDown(const platform::Event&) override { ++count; }
    int count = 0;
};

TEST_F(TreeViewTest, ARightClickThatSendsACommandNeverReachesTheNativeHandling)
{
    LCocoaTreeViewImpl* tree = Make();
    M()->addItemLast("a", nullptr, -1, 0);
    // The tree's scroll view inside a witness that stands for what lies behind.
    auto witness = platform::MakeRef<RightClickWitness>(platform::Rect{0, 0, 600, 500});
    V()->AddSubview(witness.get());
    // Holds the scroll view while it has no parent between being removed and being added again.
    platform::Ref<platform::View> scroller(tree->scrollView());
    scroller->RemoveFromSuperview();
    witness->AddSubview(scroller.get());
    // Taken after the move, since the point depends on where the tree sits in the window. The
    // second click uses it again with the tree back in the same place.
    platform::Point p = platform::headless::ViewPoint(tree, {50, 10});
    auto click = [&] {
        platform::headless::Press(win.view->GetWindow(), p, platform::headless::Button::Right, 0, 200);
        platform::headless::Release(win.view->GetWindow(), p, platform::headless::Button::Right, 0);
        Settle();
    };
    click();
    // Without a command the click passes through the tree to the view behind it.
    EXPECT_EQ(witness->count, 1);
    EXPECT_TRUE(Commands().empty());
    // The command is set while the tree can be found by id, then the click comes.
    scroller->RemoveFromSuperview();
    V()->AddSubview(scroller.get());
    LTreeView::SetRightClickCommand(&win, kTree, 88);
    scroller->RemoveFromSuperview();
    // Back inside the witness before the click; elsewhere an unchanged count would prove nothing.
    witness->AddSubview(scroller.get());
    click();
    // Still the 1 from the first click, so the second one ended at the tree.
    EXPECT_EQ(witness->count, 1);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command 88"}));
}

} // namespace
