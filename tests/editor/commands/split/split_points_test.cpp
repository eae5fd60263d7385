// The automatic split-point search and the silence threshold proposal over
// sox-made tones and digital silence rendered into real cache files.

#include "editor/commands/split/split_points.h"

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "core/threads/task_context.h"
#include "editor/commands/split/split_request.h"
#include "editor/filewindow/edit_document.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures block levels, searches for split points, proposes a silence threshold and lists the
// sounding regions of audio whose timing is known exactly. The fixture has sox write mono WAV
// files at 44100 Hz, renders them into caches and wraps them in documents. Expected positions are
// therefore plain multiples of this rate. A scripted task context counts the cancel polls, can
// cancel from a chosen poll on and keeps the status lines for comparison.
constexpr int64_t kRate = 44100;

struct ScriptTask : LNullTaskContext
{
    int tests = 0;
    // Negative means never cancel. Polls count from 1, so a value of 3 lets two polls pass and
    // answers true from the third on.
    int cancelFrom = -1;
    double lastProgress = 0;
    std::vector<std::pair<int, std::string>> lines;
    bool IsCancelled() override
    {
        ++tests;
        return cancelFrom >= 0 && tests >= cancelFrom;
    }
    void SetStatusText(const char* text, int line) override { lines.emplace_back(line, text); }
    void SetProgress(double f) override { lastProgress = f; }
};

class SplitPointsTest : public DocumentFixture
{
protected:
    // A sox-made file (mono, 44100 Hz) rendered into a cache file: inputs
    // (files, or -n with synth effects) then effects.
    std::unique_ptr<KREditDocument> Make(const std::string& inputs, const std::string& effects = "",
                                         const char* name = "in")
    {
        const std::string wav = root_ + "/" + name + ".wav";
        const std::string command =
            "sox -V1 " + inputs + " -r 44100 -c 1 -b 16 '" + wav + "' " + effects + " 2>/dev/null";
        // A fatal assertion can't be used in a function that returns a value, so a sox failure is
        // recorded here and the helper carries on.
        EXPECT_EQ(system(command.c_str()), 0) << command;
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        LCutListAudio sound;
        EXPECT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
        return std::make_unique<KREditDocument>(wav.c_str(), sound);
    }
    // A piece made by sox for joining.
    std::string Piece(const char* name, const std::string& effects)
    {
        const std::string path = root_ + "/" + name + ".wav";
        const std::string make = "sox -V1 -n -r 44100 -c 1 -b 16 '" + path + "' " + effects + " 2>/dev/null";
        EXPECT_EQ(system(make.c_str()), 0) << make;
        // The quotes and the trailing blank let several pieces be added together into one list of
        // sox inputs.
        return "'" + path + "' ";
    }
    // n x (tone seconds of sine at full scale, then silence seconds).
    std::string ToneAndSilence(int n, int tone, int silence)
    {
        const std::string one = root_ + "/one" + std::to_string(tone) + std::to_string(silence) + ".wav";
        const std::string make = "sox -V1 -n -r 44100 -c 1 -b 16 '" + one + "' synth " +
                                 std::to_string(tone) + " sine 440 pad 0 " + std::to_string(silence) +
                                 " 2>/dev/null";
        EXPECT_EQ(system(make.c_str()), 0);
        // The same file is named n times. Sox joins its inputs end to end by default, so one short
        // render is enough for any n.
        std::string args;
        for (int i = 0; i < n; ++i)
            args += "'" + one + "' ";
        return args;
    }
};

TEST_F(SplitPointsTest, BlockLevelsReadAFullScaleSineAsZeroAndSilenceAsMinus127)
{
    std::vector<float> sine(2205);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(std::sin(2 * M_PI * 441 * double(i) / kRate)); // whole periods
    // The mean square of a full-scale sine is one half. The level is taken from twice that mean,
    // which is 1, or 0 dB.
    EXPECT_EQ(SplitBlockLevel(sine.data(), 2205, 1), 0);
    for (float& s : sine)
        s *= 0.05f; // -26.02 dB
    EXPECT_EQ(SplitBlockLevel(sine.data(), 2205, 1), -26);
    // The length argument counts frames, so two channels need twice as many samples. Silence has
    // no finite level in dB and reads as the floor of -127.
    std::vector<float> zero(2205 * 2, 0.0f);
    EXPECT_EQ(SplitBlockLevel(zero.data(), 2205, 2), -127);
    std::vector<float> loud(100, 4.0f); // 2 m = 32: 15.05 dB
    EXPECT_EQ(SplitBlockLevel(loud.data(), 100, 1), 15);
}

