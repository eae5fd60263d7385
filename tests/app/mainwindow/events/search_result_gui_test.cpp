// Under X: what the running main window does with a feature the search
// found and with its periodic screen check. A "Menu" result names its place
// in the message bar on screen and runs its command only while the item is
// enabled; a "Toolbar" result selects its tab and runs its command once,
// though the search posts again while the command's dialog is up; the check
// ends an active search once a window moves over the screen between two
// captures, and not while the screen stays as it was.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/furniture/feature_search_index.h"
#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "editor/files/new_file.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "image/processing/image_buffer.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/styledtext/app_search_item.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/menus/menu.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class SearchResultGui : public LaunchedMainWindowGui
{
protected:
    SearchResultGui() : LaunchedMainWindowGui("klangor-search-result-gui") {}

    // The title bar's search box comes with its variant.
    void PrepareSettings() override
    {
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSearchbarv3on");
        ResetSearchBarVariantCache();
    }

    // A result posted as the search box posts it, then delivered.
    void Post(int32_t command, const char* name, const char* path)
    {
        auto* item = new AppSearchItem(command, name, "", path, -1);
        SendInterWinMessage(window_->view.get(), 902, int64_t(intptr_t(item)), 0);
        // What the result's command posted has run.
        EXPECT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "the result's command never finished";
    }
    // Clicks the middle of a dialog's control with the X pointer and waits
    // for what the click does.
    bool Click(LWindow& owner, int32_t id, const std::function<bool()>& until, const std::string& step)
    {
        GtkWidget* w = platform::gtk::ControlWidget(LControl::Find(owner.view.get(), id));
        return xtest::ClickWidget(input_, w, 0.5, until, step);
    }

    xtest::Input input_;
};

TEST_F(SearchResultGui, AMenuResultShowsWhereItIsAndRunsOnlyAnEnabledItem)
{
    // "Duplicate" greyed by the program itself: the start-up's empty file
    // holds no audio. The place is shown, no copy is made.
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    const int empty = window_->creationFacet.GetOpenFileCount();
    Post(2008, "Duplicate", "Menu - Edit");
    EXPECT_EQ(window_->dispatchFacet.lastMessageBarText, "\"Duplicate\" is in Menu > Edit");
    ASSERT_TRUE(window_->messageBar.IsShown());
    ASSERT_NE(window_->messageBar.BarView(), nullptr);
    EXPECT_FALSE(window_->messageBar.BarView()->IsHiddenOrHasHiddenAncestor());
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), empty);
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("search_result_menu_gui.png").c_str()));

    // A file of sound active: the same result makes the copy.
    const std::string path = root_ + "/tone.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1 sine 440 vol 0.3").c_str()), 0);
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get()))) << "the opened file was never drawn";
    const int open = window_->creationFacet.GetOpenFileCount();
    ASSERT_GE(open, 1);
    Post(2008, "Duplicate", "Menu - Edit");
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), open + 1);
}

TEST_F(SearchResultGui, AToolbarResultRunsItsCommandOnceThoughTheSearchPostsAgain)
{
    ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
    ASSERT_NE(window_->refreshFacet.toolBarModel, nullptr);
    LTabbedToolBarModel& bar = *window_->refreshFacet.toolBarModel;
    // The untouched empty file of the start-up is the first New File, asked
    // nothing; from then on New File asks the format in a modal dialog.
    window_->OnCommand(1001, 0);
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "New File never finished";
    WriteSettingString(kSettingsCurrentUser, "Settings", "PromptSampleAndChannels", "1");
    const int open = window_->creationFacet.GetOpenFileCount();
    ASSERT_GE(open, 1);
    bar.SelectTab(3);
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get()))) << "the tab was never drawn";

    // While the dialog is up the search box posts the same result again, and
    // a low-disk notice after it: once the notice shows, the second result
    // was handled. Any further New File dialog is noted and cancelled.
    std::set<NewFileDialog*> dialogs;
    bool busyMeanwhile = false, secondHandled = false, clicked = false;
    int homeTab = -1;
    platform::RunLoop::AddRepeatingTimer(50, [&, tries = 0]() mutable {
        for (platform::Window* w : platform::Application::Shared().Windows())
            if (w && w->ContentView())
                if (auto* d = dynamic_cast<NewFileDialog*>(GetBoundWindow(w->ContentView()));
                    d && d->IsShown())
                    if (dialogs.insert(d).second && dialogs.size() > 1)
                        rawdialogs::Press(*d, kCmdCancel);
        if (dialogs.empty())
            return ++tries < 200;
        NewFileDialog* d = *dialogs.begin();
        homeTab = bar.currentTab;
        busyMeanwhile = window_->eventsFacet.searchResultBusy;
        auto* again = new AppSearchItem(1001, "New", "Create a new file", "Toolbar - Home", -1);
        PostCommandToViewWindow(window_->view.get(), 902, int64_t(intptr_t(again)), 0);
        PostCommandToViewWindow(window_->view.get(), 800, 0, 0);
        secondHandled = xtest::Await([&] {
            return window_->dispatchFacet.lastMessageBarText.find("disk space") != std::string::npos;
        });
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get()))) << "the notice was never drawn";
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("search_result_toolbar_gui.png").c_str()));
        // OK with the pointer: the one file the result asked for.
        GtkWidget* mirror = platform::gtk::WindowWidget(d->nsWindow.get());
        if (mirror)
            gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(mirror && xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        clicked = Click(
            *d, kCmdOK, [d] { return d->closing; }, "OK");
        if (!clicked && d->IsShown())
            rawdialogs::Press(*d, kCmdCancel);
        return false;
    });
    auto* item = new AppSearchItem(1001, "New", "Create a new file", "Toolbar - Home", -1);
    SendInterWinMessage(window_->view.get(), 902, int64_t(intptr_t(item)), 0);
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "the result's command never finished";

    ASSERT_GT(bar.tabs.size(), 1u);
    EXPECT_EQ(bar.tabs[1].name, "Home");
    EXPECT_EQ(homeTab, 1) << "the result's tab was selected before the command ran";
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(secondHandled) << "the second result came while the first ran";
    EXPECT_TRUE(clicked);
    EXPECT_EQ(dialogs.size(), 1u) << "the second result ran nothing";
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), open + 1);
    EXPECT_FALSE(window_->eventsFacet.searchResultBusy);
    ASSERT_FALSE(window_->frameFacet.toolbarCallouts.empty());
    EXPECT_EQ(window_->frameFacet.toolbarCallouts.back(), (std::pair<int, std::string>{1001, "Create a new file"}));

    // The guard is down: the next result runs its command again.
    WriteSettingString(kSettingsCurrentUser, "Settings", "PromptSampleAndChannels", "0");
    Post(1001, "New", "Toolbar - Home");
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), open + 2);
}

