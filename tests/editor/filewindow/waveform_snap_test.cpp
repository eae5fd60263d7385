// Snapping, hit tests, hover, sample drawing and the wheel of a waveform view
// without a window, over real cache files made from sox-written samples; the
// messages the view would send its file window are recorded.

#include "editor/filewindow/waveform_gestures.h"

#include "audio/storage/mp3_lossless_context.h"
#include "editor/filewindow/file_window.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Sent
{
    int32_t id;
    int64_t p1, p2;
    bool posted;
    bool operator==(const Sent& o) const
    {
        return id == o.id && p1 == o.p1 && p2 == o.p2 && posted == o.posted;
    }
};

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.id << "," << s.p1 << "," << s.p2 << (s.posted ? ",posted}" : "}");
}

struct TestView : KRWaveformView
{
    std::vector<Sent> sent;
    std::vector<std::string> texts;    // message 12's text, read during the call
    std::vector<DrawnStretch> drawn;   // message 38's points
    std::vector<float> factors;        // message 43's factor
    std::vector<LSoundTime> positions; // message 43's position
    TestView(int w, int h)
    {
        width = w;
        height = h;
        hostDux = 8;
        hostDuy = 16;
    }
    void Invalidate(int, int, int, int) override {}
    void SendViewMessage(int32_t id, int64_t p1, int64_t p2, bool posted) override
    {
        if (id == 9 || id == 12) {
            sent.push_back({id, id == 9 ? p1 : 0, 0, posted});
            if (id == 12)
                texts.push_back(reinterpret_cast<const char*>(p1));
            return;
        }
        if (id == 38)
            drawn.push_back(*reinterpret_cast<const DrawnStretch*>(p1));
        if (id == 43) {
            factors.push_back(*reinterpret_cast<const float*>(p1));
            positions.push_back(*reinterpret_cast<const LSoundTime*>(p2));
            return;
        }
        sent.push_back({id, p1, p2, posted});
    }
    void SendHostEvent(int32_t id, int64_t p1, int64_t p2) override { sent.push_back({-id, p1, p2, false}); }
};

// A sine of the given period whose upward zero crossings (the first frame
// above zero after one at or below it) come out of the samples themselves.
std::vector<int16_t> Sine(size_t frames, double period)
{
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * double(i) / period)));
    return s;
}

// The crossing nearest p within [a, b) from the sample values; the earlier
// of two equally near; p itself when there is none.
LSoundTime NearestCrossing(const std::vector<int16_t>& s, LSoundTime p, LSoundTime a, LSoundTime b)
{
    LSoundTime best = -1;
    for (LSoundTime f = std::max<LSoundTime>(a, 1); f < b && f < LSoundTime(s.size()); ++f)
        if (s[size_t(f)] > 0 && s[size_t(f - 1)] <= 0 &&
            (best < 0 || std::llabs(f - p) < std::llabs(best - p)))
            best = f;
    return best < 0 ? p : best;
}

class WaveformSnap : public DocumentFixture
{
protected:
    // 401 pixels show the range: 400 columns.
    void Show(TestView& v, const LCutListAudio& sound, LSoundTime start, LSoundTime length)
    {
        v.SetSound(sound, 0);
        v.SetViewRange(0, start, length, true);
        ASSERT_EQ(v.columnCount, 400);
        ASSERT_EQ(v.visibleLength, length);
    }
};

