// Under X (xvfb-run): the "Export Region(s)" dialog as a real window driven by
// X input. The format list is opened with a click and moved to ".gsm" by
// keyboard, which dims "Format Settings"; the folder is typed into its field
// and a click on "Export" ends the dialog. A photograph goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/field_text.h"

#include "core/settings/settings_store.h"
#include "editor/commands/regions/region_export.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <string>

namespace {

class RegionExportGui : public dialoggui::SettingsDialogGui
{
};

TEST_F(RegionExportGui, FormatChosenByKeyboardFolderTypedAndExportClicked)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "");
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFormat", "17"); // ".au"
    bool settingsBefore = false, settingsAfter = true;
    std::string format, typed;
    rawdialogs::Respond<ExportRegionsDialog>([&](ExportRegionsDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        settingsBefore = LControl::Find(d.view.get(), kExportFormatSettingsId)->IsEnabled();

        // The list opens on a click; one down from ".au" is ".gsm".
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kExportFormatListId), 30,
            [] { return xtest::PoppedMenu() != nullptr; }, "opening the format list"));
        ASSERT_TRUE(xtest::PickInPoppedMenu(input, 1, "one row down in the format list"));
        EXPECT_TRUE(xtest::Await(
            [&] { return LPullDownList::GetSelectedIndex(d.view.get(), kExportFormatListId) == 18; }));
        char text[260] = {};
        LPullDownList::GetItemText(d.view.get(), kExportFormatListId,
                                   LPullDownList::GetSelectedIndex(d.view.get(), kExportFormatListId), text);
        format = text;
        xtest::Await([&] { return !LControl::Find(d.view.get(), kExportFormatSettingsId)->IsEnabled(); },
                     3000);
        settingsAfter = LControl::Find(d.view.get(), kExportFormatSettingsId)->IsEnabled();

        // The folder typed into its field.
        GtkWidget* folder = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kExportFolderId));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kExportFolderId), 40,
            [&] { return xtest::FocusWithin(folder); }, "clicking into the folder field"));
        input.Type("/tmp/regions");
        platform::View* folderField = LControl::Find(d.view.get(), kExportFolderId);
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(folderField) == "/tmp/regions"; }))
            << "the field holds " << xtest::FieldText(folderField);
        char field[260] = {};
        LTextField::GetText(&d, kExportFolderId, field, sizeof field);
        typed = field;
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("region_export_dialog_gui.png").c_str()));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kCmdOK), 40, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunExportRegionsDialog(nullptr));
    EXPECT_TRUE(settingsBefore);
    EXPECT_EQ(format, ".gsm");
    EXPECT_FALSE(settingsAfter) << "\".gsm\" has no format settings";
    EXPECT_EQ(typed, "/tmp/regions");
    char stored[260];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "", stored);
    EXPECT_STREQ(stored, "/tmp/regions");
    EXPECT_EQ(ReadSettingInt("Settings", "ExportRegionFormat", -1), 18);
}

} // namespace
