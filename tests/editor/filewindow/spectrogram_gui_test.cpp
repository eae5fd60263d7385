// Under X (xvfb-run): a file window over a sox-made rising tone with its
// spectrogram panel shown; the spectrum cache is built by the panel's job,
// the picture by its render thread, and a screenshot goes to the build folder.

#include "audio/storage/cache_streams.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "tests/editor/filewindow/file_window_gui_fixture.h"

#include <set>
#include <string>

namespace {

using SpectrogramGui = FileWindowGuiFixture;

} // namespace

TEST_F(SpectrogramGui, ARisingToneDrawsAWarmLineInThePanel)
{
    const std::string wav = root_ + "/rise.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + wav + "' synth 4 sine 300-12000 vol 0.8").c_str()),
              0)
        << "sox is missing";
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio take;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);
    ShowFileWindow(wav, &take, "Spectrogram", 820, 560);
    window->ruler.OnCommand(kViewSpectrogramLinear, 0);
    ASSERT_TRUE(window->spectrogramShown);
    window->SetCursorPosition(88200, kSourceOther);
    platform::gtk::Sync();

    uint32_t palette[256];
    BuildSpectrogramPalette(palette);
    std::set<uint32_t> warm; // orange to yellow: nothing else in the window uses them
    for (int i = 190; i < 256; ++i)
        warm.insert(palette[i] & 0xFFFFFF);
    const std::string shot = testfonts::SnapshotPath("spectrogram_gui.png");
    int warmPixels = 0, black = 0, red = 0;
    auto painted = [&] {
        if (!platform::gtk::SaveScreenshot(shot.c_str()))
            return false;
        auto image = platform::Image::FromFile(shot);
        if (!image || image->Representations().empty())
            return false;
        const platform::Raster& raster = *image->Representations()[0].raster;
        warmPixels = black = red = 0;
        for (int y = 0; y < raster.Height(); ++y)
            for (int x = 0; x < raster.Width(); ++x) {
                uint8_t rgba[4];
                raster.ReadPixel(x, y, rgba);
                const uint32_t rgb = (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
                warmPixels += warm.count(rgb) != 0;
                black += rgb == 0;
                red += rgba[0] > 120 && rgba[1] < 40 && rgba[2] < 40; // the line blends into the black
            }
        // The tone's line crosses the whole panel: at least a pixel in every column.
        return warmPixels > window->spectrogram.width;
    };
    EXPECT_TRUE(xtest::Await(painted)) << warmPixels;
    // Mostly the quiet first colour around the line, and the red cursor line.
    EXPECT_GT(black, window->spectrogram.width * window->spectrogram.height / 2);
    EXPECT_GE(red, window->spectrogram.height / 2);
}
