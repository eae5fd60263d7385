// Under X: the Cloud Upload and Cloud Download dialogs as real GTK windows.
// A click on "Klangor Project" and one on "Upload" hand back the project
// and the preset service; Escape on the download dialog hands back nothing.
// Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/commands/cloud_transfer_dialogs.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <string>

namespace {

class CloudTransferDialogsGui : public GtkDialogGui
{
protected:
    // Waits until the dialog's GTK window is mapped and focused.
    void AwaitMapped(LWindow& d)
    {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
    }
};

TEST_F(CloudTransferDialogsGui, ClicksChooseTheProjectAndEscapeCancels)
{
    LWindow owner;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 300, 200, platform::kStyleTitled, false, nullptr));
    const std::string uploadShot = testfonts::SnapshotPath("cloud_upload_dialog_gui.png");
    const std::string downloadShot = testfonts::SnapshotPath("cloud_download_dialog_gui.png");
    int audioBefore = -1, projectAfter = -1;

    rawdialogs::Respond<LLayoutWindow>([&](LLayoutWindow& d) {
        AwaitMapped(d);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(uploadShot.c_str()));
        audioBefore = LButton::GetState(d.view.get(), kCloudUploadAudioRadioId);
        EXPECT_TRUE(ClickControl(
            d, kCloudUploadProjectRadioId,
            [&] { return LButton::GetState(d.view.get(), kCloudUploadProjectRadioId) == 1; },
            "choosing the project", 0.1));
        projectAfter = LButton::GetState(d.view.get(), kCloudUploadProjectRadioId);
        ASSERT_TRUE(ClickControl(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    int32_t service = 3;
    uint32_t what = 0;
    EXPECT_TRUE(RunCloudTransferChoice(owner.view.get(), true, &service, &what));
    EXPECT_EQ(audioBefore, 1);
    EXPECT_EQ(projectAfter, 1);
    EXPECT_EQ(service, 3);
    EXPECT_EQ(what, 1u);

    rawdialogs::Respond<LLayoutWindow>([&](LLayoutWindow& d) {
        AwaitMapped(d);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(downloadShot.c_str()));
        input.Tap(XK_Escape, false);
    });
    service = 1;
    EXPECT_FALSE(RunCloudTransferChoice(owner.view.get(), false, &service, &what));
    EXPECT_EQ(service, 1);
    owner.DestroyWindow();
}

} // namespace
