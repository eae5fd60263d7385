// Under X (xvfb-run): the "Add Commands" picker on screen, photographed into
// the build folder once drawn; a row chosen and double-clicked ends it as OK.

#include "batch/command_table.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Photographs itself once shown, then double-clicks its third row.
struct PhotographedPicker : CommandPickerDialog
{
    using CommandPickerDialog::CommandPickerDialog;
    // The order matters: the base fills the list, the run loop gets time to draw it, the picture
    // is taken, and only then is the double-click sent, since that ends the dialog.
    void OnReady() override
    {
        CommandPickerDialog::OnReady();
        // Twenty rounds handle the pending window events, so that the picture shows the drawn list
        // and not an empty window.
        for (int i = 0; i < 20; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        photographed = platform::gtk::SaveScreenshot(shot.c_str());
        rows = LListView::GetRowCount(view.get(), kPickerListId);
        // Rows count from 0, so 2 is the third one.
        LListView::SetRowSelected(view.get(), kPickerListId, 2, true);
        SendCommandToWindow(102, 0, this); // what the list sends on a double-click
    }
    std::string shot = testfonts::SnapshotPath("command_picker.png");
    bool photographed = false;
    int32_t rows = 0;
};

class CommandPickerGui : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        char tmpl[] = "/tmp/picker_settings_XXXXXX";
        // mkdtemp writes the unique name into the array itself, so it has to be writable and not a
        // string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        // Set before the test writes its setting, so that the store uses this temporary folder and
        // not the user's own.
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // A skip here leaves out the test body, but TearDown still runs and removes the folder.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
        platform::gtk::Stop();
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }
    std::string folder_;
};

TEST_F(CommandPickerGui, TheEditorsListOnScreenAndADoubleClickedRow)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSplitbatchon");
    // Called after the write, so that the picker is built with the variant just stored.
    ResetSplitBatchVariantForTesting();
    std::vector<uint32_t> out;
    PhotographedPicker picker(&out, BatchPickerCommands, std::size(BatchPickerCommands));
    EXPECT_TRUE(picker.RunDialog(nullptr, CommandPickerDialog::Record()));
    EXPECT_TRUE(picker.photographed) << picker.shot;
    EXPECT_EQ(picker.rows, 80);
    EXPECT_EQ(out, std::vector<uint32_t>{1016}) << "the third row: Convert to Mono";
    // Keeps the variant of this test from carrying over to the next one.
    ResetSplitBatchVariantForTesting();
}

} // namespace