TEST_F(WaveformSnap, PositionsSnapToZeroCrossingsInsideTheirWindowAndNeverInTheOverview)
{
    const std::vector<int16_t> samples = Sine(441000, 1000.0);
    LCutListAudio take;
    MakeTakeFromSamples(samples, 1, &take, "sine");
    TestView v(401, 100);
    struct Case
    {
        LSoundTime visible; // samples over 400 columns
        LSoundTime p;
        bool force;
        LSoundTime window; // searched either side (0: no snap)
    } cases[] = {
        {600, 5500, false, 0},         // 2 samples per column rounds to 2: a one-sample window
        {400, 5950, false, 0},         // 1 sample per column: p itself
        {400, 5950, true, 220500},     // forced: 5 s either side
        {40000, 5950, false, 100},     // 100 samples per column: 6001 lies 51 away
        {40000, 5500, false, 100},     // the crossings 5001 and 6001 lie outside
        {40000, 5501, true, 220500},   // forced: the nearer one, 5001
        {40000, 6501, true, 220500},   // equally near 6001 and 7001: the earlier
        {400000, 300000, false, 1000}, // 1000 per column
    };
    for (const Case& c : cases) {
        Show(v, take, 0, c.visible);
        const LSoundTime want =
            c.window == 0 ? c.p : NearestCrossing(samples, c.p, c.p - c.window, c.p + c.window);
        EXPECT_EQ(v.SnapPosition(c.p, c.force, false), want) << c.visible << " " << c.p << " " << c.force;
    }
    EXPECT_EQ(v.SnapPosition(5950, false, false), 6001);
    v.overview = true;
    EXPECT_EQ(v.SnapPosition(5950, true, false), 5950);
    EXPECT_EQ(v.SnapToPoint(5950, true), 5950);
    EXPECT_EQ(v.SnapToPointBack(5950, true), 5950);
    EXPECT_EQ(v.FindSnapPoint(5950, 0, 10000, false), 5950);
}

TEST_F(WaveformSnap, AViewWithoutSegmentsSnapsToZero)
{
    TestView v(401, 100);
    v.visibleLength = 40000;
    v.columnCount = 400;
    EXPECT_EQ(v.SnapPosition(5950, false, false), 0);
    EXPECT_EQ(v.SnapPosition(5950, true, false), 0);
    // Zoomed in below two samples a column, nothing is searched.
    v.visibleLength = 400;
    EXPECT_EQ(v.SnapPosition(5950, false, false), 5950);
}

TEST_F(WaveformSnap, LosslessMp3EditingSnapsToFrameBoundaries)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    LCutListSegment segment = take.GetSegments().front();
    segment.mp3.frameSamples = 1152;
    LCutListAudio framed;
    framed.SetSingleSegment(segment, 44100, 1);
    LMP3LosslessContext context;
    context.SetLossless(true);
    TestView v(401, 100);
    v.SetSound(framed, 0);
    v.SetViewRange(0, 0, 40000, true);
    v.cutList.SetContext(&context);
    ASSERT_TRUE(v.IsLosslessOn());
    struct Case
    {
        LSoundTime p, nearest, after, atOrBefore;
    } cases[] = {
        {1152, 1152, 2304, 1152}, // on a boundary: SnapToPoint leaves it, SnapToPointBack keeps it
        {1152 + 575, 1152, 2304, 1152}, {1152 + 576, 2304, 2304, 1152}, // exactly half a frame goes up
        {1152 + 577, 2304, 2304, 1152}, {0, 0, 1152, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v.SnapPosition(c.p, false, false), c.nearest) << c.p;
        EXPECT_EQ(v.SnapToPoint(c.p, false), c.after) << c.p;
        EXPECT_EQ(v.SnapToPointBack(c.p, false), c.atOrBefore) << c.p;
    }
    // Sample edit mode searches the audio instead (this take is a sine).
    v.sampleEditCopy = true;
    EXPECT_NE(v.SnapPosition(1152 + 576, true, false) % 1152, 0);
    v.cutList.SetContext(nullptr);
}

