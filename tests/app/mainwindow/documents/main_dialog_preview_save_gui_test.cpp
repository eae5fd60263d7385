// Under X (xvfb-run): Preview Waveform from Previous Save on a sox-made file.
// The main window opens the saved file in its progress window, the modal
// player comes up titled with the file's name, Play (clicked through the X
// test extension) sends the sound to the null device to its end, Escape
// closes the player and the preview is counted. The photograph goes to the
// build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/main_dialog.h"
#include "playback/preview/saved_file_player.h"
#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace pa = platform::audio;

namespace {

struct Watch
{
    xtest::Input* input = nullptr;
    std::string shot;
    std::string title;
    int width = 0, height = 0, minWidth = 0;
    bool clicked = false, played = false, ended = false, photographed = false, twoStreams = false;
    int64_t lengthMs = 0;
};
Watch* gWatch = nullptr;

// Clicks the middle of a control once the X server has it under the
// pointer, and waits for what the click does.
bool ClickControl(xtest::Input& input, LWindow& window, int32_t id, const std::function<bool()>& until,
                  const std::string& step)
{
    return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(window.view.get(), id)), 0.5,
                              until, step);
}

void DrivePlayer(KRSavedFilePlayDlg* dlg)
{
    Watch& w = *gWatch;
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(dlg->nsWindow.get());
    ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
    gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
    EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
    w.title = dlg->title;
    dlg->GetSize(&w.width, &w.height);
    w.minWidth = int(dlg->charWidthPixels * 60 + 0.5f);
    w.lengthMs = dlg->LengthMs();
    w.twoStreams =
        !dlg->sound.IsEmpty() && !dlg->stripSound.IsEmpty() && dlg->sound.Get() != dlg->stripSound.Get();
    w.clicked = ClickControl(
        *w.input, *dlg, kPlayDlgPlay, [&] { return dlg->Started(); }, "Play starting");
    w.played = dlg->Started();
    w.ended = xtest::Await(
        [&] {
            if (!w.photographed && dlg->positionMs > 500) {
                platform::gtk::Sync();
                w.photographed = platform::gtk::SaveScreenshot(w.shot.c_str());
            }
            return !dlg->Started();
        },
        10000);
    w.input->Tap(XK_Escape);
}

TEST(SavedFilePreviewGui, TheSavedFilePlaysInItsOwnModalPlayer)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("preview-save");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    pa::testing::ResetAll();
    pa::Device d;
    d.id = 30;
    d.uid = "speakers-uid";
    d.name = "Speakers";
    d.outputChannels = 2;
    std::vector<pa::Device> table = {d};
    pa::testing::SetDeviceTable(&table);

    const std::string path = root + "/saved take.flac";
    ASSERT_EQ(
        std::system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + path + "' synth 1.5 sine 330 vol 0.6").c_str()), 0)
        << "sox is missing";
    Watch watch;
    watch.input = &input;
    watch.shot = testfonts::SnapshotPath("preview_save_gui.png");
    gWatch = &watch;
    KRSavedFilePlayDlg::readyHook = DrivePlayer;
    {
        MainDialog window;
        window.saveFacet.saveState.lastSavedPath = path;
        EXPECT_TRUE(window.fileCommandsFacet.PreviewPreviousSave());
    }
    KRSavedFilePlayDlg::readyHook = nullptr;
    gWatch = nullptr;

    EXPECT_EQ(watch.title, "saved take");
    EXPECT_GE(watch.width, watch.minWidth) << "at least 60 characters wide";
    EXPECT_EQ(watch.lengthMs, 1500);
    EXPECT_TRUE(watch.twoStreams) << "the player and its strip read streams of their own";
    EXPECT_TRUE(watch.clicked);
    EXPECT_TRUE(watch.played);
    EXPECT_TRUE(watch.ended);
    EXPECT_TRUE(watch.photographed);
    EXPECT_EQ(ReadSettingInt("UsageStats", "PvwLstSvdF", 0), 1);

    // The whole sine reached the device.
    pa::testing::Tap tap = pa::testing::GetTap(30);
    ASSERT_EQ(tap.channels.size(), 2u);
    const std::vector<int32_t>& left = tap.channels[0];
    ASSERT_GE(left.size(), size_t(1.5 * 44100));
    int loud = 0;
    for (size_t f = 0; f < size_t(1.5 * 44100); ++f)
        loud += std::abs(double(left[f]) / 2147483647.0) > 0.05 ? 1 : 0;
    EXPECT_GT(loud, int(1.5 * 44100 * 3 / 4));
    EXPECT_GT(std::filesystem::file_size(watch.shot), 1000u);

    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
    platform::gtk::Stop();
    std::filesystem::remove_all(root);
}

} // namespace
