// Under X (xvfb-run): the "Save All" dialog as a real GTK window,
// photographed into the build folder; a real click on "Save each file
// automatically:" enables the automatic settings and a real click on OK
// stores the four keys the Save All command reads.

#include "effects/framework/dialogs/save_all_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <filesystem>
#include <string>

namespace {

using dialoggui::ClickControl;

// Runs a modal dialog whose subclass clicks it from inside the loop: OnReady drives the window and
// keeps what it saw in members, which the test reads once RunDialog has returned. The input and
// the screenshot path must be set before RunDialog, because OnReady uses both. The settings are
// read back last, after the OK click has closed the dialog.
struct ClickedSaveAll : KRSaveAllDlg
{
    using KRSaveAllDlg::KRSaveAllDlg;
    xtest::Input* input = nullptr;
    std::string shot;
    // The defaults are the failing answers, so if the ASSERT in OnReady returns early the test
    // can't pass by accident.
    bool enabledBefore = true, enabledAfter = false, clickedOk = false;
    void OnReady() override
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        platform::View* v = view.get();
        platform::View* folder = LControl::Find(v, kSaveAllFolderId);
        enabledBefore = folder && folder->IsEnabled();
        // The click lands at most 8 pixels in from the left, where the check box is. The result is
        // true once the folder field has become enabled, so the enabling is itself the wait
        // condition.
        enabledAfter = ClickControl(
            *input, LControl::Find(v, kSaveAllAutoId), 8, [&] { return folder && folder->IsEnabled(); },
            "clicking Save All Auto");
        LPullDownList::SetSelectedIndex(v, kSaveAllFormatId, LPullDownList::FindItem(v, kSaveAllFormatId, ".flac"));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        // The wait ends on closing, since OK takes the window away.
        clickedOk = ClickControl(
            *input, LControl::Find(v, kCmdOK), 8, [this] { return closing; }, "OK");
    }
};

using SaveAllGui = dialoggui::SettingsDialogGui;

TEST_F(SaveAllGui, ClickingAutomaticAndOkStoresTheFourKeys)
{
    const std::string folder = testing::TempDir();
    ClickedSaveAll dialog(folder, "take");
    dialog.input = &input;
    dialog.shot = testfonts::SnapshotPath("save_all_gui.png");
    LDialogGenData record;
    SetDialogGenData(&record, kSaveAllWidth, kSaveAllHeight, "Save All", true, BuildSaveAllControls);
    EXPECT_TRUE(dialog.RunDialog(nullptr, record)) << "ended with OK";
    EXPECT_FALSE(dialog.enabledBefore);
    EXPECT_TRUE(dialog.enabledAfter);
    EXPECT_TRUE(dialog.clickedOk);
    EXPECT_GT(std::filesystem::file_size(dialog.shot), 1000u);
    char text[kSettingTextSize];
    const std::pair<const char*, std::string> expected[] = {
        {"bSaveAllAuto", "1"}, {"SaveAllFolder", folder}, {"SaveAllName", "take"}, {"SaveAllFormat", ".flac"}};
    for (const auto& [key, value] : expected) {
        // The fallback text equals no expected value, so a key that was never stored shows up as a
        // mismatch.
        ReadSettingString(kSettingsCurrentUser, "Settings", key, "<absent>", text);
        EXPECT_EQ(text, value) << key;
    }
}

} // namespace
