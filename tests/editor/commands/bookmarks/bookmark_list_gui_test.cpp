// Under X (xvfb-run): the bookmark list as a real GTK frame over a host window
// with three open files in two containers. A row clicked through the X test
// extension goes to its bookmark; a row renamed in place with typed keys
// takes the file-name-safe name; a click below the rows clears the choice and
// visits nothing; a right click opens the pop-up whose Delete
// removes the name from every open file, one undo point each. Photographs go
// to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/document_host.h"

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct GuiMainWindow : LLayoutWindow, LDocumentHost, LWindowEventHandler
{
    GuiMainWindow() : LDocumentHost(this) {}
    ~GuiMainWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    void OnMessage(int32_t id, int64_t p1, int64_t) override
    {
        events.push_back(id);
        if (id == kEventGoToBookmark && p1)
            goneTo.push_back(reinterpret_cast<const char*>(p1));
    }
    std::vector<int32_t> events;
    std::vector<std::string> goneTo;
};

class BookmarkListGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        // The waveform theme is drawn once per process by the first view made:
        // the same variant the waveform pictures of later tests expect.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwau");
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }
    KRFileWindow* Open(const char* name, size_t group)
    {
        LCutListAudio sound;
        sound.SetFormat(44100, 1);
        sound.InsertSilence(0, 10 * 44100);
        files.push_back(std::make_unique<KRFileWindow>(nullptr, (folder_ + "/" + name).c_str(), &sound));
        files.back()->Document()->PushUndoState("Load File", true, nullptr);
        if (groups.size() <= group)
            groups.resize(group + 1);
        groups[group].push_back(files.back().get());
        return files.back().get();
    }
    GtkTreeView* Tree(BookmarkDlg& list)
    {
        LCocoaListViewImpl* impl = LListView::Find(list.view.get(), kBookmarkListId);
        GtkWidget* scrolled = impl ? platform::gtk::ControlWidget(impl) : nullptr;
        GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
    }
    bool RowPoint(GtkTreeView* tree, int row, int* x, int* y)
    {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &wx, &wy);
        int ox = 0, oy = 0;
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
            return false;
        *x = ox + wx + 30;
        *y = oy + wy + cell.height / 2;
        return true;
    }
    // A point on the tree's empty space under its last row.
    bool BelowRowsPoint(GtkTreeView* tree, int* x, int* y)
    {
        const int rows = gtk_tree_model_iter_n_children(gtk_tree_view_get_model(tree), nullptr);
        GtkTreePath* path = gtk_tree_path_new_from_indices(rows - 1, -1);
        GdkRectangle cell;
        gtk_tree_view_get_background_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        GdkWindow* bin = gtk_tree_view_get_bin_window(tree);
        const int below = cell.y + cell.height + 20;
        if (rows <= 0 || !bin || below >= gdk_window_get_height(bin) - 2)
            return false;
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, below, &wx, &wy);
        int ox = 0, oy = 0;
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
            return false;
        *x = ox + wx + 30;
        *y = oy + wy;
        return true;
    }
    std::vector<std::string> Column(BookmarkDlg& list, int column)
    {
        std::vector<std::string> out;
        const int rows = LListView::GetRowCount(list.view.get(), kBookmarkListId);
        for (int r = 0; r < rows; ++r) {
            char text[260];
            LListView::GetItemTextAt(list.view.get(), kBookmarkListId, r, column, text);
            out.push_back(text);
        }
        return out;
    }
    static int Slots(const KREditDocument& d, const char* name)
    {
        int n = 0;
        for (uint32_t i = 0; i < kUndoRingSize; ++i)
            n += std::string(d.Slot(i).actionName) == name;
        return n;
    }

    xtest::Input input;
    std::vector<std::unique_ptr<KRFileWindow>> files;
    KRFileWindowGroups groups;
};

