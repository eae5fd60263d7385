// Under X (xvfb-run): a level meter in a real window fed by a feeder thread
// that measures a generated stereo sine block by block; the screenshot shows
// the bars, the peak markers above a falling level and the lamp, and a real
// click (XTest) puts the red lamp out.

#include "audio/stream/decibel.h"
#include "audio/stream/device_adapters.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/meters/level_meter.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kMeterId = 9;
constexpr int kW = 412, kH = 44;

class LevelMeterGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        platform::gtk::UseDisplayScreens();
    }
    void TearDown() override
    {
        meter.Detach();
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
    xtest::Input input;
};

struct Shot
{
    std::shared_ptr<platform::Image> image;
    int dx = 0, dy = 0, scale = 1;
    bool At(int x, int y, uint8_t rgba[4]) const
    {
        const auto& raster = image->Representations()[0].raster;
        int px = (dx + x) * scale / 1, py = (dy + y) * scale / 1;
        if (px < 0 || py < 0 || px >= raster->Width() || py >= raster->Height())
            return false;
        raster->ReadPixel(px, py, rgba);
        return true;
    }
    bool Is(int x, int y, int r, int g, int b) const
    {
        uint8_t p[4] = {};
        return At(x, y, p) && p[0] == r && p[1] == g && p[2] == b;
    }
};

TEST_F(LevelMeterGui, FeederThreadMovesBarsAndMarkersAndAClickPutsTheLampOut)
{
    win.Open({100, 100, 460, 120});
    win.nsWindow->SetTitle("Level meter");
    AddPaintControlHost(&win, kMeterId);
    meter.Attach(&win, kMeterId);
    ASSERT_TRUE(meter.view);
    win.PlaceSubview(meter.view.get(), 20, 30, kW, kH);
    meter.OnSize();
    meter.clipped = true;
    meter.levels.count = 2;
    platform::gtk::Sync();
    GtkWidget* area = platform::gtk::ControlWidget(meter.view.get());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area); }));

    // The feeder: a 1 kHz stereo sine, the right channel 6 dB under the left, its
    // amplitude falling from full scale to -30 dB over 40 blocks of 10 ms.
    std::atomic<int> posted{0};
    std::thread feeder([&] {
        const int rate = 44100, block = 441;
        std::vector<float> frames(size_t(block) * 2);
        for (int b = 0; b < 40; ++b) {
            const double gain = std::pow(10.0, -30.0 * b / 39 / 20);
            for (int i = 0; i < block; ++i) {
                const double s = gain * std::sin(2 * M_PI * 1000 * double(b * block + i) / rate);
                frames[size_t(i) * 2] = float(s);
                frames[size_t(i) * 2 + 1] = float(s * 0.5);
            }
            const signed char left =
                LdB<signed char>::FromAmplitude(ChannelPeak(0, frames.data(), block, 2)).value;
            const signed char right =
                LdB<signed char>::FromAmplitude(ChannelPeak(1, frames.data(), block, 2)).value;
            platform::RunLoop::Post([this, left, right, &posted] {
                meter.levels.levels[0] = LdB<signed char>(left);
                meter.levels.levels[1] = LdB<signed char>(right);
                meter.Redraw();
                ++posted;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // fixed wait: paces the feeder
        }
    });
    ASSERT_TRUE(xtest::Await([&] { return posted.load() == 40; }));
    feeder.join();
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the meter was never drawn with the last level";

    // Paints take the level current at their time: the first comes within a few blocks.
    EXPECT_GE(meter.overallPeak.value, -4) << "the first block peaks at full scale";
    EXPECT_GE(meter.maxPeak[0], meter.PixelOf(-4));
    EXPECT_GT(meter.peakBar[0], meter.PixelOf(meter.levels.levels[0].value)) << "the marker above the bar";

    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    std::string path = testfonts::SnapshotPath("level_meter_feeder_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(path.c_str()));
    Shot shot{platform::Image::FromFile(path), ox, oy, 1};
    ASSERT_TRUE(shot.image);
    const int yb = kH / 2, w = kW - 12;
    const int sh = (kH / 2 - 3) / 2;
    // Per stripe: the bar ends at the last level; a marker (white peak hold or red held
    // maximum) stands clear above it; decay ticks move markers between paints, so they
    // are looked for, not placed.
    auto isMarker = [](const Shot& s, int x, int y) {
        return s.Is(x, y, 255, 255, 255) || s.Is(x, y, 255, 20, 37);
    };
    for (int ch = 0; ch < 2; ++ch) {
        const int y = yb + 1 + ch * (sh + 2) + sh / 2;
        const int bar = meter.PixelOf(meter.levels.levels[ch].value);
        uint8_t p[4] = {};
        ASSERT_TRUE(shot.At(bar / 2 + 1, y, p));
        EXPECT_TRUE(p[1] > 80 && p[2] < 30)
            << ch << ": green bar at its middle " << int(p[0]) << "," << int(p[1]);
        EXPECT_TRUE(shot.Is(bar + 3, y, 39, 39, 46)) << ch << ": the empty area past the bar";
        int marker = -1;
        for (int x = bar + 2; x < w && marker < 0; ++x)
            if (isMarker(shot, x, y))
                marker = x;
        EXPECT_GT(marker, bar + 20) << ch << ": a marker above the falling level";
    }
    EXPECT_LE(meter.maxPeak[1], meter.PixelOf(-6)) << "the right channel peaked 6 dB down";
    EXPECT_GE(meter.maxPeak[1], meter.PixelOf(-10));
    EXPECT_TRUE(shot.Is(w + 5, yb + 5, 255, 20, 37)) << "clipped: red lamp";
    const int y0 = yb + 1 + sh / 2;

    // A click on the bar: the held maxima and the lamp go.
    input.Click(ox + 50, oy + yb + 5);
    ASSERT_TRUE(xtest::Await([&] { return !meter.clipped; }));
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the meter was never drawn after the click";
    EXPECT_EQ(meter.maxPeak[0], 0);
    path = testfonts::SnapshotPath("level_meter_after_click_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(path.c_str()));
    Shot after{platform::Image::FromFile(path), ox, oy, 1};
    ASSERT_TRUE(after.image);
    EXPECT_TRUE(after.Is(w + 5, yb + 5, 72, 201, 108)) << "green lamp";
    EXPECT_FALSE(after.Is(w - 1, y0, 255, 20, 37)) << "no held maximum";
}

} // namespace
