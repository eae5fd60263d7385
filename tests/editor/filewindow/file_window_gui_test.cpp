// Under X (xvfb-run): a file window over a sox-made file inside a plain host
// window lays out its views and controls and paints its waveform.

#include "editor/filewindow/file_window.h"

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A top-level window of the toolkit (it has a window manager, which
// embedded panes need).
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

class FileWindowGui : public DocumentFixture
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        DocumentFixture::SetUp();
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

TEST_F(FileWindowGui, AFileWindowLaysOutAndPaintsItsViews)
{
    // Two seconds of a 3 Hz sine at half scale: a few visible swells.
    std::vector<int16_t> samples(88200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16384 * std::sin(2 * M_PI * 3.0 * double(i) / 44100.0));
    LCutListAudio take;
    MakeTakeFromSamples(samples, 1, &take, "sine");
    host.Make(820, 520);
    host.nsWindow->SetTitle("File window");
    window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/sine.wav").c_str(), &take);
    window->AttachToParent(&host);
    window->SetRect(0, 0, 820, 520);
    window->Create();
    window->isOpen = true;
    window->SetRect(0, 0, 820, 520);
    window->SetSelection({22050, 44100, 0, 0, 0}, kSourceOther);
    plat::gtk::Sync();
    xtest::RunFor(300);

    const FileWindowLayout& layout = window->lastLayout;
    EXPECT_GT(layout.mainView.h, layout.overview.h);
    EXPECT_EQ(window->mainView.columnCount, layout.mainView.w - 1);
    EXPECT_EQ(window->overviewView.visibleLength, 88200);
    std::string shot = testfonts::SnapshotPath("file_window_gui.png");
    ASSERT_TRUE(plat::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image && !image->Representations().empty());
    const auto& raster = image->Representations()[0].raster;
    // The waveform's green shows in the two views.
    int green = 0;
    for (int y = 0; y < raster->Height(); y += 2)
        for (int x = 0; x < raster->Width(); x += 2) {
            uint8_t rgba[4];
            raster->ReadPixel(x, y, rgba);
            if (rgba[1] > 150 && rgba[0] < 140 && rgba[2] < 160)
                ++green;
        }
    EXPECT_GT(green, 2000);
}

} // namespace
