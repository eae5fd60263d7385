// Under X: the Trim drop-down of an empty file opens as a real GTK menu at
// the mouse over the main window (photographed into the build folder), with
// every row from "Trim" down to "Ignore (Hide) Automatic Trim Regions" and
// "Enable Automatic Trim Region Detection" insensitive and the latter
// unticked. A person's click (XTest) on "Close File" closes the file (the
// window may put a fresh empty one in its place).

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/files/new_file.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/input_handled.h"
#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

// The menu of the pop-up on screen, null when none shows.
GtkWidget* ShownPopupMenu()
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l && !found; l = l->next) {
        GtkWidget* top = GTK_WIDGET(l->data);
        if (!gtk_widget_get_mapped(top) || gtk_window_get_window_type(GTK_WINDOW(top)) != GTK_WINDOW_POPUP)
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(top));
        if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
            found = child;
    }
    g_list_free(tops);
    return found;
}

struct ShownRow
{
    std::string label; // "---" for a separator
    bool sensitive = false;
    bool ticked = false;
    GtkWidget* widget = nullptr;
};

std::vector<ShownRow> RowsOf(GtkWidget* menu)
{
    std::vector<ShownRow> rows;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        ShownRow row;
        row.widget = item;
        if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
            row.label = "---";
        } else {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
            row.label = label ? label : "";
            row.sensitive = gtk_widget_is_sensitive(item);
            row.ticked =
                GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
        }
        rows.push_back(row);
    }
    g_list_free(children);
    return rows;
}

TEST(MainDialogDropDownsGui, TrimMenuOfAnEmptyFileThenCloseFileByAClick)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-dropdowns-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText);
        alert.Respond(platform::kAlertFirstButton + 1);
    });
    // Closing the last file opens a fresh "Untitled" one: its number is given back at the end.
    const uint32_t untitled = GetUntitledCounter();
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    std::vector<ShownRow> shown;
    bool clicked = false, shotTaken = false;
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        LCutListAudio empty;
        empty.SetFormat(44100, 2);
        window->filesFacet.NewFileWindowForSound(empty);
        ASSERT_TRUE(xtest::Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; }, 15000));
        ASSERT_EQ(window->Documents().GetActiveFileWindow()->Length(), 0);
        const KRFileWindow* before = window->Documents().GetActiveFileWindow();
        // Still open: one of the windows the main window lists (compared, never used).
        auto open = [&] {
            for (const auto& group : window->filesFacet.OpenFileWindows())
                for (KRFileWindow* w : group)
                    if (w == before)
                        return true;
            return false;
        };

        // The menu opens where the pointer is: over the main window.
        GtkWidget* frame = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            frame = platform::gtk::WindowWidget(window->nsWindow.get());
            return frame && gtk_widget_get_mapped(frame);
        }));
        int fx = 0, fy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(frame, &fx, &fy));
        input.MoveTo(fx + 200, fy + 200);
        ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer's move was never handled";

        platform::RunLoop::Post([&] {
            GtkWidget* menu = nullptr;
            ASSERT_TRUE(xtest::Await([&] { return (menu = ShownPopupMenu()) != nullptr; }));
            EXPECT_TRUE(xtest::AwaitRedrawn(menu)) << "the menu was never drawn";
            shotTaken = platform::gtk::SaveScreenshot(
                testfonts::SnapshotPath("main_window_trim_dropdown_gui.png").c_str());
            shown = RowsOf(menu);
            for (const ShownRow& row : shown) {
                if (row.label != "Close File")
                    continue;
                clicked = xtest::ClickWidget(
                    input, row.widget, 0.5, [] { return ShownPopupMenu() == nullptr; }, "Close File in the menu");
            }
        });
        window->OnCommand(2107, 0);
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(xtest::Await([&] { return !open(); }, 5000)) << "the file stayed open";

        delegate.Quit(false);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    platform::SetAlertPresenter(nullptr);
    SetUntitledCounter(untitled);

    EXPECT_TRUE(shotTaken);
    const std::vector<std::string> labels = {"Trim (Delete All but the Current Selection)",
                                             "Trim Start (Delete Everything Before the Selection)",
                                             "Trim End (Delete Everything After the Selection)",
                                             "---",
                                             "Auto Trim Start and End",
                                             "Auto Trim Start",
                                             "Auto Trim End",
                                             "Auto Delete All Silent Regions...",
                                             "---",
                                             "Ignore (Hide) Automatic Trim Regions",
                                             "Enable Automatic Trim Region Detection",
                                             "Close File"};
    ASSERT_EQ(shown.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(shown[i].label, labels[i]);
        if (labels[i] != "---") {
            EXPECT_EQ(shown[i].sensitive, labels[i] == "Close File") << labels[i];
        }
        EXPECT_FALSE(shown[i].ticked) << labels[i];
    }
    EXPECT_TRUE(alerts.empty()) << alerts[0];
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace
