// The peak finder: its window and block arithmetic, the scan by absolute
// value, block mean square and overlapping windows over sox-made caches, the
// cursor and bookmark marking in a real file window, cancels, the band that
// cannot be isolated, the stored settings and the dialog headless.

#include "tools/peak/peak_finder.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Checks the peak search from its arithmetic up to its dialog. Plain tests cover window lengths,
// block layout and the choice of the nearest peak. PeakFinderScan runs the scan over sounds built
// from 16-bit samples, with RecordingSource noting what each read asks for. PeakFinderWindow goes
// through FindPeaks on a file window, where places found inside a selection must become file
// positions for the cursor or the bookmarks. The last tests read and write the stored texts and
// work the dialog with a script registered before it runs.
TEST(PeakFinderArithmetic, WindowFramesFollowTheSecondsAndMillisecondsRule)
{
    // The length is ms * rate / 1000 with any fraction dropped. The 1500 ms case lies beyond the
    // 250 ms the settings allow, so the function itself must not limit its input.
    struct Case
    {
        int32_t ms, rate;
        int64_t frames;
    } cases[] = {
        {100, 44100, 4410}, {50, 44100, 2205}, {5, 22050, 110}, // 110.25
        {7, 11025, 77},                                          // 77.175
        {250, 48000, 12000}, {1500, 44100, 66150},              // a whole second and a half
        {999, 6000, 5994},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeakWindowFrames(c.ms, c.rate), c.frames) << c.ms << " ms at " << c.rate;
}

TEST(PeakFinderArithmetic, FloorIsTheSinglePrecisionValueOfItsBits)
{
    const float floor = PeakFinderFloor();
    uint32_t bits = 0;
    // Copying the bytes reads the bit pattern without an invalid pointer cast. Comparing bits
    // catches a difference in the last place, which the tolerance below would let through.
    std::memcpy(&bits, &floor, sizeof bits);
    EXPECT_EQ(bits, 0x34EFD1FBu);
    EXPECT_NEAR(floor, 4.467e-7, 1e-10);
}

TEST(PeakFinderArithmetic, BlocksCoverTheStreamOnceWithTheirOverlaps)
{
    PeakFinderSettings absolute;
    PeakFinderSettings blockRms;
    blockRms.absolute = false;
    // Each variant copies an earlier one: custom inherits absolute = false from blockRms, and
    // noOverlap and wide inherit customRms from custom.
    PeakFinderSettings custom = blockRms;
    custom.customRms = true;
    custom.windowMs = 100;
    custom.overlap = 50;
    PeakFinderSettings noOverlap = custom;
    noOverlap.overlap = 0;
    PeakFinderSettings wide = custom; // 250 ms at 48 kHz is wider than a block
    wide.windowMs = 250;
    wide.overlap = 25;
    // In a block, length counts all frames measured and fresh only the newly read ones; the
    // difference is kept from the block before. For "custom", 4410 frames leave 39690, which is 18
    // steps of 2205, so 19 blocks. For "wide", 12000 frames are cut to 8192 and a quarter, 2048,
    // is kept, so 6144 are new; the last block has 5664 new and 7712 in all.
    struct Case
    {
        const char* name;
        PeakFinderSettings s;
        int64_t length;
        int32_t rate;
        std::vector<PeakScanBlock> first; // the first blocks expected
        size_t count;
    } cases[] = {
        {"absolute", absolute, 20000, 44100, {{8192, 8192}, {8192, 8192}, {3616, 3616}}, 3},
        {"block RMS", blockRms, 8192, 44100, {{8192, 8192}}, 1},
        // 100 ms at 50 %: a whole window, then half a window of new frames each.
        {"custom", custom, 44100, 44100, {{4410, 4410}, {4410, 2205}, {4410, 2205}}, 19},
        {"no overlap", noOverlap, 10000, 44100, {{4410, 4410}, {4410, 4410}, {1180, 1180}}, 3},
        {"wide", wide, 20000, 48000, {{8192, 8192}, {8192, 6144}, {7712, 5664}}, 3},
    };
    for (const Case& c : cases) {
        const std::vector<PeakScanBlock> blocks = PeakScanBlocks(c.length, c.rate, c.s);
        // This is an ASSERT because the loop below indexes blocks and would run past the end of a
        // shorter result.
        ASSERT_GE(blocks.size(), c.first.size()) << c.name;
        EXPECT_EQ(blocks.size(), c.count) << c.name;
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(blocks[i].length, c.first[i].length) << c.name << " block " << i;
            EXPECT_EQ(blocks[i].fresh, c.first[i].fresh) << c.name << " block " << i;
        }
        int64_t fresh = 0;
        for (const PeakScanBlock& b : blocks) {
            // A block without new frames would not move the scan forward.
            EXPECT_GT(b.fresh, 0) << c.name;
            fresh += b.fresh;
        }
        EXPECT_EQ(fresh, c.length) << c.name << ": every frame is read once";
    }
    // A stream of length 0 gives no blocks at all, even with a custom window.
    EXPECT_TRUE(PeakScanBlocks(0, 44100, custom).empty());
}

TEST(PeakFinderArithmetic, NearestPeakStopsWhenTheDistanceStopsFalling)
{
    // The list is in ascending order, so the distance to the cursor falls and then rises, and the
    // search may stop at the first entry that is not nearer.
    const std::vector<int64_t> peaks = {100, 500, 900, 5000};
    // The offset is added to each peak before comparing, and the result includes it. With offset
    // 1000 and cursor 1500 the places 1100, 1500 and 1900 lie 400, 0 and 400 away, so the third
    // visit ends the search at 1500. With cursor 700 the distances are 600, 200 and 200, and the
    // tie ends it at 500.
    struct Case
    {
        int64_t offset, cursor, at;
        int32_t visited;
    } cases[] = {
        {0, 0, 100, 2},     // the second is already farther
        {0, 600, 500, 3},   // 500 nearer than 100; 900 farther
        {0, 4000, 5000, 4}, // falls all the way
        {0, 700, 500, 3},   // a tie does not move on: the first of equals stays
        {1000, 1500, 1500, 3},
    };
    for (const Case& c : cases) {
        int32_t visited = 0;
        EXPECT_EQ(NearestPeak(peaks, c.offset, c.cursor, &visited), c.at) << c.cursor;
        EXPECT_EQ(visited, c.visited) << c.cursor;
    }
    // An empty list gives -1, and the visit counter may be null.
    EXPECT_EQ(NearestPeak({}, 0, 10, nullptr), -1);
}

// Forwards a stream and records the frames each read asks for.
class RecordingSource : public LSoundSourceBase
{
public:
    // Rate, channels and peak bound are taken from the input, so the scan sees a stream with the
    // same properties as the one it wraps.
    RecordingSource(const LSoundSource& input, std::vector<LSoundTime>* reads)
        : LSoundSourceBase(input->GetRate(), input->GetChannels(), input->GetPeakBound()), input_(input),
          reads_(reads)
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        // The requested size is noted before forwarding. Seeks and position queries pass through
        // unrecorded.
        reads_->push_back(frames);
        input_->Read(buffer, frames);
    }
    LSoundTime GetPosition() override { return input_->GetPosition(); }
    LSoundTime GetLength() override { return input_->GetLength(); }
    void Seek(LSoundTime frame) override { input_->Seek(frame); }

private:
    LSoundSource input_;
    // Not owned: the caller's vector has to outlive this source.
    std::vector<LSoundTime>* reads_;
};

// One decoded sample of a sound, so levels are checked against what the
// reader made of the 16-bit values.
double SampleAt(const LCutListAudio& sound, LSoundTime frame, int channel)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    source->Seek(frame);
    // One frame holds one float per channel, so the buffer is sized by the channel count, and the
    // channel asked for must be below it.
    std::vector<float> one(sound.GetChannels());
    source->Read(one.data(), 1);
    return one[size_t(channel)];
}

class PeakFinderScan : public DocumentFixture
{
protected:
    // 16-bit frames with the given samples set, the rest silent.
    std::vector<int16_t> Spikes(LSoundTime frames, int channels, const std::vector<std::pair<size_t, int16_t>>& at)
    {
        // Indexes count interleaved samples, not frames: the right channel of stereo frame 5000 is
        // index 2 * 5000 + 1 = 10001.
        std::vector<int16_t> samples(size_t(frames) * channels, 0);
        for (const auto& [index, value] : at)
            samples[index] = value;
        return samples;
    }

    int Scan(const LCutListAudio& sound, const PeakFinderSettings& s, PeakScanResult* result,
             std::vector<LSoundTime>* reads = nullptr)
    {
        LSoundSource plain;
        CreateCutListSource(plain, sound);
        // Takes the record when the caller passes no list. It is declared before the stream that
        // points to it, so it is destroyed after it.
        std::vector<LSoundTime> ignored;
        LSoundSource stream(new RecordingSource(plain, reads ? reads : &ignored));
        // The null task means this scan has nothing to cancel it; cancelling is tested through
        // FindPeaks.
        return ScanForPeaks(nullptr, stream, s, result);
    }
};

TEST_F(PeakFinderScan, AbsoluteTakesTheFirstOccurrenceAndThePositiveOneOnATie)
{
    // All sounds have 24000 frames, which makes blocks of 8192, 8192 and 7616. In "two blocks" the
    // spikes fall into the first and third block; in "louder later" each block has one, and the
    // last, at 6000, displaces the two at 5000.
    struct Case
    {
        const char* name;
        int channels;
        std::vector<std::pair<size_t, int16_t>> spikes; // sample index, value
        std::vector<int64_t> positions;
        size_t loudest; // the sample index whose size is the level
    } cases[] = {
        // Equal peaks in different blocks are both kept.
        {"two blocks", 1, {{1000, 20000}, {20000, -20000}}, {1000, 20000}, 1000},
        // Within a block only the first of equal values counts.
        {"same block", 1, {{100, 16000}, {200, 16000}}, {100}, 100},
        // A negative and a positive of the same size: the positive one.
        {"tie", 1, {{2000, -12000}, {3000, 12000}}, {3000}, 3000},
        {"negative wins", 1, {{2000, -12001}, {3000, 12000}}, {2000}, 2000},
        // Frames, not samples: sample 5001 of a stereo sound is frame 2500.
        {"stereo", 2, {{5001, 9000}, {40001, 100}}, {2500}, 5001},
        // A later louder block empties the list.
        {"louder later", 1, {{10, 5000}, {9000, 5000}, {17000, 6000}}, {17000}, 17000},
    };
    for (const Case& c : cases) {
        LCutListAudio sound;
        MakeTakeFromSamples(Spikes(24000, c.channels, c.spikes), c.channels, &sound, "spikes");
        PeakScanResult result;
        ASSERT_EQ(Scan(sound, PeakFinderSettings{}, &result), kPeakFound) << c.name;
        EXPECT_EQ(result.positions, c.positions) << c.name;
        // The level is compared with the decoded sample, not the 16-bit number. Dividing the
        // sample index by the channel count gives the frame and the remainder gives the channel:
        // 5001 is frame 2500, channel 1.
        const double level =
            std::fabs(SampleAt(sound, LSoundTime(c.loudest / c.channels), int(c.loudest % c.channels)));
        EXPECT_FLOAT_EQ(result.level, float(level)) << c.name;
        EXPECT_EQ(result.steps, 2 * 3) << c.name << ": two steps for each of the three blocks";
    }
}

TEST_F(PeakFinderScan, SilenceAndEmptyStreamsFindNothing)
{
    LCutListAudio silent;
    MakeTakeFromSamples(std::vector<int16_t>(10000, 0), 1, &silent, "silent");
    // Silence must yield no peak by either method, although every sample ties for the largest
    // value.
    for (bool absolute : {true, false}) {
        PeakFinderSettings s;
        s.absolute = absolute;
        PeakScanResult result;
        EXPECT_EQ(Scan(silent, s, &result), kPeakNone) << absolute;
        EXPECT_TRUE(result.positions.empty());
    }
    LCutListAudio empty;
    // Setting only the format gives a sound of length 0, so the scan has no block to measure.
    empty.SetFormat(44100, 1);
    PeakScanResult result;
    EXPECT_EQ(Scan(empty, PeakFinderSettings{}, &result), kPeakNone);
}

TEST_F(PeakFinderScan, BlockMeanSquareSitsAtTheBlockMiddle)
{
    // A burst in the second block (8192..16383) and a weaker one in the third.
    std::vector<int16_t> samples(20000, 0);
    // Both bursts are 100 samples long, and half the amplitude means a quarter of the mean square,
    // so only the second block is reported.
    for (size_t i = 9000; i < 9100; ++i)
        samples[i] = 8000;
    for (size_t i = 17000; i < 17100; ++i)
        samples[i] = 4000;
    LCutListAudio sound;
    MakeTakeFromSamples(samples, 1, &sound, "burst");
    PeakFinderSettings s;
    s.absolute = false;
    PeakScanResult result;
    ASSERT_EQ(Scan(sound, s, &result), kPeakFound);
    // The place is the middle of the block, 12288, not the burst at 9000.
    EXPECT_EQ(result.positions, std::vector<int64_t>{8192 + 4096});
    const double v = SampleAt(sound, 9000, 0);
    // The level is the mean square without a root: 100 samples of v * v spread over 8192 frames.
    EXPECT_NEAR(result.level, v * v * 100 / 8192, 1e-6 * v * v);

    // The short last block: its own middle.
    std::vector<int16_t> tail(20000, 0);
    // The burst lies in the last block, which starts at 16384 and has 3616 frames, so its middle
    // is 16384 + 1808 = 18192.
    for (size_t i = 16500; i < 16600; ++i)
        tail[i] = 8000;
    MakeTakeFromSamples(tail, 1, &sound, "tail");
    // The result object from the first scan is used again, so the scan has to drop the old
    // position for the comparison below to hold.
    ASSERT_EQ(Scan(sound, s, &result), kPeakFound);
    EXPECT_EQ(result.positions, std::vector<int64_t>{16384 + (20000 - 16384) / 2});
}

