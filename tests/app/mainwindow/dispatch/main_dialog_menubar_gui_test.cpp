// Under X: the real main window shows its GTK menu bar (the application
// menu, File ... Help) with the shortcut beside each item; a person opens
// the View menu with the pointer and chooses an item, which reaches the
// main window's command operation after the menu-opening refresh.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_menus.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/gtk_menu_click_helper.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/frames/main_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// RecordCommand appends here when this is set. It points at a vector local to the test, so it has
// to go back to null before that vector is destroyed.
std::vector<int>* gCommands = nullptr;
// The application command service that was installed before RecordCommand took its place.
// RecordCommand forwards to it, so recorded commands still take effect; while it is null,
// RecordCommand answers false.
bool (*gShellCommand)(LMainWindow*, int, int) = nullptr;

// What reaches the frame: the commands the main window's dispatcher leaves.
bool RecordCommand(LMainWindow* window, int command, int extraDetail)
{
    // Noting the command before forwarding keeps the list in order of arrival, even if the handler
    // sends further commands.
    if (gCommands)
        gCommands->push_back(command);
    return gShellCommand && gShellCommand(window, command, extraDetail);
}

// Searches depth first, testing the widget itself before its children. The pointer returned is
// borrowed from the widget tree; null means no menu bar lies below.
GtkWidget* FindMenuBar(GtkWidget* widget)
{
    if (!widget)
        return nullptr;
    if (GTK_IS_MENU_BAR(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next)
        found = FindMenuBar(GTK_WIDGET(c->data));
    // GTK hands over the list but not the widgets in it, so only the list is freed and the found
    // widget stays valid.
    g_list_free(children);
    return found;
}

// Collects the visible items in order. A hidden item is skipped, while an item without label text
// gives an empty string, so the positions still match what a person sees.
std::vector<std::string> Labels(GtkWidget* shell)
{
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c; c = c->next)
        if (GTK_IS_MENU_ITEM(c->data) && gtk_widget_get_visible(GTK_WIDGET(c->data))) {
            const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
            out.push_back(text ? text : "");
        }
    g_list_free(children);
    return out;
}

// The text GTK draws beside an item for its shortcut.
std::string AccelText(GtkWidget* item)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    if (child && GTK_IS_ACCEL_LABEL(child)) {
        guint key = 0;
        GdkModifierType mods = GdkModifierType(0);
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &key, &mods);
        // Key 0 means the label carries no shortcut, and the empty string at the end is returned.
        if (key) {
            gchar* label = gtk_accelerator_get_label(key, mods);
            std::string text = label ? label : "";
            // The text has been copied by now. The label belongs to the caller and g_free accepts
            // null.
            g_free(label);
            return text;
        }
    }
    return {};
}