TEST_F(WaveformSnap, ABoundarySearchWiderThanTenSecondsKeepsThePositionsRelativePlace)
{
    // 20 s, then its first 10 s again: a segment boundary at 20 s.
    LCutListAudio take;
    MakeTake(20 * 44100, &take);
    LCutListAudio sound = take, head;
    take.CopyRangeTo(0, 10 * 44100, &head);
    sound.Insert(sound.GetLength(), head);
    ASSERT_EQ(sound.SegmentCount(), 2u);
    TestView v(401, 100);
    Show(v, sound, 0, 400000);
    const LSoundTime s = 44100;
    // [0, 30 s] around 15 s narrows to [10 s, 20 s]: the boundary is its end.
    EXPECT_EQ(v.FindSnapPoint(15 * s, 0, 30 * s, true), 20 * s);
    // Around 12 s it narrows to [8 s, 18 s], which leaves the boundary out.
    EXPECT_NE(v.FindSnapPoint(12 * s, 0, 30 * s, true), 20 * s);
    // The forced searches reach 10 s ahead or behind.
    EXPECT_EQ(v.SnapToPoint(12 * s, true), 20 * s);
    EXPECT_EQ(v.SnapToPoint(10 * s + s / 2, true), 20 * s);
    EXPECT_NE(v.SnapToPoint(10 * s - s / 2, true), 20 * s);
    EXPECT_EQ(v.SnapToPointBack(29 * s, true), 20 * s);
    // Unforced, one column's worth (1000 samples here) either way.
    EXPECT_EQ(v.SnapToPoint(20 * s - 900, false), 20 * s);
    EXPECT_NE(v.SnapToPoint(20 * s - 1100, false), 20 * s);
}

