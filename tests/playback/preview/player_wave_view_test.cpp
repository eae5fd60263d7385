// The preview player's waveform strip: level bytes per column from the
// sound's peaks on the view's worker, whole-column scrolls that compute only
// the new columns, and the main-thread side (clicks, play-line redraws).

#include "playback/preview/player_wave_view.h"

#include "core/threads/main_thread_handoff.h"
#include "platform/runloop/run_loop.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

namespace {

// The view tests share one pattern: Make places a paint control and creates a view on it, SetSound
// hands over a sound, SetRequest names the stretch and the play position, and WaitFor serves the
// main thread until the view reports the result. The sound is a staircase whose peak grows from
// column to column, so levels computed for the wrong place show up. RecordingView keeps the view's
// redraws and messages in lists instead of passing them on. Views in the same window take
// successive ids from this one.
constexpr int32_t kId = 4100;
constexpr int kPerColumn = 100;

// Column c swings between -(c + 1)/400 and +(c + 1)/400.
LSoundSource Staircase(int columns)
{
    // One channel, with a hundred frames to a step.
    std::vector<float> samples(size_t(columns) * kPerColumn);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The integer division picks the column: frame 250 is in column 2 and gets 3 / 400 =
        // 0.0075. Neighbours differ by about 0.64 of a level and may share a byte, but a shift
        // shows over a hundred columns.
        const double a = double(i / size_t(kPerColumn) + 1) / 400.0;
        samples[i] = float(i % 2 ? -a : a);
    }
    return LSoundSource(new TestBufferSource(44100, 1, samples));
}

// Level of staircase column c: the peak times 255, truncated.
int Expected(int c)
{
    // Goes through float first because the samples are stored that way; otherwise a value near a
    // whole number could truncate differently. Column 99 has the peak 0.25, and 63.75 becomes 63.
    return int(std::floor(double(float(double(c + 1) / 400.0)) * 255.0));
}

struct RecordingView : PlayerWaveView
{
    using PlayerWaveView::PlayerWaveView;
    // First column and number of columns of each redraw asked for, in order.
    std::vector<std::pair<int, int>> invalidated;
    // Message and its two values, in the order they were posted.
    std::vector<std::tuple<uint32_t, int64_t, int64_t>> posted;
    void InvalidateColumns(int x, int n) override { invalidated.push_back({x, n}); }
    void PostToOwner(uint32_t m, int64_t a, int64_t b) override { posted.push_back({m, a, b}); }
    void Notify() { OnNotify(); }
};

class PlayerWaveViewTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 800, 300});
    }
    // The views were created on this window, so they go before it does.
    void TearDown() override
    {
        views.clear();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // The control gets its width before Create, since the view's column count is taken from it.
    // The view belongs to the fixture, and the returned pointer stays valid when more are made,
    // because the list holds pointers and not the views themselves.
    RecordingView* Make(int32_t id, int w, uint32_t capacity = 4096)
    {
        AddPaintControlHost(&win, id);
        views.push_back(std::make_unique<RecordingView>(capacity));
        RecordingView* v = views.back().get();
        win.PlaceSubview(LControl::Find(win.view.get(), id), 0, 0, w, 60);
        v->Create(&win, id);
        return v;
    }
    // Gives up after 4000 turns of a millisecond or more, then asks done one last time.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 4000 && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(1000);
        }
        return done();
    }
    RecordingWindow win;
    // Declared after win and so destroyed before it, even without TearDown.
    std::vector<std::unique_ptr<RecordingView>> views;
};

TEST(PlayerWaveViewLevels, SegmentsAndLevelBytes)
{
    // The rows fit a half height of level * height / 512, cut to a whole number, around the middle
    // line. For level 3 and height 171 that is 1, so 85 becomes 84 to 87; for level 2 it is 0,
    // leaving 85 to 86. Even silence keeps a line, with bottom one past top.
    struct SegmentCase
    {
        uint8_t level;
        int height, top, bottom;
    } segments[] = {
        {255, 100, 1, 100}, {128, 100, 25, 76}, {0, 100, 50, 51},
        {1, 600, 299, 302}, {3, 171, 84, 87},   {2, 171, 85, 86},
    };
    for (const SegmentCase& c : segments) {
        PlayerWaveView::Segment s = PlayerWaveView::ColumnSegment(c.level, c.height);
        EXPECT_EQ(s.top, c.top) << int(c.level) << " " << c.height;
        EXPECT_EQ(s.bottom, c.bottom) << int(c.level) << " " << c.height;
    }
    // The peak times 255 is truncated and held at 255: 0.0039 gives 0.99 and so 0, 0.004 gives
    // 1.02 and so 1, and 1.5 stays at the top.
    struct LevelCase
    {
        float peak;
        int level;
    } levels[] = {{0.0f, 0}, {0.5f, 127}, {0.999f, 254}, {1.0f, 255}, {1.5f, 255}, {0.0039f, 0}, {0.004f, 1}};
    for (const LevelCase& c : levels)
        EXPECT_EQ(PlayerWaveView::LevelOf(c.peak), c.level) << c.peak;
}