TEST(MainDialogMenuBarGui, APersonOpensViewAndChoosesAnItemThatReachesTheWindow)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    MarkInstalledAndCurrent();
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    // The program is already running here, so it must be stopped before the skip returns; the
    // DISPLAY check above comes before the start and has nothing to undo.
    if (!input.Usable()) {
        platform::gtk::Stop();
        GTEST_SKIP() << "no X test extension";
    }
    std::vector<int> commands;
    {
        // The inner braces destroy the delegate before platform::gtk::Stop runs at the end of the
        // test.
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        // The services are a copy: the change takes effect when SetMainFrameServices hands it
        // back. The same copy is used at the end to put the saved command function in place again.
        LMainFrameServices services = GetMainFrameServices();
        gShellCommand = services.applicationCommand;
        services.applicationCommand = RecordCommand;
        SetMainFrameServices(services);
        gCommands = &commands;

        platform::Window* native = window->view->GetWindow();
        native->MakeKeyAndOrderFront();
        // A fixed number of steps, not a drain until nothing is left, so a loop that keeps finding
        // work cannot hold the test here.
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        GtkWidget* bar = FindMenuBar(platform::gtk::MirrorWidget(native));
        ASSERT_NE(bar, nullptr) << "no GTK menu bar in the main window";
        EXPECT_EQ(Labels(bar),
                  (std::vector<std::string>{"Klangor", "File", "Edit", "Effects", "Control", "Tools",
                                            "Bookmark", "Region", "View", "AI Tools", "Window", "Help"}));

        // File opened with the pointer shows "Ctrl+N" beside "New File...".
        GtkWidget* fileTitle = FindItem(bar, "File");
        GtkWidget* fileMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(fileTitle));
        ASSERT_TRUE(ClickWidget(
            input, fileTitle, 0.5, [&] { return fileMenu && gtk_widget_get_mapped(fileMenu); },
            "opening File"));
        platform::gtk::Sync();
        // A mapped popup is on the screen but may not be painted yet, so the screenshot waits for
        // a redraw.
        EXPECT_TRUE(xtest::AwaitRedrawn(fileMenu));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_menu_bar_file_gui.png").c_str()));
        GtkWidget* newFile = FindItem(fileMenu, "New File...");
        ASSERT_NE(newFile, nullptr);
        EXPECT_EQ(AccelText(newFile), "Ctrl+N");
        input.Tap(GDK_KEY_Escape);
        // An open GTK menu grabs the pointer, so the click on View has to wait until the File menu
        // is really unmapped.
        ASSERT_TRUE(xtest::Await([&] { return !gtk_widget_get_mapped(fileMenu); }));

        // View > Show Spectrum Analyzer Display, clicked: the menu-opening
        // command (1062, the recent files read again by the dispatcher) comes
        // first, then the item's, which reaches the window.
        commands.clear();
        // Written straight to the settings store without telling the window. It can reach
        // recentFiles only if the list is read again after this point.
        const std::string recent = "/music/opened-before-the-menu.wav";
        WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File0", recent.c_str());
        GtkWidget* viewTitle = FindItem(bar, "View");
        GtkWidget* viewMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(viewTitle));
        ASSERT_TRUE(ClickWidget(
            input, viewTitle, 0.5, [&] { return viewMenu && gtk_widget_get_mapped(viewMenu); },
            "opening View"));
        EXPECT_TRUE(!window->creationFacet.recentFiles.empty() && window->creationFacet.recentFiles[0] == recent)
            << "the menu was refreshed before it opened";
        // RecordCommand sees what the dispatcher passes on, so 1062 missing from the list shows
        // that it was consumed earlier.
        EXPECT_EQ(std::find(commands.begin(), commands.end(), 1062), commands.end())
            << "the dispatcher handles the refresh itself";
        GtkWidget* spectrum = FindItem(viewMenu, "Show Spectrum Analyzer Display");
        ASSERT_NE(spectrum, nullptr);
        char before[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "FreqSpectrum", "Show", "", before);
        // The display counts as shown unless the setting is "0". So "1", or an absent setting read
        // as "", must turn into "0", and "0" must turn into "1".
        const std::string expected = std::string(before) == "0" ? "1" : "0";
        // The window's View command turns the spectrum display over.
        EXPECT_TRUE(ClickWidget(
            input, spectrum, 0.5,
            [&] {
                // The stored setting is polled because it changes at the far end of the command
                // path, which proves more than the menu closing would.
                char now[kSettingTextSize];
                ReadSettingString(kSettingsCurrentUser, "FreqSpectrum", "Show", "", now);
                return expected == now;
            },
            "Show Spectrum Analyzer Display"));
        // The item is on the tool bar too: the dispatcher counted it.
        EXPECT_EQ(ReadSettingInt("UsageStats", "cmd5027", 0), 1);

        // Recording ends and the saved service returns before the shutdown, so commands sent while
        // quitting are not added to the list.
        gCommands = nullptr;
        services.applicationCommand = gShellCommand;
        SetMainFrameServices(services);
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
}

} // namespace