TEST_F(SplitPointsTest, FourTonesWithTwoSecondPausesSplitInTheMiddleOfEachPause)
{
    auto doc = Make(ToneAndSilence(4, 25, 2));
    ASSERT_EQ(doc->sound.GetLength(), 108 * kRate);
    // The resulting pieces last 26.025, 27, 27 and 27.975 seconds, each within the 30 second
    // interval.
    KRSplitPointSearch search(doc.get(), 30000);
    ScriptTask task;
    FindAutoSplitPoints(&task, &search);
    // Each pause runs 40 silent blocks of 2205 frames plus the loud block that
    // closes it: 2050 ms; the cut is half of that into the pause.
    const int64_t half = (2 * kRate + (50 * kRate) / 1000) / 2;
    // The last point is the end of the document, not a cut inside the fourth pause.
    const std::vector<int64_t> expected{25 * kRate + half, 52 * kRate + half, 79 * kRate + half, 108 * kRate};
    ASSERT_EQ(search.count, 4u);
    EXPECT_EQ(search.points, expected);
    EXPECT_EQ(expected[0], int64_t(26.025 * kRate)); // 26.025 s, truncated
    // The search leaves the progress at about two thirds when it returns, not at 1.
    EXPECT_NEAR(task.lastProgress, 0.666, 1e-6);
    const std::vector<std::pair<int, std::string>> lines{{0, "Looking for the best split points"},
                                                         {1, "Please Wait"},
                                                         {1, "Reading the file"},
                                                         {1, "Looking for silences"},
                                                         {1, "Finding the optimal split points"}};
    EXPECT_EQ(task.lines, lines);
}

TEST_F(SplitPointsTest, RefusalsShortDocumentsAndDocumentsWithoutPauses)
{
    struct Case
    {
        const char* what;
        std::string sox;
        int64_t intervalMs;
        std::vector<int64_t> points;
    };
    const std::vector<Case> cases{
        {"interval below one frame", "synth 2 sine 440", 0, {}},
        {"shorter than the interval", "synth 2 sine 440", 5000, {2 * kRate}},
        {"no pause", "synth 10 sine 440", 3000, {10 * kRate}},
        {"a pause to the end is no candidate", "synth 6 sine 440 pad 0 3", 3000, {9 * kRate}},
    };
    // Except for the refused interval, the end of the document is the sole point. A 2 second sound
    // with a 5 second interval gives just 88200.
    for (const Case& c : cases) {
        auto doc = Make("-n", c.sox);
        KRSplitPointSearch search(doc.get(), c.intervalMs);
        FindAutoSplitPoints(nullptr, &search);
        EXPECT_EQ(search.points, c.points) << c.what;
        EXPECT_EQ(search.count, c.points.size()) << c.what;
    }
    // A missing document is accepted by the constructor and gives an empty result.
    KRSplitPointSearch none(nullptr, 1000);
    FindAutoSplitPoints(nullptr, &none);
    EXPECT_EQ(none.count, 0u);
    auto failed = Make("-n", "synth 2 sine 440");
    // The sound itself is good, so the empty result below comes from this flag alone.
    failed->openFailed = 1;
    KRSplitPointSearch refused(failed.get(), 1000);
    FindAutoSplitPoints(nullptr, &refused);
    EXPECT_EQ(refused.count, 0u);
}

TEST_F(SplitPointsTest, ACancelledSearchLeavesNoPoints)
{
    auto doc = Make(ToneAndSilence(2, 5, 2));
    // The document lasts 14 seconds, or 280 blocks of 2205 frames. The cancel comes at the first
    // poll, during the work and late in it, and no partial list may remain at any of these places.
    for (int from : {1, 100, 300}) {
        KRSplitPointSearch search(doc.get(), 3000);
        ScriptTask task;
        task.cancelFrom = from;
        FindAutoSplitPoints(&task, &search);
        EXPECT_EQ(search.count, 0u) << from;
        EXPECT_TRUE(search.points.empty()) << from;
    }
}