TEST_F(PeakFinderScan, CustomWindowsReadOnlyTheirNewFramesAndKeepTheTail)
{
    // One loud sample lies in two overlapping windows of 100 ms at 50 %:
    // [2205, 6615) and [4410, 8820); both have the same mean square.
    LCutListAudio sound;
    MakeTakeFromSamples(Spikes(44100, 1, {{5000, 30000}}), 1, &sound, "one");
    PeakFinderSettings s;
    s.absolute = false;
    s.customRms = true;
    s.windowMs = 100;
    s.overlap = 50;
    PeakScanResult result;
    std::vector<LSoundTime> reads;
    ASSERT_EQ(Scan(sound, s, &result, &reads), kPeakFound);
    // Each window's place: the start of its new frames plus half its length.
    EXPECT_EQ(result.positions, (std::vector<int64_t>{4410 + 2205, 6615 + 2205}));
    const double v = SampleAt(sound, 5000, 0);
    // The divisor is the window's 4410 frames, not the 8192 of a plain block, and the one loud
    // sample is the whole sum.
    EXPECT_NEAR(result.level, v * v / 4410, 1e-6 * v * v / 4410);
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], 4410);
    // The first read fills a whole window and later ones fetch half of one. The loop leaves out
    // the last read, which in general may be shorter.
    for (size_t i = 1; i + 1 < reads.size(); ++i)
        EXPECT_EQ(reads[i], 2205) << "read " << i;
    // The reads add up to the length exactly, so overlapping frames are kept in memory and not
    // read again.
    EXPECT_EQ(std::accumulate(reads.begin(), reads.end(), LSoundTime(0)), 44100);

    // Stereo: the tail moves with both channels; the spike in the right
    // channel keeps its two windows.
    MakeTakeFromSamples(Spikes(44100, 2, {{2 * 5000 + 1, 30000}}), 2, &sound, "right");
    ASSERT_EQ(Scan(sound, s, &result), kPeakFound);
    EXPECT_EQ(result.positions, (std::vector<int64_t>{4410 + 2205, 6615 + 2205}));
    // The mean runs over the samples of both channels, so the same spike gives half the mono
    // level. v still fits because both sounds use the value 30000.
    EXPECT_NEAR(result.level, v * v / (2 * 4410), 1e-6 * v * v / 4410);
}

class PeakFinderWindow : public DocumentFixture
{
protected:
    // The fixture owns the window, and the returned pointer is valid only until the next call,
    // which replaces it. Each case that opens a new window thus starts without bookmarks from the
    // case before.
    KRFileWindow* Open(const std::vector<int16_t>& samples, int channels = 1)
    {
        LCutListAudio sound;
        MakeTakeFromSamples(samples, channels, &sound, "file");
        window_ = std::make_unique<KRFileWindow>(nullptr, (root_ + "/file.wav").c_str(), &sound);
        return window_.get();
    }

    // Names and positions are listed in the document's own order, so the comparisons also check
    // the order in which bookmarks are kept.
    std::vector<std::pair<std::string, int64_t>> Bookmarks() const
    {
        std::vector<std::pair<std::string, int64_t>> list;
        for (const BookmarkNode& b : window_->Document()->bookmarks)
            list.emplace_back(b.name, b.position);
        return list;
    }

    std::unique_ptr<KRFileWindow> window_;
};

// Two equal loudest samples, three blocks apart.
std::vector<int16_t> TwoPeaks()
{
    // The peaks differ in sign but not in size, so both must be reported. The sample at 20000 is
    // one step lower and must not be.
    std::vector<int16_t> samples(40000, 0);
    samples[3000] = 20000;
    samples[30000] = -20000;
    samples[20000] = 19999;
    return samples;
}

