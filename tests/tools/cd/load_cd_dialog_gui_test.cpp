// The Load CD dialog as a GTK window under X over a sox-made disc image:
// photographed into the build folder, then Load pressed with a real click.

#include "tools/cd/load_cd_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/cd_drive.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/audio/storage/storage_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/platform/system/cd_image_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LoadCdDialogGui : public StorageFixture
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        StorageFixture::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        ASSERT_TRUE(cdimage::Make(images_.Path(), "disc", {{60, false}, {150, true, 440}, {75, true, 1000}}, &disc_));
        const std::vector<std::string> drives = {disc_.cue};
        platform::SetDiscDriveList([drives] { return drives; });
        WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "0");
    }
    void TearDown() override
    {
        platform::SetDiscDriveList(nullptr);
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }

    xtest::Input input;
    cdimage::Folder images_;
    cdimage::Image disc_;
};

TEST_F(LoadCdDialogGui, ShowsTheDiscsAudioTracksAndLoadsThemOnAClick)
{
    int rows = -1, drives = -1;
    bool photographed = false, clicked = false;
    rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(d.nsWindow.get());
        if (!mirror || !xtest::Await([&] { return gtk_widget_get_mapped(mirror); }))
            return;
        platform::gtk::Sync();
        if (!xtest::AwaitRedrawn(mirror))
            return;
        photographed = platform::gtk::SaveScreenshot(testfonts::SnapshotPath("load_cd_dialog.png").c_str());
        rows = LListView::GetRowCount(d.view.get(), kCdTrackListId);
        drives = LPullDownList::GetItemCount(d.view.get(), kCdDriveListId);
        if (GtkWidget* load = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kCmdOK)))
            clicked = xtest::ClickWidget(
                input, load, 0.5, [&] { return d.closing; }, "Load");
    });
    std::vector<KRCdTrack> tracks;
    EXPECT_TRUE(RunLoadCdDialog(nullptr, 1, &tracks));
    EXPECT_TRUE(photographed);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(drives, 1);
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, "Track 02");
    EXPECT_EQ(tracks[0].sound.GetLength(), LSoundTime(150 * 588));
    EXPECT_EQ(tracks[1].sound.GetLength(), LSoundTime(75 * 588));
    EXPECT_EQ(rawdialogs::FindOpenDialog<LoadCDDialog>(), nullptr) << "the click closed the dialog";
}

} // namespace
