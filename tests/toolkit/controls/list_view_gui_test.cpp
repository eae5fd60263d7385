// Under X (xvfb-run): a dialog with an outline view and a sortable list with
// check boxes shows as GTK tree views and is photographed; a click on a column
// header sorts through GTK, a row dragged with xdotool lands at the row below
// the last one, a check box clicked through GTK toggles its row, and a list
// reopened after a column resize gets its widths back from the settings file.

#include "core/settings/settings_store.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/list_fixtures.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/paint/gui_image.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Ids share one number space with commands here. The numbers come back inside logged strings, so
// the expected texts "begin 410", "fill 410 1 1" and "select 410 1 1 2 Right" change with kFiles.
enum : int32_t
{
    kTree = 400,
    kFiles = 410,
    kCheckChange = 411,
    kRightClick = 412,
};

// A column table has no count; an entry with a null title ends it.
const LVColDynamicGlobal kTreeColumns[] = {{"Item", 20, 0, true}, {nullptr, 0, 0, false}};
const LVColDynamicGlobal kFileColumns[] = {
    {"Name", 16, 0, false}, {"Size", 8, 1, false}, {nullptr, 0, 0, false}};
// Section of the settings store for the file list's column widths. MakeFiles passes it for each
// list it builds, which is how a second list finds the widths that the first one left.
constexpr const char* kSection = "Dialogs/Join";

// The store's image column: before the row's two colours and its model row.
int kImageColumnFromEnd(GtkTreeModel* model)
{
    // Counting from the end makes the index independent of how many columns come first. The last
    // four are image, two colours and model row, so in a store of 7 columns the image is column 3.
    return gtk_tree_model_get_n_columns(model) - 4;
}

// Counts the begin and end of a drag and keeps the target row of each drop. The test waits for the
// end before it reads the drops, so it relies on the drop having been reported by then.
struct DropRecorder : LListViewDragHandler
{
    std::vector<int> drops;
    int begins = 0, ends = 0;
    void OnBeginDrag(int32_t) override { ++begins; }
    void OnDropRow(int32_t, int32_t row) override { drops.push_back(row); }
    void OnEndDrag(int32_t, int32_t, int32_t) override { ++ends; }
};

// Logs label edits as text, for example "begin 410" and then "end 410 Verses". It does not write
// the new text back to the list, which lets a test check that the list leaves its rows alone.
struct EditRecorder : LListViewLabelEditHandler
{
    std::vector<std::string> calls;
    void OnBeginLabelEdit(int32_t id) override { calls.push_back("begin " + std::to_string(id)); }
    void OnEndLabelEdit(int32_t id, const char* text) override
    {
        calls.push_back("end " + std::to_string(id) + " " + text);
    }
};

