// Under X (xvfb-run): the region list as a real GTK frame over a host window.
// Rows chosen with real clicks (Control held for the second and third) are
// deleted after the question: the host hears 96, 98 with the three ids in
// list order, then 93, and only the other rows stay. The photograph goes to
// the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "editor/commands/regions/region_list_dialog.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "platform/runloop/run_loop.h"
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
#include <string>
#include <vector>

namespace {

// Records what the list tells its host as short texts and does nothing else, so rows that vanish
// after a delete are removed by the list and not by this host.
struct RegionHostWindow : LLayoutWindow, LDocumentHost, LWindowEventHandler
{
    // LLayoutWindow is the first base and so is already built when LDocumentHost is given this.
    RegionHostWindow() : LDocumentHost(this) {}
    ~RegionHostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        std::string e = std::to_string(id);
        if (id == kEventRegionRowChosen)
            e += ":" + std::to_string(p1);
        // Here p1 is the address of p2 region ids. They are written into the text during the call,
        // as "98:22,24,25" for three ids, so the address need not stay valid afterwards.
        if (id == kEventDeleteRegions)
            for (int64_t i = 0; i < p2; ++i)
                e += (i ? "," : ":") + std::to_string(reinterpret_cast<const uint32_t*>(p1)[i]);
        events.push_back(e);
    }
    std::vector<std::string> events;
};

class RegionListGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        // TearDown runs even after a skip, which is why it asks IsRunning before it stops GTK.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }
    // The list control's widget is a scrolled window with the tree view as its child. A null
    // result means that some step is not there yet, so the caller can poll this until the tree
    // appears.
    GtkTreeView* Tree(RegionDlg& list)
    {
        LCocoaListViewImpl* impl = LListView::Find(list.view.get(), kRegionListId);
        GtkWidget* scrolled = impl ? platform::gtk::ControlWidget(impl) : nullptr;
        GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
    }
    // Finds the screen point for a click on a row. The cell area is relative to the tree's inner
    // window, which leaves out the column headers, so it is converted to widget coordinates and
    // then moved by the widget's place on the screen. The point lies 20 pixels in from the cell's
    // left edge and half-way down: a cell 24 high is hit 12 below its top.
    bool RowPoint(GtkTreeView* tree, int row, int* x, int* y)
    {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &wx, &wy);
        int ox = 0, oy = 0;
        // On failure x and y are left untouched, so the caller must check the result before
        // clicking.
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
            return false;
        *x = ox + wx + 20;
        *y = oy + wy + cell.height / 2;
        return true;
    }
    std::vector<std::string> Names(RegionDlg& list)
    {
        std::vector<std::string> out;
        const int rows = LListView::GetRowCount(list.view.get(), kRegionListId);
        for (int r = 0; r < rows; ++r) {
            char text[260];
            LListView::GetItemTextAt(list.view.get(), kRegionListId, r, 0, text);
            out.push_back(text);
        }
        return out;
    }

    xtest::Input input;
};

