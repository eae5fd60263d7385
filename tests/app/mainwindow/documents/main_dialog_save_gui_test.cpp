// Under X: Save As on the main window shows the GTK save panel, a person
// types a new name with real X input, and the file written is what sox
// reads back; the window then shows the saved file. Settings and caches live
// in a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Depth-first search for the first mapped widget whose type is, or derives from, the one asked
// for; null when there is none. An unmapped widget is passed over, but its children are still
// searched.
GtkWidget* FindWidget(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_get_mapped(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next)
            found = FindWidget(GTK_WIDGET(c->data), type);
        // GTK hands back a newly allocated list, so the list is freed here; the widgets in it
        // still belong to the container.
        g_list_free(children);
    }
    return found;
}

// Gives back what the command prints, less its trailing newlines, so several answers can be joined
// on one line. The exit status is dropped: a command that fails or can't start shows up only as
// missing text in the caller's comparison.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class MainDialogSaveGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping comes before the sandbox is made, so root_ is still empty when TearDown runs,
        // as it does after a skip too.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-save-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        // The format settings stay away: the panel is what is driven here.
        WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
        // The test types a bare file name, so the folder the panel starts in decides where the
        // copy lands.
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsDir", root_.c_str());
        song_ = root_ + "/song.wav";
        // Two seconds at 22050 Hz make the 44100 samples per channel that the saved copy is
        // checked for.
        ASSERT_EQ(
            system(("sox -n -r 22050 -c 2 -b 16 '" + song_ + "' synth 2 sine 440 sine 660 vol 0.5").c_str()),
            0);
        // Alerts are answered at once with their first button, so none waits for a person; their
        // texts are kept for the test to check.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        testfonts::PinDejaVu();
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        // With an empty root_ there is no folder to remove.
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }

    std::string root_, song_;
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogSaveGui, SaveAsTakesATypedNameAndTheWindowShowsTheSavedFile)
{
    std::string program = "klangor";
    char* argv[] = {program.data(), song_.data(), nullptr};
    ASSERT_TRUE(StartGuiProgram(2, argv));
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; }, 15000));

        // The space in the name is deliberate work for the typing and is why the shell commands
        // below quote the path.
        const std::string copy = root_ + "/take two.wav";
        bool drove = false;
        // Posted before the command is sent, because the command returns only after the panel has
        // closed: this runs from the run loop while the panel is up. A failed ASSERT leaves just
        // this lambda, so drove stays false and the check after the command reports it.
        platform::RunLoop::Post([&] {
            GtkWidget* dialog = nullptr;
            ASSERT_TRUE(xtest::Await([&] {
                dialog = platform::gtk::FilePanelDialog();
                return dialog && gtk_widget_get_mapped(dialog);
            }));
            gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
            EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(dialog))) << "the window never had the focus";
            GtkWidget* entry = FindWidget(dialog, GTK_TYPE_ENTRY);
            ASSERT_NE(entry, nullptr);
            int x = 0, y = 0;
            ASSERT_TRUE(xtest::WidgetOrigin(entry, &x, &y));
            input.Click(x + gtk_widget_get_allocated_width(entry) / 2,
                        y + gtk_widget_get_allocated_height(entry) / 2);
            ASSERT_TRUE(xtest::Await([&] { return xtest::FocusWithin(entry); })) << "the name field never took the keys";
            // The name field: all of it replaced by a typed name.
            input.Tap('a', true);
            input.Type("take two.wav");
            // X input arrives asynchronously; Return must wait until the entry holds the whole
            // name, or a partial one could be accepted.
            ASSERT_TRUE(xtest::Await(
                [&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "take two.wav"; }));
            ASSERT_TRUE(xtest::AwaitRedrawn(dialog)) << "the typed panel was never drawn";
            EXPECT_TRUE(platform::gtk::SaveScreenshot(
                testfonts::SnapshotPath("main_window_save_as_panel_gui.png").c_str()));
            input.Tap(0xff0d /* Return */);
            drove = true;
        });
        window->OnCommand(1005, 0);
        EXPECT_TRUE(drove);
        // The message is built only when the check fails, so alerts_[0] is never read from an
        // empty list.
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        // What sox reads: the format, rate, channels and length of the original.
        EXPECT_EQ(Shell("soxi -t '" + copy + "'") + " " + Shell("soxi -r '" + copy + "'") + " " +
                      Shell("soxi -c '" + copy + "'") + " " + Shell("soxi -s '" + copy + "'"),
                  "wav 22050 2 44100");
        // The window was closed and the saved file opened in its place.
        ASSERT_TRUE(xtest::Await(
            [&] {
                // There may be no active window between the closing of the old file and the
                // opening of the copy, so null means keep waiting.
                KRFileWindow* w = window->Documents().GetActiveFileWindow();
                return w && w->Document()->path == copy;
            },
            15000));
        // A count of one shows that the copy replaced the original instead of opening beside it.
        EXPECT_EQ(window->creationFacet.GetOpenFileCount(), 1);
        EXPECT_EQ(window->Documents().GetActiveFileWindow()->Document()->modified, 0);
        EXPECT_EQ(window->creationFacet.containerList[0]->tabs[0].fileName, "take two.wav");
        char count[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "SaveCount", "", count);
        EXPECT_STREQ(count, "1");
        EXPECT_EQ(window->notificationsFacet.messageBarKind, 7);
        // Non-blocking steps let queued work and redraws finish before the screenshot.
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_saved_as_gui.png").c_str()));

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    // GTK is stopped after the inner block has ended, once the delegate is destroyed.
    platform::gtk::Stop();
}

} // namespace
