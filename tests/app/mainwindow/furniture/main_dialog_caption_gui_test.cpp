// Under X (xvfb-run): the program's main window comes up with its caption
// tool bar in the title bar: the eight buttons in order with their tool tips,
// Save, Cut and Copy disabled while no file is open, the title kept, and the
// search field with its index when the variant is on. The pointer, moved
// through the X test extension, lights a button of the bar in the window's
// header bar. Typing into the search field opens its drop-down, which
// chooses nothing until a row is clicked. The photograph goes to the build
// folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/furniture/feature_search_index.h"
#include "app/mainwindow/furniture/search_box.h"
#include "app/mainwindow/furniture/search_popup.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/controls/list_view.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_header_bar.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/input_handled.h"
#include "tests/xtest_input.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(MainDialogCaptionGui, TheTitleBarCarriesTheEightButtonsAndTheSearchField)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("caption-bar");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSearchbarv3on");
    ResetSearchBarVariantCache();
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_NE(window->pasteCommandsFacet.captionToolbar, nullptr);
        LCaptionToolbar& bar = *window->pasteCommandsFacet.captionToolbar;
        struct Expected
        {
            int command;
            const char* tip;
            bool enabled;
        } expected[] = {
            {1001, "Create a new file", true},
            {1002, "Open an existing file", true},
            {1004, "Save selected file", false},
            {0x63757420, "Cut", false},
            {2004, "Copy", false},
            {2005, "Paste", window->shownActiveRefreshReadings.ClipboardCanPaste()},
            {9401, "Undo the previous change to this file", false},
            {9402, "Redo the last undone change to this file", false},
        };
        ASSERT_EQ(bar.buttons.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(bar.buttons[i]->command, expected[i].command) << i;
            EXPECT_STREQ(bar.buttons[i]->tip, expected[i].tip) << i;
            EXPECT_EQ(bar.buttons[i]->enabled, expected[i].enabled) << expected[i].tip;
        }
        EXPECT_EQ(window->nsWindow->Title(), "Klangor") << "the window manager's name for it";
        EXPECT_EQ(window->title, "Klangor");
        ASSERT_NE(window->pasteCommandsFacet.searchField, nullptr);
        EXPECT_EQ(window->pasteCommandsFacet.searchField->toolbarView, bar.view.get());
        EXPECT_GT(window->pasteCommandsFacet.searchField->items.size(), 100u);

        GtkWidget* area = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            area = platform::gtk::TitlebarAccessoryWidget(window->nsWindow.get());
            return area != nullptr;
        })) << "no accessory in the header bar";
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area); }));
        ASSERT_TRUE(xtest::Await([&] { return bar.buttons.back()->rect.left > 0; }));
        for (int i = 0; i < 30; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_caption_gui.png").c_str()));

        // Hovering a button highlights it: real pointer input reaches the bar.
        xtest::Input input;
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        int ax = 0, ay = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(area, &ax, &ay));
        const LCaptionToolbarButton& open = *bar.buttons[1];
        input.MoveTo(ax + open.rect.left + open.width / 2, ay + open.rect.top + open.width / 2);
        EXPECT_TRUE(xtest::Await([&] { return open.hovered; }));
        EXPECT_EQ(bar.drawnTitle, "Klangor");
        EXPECT_GE(bar.titleRect.left, bar.buttons.back()->rect.right);
        EXPECT_LE(bar.titleRect.right, bar.searchBox->BoxRect().left) << "the title stops before the box";

        // A click into the box and typing open the drop-down under it.
        auto* box = static_cast<KRSearchBox*>(window->pasteCommandsFacet.searchField.get());
        const LRectangle r = box->BoxRect();
        ASSERT_GT(r.right, r.left);
        input.Click(ax + r.left + 40, ay + (r.top + r.bottom) / 2);
        ASSERT_TRUE(xtest::Await([&] { return box->editing; }));
        input.Type("eq");
        ASSERT_TRUE(xtest::Await([&] { return box->Text() == "eq"; })) << box->Text();
        ASSERT_TRUE(xtest::Await([&] { return box->IsResultListShown(); }));
        ASSERT_TRUE(xtest::Await([&] { return box->popup->Rows().size() == 6; }));
        EXPECT_EQ(box->popup->Rows()[0].find(" [Toolbar - ") != std::string::npos ||
                      box->popup->Rows()[0].find(" [Menu - ") != std::string::npos,
                  true)
            << box->popup->Rows()[0];
        EXPECT_EQ(box->popup->Rows().back(), "See more results...");
        ASSERT_TRUE(xtest::AwaitInputHandled() && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the results were never drawn";
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_search_gui.png").c_str()));
        // Escape puts the box back to rest and closes the list.
        input.Tap(0xff1b); // Escape
        EXPECT_TRUE(xtest::Await([&] { return !box->editing && !box->IsResultListShown(); }));
        EXPECT_EQ(box->Text(), "Search");

        // Showing the list chooses nothing on its own; a click on a row
        // carries out that row's feature (a tool bar entry: its callout).
        // (The first-run tutorial callout may be there already.)
        const size_t calloutsBefore = window->frameFacet.toolbarCallouts.size();
        input.Click(ax + r.left + 40, ay + (r.top + r.bottom) / 2);
        ASSERT_TRUE(xtest::Await([&] { return box->editing; }));
        input.Type("eq");
        ASSERT_TRUE(xtest::Await([&] { return box->IsResultListShown() && box->popup->Rows().size() == 6; }));
        xtest::RunFor(400); // fixed wait: no row may be chosen without a click
        EXPECT_EQ(window->frameFacet.toolbarCallouts.size(), calloutsBefore) << "a row was chosen without a click";
        const std::vector<SearchDropDownRow> rows = box->DropDownRows();
        int pick = -1;
        for (size_t i = 0; i < rows.size() && pick < 0; ++i)
            if (rows[i].result >= 0 && rows[i].text.find(" [Toolbar - ") != std::string::npos)
                pick = int(i);
        ASSERT_GE(pick, 0) << "no tool bar row for \"eq\"";
        const int32_t command = box->quickResults[size_t(rows[size_t(pick)].result)].command;
        GtkWidget* scrolled =
            platform::gtk::ControlWidget(LListView::Find(box->popup->view.get(), kSearchPopupListId));
        ASSERT_NE(scrolled, nullptr);
        GtkWidget* child = GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        ASSERT_TRUE(child && GTK_IS_TREE_VIEW(child));
        GtkTreeView* tree = GTK_TREE_VIEW(child);
        GtkTreePath* path = gtk_tree_path_new_from_indices(pick, -1);
        GdkRectangle cell{};
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        int cx = 0, cy = 0, tx = 0, ty = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &cx, &cy);
        ASSERT_TRUE(xtest::WidgetOrigin(child, &tx, &ty));
        input.Click(tx + cx + 30, ty + cy + cell.height / 2);
        ASSERT_TRUE(xtest::Await([&] { return window->frameFacet.toolbarCallouts.size() > calloutsBefore; }))
            << "the click on \"" << rows[size_t(pick)].text << "\" did nothing";
        xtest::RunFor(200); // fixed wait: the one click must not call out twice
        EXPECT_EQ(window->frameFacet.toolbarCallouts.size(), calloutsBefore + 1);
        EXPECT_EQ(window->frameFacet.toolbarCallouts.back().first, command) << rows[size_t(pick)].text;

        delegate.Quit(false);
        delegate.WillTerminate();
    }
    ResetSearchBarVariantCache();
    platform::gtk::Stop();
    std::filesystem::remove_all(root);
}

} // namespace
