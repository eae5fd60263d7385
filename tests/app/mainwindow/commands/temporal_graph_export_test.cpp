// "Save TFFT as Image File" (2135) over a real temporal analysis pane: the
// PNG written is the pane's picture (decoded by ffmpeg and compared with the
// pixels the pane shows), the caption goes on only with the watermark, the
// time and frequency grid only with grid lines, and
// without a pane the not-ready notice comes instead of a save panel.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/graph_export.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/spectrogram_view.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/mdi_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens the real window and answers its alerts and file panels by itself. A test puts the target
// path in pick_ before it sends the export command, then reads the written file back with
// DecodePng.
class TemporalGraphExport : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The folder the panel proposes is noted before the panel is confirmed with pick_. An
        // empty panels_ therefore means that no panel was ever shown.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels_.push_back(panel.directory);
            panel.Confirm({pick_});
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    // The remaining work runs after the window is destroyed but before the presenters are removed.
    // Both capture this fixture and must not outlive it.
    void TearDown() override
    {
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        ShellSandbox::TearDown();
    }

    // The pane's spectrogram, found through its views.
    static KRSpectrogramView* Spectrogram(platform::View* view)
    {
        if (!view)
            return nullptr;
        // A paint control is no native view itself but sits in a host view, so two casts are
        // needed: one to the host and one to the control it carries.
        if (auto* host = dynamic_cast<LCocoaPaintControlImpl*>(view))
            if (auto* s = dynamic_cast<KRSpectrogramView*>(host->GetPaintControl()))
                return s;
        // Searches depth first and returns the first spectrogram found.
        for (const auto& child : view->Subviews())
            if (KRSpectrogramView* s = Spectrogram(child.get()))
                return s;
        return nullptr;
    }

    // The picture as RGBA bytes through ffprobe and ffmpeg; empty when it is no PNG.
    static std::vector<uint8_t> DecodePng(const std::string& path, int* width, int* height)
    {
        // The codec and the size come first, since the raw pixels carry neither. The line read has
        // the form "png,640,480".
        FILE* p = popen(("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
                         "-of csv=p=0 '" +
                         path + "' 2>/dev/null")
                            .c_str(),
                        "r");
        char line[256] = {};
        const bool read = p && fgets(line, sizeof line, p);
        if (p)
            pclose(p);
        char codec[64] = {};
        // The width of 63 leaves room for the closing zero in codec. All three values must be
        // there, and a picture in another format is rejected even if ffmpeg could decode it.
        if (!read || sscanf(line, "%63[^,],%d,%d", codec, width, height) != 3 || std::string(codec) != "png")
            return {};
        // Four bytes for each pixel: 640 by 480 makes 1228800 bytes.
        std::vector<uint8_t> rgba(size_t(*width) * size_t(*height) * 4);
        p = popen(("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba - 2>/dev/null").c_str(), "r");
        if (!p)
            return {};
        const size_t got = fread(rgba.data(), 1, rgba.size(), p);
        pclose(p);
        // A short read counts as failure, so a result that is not empty has the full size and can
        // be indexed by the width and height returned.
        return got == rgba.size() ? rgba : std::vector<uint8_t>{};
    }

    MainDialog window_;
    std::vector<std::string> alerts_, panels_;
    std::string pick_;
};

TEST_F(TemporalGraphExport, WithoutAPaneTheNoticeComesAndNothingIsSaved)
{
    // A valid path is ready, so a save panel that came up by mistake would be confirmed and show
    // in panels_.
    pick_ = folder_ + "/none.png";
    window_.OnCommand(2135, 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("Please wait for the graph to finish generating"), std::string::npos);
    EXPECT_TRUE(panels_.empty());
}

