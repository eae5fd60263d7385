// Under X: Frequency Analysis of the running main window over a sox-made
// two-tone file (1000 Hz left, 5000 Hz right). Each channel's peak shows on
// screen where the warped axis puts its tone, the read-out under the real
// pointer names the frequency, and a real click zooms; the live pane shows
// the same tones arriving at the null input; photographed into the build
// folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/document_host.h"
#include "tools/analysis/fft_live_window.h"
#include "tools/analysis/fft_window.h"

#include <X11/keysym.h>
#include <gdk/gdk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class FrequencyAnalysisGui : public LaunchedMainWindowGui
{
protected:
    FrequencyAnalysisGui() : LaunchedMainWindowGui("klangor-frequency-analysis-gui") {}
};

// The column of the topmost pixel of a colour in the panel on screen; -1 when none.
int PeakColumn(GdkPixbuf* shot, int r, int g, int b)
{
    const int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot);
    const int n = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const guchar* c = pixels + y * stride + x * n;
            if (std::abs(c[0] - r) < 8 && std::abs(c[1] - g) < 8 && std::abs(c[2] - b) < 8)
                return x;
        }
    return -1;
}

// Where the axis puts a frequency at 44100 Hz over a panel w wide, zoom 0:
// w x ln(bin / 2048 x 15 + 1) / ln 16 with bin = hz x 4096 / 44100.
int AxisX(double hz, int w)
{
    const double bin = hz * 4096 / 44100;
    return int(w * std::log(bin / 2048 * 15 + 1) / std::log(16.0) + 0.5);
}

TEST_F(FrequencyAnalysisGui, TonesPeakAtTheirFrequenciesAndThePointerReadsThem)
{
    const std::string path = root_ + "/two tones.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 3 sine 1000 sine 5000 vol 0.5").c_str()),
              0);
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    LDocumentHost* host = GetDocumentHost(window_);
    ASSERT_NE(host, nullptr);
    host->mode = 1;
    window_->OnCommand(7001, 0);
    auto* dialog = dynamic_cast<KRFFTDlg*>(window_->eventsFacet.fftWindow.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->frame, nullptr);
    ASSERT_TRUE(dialog->frame->nsWindow);
    EXPECT_EQ(dialog->frame->nsWindow->Title(), "Frequency Analysis - two tones.wav");
    EXPECT_STREQ(dialog->panel.timeLabel, "Time: 0:00:00.000");

    xtest::Input input;
    ASSERT_TRUE(input.Usable());
    GtkWidget* panel = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        return (panel = platform::gtk::ControlWidget(dialog->panel.view.get())) != nullptr;
    })) << "the graph never got its widget";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::AwaitUnderPoint(input, panel, 0.5, &ox, &oy)) << "the graph never came on screen";
    ASSERT_TRUE(xtest::WidgetOrigin(panel, &ox, &oy));
    const int w = dialog->panel.width, h = dialog->panel.height;
    ASSERT_GT(w, 300);
    ASSERT_GT(h, 200);
    // Left in the first colour, right in the second; each peak within a pixel
    // or two of its tone (the window function spreads it over a few bins).
    // The screen is read until the graph is drawn.
    int left = -1, right = -1;
    xtest::AwaitPolling([&] {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox, oy, w, h);
        if (!shot)
            return false;
        left = PeakColumn(shot, 255, 130, 130);
        right = PeakColumn(shot, 120, 185, 255);
        g_object_unref(shot);
        return std::abs(left - AxisX(1000, w)) <= 2 && std::abs(right - AxisX(5000, w)) <= 2;
    }, 10000, 50);
    EXPECT_NEAR(left, AxisX(1000, w), 2);
    EXPECT_NEAR(right, AxisX(5000, w), 2);

    // The real pointer over the 1000 Hz peak: the read-out names about 1000 Hz.
    input.MoveTo(ox + AxisX(1000, w), oy + h / 2);
    ASSERT_TRUE(xtest::Await([&] { return std::strlen(dialog->panel.frequencyText) > 0; }));
    int hz = 0;
    ASSERT_EQ(std::sscanf(dialog->panel.frequencyText, "Frequency: %d Hz", &hz), 1) << dialog->panel.frequencyText;
    EXPECT_NEAR(hz, 1000, 8) << dialog->panel.frequencyText;
    EXPECT_NE(std::strstr(dialog->panel.noteText, "Nearest Note: B5 (987.8 Hz)"), nullptr)
        << dialog->panel.noteText;
    ASSERT_TRUE(xtest::AwaitRedrawn(panel));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("frequency_analysis_gui.png").c_str()));

    // A real click on "Vertical Zoom In".
    GtkWidget* zoomIn = platform::gtk::ControlWidget(LControl::Find(dialog->view.get(), kFftVZoomInId));
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_TRUE(xtest::ClickWidget(input, zoomIn, 0.5, [&] { return dialog->panel.zoomY == 1; }, "Vertical Zoom In"));
    ASSERT_TRUE(xtest::AwaitRedrawn(panel));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("frequency_analysis_gui_zoomed.png").c_str()));
}