TEST_F(PeakFinderWindow, BookmarksNameEveryPeakAtItsFilePlace)
{
    // Equal start and end, here 0 and 0, mean no selection. With 10000 to 35000 the peak at 3000
    // is outside, the other is found at offset 20000 and marked at 30000, and the numbering still
    // starts at 0.
    struct Case
    {
        const char* name;
        bool absolute;
        LSoundTime selectionStart, selectionEnd;
        std::vector<std::pair<std::string, int64_t>> expected;
    } cases[] = {
        {"whole file", true, 0, 0, {{"Peak 0", 3000}, {"Peak 1", 30000}}},
        // A selection is scanned from its start; the marks land in the file.
        {"selection", true, 2000, 35000, {{"Peak 0", 3000}, {"Peak 1", 30000}}},
        {"selection of one", true, 10000, 35000, {{"Peak 0", 30000}}},
    };
    for (const Case& c : cases) {
        KRFileWindow* w = Open(TwoPeaks());
        w->Document()->selectionStart = c.selectionStart;
        w->Document()->selectionEnd = c.selectionEnd;
        PeakFinderSettings s;
        s.absolute = c.absolute;
        s.markCursor = false;
        // Remembered before the search, so the check below holds for whatever position a new
        // document starts with.
        const LSoundTime cursor = w->Document()->cursor;
        EXPECT_EQ(FindPeaks(nullptr, w, s), kPeakFound) << c.name;
        EXPECT_EQ(Bookmarks(), c.expected) << c.name;
        EXPECT_EQ(w->Document()->cursor, cursor) << c.name << ": the bookmark option leaves the cursor";
    }
}

TEST_F(PeakFinderWindow, RmsBookmarksAreNamedAsSuch)
{
    std::vector<int16_t> samples(20000, 0);
    for (size_t i = 9000; i < 9100; ++i)
        samples[i] = 8000;
    KRFileWindow* w = Open(samples);
    PeakFinderSettings s;
    s.absolute = false;
    s.markCursor = false;
    EXPECT_EQ(FindPeaks(nullptr, w, s), kPeakFound);
    // The mean square method puts "RMS" in front of the name and marks the block middle, 12288,
    // not the start of the burst.
    EXPECT_EQ(Bookmarks(), (std::vector<std::pair<std::string, int64_t>>{{"RMS Peak 0", 8192 + 4096}}));
}

TEST_F(PeakFinderWindow, CursorGoesToTheNearerPeak)
{
    // The turning point lies halfway between the peaks, at 16500: from 17000 the distances are
    // 14000 and 13000, so the cursor goes to 30000.
    struct Case
    {
        LSoundTime cursor, selectionStart, selectionEnd, expected;
    } cases[] = {
        {0, 0, 0, 3000},
        {29000, 0, 0, 30000},
        {16000, 0, 0, 3000}, // 13000 against 14000
        {17000, 0, 0, 30000},
        // With a selection: the peaks' file places, not their offsets.
        {29000, 2000, 35000, 30000},
        {2500, 2000, 35000, 3000},
    };
    for (const Case& c : cases) {
        KRFileWindow* w = Open(TwoPeaks());
        KREditDocument& d = *w->Document();
        d.cursor = c.cursor;
        d.selectionStart = c.selectionStart;
        d.selectionEnd = c.selectionEnd;
        // The default settings mark the cursor, so nothing is set here, and no bookmark may
        // appear.
        PeakFinderSettings s;
        EXPECT_EQ(FindPeaks(nullptr, w, s), kPeakFound) << c.cursor;
        EXPECT_EQ(d.cursor, c.expected) << "cursor " << c.cursor << " selection " << c.selectionStart;
        EXPECT_TRUE(d.bookmarks.empty());
    }
}

TEST_F(PeakFinderWindow, SilentFileChangesNothing)
{
    KRFileWindow* w = Open(std::vector<int16_t>(30000, 0));
    // A position other than 0 would reveal a cursor that is reset when nothing is found.
    w->Document()->cursor = 1234;
    for (bool cursor : {true, false}) {
        PeakFinderSettings s;
        s.markCursor = cursor;
        EXPECT_EQ(FindPeaks(nullptr, w, s), kPeakNone);
        EXPECT_EQ(w->Document()->cursor, 1234);
        EXPECT_TRUE(w->Document()->bookmarks.empty());
    }
}

