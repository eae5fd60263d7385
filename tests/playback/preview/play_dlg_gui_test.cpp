// Under X (xvfb-run): the preview player panel as a real GTK window, driven
// through the X test extension. A sox-made three-second sound plays to its end
// on the null device while the strip's play line moves; Space starts it again.
// The photograph goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "audio/io/wave/wave_file.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/audio/audio_unit.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "playback/preview/play_dlg.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

#include <filesystem>
#include <set>
#include <string>

namespace pa = platform::audio;

namespace {

class FileProvider : public PlayDlgSoundProvider
{
public:
    std::string path;
    std::string Title() override { return "Preview"; }
    void GetSound(LSoundSource& out) override { OpenWaveFile(out, path.c_str()); }
};

class PlayDlgGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers-uid";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        pa::testing::SetDeviceTable(&table_);
    }
    void TearDown() override
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }
    // Clicks the middle of a control and waits for what the click does.
    bool ClickControl(LWindow& window, int32_t id, const std::function<bool()>& until,
                      const std::string& step)
    {
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(window.view.get(), id)), 0.5,
                                  until, step);
    }

    xtest::Input input;
    std::vector<pa::Device> table_;
};

TEST_F(PlayDlgGui, PlaysASoundToItsEndWhileTheStripFollows)
{
    FileProvider provider;
    provider.path = folder_ + "/three.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + provider.path +
                      "' synth 3 sine 330 vol 0.6 fade 0 3 0.5 2>/dev/null")
                         .c_str()),
              0)
        << "sox is missing";
    PlayDlg dlg(&provider, true);
    ASSERT_TRUE(dlg.Open());
    GtkWidget* mirror = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        mirror = platform::gtk::WindowWidget(dlg.nsWindow.get());
        return mirror != nullptr && gtk_widget_get_mapped(mirror);
    }));
    gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
    EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";

    ASSERT_TRUE(ClickControl(
        dlg, kPlayDlgPlay, [&] { return dlg.Started(); }, "Play"));
    std::set<int64_t> positions, columns;
    const std::string shot = testfonts::SnapshotPath("play_dlg_gui.png");
    bool photographed = false;
    ASSERT_TRUE(xtest::Await(
        [&] {
            positions.insert(dlg.stripPosition);
            columns.insert(dlg.strip.PreviousPlayLineColumn());
            if (!photographed && dlg.positionMs > 1500) {
                platform::gtk::Sync();
                photographed = platform::gtk::SaveScreenshot(shot.c_str());
            }
            return !dlg.Started();
        },
        10000));
    EXPECT_TRUE(photographed);
    EXPECT_GT(positions.size(), 10u) << "the strip was asked for the moving position";
    EXPECT_GT(columns.size(), 5u) << "the play line was drawn in many places";
    // After the end the panel is back at the start.
    EXPECT_EQ(dlg.positionMs, 0);
    EXPECT_EQ(dlg.timeText, "0:00:00.00");

    // Everything reached the device: three seconds of the sine.
    pa::testing::Tap tap = pa::testing::GetTap(30);
    ASSERT_EQ(tap.channels.size(), 2u);
    const std::vector<int32_t>& left = tap.channels[0];
    ASSERT_GE(left.size(), size_t(3 * 44100));
    int loud = 0;
    for (size_t f = 0; f < size_t(3 * 44100); ++f)
        loud += std::abs(double(left[f]) / 2147483647.0) > 0.05 ? 1 : 0;
    EXPECT_GT(loud, 3 * 44100 * 3 / 4);

    // Space plays again from the start.
    input.Tap(XK_space);
    EXPECT_TRUE(xtest::Await([&] { return dlg.Started(); }));
    input.Tap(XK_Escape);
    EXPECT_TRUE(xtest::Await([&] { return !dlg.IsAlive(); }));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

} // namespace