TEST_F(PlayerWaveViewTest, WidthIsOneAtLeastAndTheCapacityAtMost)
{
    struct Case
    {
        int width, columns;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {300, 300}, {700, 512}};
    int32_t id = kId;
    for (const Case& c : cases) {
        // Earlier views stay in the window until TearDown, so each needs its own id. The capacity
        // of 512 is what limits the 700 wide case.
        RecordingView* v = Make(id++, c.width, 512);
        EXPECT_EQ(v->ColumnCount(), c.columns) << c.width;
    }
}

TEST_F(PlayerWaveViewTest, ScrollsComputeOnlyTheNewColumnsAndALengthChangeAll)
{
    RecordingView* v = Make(kId, 100);
    v->SetSound(Staircase(300));
    // The steps build on each other: newColumns counts against what the step before left. Moving
    // from column 0 to 10 keeps columns 10 to 99 and computes 100 to 109; moving back to 5
    // computes 5 to 9. A new length changes the frames per column, so no old level can be kept.
    struct Step
    {
        int64_t start, length;
        uint64_t newColumns;
        int firstColumnShown; // staircase column at view column 0
        int framesPerColumn;
    } steps[] = {
        {0, 100 * kPerColumn, 100, 0, kPerColumn},
        {10 * kPerColumn, 100 * kPerColumn, 10, 10, kPerColumn},    // ten columns on
        {5 * kPerColumn, 100 * kPerColumn, 5, 5, kPerColumn},       // five back
        {5 * kPerColumn, 200 * kPerColumn, 100, 5, 2 * kPerColumn}, // twice as long: all
    };
    // ColumnsComputed grows over the view's whole life, so each step is measured from the previous
    // total.
    uint64_t computed = 0;
    for (const Step& s : steps) {
        v->SetRequest(s.start, s.length, s.start);
        // Start and scale alone do not prove that the columns are done, so the count is awaited
        // too. It may overshoot here; the exact comparison comes after the pause.
        ASSERT_TRUE(WaitFor([&] {
            return v->ComputedStart() == s.start && v->FramesPerColumn() == double(s.framesPerColumn) &&
                   v->ColumnsComputed() >= computed + s.newColumns;
        })) << s.start
            << " " << s.length;
        usleep(200000); // nothing more is coming
        EXPECT_EQ(v->ColumnsComputed() - computed, s.newColumns) << s.start << " " << s.length;
        computed = v->ColumnsComputed();
        std::vector<uint8_t> levels = v->Levels();
        ASSERT_EQ(levels.size(), 100u);
        for (int c = 0; c < 100; ++c) {
            // A view column of 200 frames spans two staircase columns; the second is the louder.
            int staircase =
                s.framesPerColumn == kPerColumn ? s.firstColumnShown + c : s.firstColumnShown + 2 * c + 1;
            // In the last step view column 0 covers staircase columns 5 and 6 and shows 6; column
            // 99 shows 204, still inside the 300 that exist.
            ASSERT_EQ(int(levels[size_t(c)]), Expected(staircase)) << "column " << c << " at " << s.start;
        }
    }
}

TEST_F(PlayerWaveViewTest, ClicksPostTheFrameAndEachViewKeepsItsOwnPlayLine)
{
    RecordingView* a = Make(kId, 100);
    RecordingView* b = Make(kId + 1, 100);
    a->SetSound(Staircase(300));
    b->SetSound(Staircase(300));
    // Before the first request there is no scale to turn a column into a frame, so the click must
    // post nothing.
    a->OnLButtonDown(30, 5);
    EXPECT_TRUE(a->posted.empty()) << "no columns yet";

    // The play position is 1000 frames past the start, which is column 10 at 100 frames each. The
    // other view gets column 50, so a play line shared between them would be noticed.
    a->SetRequest(1000, 100 * kPerColumn, 1000 + 10 * kPerColumn);
    b->SetRequest(0, 100 * kPerColumn, 50 * kPerColumn);
    ASSERT_TRUE(
        WaitFor([&] { return a->PreviousPlayLineColumn() == 10 && b->PreviousPlayLineColumn() == 50; }));
    a->OnLButtonDown(30, 5);
    ASSERT_EQ(a->posted.size(), 1u);
    // Column 30 is 3000 frames into a stretch that starts at 1000, so the message carries frame
    // 4000.
    EXPECT_EQ(a->posted[0],
              std::make_tuple(kWaveViewPlayPositionMessage, int64_t(0), int64_t(1000 + 30 * kPerColumn)));

    // Drops the redraws of the first request, leaving those of the play line's move.
    a->invalidated.clear();
    a->SetRequest(1000, 100 * kPerColumn, 1000 + 12 * kPerColumn);
    ASSERT_TRUE(WaitFor([&] { return a->PreviousPlayLineColumn() == 12; }));
    ASSERT_FALSE(a->invalidated.empty());
    // Old and new line are both redrawn in one piece: from 10 to 12 inclusive is three columns.
    EXPECT_EQ(a->invalidated.back(), std::make_pair(10, 3))
        << "columns 10 to 12 of this view, not of the other";
    EXPECT_EQ(b->PreviousPlayLineColumn(), 50);
}

} // namespace