// Handlers outlive the window, as a dialog's members do.
class ListViewGui : public GtkListTest
{
protected:
    // Looks the manager up on each call instead of keeping it, so it also works after the list was
    // destroyed and built again under the same id.
    LCocoaListViewManager* Files() { return LListView::Manager(win.view.get(), kFiles); }
    // Builds the file list in a window that is already open. It runs a second time in the
    // reopening test, after Destroy, and must then use the same id and section for the stored
    // widths to apply.
    void MakeFiles()
    {
        LListFlags flags;
        flags.sortableHeader = true;
        LListView::CreateAt(&win, kFiles, flags, kFileColumns, kSection, 280, 20, 300, 200);
        Files()->setHasCheckboxColumn(true);
        // The command turns up in win.log as "command 411", which the check box test counts.
        LListView::SetCheckStateChangeCommand(&win, kFiles, kCheckChange);
        // The names mix case and numbers so that natural order differs from byte order. Bytes
        // would give File2, Take 20, file1, file10, track 3; the sort must give file1, File2,
        // file10, Take 20, track 3.
        const char* rows[][2] = {{"file10", "10 KB"},
                                 {"File2", "2 KB"},
                                 {"file1", "1 KB"},
                                 {"track 3", "3 KB"},
                                 {"Take 20", "20 KB"}};
        for (auto& r : rows)
            Files()->addRow(r, 2, -1, false, false);
        Files()->ReloadAndRestoreSelectionsNow(true);
        // Row 1 is File2 while the rows are still in the order they were added. After sorting, the
        // test finds it by its text, not by this index.
        Files()->changeCheckState(1, true);
        LListView::SetDragHandler(&win, kFiles, &drops);
    }
    // Opens the window with both lists, fills them and waits until they are drawn. A failed ASSERT
    // leaves just this function, not the test that called it, so callers check HasFatalFailure
    // right after.
    void Build()
    {
        win.darkTheme = false;
        win.Open({150, 200, 600, 260});
        win.nsWindow->SetTitle("Lists");
        LListFlags tf;
        tf.hierarchical = true;
        LListView::CreateAt(&win, kTree, tf, kTreeColumns, nullptr, 20, 20, 240, 200);
        LCocoaListViewManager* tree = LListView::Manager(win.view.get(), kTree);
        // A red square among the resources for the branch rows.
        std::string resources = folder_ + "/res";
        std::filesystem::create_directories(resources + "/png");
        // 16 x 16 pixels of 4 bytes each, 1024 bytes in all, with rows of 64 bytes as passed to
        // Raster::Copy.
        std::vector<uint8_t> px(16 * 16 * 4);
        // The bytes go blue, green, red, alpha, so 200 in the third one makes the square red. With
        // alpha at 255, premultiplied and plain values are the same.
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = 40;
            px[i + 1] = 40;
            px[i + 2] = 200;
            px[i + 3] = 255;
        }
        auto raster =
            platform::Raster::Copy(16, 16, platform::PixelLayout::PremultipliedBGRA(), 64, px.data());
        ASSERT_TRUE(platform::SaveRaster(*raster, resources + "/png/6001.png", "png"));
        // The folder is set by a static call and so is not tied to one image or list. It is in
        // place just around setImages, which must be able to find png/6001.png by its id.
        LGuiImage::SetResourceFolder(resources);
        // The id list ends with 0. Rows refer to an image by its position here, so the 0 passed
        // for Bookmarks below means image 6001.
        const unsigned ids[] = {6001, 0};
        tree->setImages(ids);
        LGuiImage::SetResourceFolder("");
        const char* a[] = {"Bookmarks"};
        // Parent -1 puts the row at the top level. The two flags make it a branch and show it
        // expanded; the returned index is the parent for its children.
        int root = tree->addRow(a, 1, -1, true, true, 0);
        for (const char* t : {"Intro", "Chorus"})
            tree->addRow(&t, 1, root, false, false);
        const char* b[] = {"Tracks"};
        // A branch that starts collapsed and has no image, the counterpart to Bookmarks in both of
        // the outline's checks.
        int tracks = tree->addRow(b, 1, -1, true, false);
        const char* t1 = "Drums";
        tree->addRow(&t1, 1, tracks, false, false);
        const char* c[] = {"Undo history"};
        tree->addRow(c, 1, -1, false, false);
        tree->ReloadAndRestoreSelectionsNow(true);
        MakeFiles();
        Show();
    }
    // Brings the lists to the screen in stages: sync the controls to GTK, wait for the window and
    // the file list to be mapped, then wait for a drawing. Clicks and screenshots need all of
    // these, because cell positions and pixels mean nothing before. Call it once the file list
    // exists, or the second wait cannot succeed.
    void Show()
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::Await(
            [&] { return TreeOf(kFiles) && gtk_widget_get_mapped(GTK_WIDGET(TreeOf(kFiles))); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    }
    // Goes from the control to its scrolling container and on to the tree view inside. It returns
    // null if a step finds nothing of the expected type, so it can be polled while the widgets are
    // still being made. Fetch the tree again after a list is rebuilt.
    GtkTreeView* TreeOf(int id)
    {
        LCocoaListViewImpl* list = LListView::Find(win.view.get(), id);
        GtkWidget* scrolled = list ? platform::gtk::ControlWidget(list) : nullptr;
        GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
    }
    // The root point of a row's cell in a column of the GTK tree.
    bool CellPoint(GtkTreeView* tree, int row, int column, int dx, int* x, int* y)
    {
        // One index makes a path to a top-level row, so children of a branch cannot be addressed
        // with this helper.
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, column), &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0;
        // The cell area is relative to the window that holds the rows, which starts below the
        // column headers. This step adds the header height; the widget's origin then makes it a
        // screen position. With an origin of 430, a cell at 0 and dx 60, x becomes 490.
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &wx, &wy);
        int ox = 0, oy = 0;
        // On failure the outputs stay as the caller set them, so callers assert the result before
        // they click.
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
            return false;
        *x = ox + wx + dx;
        *y = oy + wy + cell.height / 2;
        return true;
    }
    // The names in the list's own model, in displayed order. ShownNames reads the GTK store
    // instead; the two can differ until the next Sync, so the sorting test checks one after the
    // other.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int r = 0; r < Files()->displayedRowCount(); ++r) {
            char buf[260];
            Files()->getItemText(buf, r, 0);
            out.push_back(buf);
        }
        return out;
    }
    // What the GTK tree shows in its first column.
    std::vector<std::string> ShownNames()
    {
        std::vector<std::string> out;
        // Walks the top-level rows only. A tree without a model gives an empty list, because the
        // loop condition is false from the start.
        GtkTreeModel* model = gtk_tree_view_get_model(TreeOf(kFiles));
        GtkTreeIter it;
        for (gboolean ok = model && gtk_tree_model_get_iter_first(model, &it); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* text = nullptr;
            // For a string column this hands out a newly allocated copy, which the loop must free;
            // g_free accepts null for a row without text.
            gtk_tree_model_get(model, &it, 0, &text, -1);
            out.push_back(text ? text : "");
            g_free(text);
        }
        return out;
    }
    // Runs the tool through the shell and blocks until it has ended. True means exit status 0; it
    // says nothing about whether the list has handled the input yet.
    bool Xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

    DropRecorder drops;
    EditRecorder edits;
};

