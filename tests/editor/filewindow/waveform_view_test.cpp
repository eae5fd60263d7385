// The waveform view's geometry and column cache over real cache files: takes
// written by sox from known 16-bit samples and rendered into the cache, with
// the ".grf" peak files the cache writer makes beside them.

#include "editor/filewindow/waveform_view.h"

#include "audio/analysis/result_append.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/files/sdf_types.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Equality and the stream operator below let EXPECT_EQ compare whole vectors of rectangles and
// print the ones that differ.
struct Rect
{
    int x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}

// A view without a window: its size is set by hand and its invalidations logged.
struct TestView : KRWaveformView
{
    std::vector<Rect> invalidated;
    // Both sizes must be set before SetSound or SetViewRange, because columns and lanes are
    // derived from them. The tests expect one column fewer than the width: 101 pixels give 100
    // columns, 9001 give 9000 and 1 gives none.
    TestView(int w, int h)
    {
        width = w;
        height = h;
    }
    // Rectangles are logged in call order and unclipped, so an expected list has to match in order
    // too and may hold a negative x.
    void Invalidate(int x, int y, int w, int h) override { invalidated.push_back({x, y, w, h}); }
};

// The cast truncates toward zero: 0.5 becomes 16384 exactly, 0.8 becomes 26214 (from 26214.4). v
// must stay below 1.0, since 1.0 gives 32768, one more than int16_t holds.
int16_t Pcm(double v)
{
    return int16_t(v * 32768.0);
}

// Mono frames, every value v except one spike.
std::vector<int16_t> Spike(size_t frames, size_t at, double level)
{
    // All other frames are zero, so a column maximum above 0.5 can only come from the spike. The
    // index at must be below frames, as nothing checks it.
    std::vector<int16_t> s(frames, 0);
    s[at] = Pcm(level);
    return s;
}

// Looks at the first segment only, so the take must have at least one. That is enough here because
// the tests pass freshly made takes.
std::string GrfPath(const LCutListAudio& take)
{
    const std::string path = GetCacheFilePath(take.GetSegments().front().id, ".grf");
    return path;
}

class WaveformView : public DocumentFixture
{
protected:
    // Left alternates 0.5 / -0.25, right 0.375 / -0.125.
    void MakeStereo(size_t frames, LCutListAudio* out)
    {
        // Samples are interleaved, left before right, so the vector ends up with two values per
        // frame. Every column of two or more frames sees both levels of a channel, which makes the
        // expected peaks the same in all columns.
        std::vector<int16_t> s;
        for (size_t i = 0; i < frames; ++i) {
            s.push_back(i % 2 ? Pcm(-0.25) : Pcm(0.5));
            s.push_back(i % 2 ? Pcm(-0.125) : Pcm(0.375));
        }
        MakeTakeFromSamples(s, 2, out, "stereo");
    }
};

// Halves round away from zero, in both directions. In the first table position 5 of 1000 over 100
// columns is 0.5 and gives column 1, while -5 gives -1. A visible length of 0 must give column 0,
// and a column count of 0 must give the start sample, instead of a division by zero.
TEST(WaveformGeometry, OneRoundingDivisionBothWays)
{
    EXPECT_EQ(RoundDiv(5, 10), 1);
    EXPECT_EQ(RoundDiv(4, 10), 0);
    EXPECT_EQ(RoundDiv(-5, 10), -1);
    EXPECT_EQ(RoundDiv(-4, 10), 0);
    TestView v(101, 50);
    struct Case
    {
        LSoundTime start, length;
        int32_t columns;
        LSoundTime position;
        int32_t column;
    } toColumn[] = {
        {0, 1000, 100, 5, 1},    {0, 1000, 100, 4, 0},    {0, 1000, 100, -5, -1}, {0, 1000, 100, -4, 0},
        {100, 1000, 100, 1095, 100}, {0, 0, 100, 500, 0}, {0, 300, 1000, 1, 3},
    };
    for (const Case& c : toColumn) {
        v.visibleStart = c.start;
        v.visibleLength = c.length;
        v.columnCount = c.columns;
        EXPECT_EQ(v.SampleToColumn(c.position), c.column) << c.position << " in " << c.start << "+" << c.length;
    }
    struct Back
    {
        // Going back, column 2 of 300 over 1000 samples is 6.67 and gives sample 7; column 15 of
        // 1000 over 100 samples is 1.5 and gives 2.
        LSoundTime start, length;
        int32_t columns, x;
        LSoundTime sample;
    } toSample[] = {{0, 1000, 300, 1, 3}, {0, 1000, 300, 2, 7}, {50, 1000, 0, 7, 50}, {0, 100, 1000, 15, 2}};
    for (const Back& c : toSample) {
        v.visibleStart = c.start;
        v.visibleLength = c.length;
        v.columnCount = c.columns;
        EXPECT_EQ(v.ColumnToSample(c.x), c.sample) << c.x;
    }
}

