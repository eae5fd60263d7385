/*
 * Drives an effect preview view through a full generation: a worker thread has it reduce a sound
 * to one peak per pixel column while the test thread steps the run loop that handles what gets
 * posted. The fixture's helpers share one window, one view and one image buffer, and Open has to
 * come before Generate and Paint because it creates the view they use. The test sound rises in
 * steps with peaks that can be worked out by hand, so columns, progress, pixels and posted frames
 * are compared with exact numbers. Cancelling at a chosen column count gives a repeatable
 * half-finished state.
 */
#include "core/threads/thread.h"
#include "platform/runloop/run_loop.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "toolkit/window/base/command_routing.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;
constexpr int kId = 10001;
constexpr int kW = 441, kH = 100;

// Notes each call and then forwards it to the base class, so the view behaves as usual while a
// test reads what it asked for.
struct RecordingPreview : KREffectPreviewView
{
    void InvalidateColumns(int x, int columns) override
    {
        invalidated.push_back({x, columns});
        KREffectPreviewView::InvalidateColumns(x, columns);
    }
    void PostToOwner(uint32_t message, int64_t p1, int64_t p2) override
    {
        posted.push_back({int64_t(message), p1, p2});
        KREffectPreviewView::PostToOwner(message, p1, p2);
    }
    // First column and number of columns of each request, in call order.
    std::vector<std::pair<int, int>> invalidated;
    std::vector<std::array<int64_t, 3>> posted;
};

// The preview worker: its own task context, optionally cancelling itself once the
// view has a number of columns.
struct PreviewWorker : LThread
{
    PreviewWorker(KREffectPreviewView* view, LSoundSource sound, int cancelAt = -1)
        : view(view), sound(std::move(sound)), cancelAt(cancelAt)
    {
    }
    // Stops the thread while view, sound and cancelAt still exist. Run and IsCancelled use them,
    // and a base class destructor would run only after they are gone.
    ~PreviewWorker() override { StopAndWait(); }
    bool IsCancelled() override
    {
        // A negative cancelAt switches the second condition off. Otherwise the stop depends on the
        // column count and not on timing, so a cancelled run ends at the same column whenever it
        // is repeated.
        return LThread::IsCancelled() || (cancelAt >= 0 && view->ColumnsDone() >= cancelAt);
    }
    void Run() override
    {
        view->GeneratePreview(sound, this);
        // Set last, so true means that GeneratePreview has returned. Generate polls it from the
        // test thread, which is why it is atomic.
        finished = true;
    }
    KREffectPreviewView* view;
    LSoundSource sound;
    int cancelAt;
    std::atomic<bool> finished{false};
};

// Column c of `columns` (100 frames each) swings between -(c + 1)/441 and +(c + 1)/441.
LSoundSource Staircase(int columns, int perColumn = 100)
{
    std::vector<float> samples(size_t(columns) * perColumn);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The integer division gives the column: with 100 samples each, samples 0 to 99 get 1/441,
        // and sample 44099 gets 441/441 = 1.
        const double a = double(i / size_t(perColumn) + 1) / 441.0;
        samples[i] = float(i % 2 ? -a : a);
    }
    return LSoundSource(new TestBufferSource(44100, 1, samples));
}

// Peak of column c in a view of height 100: the amplitude times 100 / 2, truncated.
int ExpectedPeak(int c)
{
    // Column 0 gives 50/441 = 0.11, so 0; column 220 gives 11050/441 = 25.06, so 25; column 440
    // gives exactly 50.
    return int(std::floor((c + 1) * 50 / 441.0));
}

