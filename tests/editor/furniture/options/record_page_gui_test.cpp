// Under X (xvfb-run): the Record and Keys pages in a real GTK property sheet
// over a null input device fed -60 dB: the quiet warning shows beside the
// meter, a real click ticks the standby box, the Keys tab lists a macro, and
// Return confirms. Then "Punch and Roll Settings" with a real click on
// "Fixed". Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "editor/furniture/menus/keys_page.h"
#include "editor/furniture/options/record_page.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <cmath>
#include <string>

namespace pa = platform::audio;

namespace {

// Gives each test one input device whose sound is a scripted sine, and takes it away again
// afterwards. The device table is a member because the audio layer is handed its address, so it
// has to outlive the dialog that reads it. Tests register an answer with rawdialogs::Respond
// before they run the modal dialog. Inside that answer Focus comes first, so that the real clicks
// and key taps that follow reach the dialog.
class RecordPageGui : public GtkDialogGui
{
protected:
    void SetUp() override
    {
        GtkDialogGui::SetUp();
        // A skip in the base set-up returns only from the base function, so this one has to stop
        // by itself. TearDown still runs after a skip.
        if (IsSkipped())
            return;
        pa::testing::ResetAll();
        pa::Device mic;
        mic.id = 50;
        mic.uid = "mic";
        mic.name = "Mic";
        mic.inputBuffers.push_back({2, {}});
        table = {mic};
        pa::testing::SetDeviceTable(&table);
        // The peak 0.001 is 20 x log10(0.001) = -60 dB, low enough for the quiet warning. The
        // second argument is ignored.
        pa::testing::SetInputScript(50, [](int64_t frame, int) {
            return float(0.001 * std::sin(2 * M_PI * 1000.0 * double(frame) / 44100.0));
        });
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Zv0u");
    }
    void TearDown() override
    {
        // The audio layer lets go of the table's address while the member is still alive.
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        GtkDialogGui::TearDown();
    }
    // The window of the dialog mapped and given the keyboard.
    void Focus(LWindow& d)
    {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            // Looked up again on each poll, since the widget may not exist or be mapped yet.
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
    }
    std::vector<pa::Device> table;
};

TEST_F(RecordPageGui, TheRecordTabWarnsOfAQuietInputAndTakesARealClick)
{
    const std::string recordShot = testfonts::SnapshotPath("options_record_page_gui.png");
    const std::string keysShot = testfonts::SnapshotPath("options_keys_page_gui.png");
    KRMacroKeysManager manager;
    KeysPageServices services;
    // The result of getenv goes straight into a std::string, so the variable must be set by now.
    services.keysFilePath = std::string(getenv("XDG_CONFIG_HOME")) + "/keys.dat";
    // Only the macro's two commands have names; another id gives an empty one.
    services.commandName = [](int32_t id) { return id == 1004 ? "Save" : id == 1003 ? "Close" : ""; };
    LKRMacroKeys macro;
    macro.key = LKey::Raw(0x01030073);
    macro.commands = {1004, 1003};
    std::string quietTip;
    bool standbyTicked = false;
    int keyRows = 0;
    {
        KRRecordOptionsPage record;
        KRKeysOptionsPage keys({macro}, &manager, nullptr, 0, services);
        // Declared after the pages, so the sheet is destroyed before the pages it points to.
        KROptionsSheet sheet;
        // The adding order sets the tab numbers: Record is 0 and Keys is 1, the number selected
        // below.
        sheet.AddOptionsPage(&record);
        sheet.AddOptionsPage(&keys);
        rawdialogs::Respond<KROptionsSheet>([&](KROptionsSheet& s) {
            Focus(s);
            // The warning needs a running level test and its reports, so it is awaited, not read
            // at once.
            ASSERT_TRUE(
                xtest::Await([&] { return !rawdialogs::TipAt(record, record.WarningControl()).empty(); }));
            quietTip = rawdialogs::TipAt(record, record.WarningControl());
            standbyTicked = ClickControl(
                record, kRecStandbyId,
                [&] { return LButton::GetState(record.view.get(), kRecStandbyId) == 1; }, "ticking Standby",
                0.05);
            GtkWidget* mirror = platform::gtk::WindowWidget(s.nsWindow.get());
            // Without this wait the photograph could miss the new tick.
            EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
            EXPECT_TRUE(platform::gtk::SaveScreenshot(recordShot.c_str()));
            s.tabView->selectTab(1);
            EXPECT_TRUE(xtest::Await([&] { return s.tabView->getCurrentTab() == 1; })) << "the Keys page";
            keyRows = LListView::GetRowCount(keys.view.get(), kKeysListId);
            EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
            EXPECT_TRUE(platform::gtk::SaveScreenshot(keysShot.c_str()));
            // Return ends the modal run as OK, which is why RunOptions is expected to give true.
            input.Tap(XK_Return, false);
        });
        EXPECT_TRUE(sheet.RunOptions(nullptr, kOptionsRecordPage));
    }
    EXPECT_EQ(quietTip, kRecordQuietTip);
    EXPECT_TRUE(standbyTicked);
    EXPECT_EQ(keyRows, 1);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Recorder", "Standby", "", value);
    EXPECT_STREQ(value, "1");
    // The manager started empty and the macro went to the page separately, so finding it here
    // shows that OK handed it over. The size is asserted before the first element is read.
    ASSERT_EQ(manager.macros.size(), 1u);
    EXPECT_EQ(manager.macros[0].commands, (std::vector<int32_t>{1004, 1003}));
}

TEST_F(RecordPageGui, PunchAndRollTakesARealClickOnFixed)
{
    const std::string shot = testfonts::SnapshotPath("punch_and_roll_gui.png");
    rawdialogs::Respond<KRPunchAndRollDialog>([&](KRPunchAndRollDialog& d) {
        Focus(d);
        ASSERT_TRUE(ClickControl(
            d, 104, [&] { return LButton::GetState(d.view.get(), 104) == 1; }, "choosing Fixed", 0.03));
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(d.nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        input.Tap(XK_Return, false);
    });
    EXPECT_TRUE(RunPunchAndRollDialog(nullptr));
    char value[kSettingTextSize];
    // Fixed is stored as "1"; the empty default makes a missing key fail the comparison.
    ReadSettingString(kSettingsCurrentUser, "PunchAndRoll", "RecordMode", "", value);
    EXPECT_STREQ(value, "1");
}

} // namespace