TEST_F(SplitPointsTest, ThresholdIsTheQuietestBlockPlusSixNeverBelowMinus48)
{
    struct Case
    {
        const char* what;
        std::string sox;
        // The sine at 0.05 reads -26, and adding 6 gives -20. Digital silence would give -127 + 6
        // = -121, which is raised to -48.
        signed char expected;
        bool stopsEarly;
    };
    const std::vector<Case> cases{
        {"a sine at 0.05", Piece("quiet", "synth 3 sine 441 vol 0.05"), -20, false},
        {"quieter sine after a loud one",
         Piece("loud", "synth 1 sine 441") + Piece("quiet", "synth 1 sine 441 vol 0.05"), -20, false},
        {"digital silence in the middle",
         Piece("gap", "synth 1 sine 441 pad 0 1") + Piece("loud", "synth 1 sine 441"), -48, true},
    };
    for (const Case& c : cases) {
        auto doc = Make(c.sox);
        LSoundSource stream;
        CreateCutListSource(stream, doc->sound);
        // The value goes in as the starting level and comes out as the threshold. Zero lies above
        // the quiet blocks used here, so they decide the result.
        signed char t = 0;
        ScriptTask task;
        EXPECT_EQ(KRSilenceThresholdTask::Scan(&task, &stream, &t), 0) << c.what;
        EXPECT_EQ(t, c.expected) << c.what;
        // The scan polls for cancel once per block of 2205 frames. Three seconds are 132300
        // frames, or 60 polls. Digital silence ends the scan early, so that case must stay below
        // 60.
        const int blocks = int(doc->sound.GetLength() / 2205);
        if (c.stopsEarly)
            EXPECT_LT(task.tests, blocks) << c.what;
        else
            EXPECT_EQ(task.tests, blocks) << c.what;
        // Scan swaps the caller's stream for the null source, so each scan needs a newly created
        // one.
        EXPECT_EQ(stream.Get(), GetNullSoundSource()) << "the stream is let go";
    }
    // Cancelled: the lowest level so far + 6; no stream: the start + 6.
    auto doc = Make("-n", "synth 3 sine 441 vol 0.05");
    LSoundSource stream;
    CreateCutListSource(stream, doc->sound);
    signed char t = 0;
    ScriptTask cancel;
    cancel.cancelFrom = 3;
    // A cancel returns 1 but still writes the threshold: the blocks read so far were at -26, which
    // gives -20.
    EXPECT_EQ(KRSilenceThresholdTask::Scan(&cancel, &stream, &t), 1);
    EXPECT_EQ(t, -20);
    LSoundSource empty;
    signed char start = -10;
    EXPECT_EQ(KRSilenceThresholdTask::Scan(nullptr, &empty, &start), 0);
    // With nothing to read, the starting level counts as the lowest: -10 + 6 = -4, and the scan
    // reports success.
    EXPECT_EQ(start, -4);
}

TEST_F(SplitPointsTest, SilentRegionSearchFillsTheRangeList)
{
    auto doc = Make(ToneAndSilence(3, 2, 2));
    KRSplitRange* ranges = nullptr;
    EXPECT_EQ(KRSilentRegionSearchTask::Search(nullptr, doc.get(), -40, 1000, &ranges), 0);
    ASSERT_EQ(CountSplitRanges(ranges), 3u);
    int64_t previousEnd = -1;
    int k = 0;
    for (const KRSplitRange* r = ranges; r; r = r->next, ++k) {
        // Each region holds its tone: 2 s of sound every 4 s.
        EXPECT_LE(r->start, k * 4 * kRate) << k;
        EXPECT_GE(r->end, k * 4 * kRate + 2 * kRate) << k;
        // Strictly greater means that neighbouring regions don't even share a frame. For k = 1 the
        // region must cover frames 176400 to 264600.
        EXPECT_GT(r->start, previousEnd) << k;
        previousEnd = r->end;
    }
    // The caller owns the list. Freeing takes the address of the head pointer and clears it, so no
    // dangling pointer is left.
    FreeSplitRanges(&ranges);
    EXPECT_EQ(ranges, nullptr);
}

} // namespace