class EffectPreview : public ToolkitUi
{
protected:
    void Open(int w = kW)
    {
        preview = std::make_unique<RecordingPreview>();
        win.Open({100, 100, 600, 300});
        AddPaintControlHost(&win, kId);
        preview->Create(&win, kId);
        ASSERT_TRUE(preview->view);
        // The rectangle has to be set before the view is told to take its size from it; the number
        // of columns follows from that width.
        win.PlaceSubview(preview->view.get(), 0, 0, w, kH);
        preview->UpdateSizeFromView();
        preview->OnSize();
        ASSERT_EQ(preview->width, w);
    }
    void TearDown() override
    {
        // The variant picker is not part of one view, so an override left by a test would reach
        // the next one.
        SetPreviewFeatureVariantTest(nullptr);
        // The view is detached and destroyed before its window. Both checks are needed because a
        // test can end before Open has made either.
        if (preview)
            preview->Detach();
        preview.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Runs a generation on a worker and lets the main loop hand over what it posts.
    void Generate(LSoundSource sound, int cancelAt = -1)
    {
        PreviewWorker worker(preview.get(), std::move(sound), cancelAt);
        worker.Start(kThreadPriorityNormal);
        // Stepping the loop here delivers posts while the worker is still running, and each pass
        // samples the progress for the check that it never falls.
        while (!worker.finished.load()) {
            progressSeen.push_back(preview->Progress());
            platform::RunLoop::Step(false);
        }
        // Wait first, drain second: once the thread has ended it can post nothing more, so the
        // loop below leaves none of its posts behind.
        worker.StopAndWait();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    void Paint()
    {
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = preview->width;
        f.height = kH;
        ASSERT_TRUE(shot.Create(f));
        LImageBufferDirectPaintContext paint(&shot);
        paint.area = {0, 0, double(f.width), double(kH)};
        preview->Paint(paint);
    }
    Rgb At(int x, int y) const
    {
        // Rows lie rowStride bytes apart, which need not equal width x 4. Pixels are stored as
        // blue, green, red, alpha, so the bytes are turned round for Rgb.
        const uint8_t* p = shot.Pixels() + y * shot.format.rowStride + x * 4;
        return {p[2], p[1], p[0]};
    }

    RecordingWindow win;
    std::unique_ptr<RecordingPreview> preview;
    // Not cleared between generations, so the values are in rising order only within a single
    // Generate.
    std::vector<int> progressSeen;
    LImageBuffer shot;
};

TEST_F(EffectPreview, AWorkerMakesOnePeakPerColumnOfAHundredFrames)
{
    Open();
    EXPECT_EQ(preview->FramesPerPixel(), 1.0);
    Generate(Staircase(441));
    EXPECT_EQ(preview->FramesPerPixel(), 100.0);
    ASSERT_EQ(preview->ColumnsDone(), 441);
    const std::vector<uint16_t> peaks = preview->Peaks();
    for (int c = 0; c < 441; ++c)
        ASSERT_EQ(peaks[size_t(c)], ExpectedPeak(c)) << c;
    // Progress goes by the index of the last finished column, so a complete preview stands at 99
    // and not 100: 44000 / 441 = 99.77, truncated.
    EXPECT_EQ(preview->Progress(), 99) << "440 x 100 / 441";
    for (size_t i = 1; i < progressSeen.size(); ++i)
        EXPECT_LE(progressSeen[i - 1], progressSeen[i]);
    EXPECT_FALSE(preview->IsGenerating());
    EXPECT_TRUE(preview->RedrawArmed()) << "the 0.3 s redraw timer was set";

    // Painted: column 440 reaches 50 pixels each side of the middle, column 0 none.
    Paint();
    const Rgb wave{41, 181, 163};
    // One row short of the full peak, because 50 + 50 = 100 would lie below the last row, 99.
    EXPECT_EQ(At(440, 50 - 49), wave);
    EXPECT_EQ(At(440, 50 + 49), wave);
    // The peak is 25 here, so row 25 has the wave colour and row 24 does not.
    EXPECT_EQ(At(220, 50 - ExpectedPeak(220)), wave);
    EXPECT_NE(At(220, 50 - ExpectedPeak(220) - 1), wave) << "nothing above the column's peak";
    EXPECT_EQ(At(0, 50), Rgb({240, 240, 240})) << "the play line at column 0";
    // The peak of column 100 is 11, so the wave covers this row too; the centre line must be
    // painted over it.
    EXPECT_EQ(At(100, 50), Rgb({34, 177, 159})) << "the centre line";
    EXPECT_EQ(preview->CaptionText(), "");
}

TEST_F(EffectPreview, PlayLineKeepsItsColumnAndMovesInsideAColumnRepaintNothing)
{
    Open();
    Generate(Staircase(441));
    // Drops what the generation itself invalidated, leaving only the requests of the play line.
    preview->invalidated.clear();
    preview->SetPlayPosition(5000);
    // Frame 5000 is column 50 at 100 frames each. One range covers the old column 0 and the new
    // one, hence 51 columns.
    EXPECT_EQ(preview->invalidated, (std::vector<std::pair<int, int>>{{0, 51}}));
    preview->invalidated.clear();
    preview->SetPlayPosition(5099);
    EXPECT_TRUE(preview->invalidated.empty()) << "still column 50";
    preview->SetPlayPosition(4900);
    EXPECT_EQ(preview->invalidated, (std::vector<std::pair<int, int>>{{49, 2}}));

    // Twice the length: 200 frames a column, and the line stays in column 49.
    Generate(Staircase(441, 200));
    EXPECT_EQ(preview->FramesPerPixel(), 200.0);
    // The column is kept, not the frame: 4900 at the old scale becomes 9800 at the new one.
    EXPECT_EQ(preview->PlayPosition(), 49 * 200);
}

TEST_F(EffectPreview, CancellingKeepsTheColumnsDoneAndADisabledViewIgnoresTheRequest)
{
    Open();
    Generate(Staircase(441), 100);
    ASSERT_EQ(preview->ColumnsDone(), 100) << "stopped after the column that made it 100";
    const std::vector<uint16_t> peaks = preview->Peaks();
    for (int c = 0; c < 100; ++c)
        ASSERT_EQ(peaks[size_t(c)], ExpectedPeak(c)) << c;
    // The last finished column has index 99, and 9900 / 441 = 22.4 is truncated.
    EXPECT_EQ(preview->Progress(), 22) << "99 x 100 / 441";
    EXPECT_TRUE(preview->IsGenerating()) << "left for the generation that replaces it";
    EXPECT_EQ(preview->CaptionText(), "Generating Preview (22%)");

    int deleted = 0;
    LSoundSource other(new TestBufferSource(44100, 1, std::vector<float>(1000, 0.5f), kPeakBoundUnknown, &deleted));
    preview->SetGenerationEnabled(false);
    Generate(other);
    EXPECT_EQ(preview->ColumnsDone(), 100) << "nothing replaced";
    EXPECT_EQ(preview->FramesPerPixel(), 100.0);
    // The worker's copy went away with Generate, so this is the last reference unless the view
    // kept one.
    other.Release();
    EXPECT_EQ(deleted, 1) << "the view kept no reference to the sound it ignored";
}

TEST_F(EffectPreview, ClicksPostTheFrameOnlyWhenColumnsAreReady)
{
    Open();
    preview->OnLButtonDown(10, 10);
    EXPECT_TRUE(preview->posted.empty()) << "no columns yet";
    // Column 10 already has its peak after this cancelled run, so the click below is refused for
    // the generating state alone.
    Generate(Staircase(441), 100);
    ASSERT_TRUE(preview->IsGenerating());
    preview->OnLButtonDown(10, 10);
    EXPECT_TRUE(preview->posted.empty()) << "nothing while generating";
    Generate(Staircase(441));
    preview->OnLButtonDown(37, 10);
    ASSERT_EQ(preview->posted.size(), 1u);
    // Column 37 x 100 frames per column gives frame 3700.
    EXPECT_EQ(preview->posted[0], (std::array<int64_t, 3>{1, 0, 3700}));
}

TEST_F(EffectPreview, AZeroWidthMakesNoColumnsAndTheFeatureFlagPicksTheColours)
{
    Open(0);
    Generate(Staircase(441));
    EXPECT_EQ(preview->ColumnsDone(), 0);
    EXPECT_FALSE(preview->IsGenerating());
    EXPECT_EQ(preview->FramesPerPixel(), 1.0) << "no scale from a width of 0";

    SetPreviewFeatureVariantTest([](const char* code) { return std::string(code) == "FPJf"; });
    // The colour is read right after construction, so the picker must be installed before the view
    // is made.
    RecordingPreview flagged;
    // Channels hold more than 8 bits; the shift leaves the upper part for comparison with a 0 to
    // 255 value.
    EXPECT_EQ(flagged.waveColour.red >> 8, 140);
    EXPECT_EQ(flagged.waveColour.green >> 8, 180);
    EXPECT_EQ(flagged.waveColour.blue >> 8, 255);
    SetPreviewFeatureVariantTest([](const char*) { return false; });
    RecordingPreview plain;
    EXPECT_EQ(plain.waveColour.red >> 8, 41);
}

TEST_F(EffectPreview, TheCaptionGoesAtTheFirstClearAndTheTimerRepaintsOnlyWhileGenerating)
{
    Open();
    preview->SetCaption("Press Preview");
    EXPECT_EQ(preview->CaptionText(), "Press Preview");
    preview->ClearCaption();
    EXPECT_EQ(preview->CaptionText(), "");
    preview->SetCaption("Again");
    preview->ClearCaption();
    EXPECT_EQ(preview->CaptionText(), "Again") << "only the first clear empties it";

    Generate(Staircase(441), 100); // left generating
    // Calls the timer's handler directly instead of waiting for it to fire.
    KREffectPreviewView::OnRedrawTimer(preview.get());
    EXPECT_TRUE(preview->RedrawArmed()) << "re-armed while generating";
    Generate(Staircase(441));
    KREffectPreviewView::OnRedrawTimer(preview.get());
    EXPECT_FALSE(preview->RedrawArmed()) << "idle once done";
}

} // namespace