// At 10 frames per column, 230 is column 23 and 220 is column 22. The heads are 9 pixels high and
// the line below takes the other 41. At 23 columns the two heads get separate rectangles; at 22
// one rectangle covers both, and one strip covers both lines. Position 4 still rounds to column 0,
// so nothing is redrawn.
TEST_F(WaveformView, ACursorMoveOf23ColumnsRedrawsTwoHeadsAnd22OneStrip)
{
    LCutListAudio take;
    MakeTake(1000, &take);
    struct Case
    {
        LSoundTime to;
        std::vector<Rect> rects;
    } cases[] = {
        {230, {{-12, 0, 24, 9}, {11, 0, 24, 9}, {-1, 9, 2, 41}, {23, 9, 1, 41}}},
        {220, {{-6, 0, 35, 9}, {-1, 9, 24, 41}}},
        {4, {}},
    };
    for (const Case& c : cases) {
        TestView v(101, 50);
        v.SetSound(take, 0);
        v.SetViewRange(0, 0, 1000, true);
        // Drops what the set-up calls logged, leaving only the rectangles of the cursor move.
        v.invalidated.clear();
        v.SetViewRange(c.to, 0, 1000, true);
        EXPECT_EQ(v.cursor, c.to);
        EXPECT_EQ(v.invalidated, c.rects) << c.to;
    }
}

// Mode 0 shows the left channel's levels and mode 2 gives each channel its own columns. The lower
// level of -0.375 in mode 1 is reached by neither channel alone, so it shows that both are read.
// Empty upper1 and lower1 mean that the second set of columns is not checked.
TEST_F(WaveformView, ChannelModesOnTheSampleAndThePeakFilePaths)
{
    LCutListAudio take;
    MakeStereo(25600, &take);
    // 10 frames per column read the samples, 256 the peak file (whose levels
    // are steps of 1 / 4134.916).
    struct Case
    {
        int32_t mode;
        LSoundTime length;
        std::vector<float> upper0, lower0, upper1, lower1;
    } cases[] = {
        {0, 1000, {0.5f}, {-0.25f}, {}, {}},
        {1, 1000, {0.5f}, {-0.375f}, {}, {}},
        {2, 1000, {0.5f}, {-0.25f}, {0.375f}, {-0.125f}},
        {0, 25600, {0.5f}, {-0.25f}, {}, {}},
        {1, 25600, {0.5f}, {-0.375f}, {}, {}},
        {2, 25600, {0.5f}, {-0.25f}, {0.375f}, {-0.125f}},
    };
    for (const Case& c : cases) {
        TestView v(101, 50);
        v.SetSound(take, c.mode);
        v.SetViewRange(0, 0, c.length, true);
        // A refill that fails keeps the previous range, so this stops the case before columns of
        // another range are compared.
        ASSERT_EQ(v.visibleLength, c.length);
        // Columns from the peak file may be off by one level step, about 0.00024; columns read
        // from the samples must be closer than that.
        const float tolerance = c.length >= 25600 ? 1.0f / 4134.916f : 1e-4f;
        for (int x : {0, 50, 99}) {
            EXPECT_NEAR(v.upperColumns[0][x], c.upper0[0], tolerance) << c.mode << " " << c.length << " x " << x;
            EXPECT_NEAR(v.lowerColumns[0][x], c.lower0[0], tolerance) << c.mode << " " << c.length << " x " << x;
            if (!c.upper1.empty()) {
                EXPECT_NEAR(v.upperColumns[1][x], c.upper1[0], tolerance) << c.mode << " " << c.length;
                EXPECT_NEAR(v.lowerColumns[1][x], c.lower1[0], tolerance) << c.mode << " " << c.length;
            }
        }
    }
}