TEST_F(PeakFinderWindow, CancelKeepsTheBookmarksAlreadyAdded)
{
    // Checks: one after the stream, one per block (five), one per bookmark.
    struct Case
    {
        // The number of the check at which the task reports a cancel. 40000 frames make five
        // blocks, so check 1 follows the stream, 2 to 6 belong to the blocks, and 7 and 8 come
        // before the two bookmarks. 100 is never reached, so that search completes.
        int cancelAt;
        int result;
        size_t bookmarks;
    } cases[] = {
        {1, kPeakCancelled, 0},
        {3, kPeakCancelled, 0}, // during the scan
        {7, kPeakCancelled, 0}, // before the first bookmark
        {8, kPeakCancelled, 1}, // before the second
        {100, kPeakFound, 2},
    };
    for (const Case& c : cases) {
        KRFileWindow* w = Open(TwoPeaks());
        PeakFinderSettings s;
        s.markCursor = false;
        CancelAtCheck task(c.cancelAt);
        EXPECT_EQ(FindPeaks(&task, w, s), c.result) << c.cancelAt;
        // Bookmarks are added one at a time and not taken back: a cancel at check 8 leaves the
        // first one in the document.
        EXPECT_EQ(w->Document()->bookmarks.size(), c.bookmarks) << c.cancelAt;
    }
}

// What the band copy hands back for the selection 1000..35000: a clip of the
// selection's length whose one loud sample lies at 500.
LCutListAudio gBand;
// The status and the clip are globals because a plain function used as the hook cannot carry state
// of its own.
int gBandStatus = 0;

int FakeBandCopy(LTaskContext*, KRFileWindow&, LCutListAudio* out)
{
    // On failure the output is left untouched, so the caller has only the status to go by.
    if (gBandStatus != 0)
        return gBandStatus;
    *out = gBand;
    return 0;
}

TEST_F(PeakFinderWindow, BandSelectionScansTheIsolatedBandAndItsFailureFindsNothing)
{
    // The clip has 35000 - 1000 = 34000 frames, so its frame 500 corresponds to file position
    // 1500.
    std::vector<int16_t> band(34000, 0);
    band[500] = 3000;
    MakeTakeFromSamples(band, 1, &gBand, "band");
    for (int status : {0, 2}) {
        KRFileWindow* w = Open(TwoPeaks());
        // After the file window: its spectrogram panel installs the real copy.
        SetFrequencyBandCopy(&FakeBandCopy);
        gBandStatus = status;
        KREditDocument& d = *w->Document();
        d.selectionStart = 1000;
        d.selectionEnd = 35000;
        // The spectrogram's selection repeats the document's 1000 and 35000, so both describe the
        // same stretch of the file.
        w->spectrogram.selection = SelectionRange{1000, 35000, 200, 2000, 1};
        PeakFinderSettings s;
        s.markCursor = false;
        // The copy's failure code 2 is not passed on: the search reports that nothing was found.
        // On success the only mark is at 1500, not at the file's own peaks 3000 and 30000, which
        // shows that the clip was scanned.
        EXPECT_EQ(FindPeaks(nullptr, w, s), status == 0 ? kPeakFound : kPeakNone);
        if (status == 0)
            EXPECT_EQ(Bookmarks(), (std::vector<std::pair<std::string, int64_t>>{{"Peak 0", 1000 + 500}}))
                << "the band's peak, not the whole band's";
        else
            EXPECT_TRUE(d.bookmarks.empty()) << "a failed isolation scans nothing";
        // The hook is global, so it is cleared after each pass and later tests do not reach the
        // fake.
        SetFrequencyBandCopy(nullptr);
    }
    // The global clip would otherwise hold on to its sound after the fixture has been torn down.
    gBand.Clear();
}

// ---- Settings and the dialog

using PeakFinderSettingsStore = ToolkitUiWithSettings;