TEST_F(ListViewGui, DialogShowsBothViewsAndAHeaderClickSortsThroughGtk)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* tree = TreeOf(kTree);
    ASSERT_NE(tree, nullptr);
    // The outline shows its expanded branch; the collapsed one can still expand.
    GtkTreeModel* tm = gtk_tree_view_get_model(tree);
    ASSERT_NE(tm, nullptr);
    // A null parent counts the top-level rows: Bookmarks, Tracks and Undo history. The children
    // are not included.
    EXPECT_EQ(gtk_tree_model_iter_n_children(tm, nullptr), 3);
    GtkTreePath* first = gtk_tree_path_new_from_indices(0, -1);
    GtkTreePath* second = gtk_tree_path_new_from_indices(1, -1);
    EXPECT_TRUE(gtk_tree_view_row_expanded(tree, first));
    // The first row shows its image; the others have none.
    GtkTreeIter it;
    ASSERT_TRUE(gtk_tree_model_get_iter(tm, &it, first));
    GdkPixbuf* icon = nullptr;
    // The store returns a new reference to the pixbuf, released below once its pixels are read.
    gtk_tree_model_get(tm, &it, kImageColumnFromEnd(tm), &icon, -1);
    ASSERT_NE(icon, nullptr);
    const guchar* p = gdk_pixbuf_read_pixels(icon);
    // A pixbuf stores red first, unlike the BGRA source. The square has red 200 and green 40, so
    // the limits 150 and 100 leave room for small changes in drawing while still telling red from
    // other colours.
    EXPECT_GT(p[0], 150);
    EXPECT_LT(p[1], 100);
    g_object_unref(icon);
    ASSERT_TRUE(gtk_tree_model_get_iter(tm, &it, second));
    // Writes null into icon for a row without an image, replacing the pointer released above. This
    // is what makes the next check meaningful.
    gtk_tree_model_get(tm, &it, kImageColumnFromEnd(tm), &icon, -1);
    EXPECT_EQ(icon, nullptr);
    EXPECT_FALSE(gtk_tree_view_row_expanded(tree, second));
    gtk_tree_path_free(first);
    gtk_tree_path_free(second);

    std::string shot = testfonts::SnapshotPath("list_views_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    GtkTreeView* files = TreeOf(kFiles);
    ASSERT_NE(files, nullptr);
    // Before a click on a header the rows keep the order in which they were added, although the
    // header is sortable.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"file10", "File2", "file1", "track 3", "Take 20"}));
    // Two clicks on the Name header: natural order, then its reverse.
    const std::vector<std::string> ascending{"file1", "File2", "file10", "Take 20", "track 3"};
    // No two names are equal, so the descending order is exactly the ascending one reversed.
    const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    for (const auto* expected : {&ascending, &descending}) {
        GtkWidget* header = gtk_tree_view_column_get_button(gtk_tree_view_get_column(files, 0));
        int hx = 0, hy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(header, &hx, &hy));
        // Clicks 20 pixels in from the left edge, away from the header's right edge, where a press
        // would resize the column instead of sorting.
        input.Click(hx + 20, hy + gtk_widget_get_allocated_height(header) / 2);
        // The model must be sorted first. Only then does Sync carry the new order to GTK, where
        // the next wait reads it.
        ASSERT_TRUE(xtest::Await([&] { return Names() == *expected; }))
            << "model order " << ::testing::PrintToString(Names());
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::Await([&] { return ShownNames() == *expected; }));
        xtest::RunFor(400); // fixed wait: past the double-click time, so the next click is no double click
    }
    // The check state follows the row (File2 was checked).
    EXPECT_TRUE(Files()->isRowChecked(Files()->findRowWithText("File2", 0, 0)));

    // A click on a check box toggles its row through GTK and sends the command once.
    int cx = 0, cy = 0;
    // The check box is drawn inside the first column, not in a column of its own. An offset of 8
    // hits the box; the drag and edit tests use larger offsets to hit the text.
    ASSERT_TRUE(CellPoint(files, 0, 0, 8, &cx, &cy));
    int row0 = 0;
    bool before = Files()->isRowChecked(row0);
    // Drops the commands logged so far, so that the count below covers just this click.
    win.log.clear();
    input.Click(cx, cy);
    ASSERT_TRUE(xtest::Await([&] { return Files()->isRowChecked(row0) != before; }));
    xtest::RunFor(100); // fixed wait: no second command may follow
    int checks = 0;
    for (auto& l : win.log)
        checks += l == "command " + std::to_string(kCheckChange);
    EXPECT_EQ(checks, 1);
}

