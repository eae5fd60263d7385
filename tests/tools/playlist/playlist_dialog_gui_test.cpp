// Under X (xvfb-run): the playlist creator as a real window. "Add All >>" is
// clicked, the type list is moved to ".xml" by keyboard, and "Create"
// writes the playlist that xmllint reads. A photograph goes to the build
// folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "run_tool.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "tools/playlist/playlist_dialog.h"

#include <X11/keysym.h>

#include <string>

namespace {

// Drives the playlist creator with real pointer and key input, from two generated sound files to a
// playlist on disk. The responder runs while RunPlaylistCreatorDialog has the dialog open, so it
// is registered before that call and its captured values are checked after it. The path last read
// from the dialog's field is the one handed to xmllint.
class PlaylistGui : public dialoggui::SettingsDialogGui
{
};

TEST_F(PlaylistGui, AddAllClickedTypeChosenByKeyboardAndCreateClicked)
{
    // The ampersand in the second name has to be escaped in the XML, or xmllint rejects the
    // playlist.
    const std::string one = folder_ + "/one.wav", two = folder_ + "/two & more.wav";
    ASSERT_TRUE(RunTool({"sox", "-n", "-r", "8000", "-c", "1", one, "synth", "1", "sine", "300"}));
    ASSERT_TRUE(RunTool({"sox", "-n", "-r", "8000", "-c", "1", two, "synth", "2", "sine", "400"}));
    // Both settings are stored before the dialog opens: the folder gives the expected path its
    // start, and the extension fixes the row from which the later step of -1 counts.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsDir", folder_.c_str());
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlayListDefExt", ".wpl");
    std::string path;
    size_t rows = 0;
    rawdialogs::Respond<PlaylistCreatorDialog>([&](PlaylistCreatorDialog& d) {
        GtkWidget* mirror = nullptr;
        // The widget is looked up again on every poll because it may not exist at first. A failed
        // ASSERT leaves only this lambda, not the test.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        EXPECT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kPlaylistAddAllId), 40,
            [&] { return d.Playlist().size() == 2; }, "Add All"));
        rows = d.Playlist().size();
        // ".wpl" is the last type; one up is ".xml".
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kPlaylistTypeListId), 30,
            [] { return xtest::PoppedMenu() != nullptr; }, "opening the type list"));
        ASSERT_TRUE(xtest::PickInPoppedMenu(input, -1, "one row up in the type list"));
        EXPECT_TRUE(xtest::Await(
            [&] { return LPullDownList::GetSelectedIndex(d.view.get(), kPlaylistTypeListId) == 2; }));
        // The size check comes first because with fewer than four characters size() - 4 would wrap
        // around and substr would throw.
        EXPECT_TRUE(xtest::Await([&] {
            LTextField::GetTextLong(&d, kPlaylistPathId, &path);
            return path.size() > 4 && path.substr(path.size() - 4) == ".xml";
        })) << "the path follows the type: "
            << path;
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("playlist_dialog_gui.png").c_str()));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kCmdOK), 40, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunPlaylistCreatorDialog(nullptr, {one, two}));
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(path, folder_ + "/Untitled Playlist.xml");
    EXPECT_TRUE(RunTool({"xmllint", "--noout", path}));
}

} // namespace