TEST_F(WaveformSnap, HitTestsUseTheirSizesAndTheRightEdgeClamp)
{
    LCutListAudio take;
    MakeTake(4000, &take);
    TestView v(401, 100);
    Show(v, take, 0, 4000);
    BookmarkList marks(2);
    marks.front().position = 1000;             // column 100
    std::next(marks.begin())->position = 4000; // column 400, clamped to 401 - 4 - 1
    v.bookmarkList = &marks;
    // Flags: w = round(0.5 x 8) = 4, h = round(0.35 x 16) = 6, at the top and the bottom.
    struct Case
    {
        int x, y, hit;
    } cases[] = {
        {100, 0, 0},  {104, 6, 0},   {99, 0, -1}, {105, 0, -1}, {100, 7, -1}, {100, 93, -1},
        {100, 94, 0}, {100, 100, 0}, {396, 3, 1}, {400, 3, 1},  {395, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v.HitBookmark(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(GetBookmarkPosition(&marks, 1), 4000);
    EXPECT_EQ(GetBookmarkPosition(&marks, 2), 0);
    EXPECT_EQ(GetBookmarkPosition(nullptr, 0), 0);

    // Beat flags: w = max(round(2.13 x 8), 4) = 17, h = max(round(0.82 x 16), 6) = 13.
    v.beatMarks = {2000, 4000};
    EXPECT_EQ(v.HitBeatMark(217, 13), 2000);
    EXPECT_EQ(v.HitBeatMark(218, 13), -1);
    EXPECT_EQ(v.HitBeatMark(200, 14), -1);
    EXPECT_EQ(v.HitBeatMark(383, 0), 4000); // 401 - 17 - 1

    // Selection edges within 4 pixels; the columns [start, end).
    v.selection = {1000, 2000, 0, 0, 0};
    EXPECT_TRUE(v.IsNearSelectionStart(96));
    EXPECT_FALSE(v.IsNearSelectionStart(95));
    EXPECT_TRUE(v.IsNearSelectionEnd(204));
    EXPECT_FALSE(v.IsNearSelectionEnd(205));
    EXPECT_TRUE(v.IsInSelectionColumns(100));
    EXPECT_TRUE(v.IsInSelectionColumns(199));
    EXPECT_FALSE(v.IsInSelectionColumns(200));

    // Overview handles: t = round(1.85 x 8) div 2 = 7, outside the window...
    EXPECT_FALSE(v.HitOverviewStartHandle(93));
    v.overview = true;
    v.overviewStart = 1000;
    v.overviewEnd = 2000;
    EXPECT_TRUE(v.HitOverviewStartHandle(93));
    EXPECT_TRUE(v.HitOverviewStartHandle(87));
    EXPECT_FALSE(v.HitOverviewStartHandle(86));
    EXPECT_FALSE(v.HitOverviewStartHandle(100));
    EXPECT_TRUE(v.HitOverviewEndHandle(207));
    // ...and inside it while it spans the whole file under the pointer.
    v.overviewStart = 0;
    v.overviewEnd = 4000;
    EXPECT_TRUE(v.HitOverviewEndHandle(407));
    v.mouseInside = true;
    EXPECT_TRUE(v.HitOverviewStartHandle(7));
    EXPECT_TRUE(v.HitOverviewEndHandle(393));
    EXPECT_FALSE(v.HitOverviewEndHandle(407));

    // Suggestion labels count only when shown, and never in the overview.
    WaveformSuggestion s;
    s.label = {10, 20, 30, 40};
    v.suggestions.push_back(s);
    v.overview = false;
    EXPECT_FALSE(v.HitSuggestionLabel(15, 25));
    v.suggestions[0].visible = true;
    EXPECT_TRUE(v.HitSuggestionLabel(15, 25));
    EXPECT_FALSE(v.HitSuggestionLabel(30, 25));
    v.overview = true;
    EXPECT_FALSE(v.HitSuggestionLabel(15, 25));
}

TEST_F(WaveformSnap, HoverSendsTipMessagesOnlyWhenTheHoveredMarkChanges)
{
    LCutListAudio take;
    MakeTake(88200, &take);
    TestView v(401, 100);
    Show(v, take, 0, 88200);
    BookmarkList marks(2);
    marks.front().position = 22050;             // column 100
    std::next(marks.begin())->position = 44100; // column 200
    v.bookmarkList = &marks;
    v.showBeatMarks = true;
    v.beatMarks = {66150}; // column 300, 1.5 s
    struct Step
    {
        int x, y;
        std::vector<Sent> sent;
    } steps[] = {
        {100, 2, {{9, 0, 0, false}}},
        {101, 3, {}}, // the same bookmark again
        {200, 2, {{10, 0, 0, false}, {9, 1, 0, false}}},
        {50, 50, {{10, 0, 0, false}}},
        {60, 50, {}},
        {305, 5, {{12, 0, 0, false}}},
        {306, 5, {}},
        {200, 2, {{10, 0, 0, false}, {9, 1, 0, false}}},
        {300, 5, {{10, 0, 0, false}, {12, 0, 0, false}}},
        {10, 60, {{10, 0, 0, false}}},
    };
    int n = 0;
    for (const Step& s : steps) {
        v.sent.clear();
        v.Gesture().OnMouseMove(s.x, s.y);
        EXPECT_EQ(v.sent, s.sent) << "step " << n;
        ++n;
    }
    ASSERT_EQ(v.texts.size(), 2u);
    EXPECT_EQ(v.texts[0], "0:00:01.50");
}

TEST_F(WaveformSnap, TheIdlePointerFollowsWhatLiesUnderIt)
{
    LCutListAudio take;
    MakeTake(4000, &take);
    TestView v(401, 100);
    Show(v, take, 0, 4000);
    using K = platform::Cursor::Kind;
    const K free = IsCrosshairVariantOn() ? K::Crosshair : K::Arrow;
    v.Gesture().OnMouseMove(150, 50);
    EXPECT_EQ(v.pointer, free);
    EXPECT_EQ(v.toolTip, "Click to Select Audio");
    v.toolTip.clear();
    v.detailWindowClicked = true;
    v.Gesture().OnMouseMove(102, 50); // an empty selection never resizes
    EXPECT_EQ(v.pointer, free);
    EXPECT_EQ(v.toolTip, "");
    v.selection = {1000, 2000, 0, 0, 0};
    v.Gesture().OnMouseMove(102, 50);
    EXPECT_EQ(v.pointer, K::ResizeLeftRight);
    v.Gesture().OnMouseMove(150, 50);
    EXPECT_EQ(v.pointer, free);
    v.cursor = 1500;
    v.Gesture().OnMouseMove(154, 8); // the cursor marker
    EXPECT_EQ(v.pointer, K::PointingHand);
    v.Gesture().OnMouseMove(154, 9);
    EXPECT_EQ(v.pointer, free);
}

TEST_F(WaveformSnap, DrawnSamplesAreInterpolatedNewestFirstThenTheDrawingIsPostedForCommit)
{
    LCutListAudio take;
    MakeTake(4000, &take);
    TestView v(401, 101);
    Show(v, take, 1000, 200); // two columns a sample
    v.sampleEditCopy = true;
    v.StartGesture<SampleDrawGesture>(0, 50); // sample 1000 at the centre: 0
    ASSERT_EQ(v.drawn.size(), 1u);
    EXPECT_EQ(v.sent.front(), (Sent{40, 0, 0, false}));
    ASSERT_EQ(v.drawn[0].points.size(), 1u);
    EXPECT_EQ(v.drawn[0].points[0].frame, 1000);
    EXPECT_FLOAT_EQ(v.drawn[0].points[0].value, 0.0f);
    // 10 samples on (column 20) at the top: 9 between plus the new one.
    v.DrawSamplePoint(1010, 0);
    ASSERT_EQ(v.drawn.size(), 2u);
    const DrawnStretch& d = v.drawn[1];
    ASSERT_EQ(d.points.size(), 10u);
    const float top = 50.0f * 2.0f / 101.0f; // (H div 2 - 0) x 2 x 1 lane / H
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(d.points[i].frame, 1010 - LSoundTime(i));
        EXPECT_NEAR(d.points[i].value, top * float(10 - i) / 10.0f, 1e-5) << i;
    }
    EXPECT_EQ(d.first, 1001);
    EXPECT_EQ(d.last, 1010);
    // The same sample again: one point.
    v.DrawSamplePoint(1010, 0);
    EXPECT_EQ(v.drawn.back().points.size(), 1u);
    // Outside the sound nothing is drawn.
    v.DrawSamplePoint(4000, 0);
    EXPECT_EQ(v.drawn.size(), 3u);
    v.sent.clear();
    v.CancelGesture();
    EXPECT_FALSE(v.drawing);
    EXPECT_EQ(v.sent, (std::vector<Sent>{{39, 0, 0, true}}));
}

TEST_F(WaveformSnap, TheWheelZoomsByDeltaOverAThousandPlusOneAroundThePointersSample)
{
    LCutListAudio take;
    MakeTake(4000, &take);
    TestView v(401, 100);
    Show(v, take, 0, 4000);
    struct Case
    {
        int delta;
        float factor;
    } cases[] = {{120, 1.12f}, {-120, 0.88f}, {8, 1.008f}, {0, 1.0f}};
    for (const Case& c : cases) {
        v.factors.clear();
        v.positions.clear();
        v.OnMouseWheel(100, 10, c.delta);
        ASSERT_EQ(v.factors.size(), 1u);
        EXPECT_FLOAT_EQ(v.factors[0], c.factor) << c.delta;
        EXPECT_EQ(v.positions[0], 1000);
    }
}

TEST_F(WaveformSnap, SuggestionEdgesStayATenthOfASecondFromEveryEdge)
{
    LCutListAudio take;
    MakeTake(441000, &take);
    TestView v(401, 100);
    Show(v, take, 0, 441000);
    WaveformSuggestion a, b;
    a.start = 44100;
    a.end = 88200;
    b.start = 176400;
    b.end = 220500;
    v.suggestions = {a, b};
    struct Case
    {
        LSoundTime value, low, high;
    } cases[] = {
        {44100, 4410, 88200 - 4410},          // a's start: the file's start, its own end
        {88200, 44100 + 4410, 176400 - 4410}, // a's end: its start, b's start
        {220500, 176400 + 4410, 441000 - 4410},
        {300000, 220500 + 4410, 441000 - 4410},
    };
    for (const Case& c : cases) {
        LSoundTime low = 0, high = 0;
        v.GetSuggestionBounds(c.value, &low, &high);
        EXPECT_EQ(low, c.low) << c.value;
        EXPECT_EQ(high, c.high) << c.value;
    }
}

} // namespace