// With 100 columns, 25600 frames are exactly 256 per column and 25500 are 255. Only the first
// needs the peak file, so a missing or short file must make that refill fail and leave the other
// untouched.
TEST_F(WaveformView, ThePeakFileIsReadFrom256FramesPerColumnNotBelow)
{
    LCutListAudio take;
    MakeStereo(25600, &take);
    const std::string grf = GrfPath(take);
    struct Case
    {
        const char* what;
        LSoundTime length;
        int grfRecords; // -1 whole, 0 removed, else cut to this many record sets
        // Whether the new range is taken; if not, the view must still show the 1000 frames set
        // before.
        bool committed;
    } cases[] = {
        {"256 per column, whole file", 25600, -1, true},
        {"256 per column, file removed", 25600, 0, false},
        {"255 per column, file removed", 25500, 0, true},
        {"256 per column, file cut short", 25600, 10, false},
        {"255 per column, file cut short", 25500, 10, true},
    };
    // The peak file is kept in memory because each case replaces the one on disk and the next case
    // needs the full content again.
    std::vector<char> whole;
    {
        FILE* f = fopen(grf.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
            whole.insert(whole.end(), buffer, buffer + n);
        fclose(f);
    }
    // 25600 frames at 256 per record set make 100 sets, each with 4 bytes for each of the two
    // channels: 800 bytes.
    ASSERT_EQ(whole.size(), 100u * 2 * 4);
    for (const Case& c : cases) {
        unlink(grf.c_str());
        if (c.grfRecords != 0) {
            // A cut to 10 record sets leaves 80 bytes, enough for the first 10 columns of 100.
            const size_t bytes = c.grfRecords < 0 ? whole.size() : size_t(c.grfRecords) * 2 * 4;
            FILE* f = fopen(grf.c_str(), "wb");
            ASSERT_EQ(fwrite(whole.data(), 1, bytes, f), bytes);
            fclose(f);
        }
        TestView v(101, 50);
        v.SetSound(take, 2);
        // At 10 frames per column this fill comes from the samples, so it succeeds whatever was
        // done to the peak file and gives the view a picture to fall back on.
        v.SetViewRange(0, 0, 1000, true);
        ASSERT_EQ(v.visibleLength, 1000);
        const float before = v.upperColumns[1][10];
        v.SetViewRange(0, 0, c.length, true);
        EXPECT_EQ(v.visibleLength, c.committed ? c.length : 1000) << c.what;
        EXPECT_EQ(v.columnCount, 100) << c.what;
        // Kept columns stay as they were.
        if (!c.committed) {
            EXPECT_EQ(v.upperColumns[1][10], before) << c.what;
        }
    }
}

TEST_F(WaveformView, ASegmentGainOfOneHalfHalvesItsPeakFileColumns)
{
    LCutListAudio take;
    MakeStereo(25600, &take);
    TestView v(101, 50);
    v.SetSound(take, 2);
    v.SetViewRange(0, 0, 25600, true);
    // Copies, because the next SetSound fills the same column arrays again.
    const std::vector<float> upper(v.upperColumns[0].begin(), v.upperColumns[0].begin() + 100);
    const std::vector<float> lower(v.lowerColumns[1].begin(), v.lowerColumns[1].begin() + 100);
    LCutListAudio half = take;
    half.ScaleGain(0.5f);
    v.SetSound(half, 2);
    // The new sound keeps the visible range, so the columns are still at 256 frames each and come
    // from the peak file.
    ASSERT_EQ(v.visibleLength, 25600);
    for (int x = 0; x < 100; ++x) {
        // Exact comparison works because halving a float of this size loses no bits.
        EXPECT_EQ(v.upperColumns[0][x], upper[x] * 0.5f) << x;
        EXPECT_EQ(v.lowerColumns[1][x], lower[x] * 0.5f) << x;
    }
    // Without this, columns that were all zero would pass the loop above.
    EXPECT_NEAR(upper[0], 0.5f, 1.0f / 4134.916f);
}

TEST_F(WaveformView, SlowScrollingCarriesTheRemainderAndNeverDrifts)
{
    LCutListAudio take;
    MakeTakeFromSamples(Spike(3000, 500, 0.8), 1, &take);
    TestView v(101, 50);
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 1000, true);
    // Returns the column of the highest peak, or -1 when no column exceeds 0.5, which means the
    // spike is out of view.
    auto spikeColumn = [&] {
        auto it = std::max_element(v.upperColumns[0].begin(), v.upperColumns[0].begin() + v.columnCount);
        return *it > 0.5f ? int(it - v.upperColumns[0].begin()) : -1;
    };
    EXPECT_EQ(spikeColumn(), 50);
    // 100 steps of 3 frames (less than the 10 of a column) move 300 frames.
    for (int step = 1; step <= 100; ++step) {
        // Each step is 0.3 of a column. Rounded on its own it would move nothing and the spike
        // would stay at column 50, so the fraction has to carry over between calls.
        v.SetViewRange(0, 3 * step, 1000, true);
        const int expected = int(RoundDiv((500 - 3 * step) * 100, 1000));
        // One column of slack is allowed along the way, but the check after the loop is exact: 300
        // frames are 30 whole columns, from 50 to 20.
        ASSERT_LE(std::abs(spikeColumn() - expected), 1) << "step " << step;
    }
    EXPECT_EQ(spikeColumn(), 20);
    // A jump of a whole view refills every column.
    v.SetViewRange(0, 1300, 1000, true);
    EXPECT_EQ(spikeColumn(), -1);
    v.SetViewRange(0, 0, 1000, true);
    EXPECT_EQ(spikeColumn(), 50);
}

