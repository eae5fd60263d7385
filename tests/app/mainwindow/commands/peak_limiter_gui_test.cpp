// Under X: "Peak Limiter" chosen with the pointer from the running main
// window's Professional Effects menu opens the real dialog titled "Peak
// Limiter" with the stored level; OK clicked for real writes the level back
// and limits the file. A screenshot of the dialog goes to the build folder.

#include <gtest/gtest.h>

#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/peak_limiter_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_menus.h"
#include "tests/app/mainwindow/gtk_menu_click_helper.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the whole path from menu to changed samples with real pointer input. Two repeating timers
// are set up before the menu command is sent: one waits for the popup and clicks the item, the
// other waits for the dialog, reads it and clicks OK. They leave their findings in local flags,
// which the test checks after both are finished or cancelled. Last it reads the stored setting and
// the file's samples.
class PeakLimiterGui : public LaunchedMainWindowGui
{
protected:
    PeakLimiterGui() : LaunchedMainWindowGui("klangor-peak-limiter-gui") {}
};

} // namespace

TEST_F(PeakLimiterGui, ChosenFromTheEffectsMenuItOpensAndOkLimitsTheFile)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string path = root_ + "/loud.wav";
    // A sine at 0.9 of full scale lies well above the 60 percent level, so the limiter has
    // something to reduce.
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1 sine 440 vol 0.9").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    KRFileWindow* w = window_->Documents().GetActiveFileWindow();
    ASSERT_TRUE(w && w->Document());
    // Stored before the dialog opens, because the dialog takes the value it shows from this
    // setting.
    WriteSettingString(kSettingsCurrentUser, "PeakLimiter", "PeakPercent", "60");
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::MirrorWidget(window_->view->GetWindow())))
        << "the window drawn with the opened file";

    // The menu: its "Peak Limiter" item clicked with the pointer.
    bool menuShown = false, itemClicked = false;
    // Returning true keeps the timer polling and false ends it, so the click is tried once, on the
    // first tick that finds the popup.
    auto menuPoll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        menuShown = true;
        platform::gtk::Sync();
        itemClicked = ClickWidget(
            input, FindItem(platform::gtk::PopupMenuWidget(), "Peak Limiter"), 0.5,
            [] { return !platform::gtk::IsPopupShowing(); }, "Peak Limiter closing the menu");
        // If the click failed, Escape closes the popup, so the test can go on to report the
        // failure.
        if (!itemClicked)
            input.Tap(XK_Escape);
        return false;
    });
    // The dialog: looked at, photographed, and OK clicked.
    std::string title;
    double shownPercent = 0;
    bool dialogShown = false, screenshot = false, okClicked = false;
    auto dialogPoll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        PeakLimiterDialog* d = rawdialogs::FindOpenDialog<PeakLimiterDialog>();
        if (!d || !d->IsShown())
            return true;
        dialogShown = true;
        title = d->nsWindow ? d->nsWindow->Title() : "";
        // Title and level are read before OK is clicked, as the dialog is gone afterwards.
        shownPercent = LInputUpDown::GetValueDouble(d->view.get(), kPeakPercentEditId);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(d->nsWindow.get());
        xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); });
        EXPECT_TRUE(mirror && xtest::AwaitRedrawn(mirror));
        screenshot = platform::gtk::SaveScreenshot(testfonts::SnapshotPath("peak_limiter_gui.png").c_str());
        okClicked = ClickWidget(
            input, platform::gtk::ControlWidget(LControl::Find(d->view.get(), kCmdOK)), 0.5,
            [d] { return d->closing; }, "OK");
        return false;
    });

    window_->OnCommand(4055, 0); // the Professional Effects drop-down
    // Waits for three things together: OK was clicked, the dialog is closed, and the latest undo
    // entry is the limiter's. The closed dialog alone would not show that the file was changed.
    const bool done = xtest::Await(
        [&] { return okClicked && rawdialogs::FindOpenDialog<PeakLimiterDialog>() == nullptr &&
                     std::string(w->Document()->Slot(w->Document()->UndoIndex()).actionName) == "Peak Limiter"; },
        10000);
    // A timer whose callback got past its wait has ended by itself; one that did not must be
    // cancelled here. The callbacks refer to locals of this test, and the assertions below can
    // leave it.
    if (!menuShown)
        platform::RunLoop::Cancel(menuPoll);
    if (!dialogShown)
        platform::RunLoop::Cancel(dialogPoll);
    ASSERT_TRUE(menuShown) << "the menu never showed";
    ASSERT_TRUE(itemClicked) << "no \"Peak Limiter\" item in the menu";
    ASSERT_TRUE(dialogShown) << "the dialog never showed";
    EXPECT_EQ(title, "Peak Limiter");
    EXPECT_EQ(shownPercent, 60.0);
    EXPECT_TRUE(screenshot);
    ASSERT_TRUE(okClicked) << "no OK button";
    ASSERT_TRUE(done) << "OK did not limit the file";

    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "PeakLimiter", "PeakPercent", "", stored);
    // The test stored "60", so the form with eight decimals shows that OK wrote the value anew.
    EXPECT_STREQ(stored, "60.00000000");
    LSoundSource s;
    CreateCutListSource(s, w->Document()->sound);
    // The file is mono, so one float per frame is enough.
    std::vector<float> v(size_t(w->Document()->sound.GetLength()));
    s->Read(v.data(), LSoundTime(v.size()));
    float peak = 0;
    for (float x : v)
        peak = std::max(peak, std::fabs(x));
    // The upper bound is 0.6 × 0.99997 plus a tolerance of 0.0001, about 0.60008. The lower bound
    // of 0.5 catches a result that is silent or reduced far too much.
    EXPECT_LE(peak, 0.6f * 0.99997f + 1e-4f);
    EXPECT_GT(peak, 0.5f);
}