TEST_F(SearchResultGui, TheScreenCheckEndsTheSearchOnceAWindowMovesOverTheScreen)
{
    // The caption bar makes its search box once the window is up.
    xtest::Await([&] { return window_->pasteCommandsFacet.searchField != nullptr; }, 5000);
    ASSERT_NE(window_->pasteCommandsFacet.searchField, nullptr);
    // A plain window nearly the size of the screen, all but a corner of it
    // off the screen.
    GtkWidget* cover = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(cover), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(cover), 1900, 1060);
    gtk_window_move(GTK_WINDOW(cover), 1910, 1070);
    gtk_widget_show_all(cover);
    // The screen settles first: a window still drawing itself would count
    // as a change.
    xtest::Await([&] { return gtk_widget_get_mapped(cover); }, 5000);
    ASSERT_TRUE(xtest::AwaitRedrawn(cover));
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get())));
    // Settled: two reads of the screen in a row that differ by well under
    // what counts as a change.
    GdkWindow* root = gdk_get_default_root_window();
    const int rw = gdk_window_get_width(root), rh = gdk_window_get_height(root);
    std::vector<guchar> last;
    int still = 0;
    ASSERT_TRUE(xtest::AwaitPolling(
        [&] {
            GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, rw, rh);
            if (!shot)
                return false;
            const guchar* p = gdk_pixbuf_get_pixels(shot);
            std::vector<guchar> now(p, p + size_t(gdk_pixbuf_get_rowstride(shot)) * size_t(rh));
            g_object_unref(shot);
            double sum = 0;
            if (now.size() == last.size())
                for (size_t i = 0; i < now.size(); ++i)
                    sum += std::abs(int(now[i]) - int(last[i]));
            still = now.size() == last.size() && sum / double(now.size()) < 0.5 ? still + 1 : 0;
            last.swap(now);
            return still >= 2;
        },
        20000, 100))
        << "the screen never settled";

    window_->pasteCommandsFacet.searchField->editing = true;
    // The first check takes the snapshot; an unchanged screen keeps the search.
    SendInterWinMessage(window_->view.get(), 903, 0, 0);
    xtest::Await([&] { return window_->eventsFacet.searchSnapshot != nullptr; });
    ASSERT_NE(window_->eventsFacet.searchSnapshot, nullptr) << "the screen could be read";
    EXPECT_GT(window_->eventsFacet.searchSnapshot->format.width, 0);
    SendInterWinMessage(window_->view.get(), 903, 0, 0);
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    EXPECT_TRUE(window_->pasteCommandsFacet.searchField->editing);
    EXPECT_NE(window_->eventsFacet.searchSnapshot, nullptr);

    // The window moved over the screen between two captures.
    gtk_window_move(GTK_WINDOW(cover), 0, 0);
    // The X server has it over the screen's corner, drawn there.
    EXPECT_TRUE(xtest::AwaitPolling([&] {
        int x = -1, y = -1;
        gdk_window_get_origin(gtk_widget_get_window(cover), &x, &y);
        return x == 0 && y == 0;
    })) << "the window never moved";
    EXPECT_TRUE(xtest::AwaitRedrawn(cover)) << "the moved window was never drawn";
    SendInterWinMessage(window_->view.get(), 903, 0, 0);
    xtest::Await([&] { return !window_->pasteCommandsFacet.searchField->editing; });
    EXPECT_FALSE(window_->pasteCommandsFacet.searchField->editing) << "the search ended";
    EXPECT_EQ(window_->eventsFacet.searchSnapshot, nullptr) << "the snapshot went with it";
    gtk_widget_destroy(cover);
    EXPECT_TRUE(xtest::AwaitInputHandled()) << "the window's going was never handled";
}

} // namespace