TEST_F(WaveformView, A9000PixelViewKeepsEveryColumn)
{
    std::vector<int16_t> s(18000, Pcm(0.25));
    // At 2 frames per column, these two frames are exactly the last column, 8999.
    s[17998] = s[17999] = Pcm(0.75);
    LCutListAudio take;
    MakeTakeFromSamples(s, 1, &take);
    TestView v(9001, 50);
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 18000, true);
    ASSERT_EQ(v.columnCount, 9000);
    EXPECT_NEAR(v.upperColumns[0][8998], 0.25f, 1e-4f);
    EXPECT_NEAR(v.upperColumns[0][8999], 0.75f, 1e-4f);
    // Scrolling a wide view moves the columns past the first 8192 too.
    v.SetViewRange(0, 1000, 17000, true);
    ASSERT_EQ(v.visibleLength, 17000);
}

// A child process that holds an exclusive flock on a file for some time.
class LockHolder
{
public:
    // Returns once the child holds the lock, or has exited without it. The child sends its byte
    // only after flock succeeds, and the parent waits for that byte. The file must exist, since
    // open does not create it.
    LockHolder(const std::string& path, int ms)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(path.c_str(), O_RDWR);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            char one = 1;
            (void)!write(ready[1], &one, 1);
            // The lock is never released by hand: it goes when the child exits and its descriptor
            // closes. _exit also keeps the child from running the test program's own exit
            // handlers.
            usleep(useconds_t(ms) * 1000);
            _exit(0);
        }
        // The parent must close its copy of the write end. Otherwise, if the child failed, the
        // read below would wait forever instead of returning 0 at end of file.
        close(ready[1]);
        char one = 0;
        EXPECT_EQ(read(ready[0], &one, 1), 1) << "the child did not take the lock";
        close(ready[0]);
    }
    // Waits for the child to end, so after the holder's scope the lock is certainly gone. The
    // scope therefore lasts at least the full holding time, even if the check inside finishes
    // early.
    ~LockHolder()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
};

