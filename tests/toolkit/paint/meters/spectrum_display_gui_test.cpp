// Under X (xvfb-run): a band-level display and a level meter in one real
// window, fed by a feeder thread that pulls a generated stereo stream through
// the playback analyser as a player would. The main thread drains the rings on
// a timer. The stream is a 224 Hz tone, then a 2960 Hz tone: the screenshots
// show the loud bar move from band 2 to band 5 while the meter's markers ride
// above its bars.

#include "audio/stream/decibel.h"
#include "audio/stream/device_adapters.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/paint/meters/spectrum_display.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kMeterId = 9, kSpectrumId = 10;
constexpr int kSW = 158, kSH = 90;
constexpr int kHalf = 44100 * 6 / 10; // frames of each tone

class SpectrumGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        platform::gtk::UseDisplayScreens();
    }
    void TearDown() override
    {
        meter.Detach();
        spectrum.Detach();
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
    LDBDisplayHorizontal meter{false};
    LSndSpectrumDisplay spectrum{7, -90, 0};
};

std::vector<float> TwoTones()
{
    std::vector<float> out(size_t(2 * kHalf) * 2);
    for (int i = 0; i < 2 * kHalf; ++i) {
        const double hz = i < kHalf ? 224 : 2960;
        const float s = float(0.5 * std::sin(2 * M_PI * hz * i / 44100));
        out[size_t(i) * 2] = s;
        out[size_t(i) * 2 + 1] = s;
    }
    return out;
}

// Bar heights read off a screenshot: from the top, the first row of the bar's
// middle column that is neither the empty area nor the frame.
std::vector<int> BarHeights(const std::string& path, int ox, int oy)
{
    auto image = platform::Image::FromFile(path);
    std::vector<int> heights;
    if (!image)
        return heights;
    const auto& raster = image->Representations()[0].raster;
    int remaining = kSW - 3 * 6, x = 0;
    for (int b = 0; b < 7; ++b) {
        const int w = remaining / (7 - b);
        remaining -= w;
        const int mid = ox + x + w / 2;
        int h = 0;
        for (int y = 1; y < kSH - 1; ++y) {
            uint8_t p[4] = {};
            raster->ReadPixel(mid, oy + y, p);
            if (!(p[0] == 39 && p[1] == 39 && p[2] == 46)) {
                h = kSH - y;
                break;
            }
        }
        heights.push_back(h);
        x += w + 3;
    }
    return heights;
}

TEST_F(SpectrumGui, FeederThreadMovesTheLoudBarAndTheMeterShowsItsMarkers)
{
    win.Open({100, 100, 460, 200});
    win.nsWindow->SetTitle("Band levels");
    AddPaintControlHost(&win, kMeterId);
    AddPaintControlHost(&win, kSpectrumId);
    meter.Attach(&win, kMeterId);
    spectrum.Attach(&win, kSpectrumId);
    ASSERT_TRUE(meter.view && spectrum.view);
    win.PlaceSubview(meter.view.get(), 20, 20, 412, 44);
    win.PlaceSubview(spectrum.view.get(), 20, 80, kSW, kSH);
    meter.OnSize();
    spectrum.UpdateSizeFromView();
    spectrum.OnSize();
    meter.levels.count = 2;
    LSoundSource played = spectrum.CreateSource(LSoundSource(new TestBufferSource(44100, 2, TwoTones())));
    platform::gtk::Sync();
    GtkWidget* area = platform::gtk::ControlWidget(spectrum.view.get());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area); }));

    // The main thread drains the analyser every 30 ms.
    const platform::RunLoop::Id drain = platform::RunLoop::AddRepeatingTimer(30, [this] {
        spectrum.UpdateFromSource();
        return true;
    });

    // The feeder plays blocks of 1024 frames in about real time, stopping halfway until told.
    std::atomic<int> stage{0};
    std::thread feeder([&] {
        std::vector<float> block(size_t(1024) * 2);
        for (int at = 0; at < 2 * kHalf; at += 1024) {
            if (at >= kHalf && stage.load() == 0) {
                stage = 1;
                while (stage.load() != 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // fixed wait: poll step
            }
            const int n = std::min(1024, 2 * kHalf - at);
            played->Read(block.data(), n);
            const signed char left =
                LdB<signed char>::FromAmplitude(ChannelPeak(0, block.data(), n, 2)).value;
            const signed char right =
                LdB<signed char>::FromAmplitude(0.25 * ChannelPeak(1, block.data(), n, 2)).value;
            platform::RunLoop::Post([this, left, right] {
                meter.levels.levels[0] = LdB<signed char>(left);
                meter.levels.levels[1] = LdB<signed char>(right);
                meter.Redraw();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // fixed wait: paces the feeder
        }
        stage = 3;
    });

    ASSERT_TRUE(xtest::Await([&] { return stage.load() == 1; }, 10000));
    while (platform::RunLoop::PendingPosts() > 0) // the levels the feeder posted
        platform::RunLoop::Step(false);
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the display was never drawn with the low tone";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    const std::string first = testfonts::SnapshotPath("spectrum_low_tone_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(first.c_str()));
    stage = 2;
    ASSERT_TRUE(xtest::Await([&] { return stage.load() == 3; }, 10000));
    feeder.join();
    while (platform::RunLoop::PendingPosts() > 0) // the levels the feeder posted
        platform::RunLoop::Step(false);
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the display was never drawn with the high tone";
    const std::string second = testfonts::SnapshotPath("spectrum_high_tone_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(second.c_str()));
    platform::RunLoop::Cancel(drain);

    const std::vector<int> low = BarHeights(first, ox, oy);
    const std::vector<int> high = BarHeights(second, ox, oy);
    ASSERT_EQ(low.size(), 7u);
    ASSERT_EQ(high.size(), 7u);
    for (int b = 0; b < 7; ++b) {
        if (b != 2) {
            EXPECT_LT(low[size_t(b)], low[2]) << "224 Hz: band 2 the tallest, not " << b;
        }
        if (b != 5) {
            EXPECT_LT(high[size_t(b)], high[5]) << "2960 Hz: band 5 the tallest, not " << b;
        }
    }
    EXPECT_GT(high[5], low[5] + 20) << "the band-5 bar rose";
    EXPECT_LT(high[2], low[2] - 20) << "the band-2 bar fell";
    // The meter's markers: the right channel runs 12 dB under the left.
    EXPECT_GT(meter.peakBar[0], 0);
    EXPECT_GT(meter.maxPeak[0], meter.maxPeak[1]);
}

} // namespace
