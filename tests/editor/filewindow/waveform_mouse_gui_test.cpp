// Under X (xvfb-run): a pointer drag moved through the X test extension
// across the main view of a file window over a sox-made tone selects the
// audio between the snapped samples of the two columns.

#include "editor/filewindow/waveform_items.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_point.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "tests/editor/filewindow/file_window_gui_fixture.h"
#include "tests/input_handled.h"

#include <string>
#include <vector>

namespace {

using WaveformMouseGui = FileWindowGuiFixture;

TEST_F(WaveformMouseGui, ADragFromAQuarterToThreeQuartersSelectsTheSnappedSamplesOfThoseColumns)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string wav = root_ + "/tone.wav";
    // -D: sox dithers the 16-bit output with fresh noise on every run, which
    // moves the quiet places the snap looks for from run to run.
    ASSERT_EQ(system(("sox -V1 -D -n -r 44100 -c 1 -b 16 '" + wav + "' synth 10 sine 440 vol 0.8").c_str()),
              0)
        << "sox is missing";
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    ASSERT_EQ(source->GetLength(), 441000);
    std::vector<float> samples(441000);
    source->Seek(0);
    source->Read(samples.data(), 441000);
    LCutListAudio take;
    source->Seek(0);
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);

    ShowFileWindow(wav, &take, "Drag", 820, 460);
    Settle();
    KRWaveformView& v = window->mainView;
    GtkWidget* area = platform::gtk::ControlWidget(v.view.get());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area); }));
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    ASSERT_EQ(v.visibleLength, 441000);

    const int W = v.width, y = v.height / 2;
    const int from = W / 4, to = 3 * W / 4;
    input.MoveTo(ox + from, oy + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is there before the press";
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return v.IsDraggingSelection(); }));
    // The column the view was told of (the X server may round a pixel).
    const int pressed = v.lastPointerColumn;
    EXPECT_LE(std::abs(pressed - from), 1);
    const LSoundTime anchor = v.selection.start;
    // Each motion reaches the view before the next goes.
    for (int x = from + 10; x <= to; x += 10) {
        input.MoveTo(ox + std::min(x, to), oy + y);
        ASSERT_TRUE(xtest::Await([&] { return std::abs(v.lastPointerColumn - std::min(x, to)) <= 1; }))
            << "the view never saw the pointer at column " << x << " (it has " << v.lastPointerColumn << ")";
    }
    input.MoveTo(ox + to, oy + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is there before the release";
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !v.IsDraggingSelection(); }));
    // The release's column is recorded and the selection it made told to the document.
    ASSERT_TRUE(xtest::AwaitInputHandled());
    EXPECT_TRUE(xtest::Await([&] {
        return window->Document()->selectionEnd == v.selection.end && platform::RunLoop::PendingPosts() == 0;
    })) << "the document never took the view's selection";
    const int released = v.lastPointerColumn;
    EXPECT_LE(std::abs(released - to), 1);

    // Each end: a good place to cut within a column's samples either side,
    // an upward zero crossing of the tone.
    const LSoundTime spp = RoundDiv(v.visibleLength, v.columnCount);
    auto snapped = [&](LSoundTime p) {
        LSoundSource over;
        CreateCutListSource(over, take);
        LSoundTime out = 0;
        std::vector<LSoundTime> beats;
        take.GetBeatPositions(&beats);
        SnapToCutPoint(take, over.Get(), p, p - spp, p + spp, beats, &out);
        EXPECT_LE(std::llabs(out - p), spp);
        EXPECT_TRUE(out > 0 && samples[size_t(out)] > 0 && samples[size_t(out - 1)] <= 0) << out;
        return out;
    };
    // The press snaps the pressed column's sample; the release snaps both
    // ends again, and a second snap may move the start by a tone period
    // (its window is centred on the already snapped place).
    EXPECT_EQ(anchor, snapped(v.ColumnToSample(pressed)));
    const LSoundTime start = snapped(anchor), end = snapped(v.ColumnToSample(released));
    const KREditDocument& d = *window->Document();
    EXPECT_EQ(d.selectionStart, start);
    EXPECT_EQ(d.selectionEnd, end);
    EXPECT_EQ(v.selection.start, start);
    EXPECT_EQ(v.selection.end, end);
    EXPECT_EQ(d.cursor, end);

    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the selection was never drawn";
    const std::string shot = testfonts::SnapshotPath("waveform_mouse_drag.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image && !image->Representations().empty());
    const platform::Raster& raster = *image->Representations()[0].raster;
    // The selected wave's colour lies between the two columns only.
    auto selectedIn = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int row = 0; row < v.height; ++row) {
                uint8_t rgba[4];
                raster.ReadPixel(ox + x, oy + row, rgba);
                n += rgba[0] == 233 && rgba[1] == 252 && rgba[2] == 250;
            }
        return n;
    };
    EXPECT_GT(selectedIn(from + 2, to - 2), (to - from) * v.height / 4);
    EXPECT_EQ(selectedIn(0, from - 2), 0);
    EXPECT_EQ(selectedIn(to + 2, W), 0);
}

struct MenuHooks : WaveformOverlayHooks
{
    int menus = 0;
    void OnContextMenu(KRWaveformView&, int32_t, int32_t, bool press) override { menus += press; }
};

TEST_F(WaveformMouseGui, ACtrlClickIsALeftClickAndTheRightButtonAsksForTheMenu)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    LCutListAudio take;
    MakeTake(88200, &take);
    ShowFileWindow(root_ + "/take.wav", &take, "Ctrl click", 820, 460);
    Settle();
    KRWaveformView& v = window->mainView;
    MenuHooks hooks;
    v.overlayHooks = &hooks;
    GtkWidget* area = platform::gtk::ControlWidget(v.view.get());
    ASSERT_NE(area, nullptr);
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    const int x = v.width / 2, y = v.height / 2;
    const unsigned control = input.Keycode(0xffe3 /* Control_L */);
    input.MoveTo(ox + x, oy + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is there before the press";
    input.KeycodeEvent(control, true);
    input.Button(1, true);
    EXPECT_TRUE(xtest::Await([&] { return v.IsDraggingSelection(); }))
        << "Ctrl is Command: still a left press";
    input.Button(1, false);
    input.KeycodeEvent(control, false);
    ASSERT_TRUE(xtest::Await([&] { return !v.IsDraggingSelection(); }));
    // All the click made has been handled: a menu it asked for would be counted.
    ASSERT_TRUE(xtest::AwaitInputHandled());
    ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
    EXPECT_EQ(hooks.menus, 0);
    EXPECT_NEAR(double(window->Document()->cursor), double(v.ColumnToSample(x)),
                double(RoundDiv(v.visibleLength, v.columnCount)) * 2);
    input.Button(3, true);
    input.Button(3, false);
    EXPECT_TRUE(xtest::Await([&] { return hooks.menus == 1; }));
    v.overlayHooks = nullptr;
}

} // namespace
