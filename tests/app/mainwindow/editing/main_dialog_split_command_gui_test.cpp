// Under X: "Split into Equal Parts" reached through the main window's
// command dispatcher opens the split dialog over the open file; a person
// chooses "Save to folder" and presses "Split" with real X input, and the
// parts on disk are what soxi measures.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/files/split_dialogs.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns what the command printed, without trailing newlines, so that soxi's "3.000000" can be
// compared as plain text. A command that cannot be started gives an empty string; the exit status
// is not looked at.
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

// Kept outside the test because RecordReveal is a plain function and can capture nothing. The test
// clears it before use.
std::vector<std::string> revealed;

// Takes the place of showing the folder on the desktop: it notes the path and reports success.
bool RecordReveal(const char* path)
{
    revealed.push_back(path);
    return true;
}

// The test drives two nested loops: the command opens the dialog and waits in it, while a task
// posted beforehand finds that dialog and works it with X input.
TEST(MainDialogSplitCommandGui, EqualPartsFromTheDispatcherWriteTheParts)
{
    // An empty DISPLAY counts as none. Without a display the test is skipped, not failed.
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-split-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    // The WAV settings window stays away: the split dialog is what is driven.
    WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
    std::string song = root + "/song.wav";
    // Six seconds, so two equal parts are exactly three seconds each.
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + song + "' synth 6 sine 440 vol 0.5").c_str()), 0);
    const std::string parts = root + "/parts";
    mkdir(parts.c_str(), 0755);
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    revealed.clear();
    SetRevealFunction(RecordReveal);

    std::string program = "klangor";
    // argv needs writable characters and a closing null pointer, hence the non-const strings and
    // data(). Both strings live to the end of the test.
    char* argv[] = {program.data(), song.data(), nullptr};
    ASSERT_TRUE(StartGuiProgram(2, argv));
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    bool drove = false;
    std::string count;
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        // The file named on the command line is opened while the loop runs, so the test waits for
        // its window, up to 15 seconds.
        ASSERT_TRUE(xtest::Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; }, 15000));

        // Posted before the command is sent, since the command does not return while the dialog is
        // open. An ASSERT in here leaves only this lambda, which is why the outer test checks
        // drove.
        platform::RunLoop::Post([&] {
            LWindow* dialog = nullptr;
            // The dialog is recognised by its title among all native windows, and only once it has
            // a content view to get the LWindow from.
            ASSERT_TRUE(xtest::Await([&] {
                for (platform::Window* native : platform::Application::Shared().Windows())
                    if (native->Title() == kSplitDialogTitle && native->ContentView())
                        dialog = GetBoundWindow(native->ContentView());
                return dialog != nullptr;
            }));
            GtkWidget* mirror = nullptr;
            // X input reaches a window only when it is mapped, so the GTK side is brought up to
            // date and asked again until it is.
            ASSERT_TRUE(xtest::Await([&] {
                platform::gtk::Sync();
                mirror = platform::gtk::WindowWidget(dialog->nsWindow.get());
                return mirror && gtk_widget_get_mapped(mirror);
            }));
            gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
            EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
            // Read before anything is clicked, so it is the count for the dialog's initial values.
            count = static_cast<KRSplitFileDialog*>(dialog)->CountText();
            // The click is judged by its effect, the box being ticked, and not by having been
            // sent.
            ASSERT_TRUE(dialoggui::ClickControl(
                input, LControl::Find(dialog->view.get(), kSplitSaveToFolderId), 10,
                [&] { return LButton::GetState(dialog->view.get(), kSplitSaveToFolderId) == 1; },
                "ticking Save to folder"));
            LTextField::SetText(dialog, kSplitFolderId, parts.c_str());
            platform::gtk::Sync();
            // Waits for the new folder text to be drawn, so that the screenshot shows it.
            EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
            EXPECT_TRUE(platform::gtk::SaveScreenshot(
                testfonts::SnapshotPath("main_window_split_dialog_gui.png").c_str()));
            ASSERT_TRUE(dialoggui::ClickControl(
                input, LControl::Find(dialog->view.get(), kCmdOK), 10, [&] { return dialog->closing; },
                "OK"));
            // Reached only when all the ASSERTs above held.
            drove = true;
        });
        // Returns after the dialog has closed and the split is done, so the results can be checked
        // directly below.
        window->OnCommand(2050, 0);
        EXPECT_TRUE(drove);
        // The source stays open and unchanged.
        EXPECT_EQ(window->creationFacet.GetOpenFileCount(), 1);

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    SetRevealFunction(nullptr);
    platform::SetAlertPresenter(nullptr);

    // The text after << is evaluated only when the check fails, and then alerts has a first entry.
    EXPECT_TRUE(alerts.empty()) << alerts[0];
    // The count follows the duration fields (1 minute) whatever the radio buttons say.
    EXPECT_EQ(count, "1");
    // Two equal parts (the dialog's default quantity), named after the file.
    std::vector<std::string> names;
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    for (const auto& e : std::filesystem::directory_iterator(parts))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"song_1.wav", "song_2.wav"}));
    for (const char* name : {"song_1.wav", "song_2.wav"})
        EXPECT_EQ(Shell("soxi -D '" + parts + "/" + name + "'"), "3.000000") << name;
    // One entry: the folder is revealed once for the whole split, not once for each part.
    EXPECT_EQ(revealed, (std::vector<std::string>{parts}));
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Splitting", "SaveSplitsToFile", "", stored);
    EXPECT_STREQ(stored, "1");
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace
