// Under X (xvfb-run): a file window over a sox-made file inside a plain host
// window lays out its views and controls and paints its waveform.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "tests/editor/filewindow/file_window_gui_fixture.h"
#include "toolkit/controls/control_support.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

int CountColour(const platform::Raster& raster, int r, int g, int b)
{
    int n = 0;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) {
            uint8_t rgba[4];
            raster.ReadPixel(x, y, rgba);
            n += rgba[0] == r && rgba[1] == g && rgba[2] == b;
        }
    return n;
}

using FileWindowGui = FileWindowGuiFixture;

TEST_F(FileWindowGui, AFileWindowLaysOutAndPaintsItsViews)
{
    // Two seconds of a 3 Hz sine at half scale: a few visible swells.
    std::vector<int16_t> samples(88200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16384 * std::sin(2 * M_PI * 3.0 * double(i) / 44100.0));
    LCutListAudio take;
    MakeTakeFromSamples(samples, 1, &take, "sine");
    ShowFileWindow(root_ + "/sine.wav", &take, "File window", 820, 520);
    window->SetSelection({22050, 44100, 0, 0, 0}, kSourceOther);
    Settle();

    const FileWindowLayout& layout = window->lastLayout;
    EXPECT_GT(layout.mainView.h, layout.overview.h);
    EXPECT_EQ(window->mainView.columnCount, layout.mainView.w - 1);
    EXPECT_EQ(window->overviewView.visibleLength, 88200);
    std::string shot = testfonts::SnapshotPath("file_window_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image && !image->Representations().empty());
    const auto& raster = image->Representations()[0].raster;
    // The waveform's colour shows in the two views.
    EXPECT_GT(CountColour(*raster, 34, 234, 208), 2000);
}

TEST_F(FileWindowGui, ASineShowsInTheOverviewTheMainViewAndTheRuler)
{
    const std::string wav = root_ + "/sine440.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 2 -b 16 '" + wav + "' synth 5 sine 440 vol 0.9").c_str()), 0)
        << "sox is missing";
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio take;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);
    ShowFileWindow(wav, &take, "Sine", 820, 420);
    window->SetSelection({44100, 88200, 0, 0, 0}, kSourceOther);
    Settle();
    const FileWindowLayout& layout = window->lastLayout;
    ASSERT_GT(layout.overview.h, 0);
    ASSERT_GT(layout.ruler.h, 0);
    // The main view's unselected wave (a dense 440 Hz block at 0.9 of the
    // half height) and its selected part in the default clip colours, the
    // overview's frame and the ruler's axis.
    std::string shot = testfonts::SnapshotPath("file_window_sine.png");
    int wave = 0, selected = 0, frame = 0, axis = 0;
    auto painted = [&] {
        if (!platform::gtk::SaveScreenshot(shot.c_str()))
            return false;
        auto image = platform::Image::FromFile(shot);
        if (!image || image->Representations().empty())
            return false;
        const platform::Raster& raster = *image->Representations()[0].raster;
        wave = CountColour(raster, 34, 234, 208);
        selected = CountColour(raster, 233, 252, 250);
        frame = CountColour(raster, 192, 215, 224);
        axis = CountColour(raster, 33, 34, 36);
        return wave > layout.mainView.w * layout.mainView.h / 2;
    };
    EXPECT_TRUE(xtest::Await(painted)) << wave;
    EXPECT_GT(selected, layout.mainView.h * 20);
    EXPECT_GT(frame, layout.overview.w);
    EXPECT_GT(axis, layout.ruler.w * 2);
}

TEST_F(FileWindowGui, TheDecibelButtonStoresItsChoiceAndTheMainViewDrawsTheScale)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string wav = root_ + "/quiet.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + wav + "' synth 2 sine 440 vol 0.05").c_str()), 0)
        << "sox is missing";
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio take;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);
    RemoveSettingValue(kSettingsCurrentUser, "Settings", "ShowDBLines");
    ShowFileWindow(wav, &take, "Decibels", 820, 460);
    Settle();
    platform::View* button = controls_detail::Find<platform::View>(window->ruler.view.get(), kViewDbLines);
    ASSERT_NE(button, nullptr);
    GtkWidget* widget = platform::gtk::ControlWidget(button);
    int bx = 0, by = 0;
    ASSERT_TRUE(widget && xtest::WidgetOrigin(widget, &bx, &by));
    // Its right part: the native button is wider than its place in the row,
    // so the button placed before it covers its left part.
    input.Click(bx + gtk_widget_get_allocated_width(widget) - 6, by + 6);
    auto stored = [] {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "", value);
        return std::string(value);
    };
    ASSERT_TRUE(xtest::Await([&] { return stored() == "1"; })) << "the click did not reach button 105";
    EXPECT_TRUE(window->mainView.showDbLines);
    // The dB lines' colour across the main view: each level draws two lines
    // the view's width long.
    std::string shot = testfonts::SnapshotPath("file_window_db_lines.png");
    int lines = 0;
    EXPECT_TRUE(xtest::Await([&] {
        if (!platform::gtk::SaveScreenshot(shot.c_str()))
            return false;
        auto image = platform::Image::FromFile(shot);
        if (!image || image->Representations().empty())
            return false;
        lines = CountColour(*image->Representations()[0].raster, 138, 153, 169);
        return lines > 4 * window->lastLayout.mainView.w;
    })) << lines;
}

} // namespace