// Drags row 1 to the space under the last row and expects the drop to name the row count, one past
// the last index.
TEST_F(ListViewGui, ARowDraggedBelowTheLastRowDropsAtTheRowCount)
{
    KLANGOR_NEED_PACKAGE(std::system("command -v xdotool >/dev/null 2>&1") == 0, "xdotool");
    Build();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* files = TreeOf(kFiles);
    ASSERT_NE(files, nullptr);
    int x = 0, y = 0;
    // 60 pixels into the cell is past the check box, so the press starts a drag of the row and not
    // a toggle.
    ASSERT_TRUE(CellPoint(files, 1, 0, 60, &x, &y));
    int lx = 0, ly = 0;
    ASSERT_TRUE(CellPoint(files, 4, 0, 60, &lx, &ly));
    std::ostringstream cmd;
    // Builds one xdotool command for the whole drag, with pauses so that the press and the moves
    // arrive as separate events. The pointer stops at the last multiple of 10 not beyond 60 pixels
    // under the middle of row 4. If rows are 24 high, row 4 is 72 below the start, the limit is
    // 132 and 13 moves end at 130.
    cmd << "mousemove " << x << ' ' << y << " sleep 0.1 mousedown 1 sleep 0.1";
    // Down past the last row in small steps, as a hand moves.
    for (int step = 10; y + step <= ly + 60; step += 10)
        cmd << " mousemove " << x << ' ' << y + step << " sleep 0.03";
    cmd << " sleep 0.1 mouseup 1";
    ASSERT_TRUE(Xdotool(cmd.str()));
    ASSERT_TRUE(xtest::Await([&] { return drops.ends == 1; }));
    EXPECT_EQ(drops.begins, 1);
    // Five rows have indexes 0 to 4, so 5 stands for the gap after the last one.
    EXPECT_EQ(drops.drops, std::vector<int>{5});
    // The dragged row stays the selection.
    EXPECT_EQ(LListView::Find(win.view.get(), kFiles)->SelectedRows(), std::vector<int>{1});
}

TEST_F(ListViewGui, ALabelEditedThroughGtkReachesTheHandlerAndTheListKeepsItsText)
{
    win.darkTheme = false;
    win.Open({150, 200, 400, 240});
    LListFlags flags;
    flags.editable = true;
    LListView::CreateAt(&win, kFiles, flags, kFileColumns, nullptr, 20, 20, 300, 180);
    const char* rows[][2] = {{"Intro", "1"}, {"Verse", "2"}};
    for (auto& r : rows)
        Files()->addRow(r, 2, -1, false, false);
    // The handler is set before the list is shown, so the first edit is already reported to it.
    Files()->setEditHandler(&edits);
    Show();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* tree = TreeOf(kFiles);
    ASSERT_NE(tree, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(CellPoint(tree, 1, 0, 30, &x, &y));
    // The first click just selects the row. Editing starts with a later click on the cell that is
    // already selected, so the selection has to be in place before the second click.
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await(
        [&] { return LListView::Find(win.view.get(), kFiles)->SelectedRows() == std::vector<int>{1}; }));
    xtest::RunFor(700); // fixed wait: a second click, no double click, edits the selected cell
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await([&] { return !edits.calls.empty(); }));
    // The begin call alone does not prove that the entry can take keys. Typing before it has the
    // focus would send the letters elsewhere.
    GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
    ASSERT_TRUE(xtest::Await([&] {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(mirror));
        return focus && GTK_IS_ENTRY(focus);
    })) << "the cell's editor never took the focus";
    // End puts the caret after the text and clears any selection, so the "s" is appended. Typed
    // over a selected text it would replace the word, and the result would be "s" instead of
    // "Verses".
    input.Tap(0xff57 /* End */);
    input.Type("s");
    input.Tap(0xff0d /* Return */);
    ASSERT_TRUE(xtest::Await([&] { return edits.calls.size() == 2; }));
    EXPECT_EQ(edits.calls, (std::vector<std::string>{"begin 410", "end 410 Verses"}));
    xtest::RunFor(100); // fixed wait: the list must not take the edited text itself
    // The recorder stored nothing, so both the model and the GTK store must still say "Verse".
    EXPECT_EQ(Names(), (std::vector<std::string>{"Intro", "Verse"}));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Intro", "Verse"}));
}

// Dark pixels of the screen in the middle third of a band of the tree, from
// 20 points below the top of its rows, 20 high.
int DarkPixelsInBand(GtkTreeView* tree, const std::string& png)
{
    auto image = platform::Image::FromFile(png);
    // -1 stands for a failed measurement. It fails both uses of this function, the check for more
    // than 20 dark pixels and the check for exactly 0.
    if (!image || image->Representations().empty())
        return -1;
    // Root coordinates serve directly as pixel positions in the picture, so the screenshot must
    // cover the screen from its top left corner at scale 1.
    int ox = 0, oy = 0;
    if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
        return -1;
    int bx = 0, by = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(tree, 0, 0, &bx, &by);
    // The middle third leaves out short row texts at the left edge. For a tree 330 wide it covers
    // columns 110 to 219.
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(tree));
    int dark = 0;
    for (int y = oy + by + 20; y < oy + by + 40; ++y)
        for (int x = ox + width / 3; x < ox + 2 * width / 3; ++x) {
            uint8_t rgba[4] = {};
            image->Representations()[0].raster->ReadPixel(x, y, rgba);
            // A pixel counts as dark when all three colour channels are below 140; saturated
            // colours and light greys do not count.
            dark += rgba[0] < 140 && rgba[1] < 140 && rgba[2] < 140;
        }
    return dark;
}

