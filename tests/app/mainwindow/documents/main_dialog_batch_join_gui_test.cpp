// Under X (xvfb-run): Batch Join in the launched program over two sox-made
// files. The join window lists both; a real Ctrl+L moves the selected first
// piece down, the photograph goes to the snapshots, a real click on "Join"
// joins them, and the new window holds the summed length with the pieces in
// the new order.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/main_dialog.h"
#include "batch/join_window.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

class BatchJoinGui : public LaunchedMainWindowGui
{
protected:
    BatchJoinGui() : LaunchedMainWindowGui("klangor-batch-join-gui") {}
    // The one-list join window.
    void PrepareSettings() override { WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Fg6l"); }
    xtest::Input input_;
};

TEST_F(BatchJoinGui, TwoSoxFilesJoinIntoOneWindowOfTheSummedLength)
{
    ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
    const std::string one = root_ + "/one.wav", two = root_ + "/two.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + one + "' synth 1 sine 440").c_str()), 0)
        << "sox is missing";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + two + "' synth 1.5 sine 330").c_str()), 0);
    ASSERT_TRUE(window_->filesFacet.OpenFile(one.c_str()));
    ASSERT_TRUE(window_->filesFacet.OpenFile(two.c_str()));
    const int before = [&] {
        int n = 0;
        for (const auto& c : window_->filesFacet.OpenFileWindows())
            n += int(c.size());
        return n;
    }();

    std::vector<std::string> listed, reordered;
    bool clicked = false;
    rawdialogs::Respond<BatchJoinWindow>([&](BatchJoinWindow& w) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(w.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror) && w.RowCount() == 2;
        }));
        for (int32_t r = 0; r < w.RowCount(); ++r)
            listed.push_back(w.RowItem(r).name);
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        LListView::DeselectAll(w.view.get(), kJoinWindowListId);
        LListView::SetRowSelected(w.view.get(), kJoinWindowListId, 0, true);
        w.currentRow = -1;
        input_.Tap(XK_l, true);
        xtest::Await([&] { return w.RowItem(0).name == two; }, 3000);
        for (int32_t r = 0; r < w.RowCount(); ++r)
            reordered.push_back(w.RowItem(r).name);
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("batch_join_window_gui.png").c_str()));
        clicked = dialoggui::ClickControl(
            input_, LControl::Find(w.view.get(), kCmdOK), 40, [&] { return w.closing || !w.IsShown(); },
            "OK");
        if (w.IsShown() && !w.closing)
            rawdialogs::Press(w, kCmdCancel); // the click missed: the test fails below
    });
    window_->OnCommand(2041, 0);
    EXPECT_EQ(listed, (std::vector<std::string>{one, two}));
    EXPECT_EQ(reordered, (std::vector<std::string>{two, one}));
    EXPECT_TRUE(clicked);
    int after = 0;
    for (const auto& c : window_->filesFacet.OpenFileWindows())
        after += int(c.size());
    ASSERT_EQ(after, before + 1);
    KRFileWindow* joined = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(joined, nullptr);
    const LCutListAudio& sound = joined->Document()->sound;
    EXPECT_EQ(sound.GetLength(), 44100 + 66150);
    EXPECT_EQ(sound.GetRate(), 44100);
    ASSERT_EQ(sound.SegmentCount(), 2u);
    // The 1.5 s piece comes first now.
    EXPECT_EQ(sound.GetSegments().front().length, 66150);
}

} // namespace