// Three outcomes are told apart: a side file with a stored peak gives that value, one without it
// gives 1.0, and one that is locked or absent leads to a scan that finds the spike's 0.8.
TEST_F(WaveformView, TheFilePeakComesFromTheSideFileElseFromAPeakScan)
{
    LCutListAudio take;
    MakeTakeFromSamples(Spike(3000, 500, 0.8), 1, &take);
    const uint16_t id = take.GetSegments().front().id;
    const std::string audinfo = GetCacheFilePath(id, ".audinfo");
    ASSERT_EQ(access(audinfo.c_str(), F_OK), 0) << "the cache writer made no side file";
    // A new view each time, so the peak is looked up again and not carried over from an earlier
    // check.
    auto peakOf = [&] {
        TestView v(101, 50);
        v.SetSound(take, 0);
        return v.filePeak;
    };
    // Side file without the gain-level chunk: full scale assumed.
    EXPECT_EQ(peakOf(), 1.0f);
    ASSERT_TRUE(AppendAnalysisResult(id, [](LAudInfoAppender& w) {
        w.BeginChunk(kAudInfoGain, kSDFContainer);
        w.WriteDoubleChunk(kAudInfoGainPercent, 40.0);
        // 2.5 is far from the spike's real 0.8, so the result shows which source answered.
        w.WriteFloatChunk(kAudInfoGainPeak, 2.5f);
        w.EndChunk();
    }));
    {
        TestView v(101, 50);
        v.SetSound(take, 0);
        EXPECT_EQ(v.filePeak, 2.5f);
        EXPECT_EQ(v.headroom, 2.5f);
        EXPECT_TRUE(v.overFullScale);
    }
    // Locked by another process beyond the budget: the scan answers.
    {
        // 3500 ms has to outlast the time the view is willing to wait for the lock; if that budget
        // grows, this must grow too.
        LockHolder holder(audinfo, 3500);
        EXPECT_NEAR(peakOf(), 0.8f, 1.0f / 4134.916f);
    }
    // The scan's answer did not replace the stored peak: with the lock gone, the side file is used
    // again.
    EXPECT_EQ(peakOf(), 2.5f);
    unlink(audinfo.c_str());
    EXPECT_NEAR(peakOf(), 0.8f, 1.0f / 4134.916f);
    // The overview never reads it.
    TestView overview(101, 20);
    // Must be set before SetSound, which determines the peak. The side file is gone by now, so 1.0
    // instead of 0.8 shows that the overview does not scan either.
    overview.overview = true;
    overview.SetSound(take, 0);
    EXPECT_EQ(overview.filePeak, 1.0f);
}

} // namespace

namespace {

// In every row the pitch is twice the half height plus 1, and the content is lanes times pitch.
// Six lanes in 101 pixels give a half height of 8 (from 8.4), a pitch of 17 and a content of 102.
// Rounding can thus make the content slightly higher than the view, as 103 for one lane shows.
// Mode 1 keeps stereo in one lane but gives six channels a lane each.
TEST_F(WaveformView, LanesFollowTheDisplayModeAndTheChannelCount)
{
    LCutListAudio mono, stereo, six;
    MakeTake(1000, &mono);
    MakeStereo(1000, &stereo);
    MakeTakeFromSamples(std::vector<int16_t>(6 * 1000, 100), 6, &six, "six");
    struct Case
    {
        const LCutListAudio* sound;
        int32_t mode;
        int lanes, half, pitch, content;
    } cases[] = {
        {&mono, 2, 1, 51, 103, 103},  {&stereo, 0, 1, 51, 103, 103}, {&stereo, 1, 1, 51, 103, 103},
        {&stereo, 2, 2, 25, 51, 102}, {&six, 1, 6, 8, 17, 102},      {&six, 0, 1, 51, 103, 103},
    };
    for (const Case& c : cases) {
        TestView v(200, 101);
        v.SetSound(*c.sound, c.mode);
        EXPECT_EQ(v.LaneCount(), c.lanes) << int(c.sound->GetChannels()) << " channels, mode " << c.mode;
        EXPECT_EQ(v.halfLaneHeight, c.half) << int(c.sound->GetChannels()) << " channels, mode " << c.mode;
        EXPECT_EQ(v.lanePitch, c.pitch) << int(c.sound->GetChannels()) << " channels, mode " << c.mode;
        EXPECT_EQ(v.contentHeight, c.content) << int(c.sound->GetChannels()) << " channels, mode " << c.mode;
    }
}

TEST_F(WaveformView, EdgesOfTheRangeAndTheOverviewWindow)
{
    LCutListAudio take;
    MakeTake(1000, &take);
    // One pixel: no columns, nothing read, the range still taken.
    TestView thin(1, 50);
    thin.SetSound(take, 0);
    thin.SetViewRange(0, 100, 500, true);
    EXPECT_EQ(thin.columnCount, 0);
    EXPECT_EQ(thin.visibleStart, 100);
    EXPECT_EQ(thin.visibleLength, 500);
    // No sound: a redraw request changes nothing.
    TestView empty(101, 50);
    empty.SetViewRange(0, 100, 500, true);
    EXPECT_EQ(empty.visibleLength, 0);

    TestView overview(101, 20);
    overview.overview = true;
    overview.SetSound(take, 0);
    struct Case
    {
        // Reversed ends are swapped and an empty window is widened to one frame. At 1000, the end
        // of the take, no frame is left to widen into, and the window becomes the whole take.
        LSoundTime a, b, start, end;
    } cases[] = {{300, 100, 100, 300}, {400, 400, 400, 401}, {1000, 1000, 0, 1000}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        overview.SetOverviewWindow(c.a, c.b);
        EXPECT_EQ(overview.overviewStart, c.start) << c.a << "," << c.b;
        EXPECT_EQ(overview.overviewEnd, c.end) << c.a << "," << c.b;
    }
}

} // namespace