// Shows the default text in an empty list, then adds one row and checks that the text is gone from
// the screen.
TEST_F(ListViewGui, AnEmptyListShowsItsDefaultTextUntilARowArrives)
{
    win.darkTheme = false;
    win.Open({150, 200, 400, 240});
    const LVColDynamicGlobal one[] = {{"Name", 16, 0, true}, {nullptr, 0, 0, false}};
    LListView::CreateAt(&win, kFiles, {}, one, nullptr, 20, 20, 330, 180);
    LListView::Find(win.view.get(), kFiles)->setDefaultText("Drop audio files here");
    Show();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* tree = TreeOf(kFiles);
    ASSERT_NE(tree, nullptr);
    std::string shot = testfonts::SnapshotPath("list_view_default_text_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    // The text is antialiased and its font decides the exact count, so a low limit is enough to
    // tell it from a blank band.
    EXPECT_GT(DarkPixelsInBand(tree, shot), 20);

    // One letter stays at the left of the row, outside the measured band, so the count can be
    // expected to fall to exactly 0.
    const char* row[] = {"a"};
    Files()->addRow(row, 1, -1, false, false);
    ASSERT_TRUE(xtest::Await([&] { return ShownNames() == std::vector<std::string>{"a"}; }));
    // A changed store does not mean changed pixels yet. The screenshot reads the screen, so it has
    // to wait for the next drawing.
    ASSERT_TRUE(xtest::AwaitRedrawn(GTK_WIDGET(tree)));
    std::string after = testfonts::SnapshotPath("list_view_default_text_gone_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(after.c_str()));
    EXPECT_EQ(DarkPixelsInBand(tree, after), 0);
}

// Resizes a column with the mouse, destroys the list, checks the stored value and then builds the
// same list again to see the width return.
TEST_F(ListViewGui, AReopenedListGetsItsResizedWidthsFromTheSettingsFile)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* files = TreeOf(kFiles);
    ASSERT_NE(files, nullptr);
    int before = Files()->getColumnWidth(0);
    GtkWidget* header = gtk_tree_view_column_get_button(gtk_tree_view_get_column(files, 0));
    int hx = 0, hy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(header, &hx, &hy));
    // Two pixels inside the right edge of the header is within the zone where GTK starts a column
    // resize.
    int edge = hx + gtk_widget_get_allocated_width(header) - 2;
    int mid = hy + gtk_widget_get_allocated_height(header) / 2;
    input.MoveTo(edge, mid);
    input.Button(1, true);
    // Moves in four steps of 10, since a drag needs motion between press and release.
    for (int dx = 10; dx <= 40; dx += 10)
        input.MoveTo(edge + dx, mid);
    input.Button(1, false);
    // The pointer travels 40, but 30 is enough here, as the exact gain depends on where the edge
    // was gripped. The width reached is read afterwards and from then on compared exactly.
    ASSERT_TRUE(xtest::Await([&] { return Files()->getColumnWidth(0) >= before + 30; }))
        << "width " << Files()->getColumnWidth(0) << " from " << before;
    int resized = Files()->getColumnWidth(0);
    // Read after the drag, so the comparison after reopening holds even if the resize changed the
    // second column too.
    int size = Files()->getColumnWidth(1);

    // Closing the list writes the widths; the settings file holds them.
    LListView::Destroy(&win, kFiles);
    platform::gtk::Sync();
    char stored[kSettingTextSize];
    // The keys count from 1: ColumnWidth1 belongs to column 0, the one that was resized.
    ReadSettingString(kSettingsCurrentUser, kSection, "ColumnWidth1", "", stored);
    EXPECT_EQ(std::atoi(stored), resized) << stored;
    bool inFile = false;
    // The setting read above could come from memory. Searching the files under the test's folder
    // shows that the key has reached the disk; which file holds it does not matter.
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        inFile = inFile || text.find("ColumnWidth1") != std::string::npos;
    }
    EXPECT_TRUE(inFile) << "no settings file under " << folder_;

    MakeFiles();
    Show();
    EXPECT_EQ(Files()->getColumnWidth(0), resized);
    EXPECT_EQ(Files()->getColumnWidth(1), size);
    // GTK assigns column widths during layout, so its width may follow the model's later. The tree
    // is looked up anew because the one in files belonged to the destroyed list.
    ASSERT_TRUE(xtest::Await([&] {
        GtkTreeView* t = TreeOf(kFiles);
        return t && gtk_tree_view_column_get_width(gtk_tree_view_get_column(t, 0)) == resized;
    }));
}