TEST_F(TemporalGraphExport, ThePngIsThePanesPictureAndTheCaptionComesWithTheWatermark)
{
    const std::string wav = folder_ + "/tone.wav";
    // The -D switch keeps sox from adding dither noise, so the file holds the plain tone.
    ASSERT_EQ(system(("sox -D -n -r 44100 -c 1 -b 16 '" + wav + "' synth 2 sine 1000 2>/dev/null").c_str()),
              0);
    ASSERT_TRUE(window_.filesFacet.OpenFile(wav.c_str()));
    GetDocumentHost(&window_)->mode = 1;
    window_.OnCommand(7005, 0);
    ASSERT_NE(window_.eventsFacet.temporalFftWindow, nullptr);
    KRSpectrogramView* spectrogram = Spectrogram(window_.eventsFacet.temporalFftWindow->view.get());
    ASSERT_NE(spectrogram, nullptr);
    // The picture is drawn by the pane's render thread: wait until it has
    // drawn and nothing new came for a quarter second.
    LImageBuffer shown;
    // Holds the number of renders seen in the previous round. A change between rounds means that a
    // new picture has come.
    uint64_t renders = 0;
    // Each round sleeps 10 ms, so 25 quiet rounds make the quarter second and 2000 rounds limit
    // the wait to about 20 seconds.
    for (int i = 0, quiet = 0; i < 2000 && quiet < 25; ++i) {
        platform::RunLoop::Step(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint64_t now = spectrogram->RendersDone();
        // The count must be above zero, because before the first picture 0 equals 0 and would pass
        // for quiet. A new render or a busy pane sets the counter back to 0, so the quiet rounds
        // have to follow one another.
        quiet = now > 0 && now == renders && spectrogram->IsIdle() ? quiet + 1 : 0;
        renders = now;
    }
    ASSERT_TRUE(spectrogram->CopyFrontPicture(&shown)) << "the pane drew nothing";
    const int width = shown.format.width, height = shown.format.height;

    // No case has both options on, so each change in the picture can be put down to one option.
    struct Case
    {
        const char* name;
        bool watermark, grid;
    } cases[] = {{"plain.png", false, false}, {"caption.png", true, false}, {"grid.png", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pick_ = folder_ + "/" + c.name;
        // The response is prepared before the command, which runs the dialog. Both boxes are set
        // in each case, so the result does not depend on how the dialog opens.
        rawdialogs::Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) {
            LButton::SetState(d.view.get(), kTfftWatermarkId, c.watermark ? 1 : 0);
            LButton::SetState(d.view.get(), kTfftGridLinesId, c.grid ? 1 : 0);
            rawdialogs::Press(d, kCmdOK);
        });
        window_.OnCommand(2135, 0);
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = DecodePng(pick_, &w, &h);
        ASSERT_FALSE(rgba.empty()) << "no PNG at " << pick_;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        // A tone's line over the background: the picture is not one colour.
        bool varied = false;
        // Compares each pixel from the second on with the first and stops at the first difference.
        // Alpha is left out.
        for (size_t i = 4; i < rgba.size() && !varied; i += 4)
            varied = rgba[i] != rgba[0] || rgba[i + 1] != rgba[1] || rgba[i + 2] != rgba[2];
        EXPECT_TRUE(varied);
        // Pixels that differ from what the pane shows (0xAARRGGBB).
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The pane packs a pixel into one number while the PNG data has separate bytes, so
                // the channels are shifted out: 0xFF102030 matches the bytes 0x10, 0x20, 0x30. In
                // a picture 100 wide, the pixel at x 2, y 1 begins at byte 408.
                const uint32_t v = spectrogram->FrontPixel(x, y);
                const uint8_t* px = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                differing +=
                    (px[0] != ((v >> 16) & 0xFF) || px[1] != ((v >> 8) & 0xFF) || px[2] != (v & 0xFF)) ? 1
                                                                                                       : 0;
            }
        // The time lines' grey and the frequency lines' brown.
        auto holds = [&](int r, int g, int b) {
            // An exact match is enough, because PNG is lossless and keeps the line colours as
            // drawn.
            for (size_t i = 0; i < rgba.size(); i += 4)
                if (rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b)
                    return true;
            return false;
        };
        // Checked both ways: the colours must be there with the grid and must be missing without
        // it, also under the caption.
        EXPECT_EQ(holds(105, 105, 105), c.grid);
        EXPECT_EQ(holds(144, 128, 112), c.grid);
        // With an option on, a lower limit is enough, as the exact number depends on the letters
        // and lines drawn. Without options not one pixel may differ.
        if (c.watermark || c.grid)
            EXPECT_GT(differing, 20) << "the caption's letters or the grid";
        else
            EXPECT_EQ(differing, 0) << "without options the PNG is the pane's picture";
    }
    EXPECT_TRUE(alerts_.empty());
    char stored[kSettingTextSize];
    // The folder of the confirmed path is remembered, and each picture was saved directly in
    // folder_.
    ReadSettingString(kSettingsCurrentUser, "Settings", "TFFTSaveFolder", "", stored);
    EXPECT_EQ(std::string(stored), folder_);
}

} // namespace
