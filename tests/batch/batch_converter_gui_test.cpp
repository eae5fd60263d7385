// Under X: the batch converter as a real GTK window, photographed on its
// first two pages; real clicks on Next carry the files page's list to the
// command list editor, which shows the loaded script's command and its
// description.

#include "batch/batch_converter.h"

#include "batch/batch_script.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <filesystem>
#include <string>

namespace {

using dialoggui::ClickControl;

// Runs the whole scenario from inside OnReady, while the window is live, and copies what it sees
// into members so that the test can check them after Run returns.
struct ClickedBatchWizard : BatchConverterWizard
{
    using BatchConverterWizard::BatchConverterWizard;
    // Borrowed from the fixture and dereferenced in OnReady, so it must be set before Run.
    xtest::Input* input = nullptr;
    std::string shotFiles, shotCommands;
    // Stays -1 if OnReady never gets past the click, which no real page index can be mistaken for.
    int pageAfterClick = -1;
    std::string row, description;
    void OnReady() override
    {
        BatchConverterWizard::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        // ASSERT leaves OnReady at once, since the steps below need a mapped widget.
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shotFiles.c_str()));
        platform::View* next = LControl::Find(view.get(), kCmdOK);
        // Tabs count from 0, so index 1 is the commands page; the click is judged by that change.
        EXPECT_TRUE(ClickControl(
            *input, next, 8, [&] { return tabView->getCurrentTab() == 1; }, "Next"));
        pageAfterClick = tabView->getCurrentTab();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shotCommands.c_str()));
        platform::View* v = commandsPage.view.get();
        char text[1024] = {};
        LListView::GetItemTextAt(v, kCommandListView, 0, 0, text);
        // Copied at once because the next call reuses the buffer.
        row = text;
        LListView::GetItemTextAt(v, kCommandListView, 0, 1, text);
        description = text;
        // Comes last, as the texts above are read from live controls.
        SendCommandToWindow(kCmdCancel, 0, this);
    }
};

using BatchWizardGui = dialoggui::SettingsDialogGui;

TEST_F(BatchWizardGui, NextCarriesTheFilesToTheCommandList)
{
    const std::string script = folder_ + "/rep.krb";
    CommandDataItem repeat;
    repeat.command = 2016;
    // Little-endian 32-bit 2, the number expected in the description.
    repeat.data = {2, 0, 0, 0};
    ASSERT_TRUE(WriteBatchScriptFile(script, {repeat}));
    KRBatchStateData state;
    // Only the paths matter: the test creates neither audio file.
    state.files = {folder_ + "/a.wav", folder_ + "/b.mp3"};
    state.loadedScript.path = script;
    ClickedBatchWizard wizard(&state);
    wizard.input = &input;
    wizard.shotFiles = testfonts::SnapshotPath("batch_wizard_files_gui.png");
    wizard.shotCommands = testfonts::SnapshotPath("batch_wizard_commands_gui.png");
    wizard.Run(nullptr);
    EXPECT_EQ(wizard.pageAfterClick, 1);
    EXPECT_EQ(wizard.row, "Repeat Loop");
    EXPECT_EQ(wizard.description, "Repeat Number of Times: 2");
    // A coarse check that a picture was really written; file_size throws if the file is missing.
    EXPECT_GT(std::filesystem::file_size(wizard.shotFiles), 1000u);
    EXPECT_GT(std::filesystem::file_size(wizard.shotCommands), 1000u);
}

} // namespace