TEST_F(PeakFinderSettingsStore, StoredTextsReadByTheirFirstCharacter)
{
    // Expected values are in the order absolute, custom, window, overlap, cursor. For the three
    // switches only a leading '0' means off: "01" and "07" are off, while "yes" and even "no" are
    // on. Unset and empty texts both give the defaults. Window lengths are held to 5 to 250, so
    // "0" becomes 5, and overlaps to 0 to 99, so "100" becomes 99.
    struct Case
    {
        const char* absolute;
        const char* custom;
        const char* window;
        const char* overlap;
        const char* cursor;
        PeakFinderSettings expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, {true, false, 50, 50, true}},
        {"", "", "", "", "", {true, false, 50, 50, true}},
        {"0", "1", "100", "25", "0", {false, true, 100, 25, false}},
        {"01", "0", "5", "0", "07", {false, false, 5, 0, false}},
        {"yes", "x", "250", "99", "no", {true, true, 250, 99, true}},
        // Out-of-range numbers are held to the dialog's ranges.
        {"1", "1", "0", "100", "1", {true, true, 5, 99, true}},
        {"1", "1", "9999", "-5", "1", {true, true, 250, 0, true}},
    };
    const char* keys[] = {"IsPeakFinderMethodAbsolute", "IsPeakFinderRMSCustom", "PeakFinderRMSWindow",
                          "PeakFinderRMSOverlap", "IsPeakFinderMarkCursor"};
    for (const Case& c : cases) {
        // The order has to match keys, since the loop below pairs the two arrays by index.
        const char* values[] = {c.absolute, c.custom, c.window, c.overlap, c.cursor};
        for (int i = 0; i < 5; ++i) {
            // Removing the key first keeps a null entry truly unset instead of leaving the
            // previous case's text in place. An empty text is still written.
            RemoveSettingValue(kSettingsCurrentUser, "Settings", keys[i]);
            if (values[i])
                WriteSettingString(kSettingsCurrentUser, "Settings", keys[i], values[i]);
        }
        const PeakFinderSettings s = ReadPeakFinderSettings();
        const std::string name = std::string(c.absolute ? c.absolute : "unset") + "/" + (c.window ? c.window : "");
        EXPECT_EQ(s.absolute, c.expected.absolute) << name;
        EXPECT_EQ(s.customRms, c.expected.customRms) << name;
        EXPECT_EQ(s.windowMs, c.expected.windowMs) << name;
        EXPECT_EQ(s.overlap, c.expected.overlap) << name;
        EXPECT_EQ(s.markCursor, c.expected.markCursor) << name;
    }
}

std::string Stored(const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", key, "<none>", value);
    return value;
}

// A label shows its state by its colour: the disabled grey.
bool Enabled(LWindow& w, int32_t id)
{
    platform::View* v = LControl::Find(w.view.get(), id);
    // The cast gives null for a missing view as well, and the last line then reports it as
    // disabled. For labels, only the red part is scaled to 0 to 255 and compared with the disabled
    // grey.
    if (auto* label = dynamic_cast<platform::TextLabel*>(v))
        return std::lround(label->textRed * 255) != dark::kDisabledText;
    return v && v->IsEnabled();
}

TEST_F(PeakFinderSettingsStore, DialogShowsTheStoredChoicesAndEnablesByMethod)
{
    // Each of the five stored values differs from its default, so a choice that is not read from
    // the store shows up in the checks below.
    WriteSettingString(kSettingsCurrentUser, "Settings", "IsPeakFinderMethodAbsolute", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "IsPeakFinderRMSCustom", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "PeakFinderRMSWindow", "120");
    WriteSettingString(kSettingsCurrentUser, "Settings", "PeakFinderRMSOverlap", "30");
    WriteSettingString(kSettingsCurrentUser, "Settings", "IsPeakFinderMarkCursor", "0");
    std::string title;
    bool rms = false, bookmarks = false, custom = false;
    int32_t window = 0, overlap = 0;
    // Enabled states: custom box, window slider input, labels.
    struct State
    {
        bool box, slider, label;
    } rmsCustom{}, rmsPlain{}, absolute{};
    int32_t clampedHigh = 0, clampedLow = 0;
    // The dialog is examined while it runs, so its states are copied into locals for the checks
    // that follow the Run call.
    Respond<KRPeakFinderDlg>([&](KRPeakFinderDlg& d) {
        platform::View* v = d.view.get();
        title = d.nsWindow->Title();
        rms = LButton::GetState(v, kPeakRmsId) == 1;
        custom = LButton::GetState(v, kPeakCustomId) == 1;
        bookmarks = LButton::GetState(v, kPeakBookmarksId) == 1;
        window = d.windowSlider.GetValue();
        overlap = d.overlapSlider.GetValue();
        // Each field joins both sliders or both labels, so true means both are enabled. The false
        // results expected below need only one of the pair to be disabled.
        auto state = [&] {
            return State{Enabled(d, kPeakCustomId), Enabled(d.windowSlider, kSliderPanelText) &&
                                                        Enabled(d.overlapSlider, kSliderPanelText),
                         Enabled(d, kPeakWindowLabelId) && Enabled(d, kPeakOverlapLabelId)};
        };
        rmsCustom = state();
        // Setting the state only changes the box; the command sent after it makes the dialog
        // update what is enabled.
        LButton::SetState(v, kPeakCustomId, 0);
        d.OnCommand(kPeakCustomId, 0);
        rmsPlain = state();
        // The custom box is switched back on before the method changes, so it is the absolute
        // method, not a cleared box, that disables the sliders.
        LButton::SetState(v, kPeakCustomId, 1);
        LButton::SetState(v, kPeakRmsId, 0);
        LButton::SetState(v, kPeakAbsoluteId, 1);
        d.OnCommand(kPeakAbsoluteId, 0);
        absolute = state();
        // The number boxes hold their ranges.
        LInputUpDown::SetValue(d.windowSlider.view.get(), kSliderPanelInput, 400);
        // Read before the next box is changed: 400 is held to 250 here, and -3 to 0 below.
        clampedHigh = d.windowSlider.GetValue();
        LInputUpDown::SetValue(d.overlapSlider.view.get(), kSliderPanelInput, -3);
        clampedLow = d.overlapSlider.GetValue();
        Press(d, kCmdCancel);
    });
    // Cancel makes the call return false.
    EXPECT_FALSE(RunPeakFinderDialog(nullptr));
    EXPECT_EQ(title, "Peak Finder");
    EXPECT_TRUE(rms);
    EXPECT_TRUE(custom);
    EXPECT_TRUE(bookmarks);
    EXPECT_EQ(window, 120);
    EXPECT_EQ(overlap, 30);
    EXPECT_TRUE(rmsCustom.box && rmsCustom.slider && rmsCustom.label);
    EXPECT_TRUE(rmsPlain.box);
    EXPECT_FALSE(rmsPlain.slider) << "the sliders need the custom box";
    EXPECT_FALSE(rmsPlain.label);
    EXPECT_FALSE(absolute.box) << "absolute takes no RMS parameters";
    EXPECT_FALSE(absolute.slider);
    EXPECT_FALSE(absolute.label);
    EXPECT_EQ(clampedHigh, 250);
    EXPECT_EQ(clampedLow, 0);
    // The window slider stood at 250 when Cancel was pressed, so the stored 120 shows that the
    // edit was dropped.
    EXPECT_EQ(Stored("PeakFinderRMSWindow"), "120") << "Cancel writes nothing";
}