namespace {

// The first answer for a segment is kept in the view, even when it is "unknown". A type written to
// the side file later is seen only by a new view, or has to be passed in with SetSegmentClipType,
// which replaces the kept entry.
TEST_F(WaveformView, ClipTypesAreReadOnceAndSilenceIsNeverStored)
{
    LCutListAudio take;
    MakeTake(1000, &take);
    const uint16_t id = take.GetSegments().front().id;
    TestView v(101, 50);
    // Silence gets its fixed type without an entry in clipTypes.
    EXPECT_EQ(v.GetSegmentClipType(kSilenceCacheId), 8u);
    EXPECT_TRUE(v.clipTypes.empty());
    EXPECT_EQ(v.GetSegmentClipType(id), kAudioTypeUnknown);
    ASSERT_TRUE(AppendAnalysisResult(id, [](LAudInfoAppender& w) { w.WriteUInt32Chunk(kAudInfoTypeClass, 1); }));
    EXPECT_EQ(v.GetSegmentClipType(id), kAudioTypeUnknown) << "kept from the first read";
    TestView fresh(101, 50);
    EXPECT_EQ(fresh.GetSegmentClipType(id), 1u);
    fresh.SetSegmentClipType(id, 2);
    EXPECT_EQ(fresh.GetSegmentClipType(id), 2u);
    EXPECT_EQ(fresh.clipTypes.size(), 1u);
}

} // namespace

namespace {

// The view must not treat the range of a failed refill as drawn. If it did, the last request would
// look like a scroll by one column and move the old spike from column 50 to 49, instead of reading
// the peak file.
TEST_F(WaveformView, AfterAFailedRefillTheNextScrollDrawsTheNewRangeNotTheOldColumns)
{
    LCutListAudio take;
    MakeTakeFromSamples(Spike(30000, 500, 0.8), 1, &take);
    const std::string grf = GrfPath(take);
    const std::string kept = grf + ".kept";
    TestView v(101, 50);
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 1000, true);
    auto spikeColumn = [&] {
        auto it = std::max_element(v.upperColumns[0].begin(), v.upperColumns[0].begin() + v.columnCount);
        return *it > 0.5f ? int(it - v.upperColumns[0].begin()) : -1;
    };
    ASSERT_EQ(spikeColumn(), 50);
    // Renamed and not deleted, so that the same peak file can be put back for the last step.
    ASSERT_EQ(rename(grf.c_str(), kept.c_str()), 0);
    v.SetViewRange(0, 0, 25600, true);
    EXPECT_EQ(v.visibleLength, 1000) << "the failed refill keeps the old picture";
    EXPECT_EQ(spikeColumn(), 50);
    ASSERT_EQ(rename(kept.c_str(), grf.c_str()), 0);
    // One column's scroll: frame 500 now lies in the first 256-frame column.
    v.SetViewRange(0, 256, 25600, true);
    EXPECT_EQ(v.visibleLength, 25600);
    // Frame 500 is 244 frames after the start at 256, inside the first column, which covers frames
    // 256 to 511.
    EXPECT_EQ(spikeColumn(), 0) << "columns of the old range were moved";
}

} // namespace