// Logs hover calls as "none", "exit" or "cell 2 1" for row and column. Points grow with cell calls
// only, so the two vectors need not have the same length.
struct HoverLog : LListviewMouseHoverHandler
{
    std::vector<std::string> calls;
    std::vector<LPoint> points;
    void OnHoverNone() override { calls.push_back("none"); }
    void OnHoverExit() override { calls.push_back("exit"); }
    void OnHoverCell(int32_t row, int32_t column, const LPoint* p) override
    {
        calls.push_back("cell " + std::to_string(row) + " " + std::to_string(column));
        points.push_back(*p);
    }
};

TEST_F(ListViewGui, RightClicksPostTheCommandAndTheHoverHandlerFollowsThePointer)
{
    win.darkTheme = false;
    win.Open({150, 200, 600, 260});
    MakeFiles();
    Show();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* files = TreeOf(kFiles);
    ASSERT_NE(files, nullptr);
    LListView::SetRightClickCommand(&win, kFiles, kRightClick);
    // A right press on a row reaches the list's click watcher, once.
    int x = 0, y = 0;
    ASSERT_TRUE(CellPoint(files, 1, 1, 10, &x, &y));
    win.log.clear();
    // Button 3 is the right button in X. The log is empty at this moment, so one matching entry
    // afterwards must come from this press.
    input.Click(x, y, 3);
    ASSERT_TRUE(xtest::Await([&] {
        return std::count(win.log.begin(), win.log.end(), "command " + std::to_string(kRightClick)) > 0;
    }));
    xtest::RunFor(150); // fixed wait: no second command may follow
    EXPECT_EQ(std::count(win.log.begin(), win.log.end(), "command " + std::to_string(kRightClick)), 1);

    HoverLog hover;
    LListView::Find(win.view.get(), kFiles)->setMouseHoverHandler(&hover);
    ASSERT_TRUE(CellPoint(files, 2, 1, 10, &x, &y));
    input.MoveTo(x, y);
    ASSERT_TRUE(xtest::Await([&] { return !hover.calls.empty() && hover.calls.back() == "cell 2 1"; }))
        << ::testing::PrintToString(hover.calls);
    // Kept as a copy, since later hover calls add to the vector and could invalidate a reference
    // into it.
    LPoint first = hover.points.back();
    input.MoveTo(x + 20, y);
    // More than one point is not enough, because a repeated call could carry the old position. The
    // wait ends when x has really changed.
    ASSERT_TRUE(xtest::Await([&] { return hover.points.size() > 1 && hover.points.back().x != first.x; }));
    // Pixels of the window's content view (scale 1): 20 to the right, the
    // list placed at x 280, y 20 and 300 x 200 points big.
    EXPECT_EQ(hover.points.back().x - first.x, 20);
    EXPECT_EQ(hover.points.back().y, first.y);
    // The list covers x 280 to 580 and y 20 to 220 in the content view. A point relative to the
    // screen or to the list itself would be offset from this, so the bounds check which origin is
    // used.
    EXPECT_GT(first.x, 280);
    EXPECT_LT(first.x, 580);
    EXPECT_GT(first.y, 20);
    EXPECT_LT(first.y, 220);
    // Below the last row: no cell; out of the list: the exit.
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(GTK_WIDGET(files), &ox, &oy));
    int height = gtk_widget_get_allocated_height(GTK_WIDGET(files));
    // Five pixels above the bottom edge is still inside the tree, but under the five rows, which
    // do not fill its height.
    input.MoveTo(x, oy + height - 5);
    ASSERT_TRUE(xtest::Await([&] { return hover.calls.back() == "none"; }))
        << ::testing::PrintToString(hover.calls);
    // 30 pixels to the left of the list lies at about x 250 in the content view: out of the list
    // but still in the window.
    input.MoveTo(ox - 30, y);
    ASSERT_TRUE(xtest::Await([&] { return hover.calls.back() == "exit"; }))
        << ::testing::PrintToString(hover.calls);
    LListView::Find(win.view.get(), kFiles)->setMouseHoverHandler(nullptr);
    hover.calls.clear();
    // Goes back to the spot that logged "cell 2 1" earlier, so a handler that was still attached
    // would be heard here.
    input.MoveTo(x, y);
    xtest::RunFor(200); // fixed wait: the handler taken away must hear nothing
    EXPECT_TRUE(hover.calls.empty());
}

