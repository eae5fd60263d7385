// Under X (xvfb-run): a dialog with a list built through the accessors by id
// and a tree with check boxes three levels deep shows as GTK tree views and is
// photographed; a header click sorts the list in natural order through GTK.

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/list_fixtures.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/frames/scroll_view.h"

namespace {

// Drives one dialog from the toolkit accessors down to the GTK widgets that mirror it. The test
// fills a list and a tree, waits until both have mapped GTK tree views, reads the tree back from
// its GTK model, then clicks a list header with real X input. Row order is checked twice, first in
// the toolkit's own list and then in the GTK model behind the visible widget. Because GTK follows
// asynchronously, each look at the screen comes after a sync or a bounded wait.
enum : int32_t
{
    kList = 420,
    kTree = 100,
};

// The entry with the null title ends the table; there is no separate count.
const LVColDynamicGlobal kColumns[] = {
    {"Take", 14, 0, false}, {"Length", 8, 1, false}, {nullptr, 0, 0, false}};

class ListTreeGui : public GtkListTest
{
protected:
    // Expects the control's widget to be a bin whose child is the tree view. Any other state,
    // including a null view or a widget not yet made, gives null, so the call can be polled while
    // the mirror is still being built.
    GtkTreeView* GtkTreeOf(platform::View* view)
    {
        GtkWidget* scrolled = view ? platform::gtk::ControlWidget(view) : nullptr;
        GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
    }
    // Names as the toolkit holds them, read through the accessor by id. Compared with ShownNames,
    // this tells a sort that never happened from one that did not reach GTK.
    std::vector<std::string> ModelNames()
    {
        std::vector<std::string> out;
        for (int r = 0; r < LListView::GetRowCount(win.view.get(), kList); ++r) {
            char buf[260];
            LListView::GetItemText(win.view.get(), kList, r, buf);
            out.push_back(buf);
        }
        return out;
    }
    // Walks only the top level of the GTK model, which is enough for a flat list. A missing model
    // gives an empty result.
    std::vector<std::string> ShownNames(GtkTreeView* tree)
    {
        std::vector<std::string> out;
        GtkTreeModel* model = gtk_tree_view_get_model(tree);
        GtkTreeIter it;
        for (gboolean ok = model && gtk_tree_model_get_iter_first(model, &it); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* text = nullptr;
            // The -1 ends the column list. For a string column GTK hands out a copy, so the text
            // has to be freed on each pass.
            gtk_tree_model_get(model, &it, 0, &text, -1);
            out.push_back(text ? text : "");
            g_free(text);
        }
        return out;
    }
};

TEST_F(ListTreeGui, AListAndACheckedTreeShowAndAHeaderClickSortsNaturally)
{
    win.darkTheme = false;
    win.Open({150, 200, 640, 300});
    win.nsWindow->SetTitle("Takes");
    LListFlags flags;
    flags.sortableHeader = true;
    ASSERT_NE(LListView::CreateAt(&win, kList, &flags, 20, 20, 300, 240), nullptr);
    LListView::InitColumns(&win, kList, kColumns, "Dialogs/Takes");
    // The rows go in unsorted, so the first click has to move them. The mix of letter case, a
    // leading zero and a very long number would come out differently in a plain byte-wise sort.
    for (const char* t : {"take10", "Take2", "x05", "take1", "x5", "take100000000000000000001"})
        ASSERT_GE(LListView::AddRow(&win, kList, t, "0:30", nullptr), 0);

    LTreeFlags treeFlags = kTreeFlagCheckBoxes;
    LCocoaTreeViewImpl* tree = LTreeView::Create(&win, kTree, &treeFlags);
    ASSERT_NE(tree, nullptr);
    LTreeView::InitManager(&win, kTree);
    win.PlaceSubview(tree->scrollView(), 340, 20, 280, 240);
    LCocoaTreeViewManager* m = LTreeView::Manager(win.view.get(), kTree);
    // AddItem gets no control id. A null parent makes a top-level item, and the returned node
    // serves as the parent of the next level.
    LTreeNode* effects = LTreeView::AddItem(win.view.get(), "Effects", 1, nullptr);
    LTreeNode* dynamics = LTreeView::AddItem(win.view.get(), "Dynamics", 2, effects);
    LTreeNode* compressor = LTreeView::AddItem(win.view.get(), "Compressor", 3, dynamics);
    LTreeView::AddItem(win.view.get(), "Limiter", 4, dynamics);
    LTreeView::AddItem(win.view.get(), "Tools", 5, nullptr);
    // Compressor lies under two parents, so it is brought into view before its row index is asked
    // for.
    m->ensureVisible(compressor);
    m->changeCheckState(m->getItemIndex(compressor), true);
    EXPECT_EQ(m->columnMinWidth(), 232);

    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    GtkTreeView* list = nullptr;
    GtkTreeView* gtree = nullptr;
    // Both widgets are looked up afresh on each poll, since either may appear late. The captures
    // are by reference, so the pointers of the successful poll are the ones used below.
    ASSERT_TRUE(xtest::Await([&] {
        list = GtkTreeOf(LListView::Find(win.view.get(), kList));
        gtree = GtkTreeOf(tree);
        return list && gtree && gtk_widget_get_mapped(GTK_WIDGET(list)) &&
               gtk_widget_get_mapped(GTK_WIDGET(gtree));
    }));
    // A mapped widget may still be blank; the screenshot needs a finished draw.
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(GTK_WIDGET(list))))
        << "the window was never drawn";

    // The tree: two top-level items, the third level shown, the compressor checked.
    GtkTreeModel* tm = gtk_tree_view_get_model(gtree);
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(gtk_tree_model_iter_n_children(tm, nullptr), 2);
    // The path 0, 0, 0 is Effects, Dynamics, Compressor, and -1 ends the indices. Both paths
    // belong to the caller and are freed below.
    GtkTreePath* deep = gtk_tree_path_new_from_indices(0, 0, 0, -1);
    GtkTreeIter it;
    ASSERT_TRUE(gtk_tree_model_get_iter(tm, &it, deep));
    gchar* text = nullptr;
    gtk_tree_model_get(tm, &it, 0, &text, -1);
    EXPECT_STREQ(text, "Compressor");
    g_free(text);
    GtkTreePath* parent = gtk_tree_path_new_from_indices(0, 0, -1);
    EXPECT_TRUE(gtk_tree_view_row_expanded(gtree, parent));
    gtk_tree_path_free(parent);
    gtk_tree_path_free(deep);

    std::string shot = testfonts::SnapshotPath("list_tree_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    // Two clicks on the Take header: natural order, then its reverse.
    const std::vector<std::string> ascending{"take1", "Take2", "take10", "take100000000000000000001",
                                             "x5",    "x05"};
    // No two names compare as equal, not even x5 and x05, so the descending order is exactly the
    // reverse.
    const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    // The first pass clicks once and expects ascending order; the second clicks the same header
    // again and expects it flipped.
    for (const auto* expected : {&ascending, &descending}) {
        GtkWidget* header = gtk_tree_view_column_get_button(gtk_tree_view_get_column(list, 0));
        int hx = 0, hy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(header, &hx, &hy));
        input.Click(hx + 20, hy + gtk_widget_get_allocated_height(header) / 2);
        ASSERT_TRUE(xtest::Await([&] { return ModelNames() == *expected; }))
            << "model order " << ::testing::PrintToString(ModelNames());
        // The toolkit's rows are already in order here; the sync lets GTK catch up before its own
        // model is read.
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::Await([&] { return ShownNames(list) == *expected; }));
        xtest::RunFor(400); // fixed wait: past the double-click time, so the next click is no double click
    }
    ASSERT_TRUE(xtest::AwaitRedrawn(GTK_WIDGET(list)));
    std::string sorted = testfonts::SnapshotPath("list_tree_sorted_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(sorted.c_str()));
    LListView::Destroy(win.view.get(), kList, "Dialogs/Takes");
}

} // namespace