TEST_F(FrequencyAnalysisGui, LivePaneShowsTheTonesAtTheInputAndItsMenu)
{
    // The sox file's samples are what the null input hears, over and over.
    const std::string path = root_ + "/two tones.f32";
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -t f32 '" + path + "' synth 1 sine 1000 sine 5000 vol 0.5").c_str()),
              0);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Shared with the input thread, which may still ask after a failed check.
    auto tones = std::make_shared<std::vector<float>>(44100 * 2);
    const size_t got = fread(tones->data(), sizeof(float), tones->size(), f);
    fclose(f);
    ASSERT_EQ(got, tones->size());
    const std::vector<platform::audio::Device> devices = platform::audio::NullDevices();
    platform::audio::testing::SetDeviceTable(&devices);
    platform::audio::testing::SetInputScript(2, [tones](int64_t frame, int channel) {
        return (*tones)[size_t(frame % 44100) * 2 + size_t(channel)];
    });
    LDocumentHost* host = GetDocumentHost(window_);
    ASSERT_NE(host, nullptr);
    host->mode = 1;
    window_->OnCommand(7021, 0);
    auto* pane = dynamic_cast<KRLiveFFTDlg*>(window_->eventsFacet.liveFftWindow.get());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->frame, nullptr);
    ASSERT_TRUE(pane->frame->nsWindow);
    EXPECT_EQ(pane->frame->nsWindow->Title(), "Live Frequency Analysis - Null Input");
    // Only the graph: no zoom controls until asked.
    EXPECT_TRUE(LControl::Find(pane->view.get(), kFftHScrollId)->IsHiddenOrHasHiddenAncestor());

    xtest::Input input;
    ASSERT_TRUE(input.Usable());
    GtkWidget* panel = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        return (panel = platform::gtk::ControlWidget(pane->panel.view.get())) != nullptr;
    })) << "the graph never got its widget";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::AwaitUnderPoint(input, panel, 0.5, &ox, &oy)) << "the graph never came on screen";
    ASSERT_TRUE(xtest::WidgetOrigin(panel, &ox, &oy));
    const int w = pane->panel.width, h = pane->panel.height;
    int left = -1, right = -1;
    // New input keeps arriving: the peaks show once a block of it has.
    xtest::AwaitPolling([&] {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox, oy, w, h);
        if (!shot)
            return false;
        left = PeakColumn(shot, 255, 130, 130);
        right = PeakColumn(shot, 120, 185, 255);
        g_object_unref(shot);
        return std::abs(left - AxisX(1000, w)) <= 2 && std::abs(right - AxisX(5000, w)) <= 2;
    }, 10000, 50);
    EXPECT_NEAR(left, AxisX(1000, w), 2);
    EXPECT_NEAR(right, AxisX(5000, w), 2);
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("live_frequency_analysis_gui.png").c_str()));

    // A real right click opens the menu on the graph; "Zoom", its third
    // item, chosen with the keys shows the zoom controls.
    bool shown = false, screenshot = false, picked = false;
    auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        if (shown || !platform::gtk::IsPopupShowing())
            return true; // shown: a tick while the menu is being driven
        shown = true;
        screenshot = xtest::AwaitRedrawn(platform::gtk::PopupMenuWidget()) &&
                     platform::gtk::SaveScreenshot(testfonts::SnapshotPath("live_frequency_analysis_gui_menu.png").c_str());
        picked = xtest::PickInPoppedMenu(input, 3, "Zoom in the graph's menu");
        return false;
    });
    input.Click(ox + w / 3, oy + h / 3, 3);
    xtest::Await([&] { return shown && !platform::gtk::IsPopupShowing(); }, 8000);
    if (!shown)
        platform::RunLoop::Cancel(poll);
    ASSERT_TRUE(shown) << "the menu never showed";
    EXPECT_TRUE(screenshot);
    EXPECT_TRUE(picked);
    xtest::Await([&] { return pane->panel.zoomX == 1; }, 3000);
    EXPECT_EQ(pane->panel.zoomX, 1);
    EXPECT_TRUE(xtest::Await(
        [&] { return !LControl::Find(pane->view.get(), kFftHScrollId)->IsHiddenOrHasHiddenAncestor(); }))
        << "the zoom controls never showed";
    ASSERT_TRUE(xtest::AwaitRedrawn(panel));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("live_frequency_analysis_gui_zoomed.png").c_str()));

    platform::audio::testing::SetInputScript(2, nullptr);
    platform::audio::testing::SetDeviceTable(nullptr);
}

} // namespace