// Checks colours by their pixels in a screenshot: one row's background, another row's text and the
// picture in the bottom right corner.
TEST_F(ListViewGui, RowColoursAndTheBackgroundImageShow)
{
    win.darkTheme = false;
    win.Open({150, 200, 600, 260});
    MakeFiles();
    // Colour channels have 16 bits, so 0xffff is full strength. Row 2 gets a green background and
    // row 0 red text, on different rows so that neither disturbs the other's measurement.
    Files()->setBackgroundColor(2, LGuiColor{{0, 0xffff, 0}});
    Files()->setTextColor(0, LGuiColor{{0xffff, 0, 0}});
    std::vector<uint8_t> px(32 * 32 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 255; // blue, premultiplied BGRA
        px[i + 3] = 255;
    }
    LGuiImage image;
    image.SetImage(platform::Image::FromRaster(
        platform::Raster::Copy(32, 32, platform::PixelLayout::PremultipliedBGRA(), 32 * 4, px.data())));
    LListView::Find(win.view.get(), kFiles)->setBackgroundImage(&image);
    Show();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* files = TreeOf(kFiles);
    ASSERT_NE(files, nullptr);
    std::string shot = testfonts::SnapshotPath("list_view_colours_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto png = platform::Image::FromFile(shot);
    ASSERT_TRUE(png && !png->Representations().empty());
    // Reads one screenshot pixel as red, green, blue, alpha. Positions are screen coordinates, as
    // CellPoint and WidgetOrigin give them.
    auto pixel = [&](int x, int y) {
        std::array<uint8_t, 4> rgba{};
        png->Representations()[0].raster->ReadPixel(x, y, rgba.data());
        return rgba;
    };
    // Row 2's background, right of its size text in the first column.
    int x = 0, y = 0;
    ASSERT_TRUE(CellPoint(files, 2, 0, 100, &x, &y));
    auto green = pixel(x, y);
    EXPECT_GT(green[1], 200);
    EXPECT_LT(green[0], 60);
    EXPECT_LT(green[2], 60);
    // Row 0's text is red: some of its pixels are.
    ASSERT_TRUE(CellPoint(files, 0, 0, 0, &x, &y));
    // Scans 13 lines of 60 pixels around the middle of the row, starting 20 in to pass the check
    // box. Antialiasing blends the glyph edges with white, so just a few clearly red pixels are
    // required.
    int red = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = 20; dx < 80; ++dx) {
            auto p = pixel(x + dx, y + dy);
            red += p[0] > 150 && p[1] < 90 && p[2] < 90;
        }
    EXPECT_GT(red, 5);
    // The image at 0.6 over the white rows in the bottom right corner.
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(GTK_WIDGET(files), &ox, &oy));
    int w = gtk_widget_get_allocated_width(GTK_WIDGET(files));
    int h = gtk_widget_get_allocated_height(GTK_WIDGET(files));
    // 16 pixels from both edges is the middle of the 32 x 32 picture when it sits in the corner.
    auto faint = pixel(ox + w - 16, oy + h - 16);
    EXPECT_GT(faint[2], 230);
    // Blue at 0.6 over white keeps blue at 255 and leaves red and green at 255 * 0.4 = 102. The
    // tolerance accepts 77 to 127, which rules out both the opaque picture and plain white.
    EXPECT_NEAR(faint[0], 255 * 0.4, 25);
    EXPECT_NEAR(faint[1], 255 * 0.4, 25);
    // Outside it, the list's own white.
    auto plain = pixel(ox + w - 48, oy + h - 16);
    EXPECT_GT(plain[0], 230);
}

// Supplies the choices for a drop-down cell and logs what the list reports. The two callbacks take
// row and column in opposite order: column first when filling, row first when selecting.
struct PanChoices : LListViewDropDownHandler
{
    void FillDropDown(int32_t id, int32_t column, int32_t row) override
    {
        calls.push_back("fill " + std::to_string(id) + " " + std::to_string(column) + " " +
                        std::to_string(row));
        // The choices go into the list's opened drop-down, so it must already exist when this
        // callback runs, and manager must have been set before.
        for (const char* t : {"Left", "Centre", "Right"})
            manager->openedPDL()->addItem(t);
    }
    void OnDropDownSelect(int32_t id, int32_t row, int32_t column, int32_t item, const char* title) override
    {
        calls.push_back("select " + std::to_string(id) + " " + std::to_string(row) + " " +
                        std::to_string(column) + " " + std::to_string(item) + " " + title);
    }
    std::vector<std::string> calls;
    LCocoaListViewManager* manager = nullptr;
};