TEST_F(RegionListGui, ThreeOfFiveRowsChosenByClicksAreDeletedAsOneEvent)
{
    RegionList regions;
    const char* names[5] = {"Intro", "Verse", "Chorus", "Bridge", "Outro"};
    for (uint32_t i = 0; i < 5; ++i) {
        RegionNode r;
        r.name = names[i];
        r.fileName = "song.wav";
        // The ids run from 21 to 25 in row order and cannot be mistaken for row numbers: rows 1, 3
        // and 4 are ids 22, 24 and 25.
        r.id = 21 + i;
        r.startMilliseconds = int64_t(i) * 30000;
        r.endMilliseconds = int64_t(i) * 30000 + 25000;
        regions.push_back(r);
        if (i == 1) { // a silence suggestion between them is no row
            // It becomes the third entry of the list, so from "Chorus" on the row and the entry
            // differ: "Chorus" is row 2 but entry 3. Taking one for the other would delete the
            // wrong ids.
            RegionNode s;
            s.colourId = kSilenceSuggestionType;
            s.value1 = -1;
            s.id = 90;
            regions.push_back(s);
        }
    }

    RegionHostWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 1000, 600, platform::kStyleTitled | platform::kStyleResizable,
                                              false, nullptr));
    host.isOpen = true;
    host.SetTitle("Klangor");
    host.documentArea = {0, 0, 1000, 600};
    host.nsWindow->MakeKeyAndOrderFront();
    RegisterWindowEventHandler(&host, &host);

    RegionDlg list(&regions);
    list.hostView = host.view.get();
    list.neverDocks = true;
    std::vector<std::string> asked;
    // Answers the delete question with yes in place of a real message box, and keeps its title and
    // text for the check after the delete.
    list.confirm = [&](const char* text, const char* title) {
        asked.push_back(std::string(title) + "|" + text);
        return true;
    };
    ASSERT_TRUE(list.CreateFrame(host.view.get(), 640, 320, "Region List"));
    GtkTreeView* tree = nullptr;
    // Real clicks need a tree that is on the screen, so this waits until the widget is found and
    // mapped.
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        tree = Tree(list);
        return tree && gtk_widget_get_mapped(GTK_WIDGET(tree));
    }));
    EXPECT_TRUE(xtest::Await([&] { return Names(list).size() == 5; })) << "the rows never came";
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Intro", "Verse", "Chorus", "Bridge", "Outro"}));

    // Verse, then Bridge and Outro with Control held. Each change of the
    // chosen rows is told (93); the row itself only while it is the one (87).
    host.events.clear();
    int x = 0, y = 0;
    ASSERT_TRUE(RowPoint(tree, 1, &x, &y));
    input.Click(x, y);
    // The choice is told once the row is chosen and the posts have come.
    EXPECT_TRUE(xtest::Await([&] {
        return list.SelectedRows() == std::vector<int32_t>{1} && platform::RunLoop::PendingPosts() == 0 &&
               !host.events.empty() && host.events.back() == "93";
    })) << "the click did not choose Verse";
    // Searched for among all the events, because the 93 that follows it is the last one.
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), "87:1"), host.events.end());
    EXPECT_EQ(host.events.empty() ? "" : host.events.back(), "93");
    host.events.clear();
    const unsigned control = input.Keycode(XK_Control_L);
    size_t chosen = 1;
    for (int row : {3, 4}) {
        ASSERT_TRUE(RowPoint(tree, row, &x, &y));
        // The pointer moves first, then Control goes down, and the wait lets the key arrive before
        // the click. A click handled without Control would choose this row alone and drop the
        // earlier ones.
        input.MoveTo(x, y);
        input.KeycodeEvent(control, true);
        ASSERT_TRUE(xtest::AwaitInputHandled()) << "Control held";
        input.Click(x, y);
        ++chosen;
        EXPECT_TRUE(xtest::Await([&] { return list.SelectedRows().size() == chosen; }))
            << "the click with Control held did not add row " << row;
        input.KeycodeEvent(control, false);
        ASSERT_TRUE(xtest::AwaitInputHandled()) << "Control let go";
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    }
    ASSERT_TRUE(xtest::AwaitRedrawn(GTK_WIDGET(tree))) << "the list was never drawn";
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("region_list_gui.png").c_str()));
    ASSERT_TRUE(xtest::Await([&] { return list.SelectedRows().size() == 3; }));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int32_t>{1, 3, 4}));
    // With several rows chosen, the node returned is that of the first one, "Verse".
    EXPECT_EQ(list.GetSelectedRegionNode()->id, 22u);
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), "93"), host.events.end());
    // Searching backwards from position 0 gives 0 only for a text that starts with 87.
    for (const std::string& e : host.events)
        EXPECT_NE(e.rfind("87", 0), 0u) << "two or three rows are no single row";
    host.events.clear();

    list.ConfirmDeleteSelected();
    EXPECT_EQ(asked, std::vector<std::string>{"Confirm Delete|Delete the selected region(s)?"});
    // 96, which kRegionCmdStop also sends, comes ahead of the delete. The three ids travel in one
    // message, and 93 comes last.
    EXPECT_EQ(host.events, (std::vector<std::string>{"96", "98:22,24,25", "93"}));
    EXPECT_TRUE(xtest::Await([&] { return Names(list).size() == 2; })) << "the list kept the deleted rows";
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Intro", "Chorus"}));

    // The list is closed while its host is still alive and registered; only then is the host taken
    // down.
    host.CloseMDIChild(list.view.get());
    UnregisterWindowEventHandler(&host);
    host.LWindow::DestroyWindow();
    // At most 20 steps, so work that keeps posting itself cannot hang the test.
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

} // namespace