TEST_F(PeakFinderSettingsStore, RestoreDefaultsKeepsTheCustomBoxAndOkWritesFiveKeys)
{
    // Both passes make the same edits; only the second presses Restore before OK.
    for (bool restore : {false, true}) {
        for (const char* key : {"IsPeakFinderMethodAbsolute", "IsPeakFinderRMSCustom", "PeakFinderRMSWindow",
                                "PeakFinderRMSOverlap", "IsPeakFinderMarkCursor"})
            RemoveSettingValue(kSettingsCurrentUser, "Settings", key);
        bool customAfter = false;
        Respond<KRPeakFinderDlg>([&](KRPeakFinderDlg& d) {
            platform::View* v = d.view.get();
            // Both buttons of a pair are set by hand, so the dialog never holds two choices at
            // once when the command arrives.
            LButton::SetState(v, kPeakAbsoluteId, 0);
            LButton::SetState(v, kPeakRmsId, 1);
            LButton::SetState(v, kPeakCustomId, 1);
            LButton::SetState(v, kPeakCursorId, 0);
            LButton::SetState(v, kPeakBookmarksId, 1);
            d.windowSlider.SetValue(200);
            d.overlapSlider.SetValue(75);
            d.OnCommand(kPeakRmsId, 0);
            // Restore has to act after the edits, since it is meant to overwrite them: 200 and 75
            // both go back to 50, and the method and mark choices return to absolute and cursor.
            if (restore)
                d.OnCommand(kPeakRestoreId, 0);
            customAfter = LButton::GetState(v, kPeakCustomId) == 1;
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunPeakFinderDialog(nullptr));
        // The custom box stays on in both passes, although its default is off, so Restore must
        // leave it alone.
        EXPECT_TRUE(customAfter) << restore;
        // OK stores the switches as "1" or "0", which fits the first-character rule used when they
        // are read back.
        EXPECT_EQ(Stored("IsPeakFinderMethodAbsolute"), restore ? "1" : "0");
        EXPECT_EQ(Stored("IsPeakFinderRMSCustom"), "1");
        EXPECT_EQ(Stored("PeakFinderRMSWindow"), restore ? "50" : "200");
        EXPECT_EQ(Stored("PeakFinderRMSOverlap"), restore ? "50" : "75");
        EXPECT_EQ(Stored("IsPeakFinderMarkCursor"), restore ? "1" : "0");
    }
}

} // namespace
