// Under X (xvfb-run): "Select Region Range" as a real GTK window, answered
// through the X test extension: the sample mode clicked, a start sample
// typed (the time fields follow at once), "Select" pressed. Photographs go to
// the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/field_text.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/select_region_range_dialog.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <filesystem>
#include <string>

namespace {

// Answers the region dialog with real mouse and key input and checks what it shows and returns.
// The answer is registered before the dialog is run, and it runs while the dialog is open. It
// waits for the window to be mapped and focused, chooses sample mode, types a start and presses
// OK. What it sees goes into variables of the test, which are checked after the dialog has closed.
class SelectRegionRangeGui : public GtkDialogGui
{
protected:
    static bool FieldEnabled(LWindow& d, int32_t id)
    {
        // An id that is missing or belongs to another kind of control gives a null cast and counts
        // as not enabled.
        auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(d.view.get(), id));
        return u && u->isEnabled();
    }

};

TEST_F(SelectRegionRangeGui, TheSampleModeIsClickedAStartTypedAndSelectPressed)
{
    // Ninety seconds of silence at 44.1 kHz: hours off, minutes on.
    KRWaveformView view;
    view.cutList.SetFormat(44100, 1);
    view.cutList.InsertSilence(0, 90 * 44100);
    RegionRange region{44100, 10 * 44100, 44100};
    const std::string shot = testfonts::SnapshotPath("select_region_range_gui.png");
    const std::string typedShot = testfonts::SnapshotPath("select_region_range_typed_gui.png");
    std::string title;
    // The starting values are the opposite of what is expected, so an answer that stopped early or
    // never ran fails the checks.
    bool hoursOn = true, minutesOn = false, samplesOnAfterClick = false, timesOffAfterClick = false;
    double seconds = -1, minutes = -1, ms = -1;

    rawdialogs::Respond<SelectRegionRangeDialog>([&](SelectRegionRangeDialog& d) {
        GtkWidget* mirror = nullptr;
        // A failed ASSERT in here leaves only the answer, not the test.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr;
        }));
        // X refuses the input focus to a window that is not yet viewable, so the mapping is
        // awaited first.
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        // The test extension's key strokes go to whatever window has the focus; without it the
        // typing would land elsewhere.
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        title = d.nsWindow->Title();
        hoursOn = FieldEnabled(d, kRegionStartHoursId);
        minutesOn = FieldEnabled(d, kRegionStartMinutesId);

        ASSERT_TRUE(ClickControl(
            d, kRegionSampleModeId, [&] { return LButton::GetState(d.view.get(), kRegionSampleModeId) == 1; },
            "choosing samples", 0.05));
        // The mode switches whole groups: both sample fields come on and the time fields go off.
        samplesOnAfterClick = FieldEnabled(d, kRegionStartSampleId) && FieldEnabled(d, kRegionEndSampleId);
        timesOffAfterClick =
            !FieldEnabled(d, kRegionStartSecondsId) && !FieldEnabled(d, kRegionEndMillisecondsId);

        // 1:05.500 as a sample number, typed over what the field shows.
        GtkWidget* field = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kRegionStartSampleId + 1));
        ASSERT_TRUE(ClickControl(
            d, kRegionStartSampleId + 1, [&] { return xtest::FocusWithin(field); },
            "clicking into the start sample", 0.3));
        // The field still shows 44100. Its text is selected first, or the typed digits would be
        // added to it.
        input.Tap(XK_a, true);
        input.Type("2888550");
        platform::View* sample = LControl::Find(d.view.get(), kRegionStartSampleId + 1);
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(sample) == "2888550"; }))
            << "the field holds " << xtest::FieldText(sample);
        // Nothing is confirmed between typing and reading, so the time fields must follow the edit
        // itself. 2888550 / 44100 = 65.5 s, that is 1 min, 5 s and 500 ms.
        minutes = LInputUpDown::GetValueDouble(d.view.get(), kRegionStartMinutesId);
        seconds = LInputUpDown::GetValueDouble(d.view.get(), kRegionStartSecondsId);
        ms = LInputUpDown::GetValueDouble(d.view.get(), kRegionStartMillisecondsId);
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(typedShot.c_str()));
        ASSERT_TRUE(ClickControl(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunSelectRegionRangeDialog(nullptr, &view, &region));
    EXPECT_EQ(title, "Select Region Range");
    EXPECT_FALSE(hoursOn);
    EXPECT_TRUE(minutesOn);
    EXPECT_TRUE(samplesOnAfterClick);
    EXPECT_TRUE(timesOffAfterClick);
    EXPECT_EQ(minutes, 1);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(ms, 500);
    // The typed start is past the old end: the two change places.
    EXPECT_EQ(region.start, 10 * 44100);
    // The end now holds the typed 2888550, because it is greater than the old end of 441000.
    EXPECT_EQ(region.end, 2888550);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "StoredValues", "IsRegionSelectTimeBased", "", stored);
    // Choosing sample mode is remembered as 0.
    EXPECT_STREQ(stored, "0");
    // The size only shows that a picture was written, not what is in it.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    EXPECT_GT(std::filesystem::file_size(typedShot), 1000u);
}

} // namespace