TEST_F(BookmarkListGui, RowsAreVisitedRenamedAndDeletedThroughRealInput)
{
    KRFileWindow* a = Open("take1.wav", 0);
    KRFileWindow* b = Open("take2.wav", 1);
    KRFileWindow* c = Open("take3.wav", 1);
    a->Document()->AddBookmark("Intro", 44100);
    a->Document()->AddBookmark("Verse", 88200);
    b->Document()->AddBookmark("Intro", 22050);
    c->Document()->AddBookmark("Chorus", 441);
    // A long take's bookmark: the "Time" column shows hundredths, 5 ms added.
    c->Document()->bookmarks.front().milliseconds = 3723456;

    GuiMainWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 1000, 600, platform::kStyleTitled | platform::kStyleResizable,
                                              false, nullptr));
    host.isOpen = true;
    host.SetTitle("Klangor");
    host.documentArea = {0, 0, 1000, 600};
    host.nsWindow->MakeKeyAndOrderFront();
    RegisterWindowEventHandler(&host, &host);

    BookmarkDlg list([this] { return groups; });
    list.hostView = host.view.get();
    list.neverDocks = true;
    std::vector<std::pair<int32_t, bool>> menuShown;
    list.runMenu = [&](const std::vector<BookmarkDlg::MenuEntry>& entries) {
        for (const auto& e : entries)
            if (e.command)
                menuShown.emplace_back(e.command, e.enabled);
        return int32_t(kBookmarkDelete);
    };
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton); // "Delete"
    });
    ASSERT_TRUE(list.CreateFrame(host.view.get(), 760, 320, "Bookmark List"));
    ASSERT_NE(list.frame, nullptr);
    platform::gtk::Sync();
    GtkTreeView* tree = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        tree = Tree(list);
        return tree && gtk_widget_get_mapped(GTK_WIDGET(tree));
    }));
    // The rows fill the frame, not the list's first placeholder.
    EXPECT_GT(gtk_widget_get_allocated_width(GTK_WIDGET(tree)), 700);
    EXPECT_TRUE(xtest::Await([&] { return Column(list, 0).size() == 4; })) << "the rows never came";
    ASSERT_TRUE(xtest::AwaitRedrawn(GTK_WIDGET(tree))) << "the list was never drawn";
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"Intro", "Verse", "Intro", "Chorus"}));
    EXPECT_EQ(Column(list, 2),
              (std::vector<std::string>{"0:00:01.00", "0:00:02.00", "0:00:00.50", "1:02:03.46"}));
    EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"1", "1", "1", "1"}));
    const std::string shot = testfonts::SnapshotPath("bookmark_list_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    // A click on the second row goes to "Verse".
    int x = 0, y = 0;
    ASSERT_TRUE(RowPoint(tree, 1, &x, &y));
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await([&] { return !host.goneTo.empty(); }));
    EXPECT_EQ(host.goneTo.front(), "Verse");
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), kEventBookmarkSelectionChanged),
              host.events.end());
    EXPECT_EQ(LListView::GetFirstSelectedRow(list.view.get(), kBookmarkListId), 1)
        << "the refill keeps the row";

    // A click on the empty space below the rows clears the choice and visits
    // nothing, not the row still chosen from before.
    ASSERT_TRUE(xtest::AwaitInputHandled());
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    host.goneTo.clear();
    int ex = 0, ey = 0;
    ASSERT_TRUE(BelowRowsPoint(tree, &ex, &ey));
    input.Click(ex, ey);
    EXPECT_TRUE(xtest::Await([&] {
        return LListView::GetFirstSelectedRow(list.view.get(), kBookmarkListId) == -1 &&
               gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(tree)) == 0;
    })) << "a click on no row kept the old choice";
    ASSERT_TRUE(xtest::AwaitInputHandled());
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    EXPECT_TRUE(host.goneTo.empty()) << "a click on no row visited " << host.goneTo.front();
    // The second row chosen again for the rename below (a click on GTK's
    // cursor row would start the rename itself).
    LListView::SelectRow(list.view.get(), kBookmarkListId, 1);
    ASSERT_TRUE(xtest::Await([&] {
        GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
        const bool shown = gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(tree), path);
        gtk_tree_path_free(path);
        return shown && LListView::GetFirstSelectedRow(list.view.get(), kBookmarkListId) == 1;
    }));

    // Rename: the command starts the in-place edit; typed text with a slash.
    // What the click made has all come before the record of visits is cleared.
    ASSERT_TRUE(xtest::AwaitInputHandled());
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    host.goneTo.clear();
    list.OnCommand(kBookmarkRename, 0);
    EXPECT_TRUE(list.renaming);
    ASSERT_TRUE(xtest::Await([&] {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(tree));
        GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
        return focus && GTK_IS_ENTRY(focus) && xtest::FocusWithin(GTK_WIDGET(tree));
    })) << "the row's name editor never took the keys";
    input.Tap(XK_a, true); // the whole name
    input.Type("out/ro");
    input.Tap(XK_Return);
    ASSERT_TRUE(xtest::Await([&] { return !list.renaming; }));
    EXPECT_TRUE(xtest::Await([&] { return Column(list, 0).size() > 1 && Column(list, 0)[1] == "outro"; }))
        << "the list never showed the new name";
    EXPECT_EQ(a->Document()->bookmarks.back().name, "outro");
    EXPECT_EQ(Slots(*a->Document(), "Rename Bookmark"), 1);
    EXPECT_EQ(a->Document()->modified, 1);
    EXPECT_TRUE(host.goneTo.empty()) << "clicks while renaming do not go anywhere";
    EXPECT_EQ(Column(list, 0)[1], "outro");

    // Right after the rename, a click on the first row visits that row and
    // keeps it chosen: the refill the rename leaves behind does not choose
    // the renamed row again.
    ASSERT_TRUE(RowPoint(tree, 0, &x, &y));
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await([&] { return !host.goneTo.empty(); })) << "the click after the rename went nowhere";
    ASSERT_TRUE(xtest::AwaitInputHandled());
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    EXPECT_EQ(host.goneTo, std::vector<std::string>{"Intro"});
    EXPECT_EQ(LListView::GetFirstSelectedRow(list.view.get(), kBookmarkListId), 0);
    EXPECT_TRUE(xtest::Await([&] {
        GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
        const bool shown = gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(tree), path);
        gtk_tree_path_free(path);
        return shown && gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(tree)) == 1;
    })) << "the list does not show the clicked row chosen";

    // A real right click on the first "Intro" row opens the pop-up; Delete.
    host.events.clear();
    input.Click(x, y, 3);
    ASSERT_TRUE(xtest::Await([&] { return !menuShown.empty(); }));
    // The delete the menu chose has been done and told once the list holds two rows.
    EXPECT_TRUE(xtest::Await(
        [&] { return Column(list, 0).size() == 2 && platform::RunLoop::PendingPosts() == 0; }))
        << "the rows were not deleted";
    const std::vector<std::pair<int32_t, bool>> expectedMenu = {
        {kBookmarkGoTo, true},   {kBookmarkSelectTo, true}, {kBookmarkSelectFromCursor, true},
        {kBookmarkRename, true}, {kBookmarkDelete, true},   {kBookmarkDeleteAll, true},
        {kBookmarkHelp, true},
    };
    EXPECT_EQ(menuShown, expectedMenu);
    EXPECT_EQ(alerts, std::vector<std::string>{"Confirm Delete|Delete the selected bookmark(s)?"});
    for (KRFileWindow* w : {a, b}) {
        EXPECT_FALSE(w->Document()->BookmarkNameExists("Intro"));
        EXPECT_EQ(Slots(*w->Document(), "Delete Bookmark"), 1);
    }
    EXPECT_EQ(Slots(*c->Document(), "Delete Bookmark"), 0);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), kEventBookmarksModified), 2);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), kEventBookmarksDeleted), 1);
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"outro", "Chorus"}));
    ASSERT_TRUE(xtest::AwaitRedrawn(GTK_WIDGET(tree))) << "the list was never drawn after the delete";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("bookmark_list_deleted_gui.png").c_str()));

    host.CloseMDIChild(list.view.get());
    UnregisterWindowEventHandler(&host);
    host.LWindow::DestroyWindow();
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

} // namespace
