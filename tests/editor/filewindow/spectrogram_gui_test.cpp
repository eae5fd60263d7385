// Under X (xvfb-run): a file window over a sox-made rising tone with its
// spectrogram panel shown; the spectrum cache is built by the panel's job,
// the picture by its render thread, and a screenshot goes to the build folder.

#include "editor/filewindow/file_window.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <set>
#include <string>

namespace {

struct HostWindow : LLayoutWindow
{
    void Make(int w, int h)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, plat::kStyleTitled | plat::kStyleResizable, false, nullptr));
        isOpen = true;
        nsWindow->MakeKeyAndOrderFront();
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class SpectrogramGui : public DocumentFixture
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        DocumentFixture::SetUp();
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwau");
        plat::headless::SetScreens({1920, 1080}, 1.0);
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        plat::gtk::UseDisplayScreens();
    }
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        if (host.IsAlive())
            host.DestroyWindow();
        if (plat::gtk::IsRunning()) {
            plat::gtk::Sync();
            plat::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    HostWindow host;
    std::unique_ptr<KRFileWindow> window;
};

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
    host.Make(820, 560);
    host.nsWindow->SetTitle("Spectrogram");
    window = std::make_unique<KRFileWindow>(host.view.get(), wav.c_str(), &take);
    window->AttachToParent(&host);
    window->SetRect(0, 0, 820, 560);
    window->Create();
    window->isOpen = true;
    window->SetRect(0, 0, 820, 560);
    window->ruler.OnCommand(kViewSpectrogramLinear, 0);
    ASSERT_TRUE(window->spectrogramShown);
    window->SetCursorPosition(88200, kSourceOther);
    plat::gtk::Sync();

    uint32_t palette[256];
    BuildSpectrogramPalette(palette);
    std::set<uint32_t> warm; // orange to yellow: nothing else in the window uses them
    for (int i = 190; i < 256; ++i)
        warm.insert(palette[i] & 0xFFFFFF);
    const std::string shot = testfonts::SnapshotPath("spectrogram_gui.png");
    int warmPixels = 0, black = 0, red = 0;
    auto painted = [&] {
        if (!plat::gtk::SaveScreenshot(shot.c_str()))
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
