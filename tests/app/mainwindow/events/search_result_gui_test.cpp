// Under X: what the running main window does with a feature the search
// found and with its periodic screen check. A "Menu" result names its place
// in the message bar on screen and runs its command only while the item is
// enabled; the check ends an active search once a window covers the screen
// between two captures, and not while the screen stays as it was.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/furniture/feature_search_index.h"
#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "image/processing/image_buffer.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/styledtext/app_search_item.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/menus/menu.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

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
        xtest::RunFor(300);
    }
};

TEST_F(SearchResultGui, AMenuResultShowsWhereItIsAndRunsOnlyAnEnabledItem)
{
    const std::string path = root_ + "/tone.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1 sine 440 vol 0.3").c_str()), 0);
    ASSERT_TRUE(window_->OpenFile(path.c_str()));
    xtest::RunFor(300);
    const int open = window_->GetOpenFileCount();
    ASSERT_GE(open, 1);

    // "Duplicate" disabled: the place is shown, no copy is made.
    LCocoaMenuImpl::EnableItem(GetMainMenu(), 2008, false);
    Post(2008, "Duplicate", "Menu - Edit");
    EXPECT_EQ(window_->lastMessageBarText, "\"Duplicate\" is in Menu > Edit");
    ASSERT_TRUE(window_->messageBar.IsShown());
    ASSERT_NE(window_->messageBar.BarView(), nullptr);
    EXPECT_FALSE(window_->messageBar.BarView()->IsHiddenOrHasHiddenAncestor());
    EXPECT_EQ(window_->GetOpenFileCount(), open);
    ASSERT_TRUE(plat::gtk::SaveScreenshot(testfonts::SnapshotPath("search_result_menu_gui.png").c_str()));

    // Enabled: the same result makes the copy.
    LCocoaMenuImpl::EnableItem(GetMainMenu(), 2008, true);
    Post(2008, "Duplicate", "Menu - Edit");
    EXPECT_EQ(window_->GetOpenFileCount(), open + 1);
}

TEST_F(SearchResultGui, TheScreenCheckEndsTheSearchOnceAWindowCoversTheScreen)
{
    // The caption bar makes its search box once the window is up.
    xtest::Await([&] { return window_->searchField != nullptr; }, 5000);
    ASSERT_NE(window_->searchField, nullptr);
    window_->searchField->editing = true;
    // The first check takes the snapshot; an unchanged screen keeps the search.
    SendInterWinMessage(window_->view.get(), 903, 0, 0);
    xtest::RunFor(200);
    ASSERT_NE(window_->searchSnapshot, nullptr) << "the screen could be read";
    EXPECT_GT(window_->searchSnapshot->format.width, 0);
    SendInterWinMessage(window_->view.get(), 903, 0, 0);
    xtest::RunFor(200);
    EXPECT_TRUE(window_->searchField->editing);
    EXPECT_NE(window_->searchSnapshot, nullptr);

    // A plain window over nearly the whole screen.
    GtkWidget* cover = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(cover), FALSE);
    gtk_window_move(GTK_WINDOW(cover), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(cover), 1900, 1060);
    gtk_widget_show_all(cover);
    xtest::RunFor(500);
    SendInterWinMessage(window_->view.get(), 903, 0, 0);
    xtest::RunFor(300);
    EXPECT_FALSE(window_->searchField->editing) << "the search ended";
    EXPECT_EQ(window_->searchSnapshot, nullptr) << "the snapshot went with it";
    gtk_widget_destroy(cover);
    xtest::RunFor(200);
}

} // namespace
