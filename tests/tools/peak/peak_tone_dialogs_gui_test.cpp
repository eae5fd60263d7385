// Under X (xvfb-run): the Peak Finder and Tone Generator dialogs as real
// windows. In the Peak Finder a real click on "RMS" enables the custom box
// and a click on OK stores the method; in the Tone Generator the list shows
// its row. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "tools/peak/peak_finder.h"
#include "tools/tone/tone_dialog.h"

#include <string>

namespace {

class PeakToneGui : public dialoggui::SettingsDialogGui
{
protected:
    void Focus(LWindow& d)
    {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
    }
};

TEST_F(PeakToneGui, ClickingRmsEnablesTheCustomBoxAndOkStoresIt)
{
    bool customBefore = true, customAfter = false;
    rawdialogs::Respond<KRPeakFinderDlg>([&](KRPeakFinderDlg& d) {
        Focus(d);
        customBefore = LControl::Find(d.view.get(), kPeakCustomId)->IsEnabled();
        EXPECT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kPeakRmsId), 10,
            [&] { return LControl::Find(d.view.get(), kPeakCustomId)->IsEnabled(); }, "choosing RMS"));
        customAfter = LControl::Find(d.view.get(), kPeakCustomId)->IsEnabled();
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("peak_finder_gui.png").c_str()));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kCmdOK), 40, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunPeakFinderDialog(nullptr));
    EXPECT_FALSE(customBefore) << "absolute by default: no RMS parameters";
    EXPECT_TRUE(customAfter);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "IsPeakFinderMethodAbsolute", "", value);
    EXPECT_STREQ(value, "0");
}

TEST_F(PeakToneGui, ToneGeneratorShowsItsRowAndCancels)
{
    KRToneSettings settings;
    InitToneSettings(settings);
    int rows = 0;
    rawdialogs::Respond<KRToneDlg>([&](KRToneDlg& d) {
        Focus(d);
        rows = LListView::GetRowCount(d.view.get(), kToneListId);
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("tone_generator_gui.png").c_str()));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kCmdCancel), 40, [&] { return d.closing; }, "Cancel"));
    });
    EXPECT_FALSE(RunToneGeneratorDialog(nullptr, &settings, 44100, nullptr));
    EXPECT_EQ(rows, 1);
}

} // namespace
