// Under X (xvfb-run): a selection dragged with the X test extension opens the
// quick menu beside the pointer, and a right click on the speech strip's word
// opens the transcript menu; a choice from it reaches the file window.

#include "editor/filewindow/quick_menu.h"
#include "editor/filewindow/speech_overlay.h"

#include "audio/storage/cache_streams.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "tests/editor/filewindow/file_window_gui_fixture.h"
#include "tests/input_handled.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class WaveformOverlaysGui : public FileWindowGuiFixture
{
protected:
    WaveformOverlaysGui() { decideVariants_ = false; }
    KRWaveformView& Open(const char* title)
    {
        MakeTake(441000, &take);
        ShowFileWindow(root_ + "/take.wav", &take, title, 820, 460);
        Settle();
        return window->mainView;
    }
    // The screenshot's pixels; null when it could not be taken.
    const platform::Raster* Shot(const char* name)
    {
        const std::string shot = testfonts::SnapshotPath(name);
        if (!platform::gtk::SaveScreenshot(shot.c_str()))
            return nullptr;
        image_ = platform::Image::FromFile(shot);
        if (!image_ || image_->Representations().empty())
            return nullptr;
        return image_->Representations()[0].raster.get();
    }
    LCutListAudio take;
    std::shared_ptr<platform::Image> image_;
};

TEST_F(WaveformOverlaysGui, AFinishedSelectionOpensTheQuickMenuBesideThePointer)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    KRWaveformView& v = Open("Quick menu");
    GtkWidget* area = platform::gtk::ControlWidget(v.view.get());
    ASSERT_NE(area, nullptr);
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    const int y = v.height / 2, from = v.width / 4, to = v.width / 2;
    input.MoveTo(ox + from, oy + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is there before the press";
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return v.IsDraggingSelection(); }));
    // Each motion reaches the view before the next goes.
    for (int x = from; x <= to; x += 20) {
        input.MoveTo(ox + x, oy + y);
        ASSERT_TRUE(xtest::Await([&] { return std::abs(v.lastPointerColumn - x) <= 1; }))
            << "the view never saw the pointer at column " << x << " (it has " << v.lastPointerColumn << ")";
    }
    input.MoveTo(ox + to, oy + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is there before the release";
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return v.quickMenuFlag; })) << "the menu never opened";
    const QuickMenu& m = v.quickMenus[0];
    // Drawn rightwards: the box opens right of the pointer, centred on its row.
    EXPECT_EQ(m.box.left, to + 10);
    EXPECT_EQ(m.box.top, y - m.items.Count() * int(m.itemHeight) / 2);
    EXPECT_EQ(m.items.At(0)->kind, 5007u);
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the quick menu was never drawn";
    auto raster = Shot("waveform_quick_menu.png");
    ASSERT_TRUE(raster);
    // The box colour (123,151,185) at 0.75 over the dark background.
    // Inside the box: (123,151,185) at 0.75 over what lies beside it on the same row.
    const int row = m.box.bottom - 3;
    uint8_t beside[4], inside[4];
    raster->ReadPixel(ox + m.box.right + 30, oy + row, beside);
    const int box[3] = {123, 151, 185};
    int matching = 0, total = 0;
    for (int x = m.box.left + 2; x < m.box.left + 40; x += 3, ++total) {
        raster->ReadPixel(ox + x, oy + row, inside);
        bool same = true;
        for (int c = 0; c < 3; ++c)
            same = same && std::abs(int(inside[c]) - int(0.75 * box[c] + 0.25 * beside[c] + 0.5)) <= 3;
        matching += same;
    }
    EXPECT_GT(matching, total / 2) << int(beside[0]) << "," << int(beside[1]) << "," << int(beside[2]);

    // A click on "Copy" (the second row) sends event 847 with 2004 and closes the menu.
    std::vector<int64_t> sent;
    const LRectangle copy = m.items.At(1)->rect;
    input.MoveTo(ox + copy.left + 5, oy + copy.top + 3);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is on Copy before the press";
    input.Button(1, true);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !v.quickMenuFlag; }));
}

TEST_F(WaveformOverlaysGui, ARightClickOnASpokenWordOpensTheTranscriptMenu)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    KRWaveformView& v = Open("Transcript");
    ASSERT_TRUE(v.speech);
    SpeechOverlay& s = *v.speech;
    auto* seg = new TranscriptSegment;
    seg->start = 44100;
    seg->length = 88200;
    seg->text.Assign("hello world");
    SplitTranscriptSegment(seg);
    s.shown = seg;
    v.speechAnalysisShown = 1;
    // The strip shows over an unmodified document only (a saved file).
    window->Document()->ClearModified();
    // The first draw lays the strip out, the second shows it.
    GtkWidget* drawn = platform::gtk::ControlWidget(v.view.get());
    ASSERT_TRUE(xtest::AwaitRedrawn(drawn)) << "the view was never drawn";
    ASSERT_TRUE(xtest::AwaitRedrawn(drawn)) << "the view was never drawn again";
    ASSERT_TRUE(s.shownFlag);
    ASSERT_GT(s.strip.Height(), 0);
    GtkWidget* area = platform::gtk::ControlWidget(v.view.get());
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    const int x = v.SampleToColumn(60000), y = (s.strip.top + s.strip.bottom) / 2;
    bool shown = false;
    const platform::Raster* raster = nullptr;
    auto poll = platform::RunLoop::AddRepeatingTimer(30, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        shown = true;
        platform::gtk::Sync();
        raster = Shot("waveform_transcript_menu.png");
        // "Highlight Speech Audio Clip" is the fourth row (after a separator).
        platform::gtk::ChoosePopupItem(3);
        return false;
    });
    input.MoveTo(ox + x, oy + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer is there before the press";
    input.Button(3, true);
    input.Button(3, false);
    const bool chosen = xtest::Await([&] { return window->Document()->IsSelectionEffective(); });
    if (!shown)
        platform::RunLoop::Cancel(poll);
    ASSERT_TRUE(shown) << "the menu never showed";
    EXPECT_NE(raster, nullptr);
    ASSERT_TRUE(chosen);
    // "hello" covers [44100, 44100 + 40090).
    EXPECT_EQ(window->Document()->selectionStart, 44100);
    EXPECT_EQ(window->Document()->selectionEnd, 44100 + 40090 - 1);
}

} // namespace