TEST_F(ListViewGui, ADropDownCellOffersTheHandlersChoicesAndReportsThePick)
{
    win.darkTheme = false;
    win.Open({150, 200, 400, 240});
    const LVColDynamicGlobal columns[] = {
        {"Track", 12, 0, false}, {"Pan", 12, 0, false}, {nullptr, 0, 0, false}};
    LListView::CreateAt(&win, kFiles, {}, columns, nullptr, 20, 20, 330, 180);
    const char* rows[][2] = {{"Drums", "Left"}, {"Bass", "Centre"}};
    for (auto& r : rows)
        Files()->addRow(r, 2, -1, false, false);
    // Column 1 offers choices; an entry with column -1 ends the table.
    const LVDropDownCol pan[] = {{1, false}, {-1, false}};
    Files()->setDropDownColumns(pan);
    PanChoices choices;
    choices.manager = Files();
    Files()->setDropDownColumnsHandler(&choices);
    Show();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* tree = TreeOf(kFiles);
    ASSERT_NE(tree, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(CellPoint(tree, 1, 1, 20, &x, &y));
    // As with label editing, this click selects the row and the next one opens the cell.
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await(
        [&] { return LListView::Find(win.view.get(), kFiles)->SelectedRows() == std::vector<int>{1}; }));
    xtest::RunFor(700); // fixed wait: past the double-click time, so the second click opens the cell
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await([&] { return Files()->openedPDL() != nullptr; }))
        << ::testing::PrintToString(choices.calls);
    EXPECT_EQ(choices.calls, (std::vector<std::string>{"fill 410 1 1"}));
    // The cell's title is the second choice, and shows selected.
    EXPECT_EQ(Files()->openedPDL()->getSelectedItem(), 1);
    ASSERT_TRUE(xtest::AwaitPolling([] { return xtest::PoppedMenu() != nullptr; }))
        << "no menu took the keys";
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(xtest::PoppedMenu())));
    std::string shot = testfonts::SnapshotPath("list_view_drop_down_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    // Down moves from the selected Centre to Right, item 2, and Return picks it. The expected
    // report therefore also depends on the selection being right when the menu opens.
    input.Tap(0xff54 /* Down */);
    input.Tap(0xff0d /* Return */);
    ASSERT_TRUE(xtest::Await([&] { return choices.calls.size() == 2; }))
        << ::testing::PrintToString(choices.calls);
    EXPECT_EQ(choices.calls[1], "select 410 1 1 2 Right");
    // The list keeps its own text: the handler stores a choice or not.
    ASSERT_TRUE(xtest::Await([&] { return Files()->openedPDL() == nullptr; })) << "the choices stayed open";
    char text[260];
    // The handler logged the pick without storing it, so the cell must still hold its old text.
    Files()->getItemText(text, 1, 1);
    EXPECT_STREQ(text, "Centre");
    EXPECT_EQ(Files()->openedPDL(), nullptr);
}

TEST_F(ListViewGui, ScrollingPutsTheAskedRowAtTheTopAndMovesByOneRow)
{
    win.darkTheme = false;
    win.Open({150, 200, 400, 240});
    const LVColDynamicGlobal one[] = {{"Name", 16, 0, true}, {nullptr, 0, 0, false}};
    LListView::CreateAt(&win, kFiles, {}, one, nullptr, 20, 20, 330, 180);
    // 40 rows are far more than a list 180 high can show, so row 10 can be scrolled to the top
    // with enough rows below it.
    for (int i = 0; i < 40; ++i) {
        std::string t = "take " + std::to_string(i);
        const char* text = t.c_str();
        Files()->addRow(&text, 1, -1, false, false);
    }
    Show();
    ASSERT_FALSE(HasFatalFailure());
    GtkTreeView* tree = TreeOf(kFiles);
    ASSERT_NE(tree, nullptr);
    // Index of the first fully visible row, or -1 while GTK reports no visible range. If row 10 is
    // cut off by 5 pixels, its area starts at y -5 and the result is 11.
    auto top = [&] {
        GtkTreePath* start = nullptr;
        GtkTreePath* end = nullptr;
        int row = -1;
        // On success GTK hands over two newly allocated paths, and both must be freed, even though
        // just the start is used.
        if (gtk_tree_view_get_visible_range(tree, &start, &end)) {
            row = gtk_tree_path_get_indices(start)[0];
            // A row cut at the top does not count.
            GdkRectangle area{};
            gtk_tree_view_get_background_area(tree, start, nullptr, &area);
            if (area.y < 0)
                ++row;
            gtk_tree_path_free(start);
            gtk_tree_path_free(end);
        }
        return row;
    };
    EXPECT_EQ(top(), 0);
    LCocoaListViewImpl* list = LListView::Find(win.view.get(), kFiles);
    // One scroll action and the row expected at the top afterwards.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int top;
    };
    // The order matters, as the one-row steps start from where the step before ended: 10, then 11,
    // then 10 again. Row 99 is beyond the 40 rows, and asking for it must leave the position at
    // 10.
    const Step steps[] = {
        {"to row 10", [&] { list->scrollToRow(10); }, 10},
        {"one down", [&] { list->scrollByOneRow(true); }, 11},
        {"one up", [&] { list->scrollByOneRow(false); }, 10},
        {"to a row that does not exist", [&] { list->scrollToRow(99); }, 10},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Passes the scroll request on to GTK before the position is polled, since top reads the
        // GTK tree and not the list.
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::Await([&] { return top() == s.top; })) << top();
    }
}

} // namespace
