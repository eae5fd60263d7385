// Crossfades of sox-made sounds held in real caches: only the overlap becomes
// a new cache file, head and tail stay segments of their sources, lengths
// and the preview start follow the millisecond rules, the sum stays within
// full scale, and cancels, status lines, progress and failed conversions.

#include "editor/commands/fades/crossfade/crossfade_job.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/threads/task_context.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns count frames starting at frame from, with channels interleaved, so the vector holds
// count times GetChannels() floats. The cut list is read through a stream source, which lets the
// tests compare rendered audio whichever segments lie behind it.
std::vector<float> ReadFrames(const LCutListAudio& list, LSoundTime from, LSoundTime count)
{
    LSoundSource source;
    CreateCutListSource(source, list);
    source->Seek(from);
    std::vector<float> out(size_t(count) * list.GetChannels());
    // Each Read asks for kStreamBlockFrames frames at most, and the last one is cut to what is
    // left, so nothing is written past the end of out. A count of 0 skips the loop and gives an
    // empty vector.
    for (LSoundTime done = 0; done < count;) {
        const LSoundTime n = std::min(kStreamBlockFrames, count - done);
        source->Read(out.data() + size_t(done) * list.GetChannels(), n);
        done += n;
    }
    return out;
}

// Being a set, the answer drops duplicates and order: two segments of the same cache file count
// once, so segment positions have to be checked by other means.
std::set<uint16_t> Ids(const LCutListAudio& list)
{
    std::set<uint16_t> ids;
    for (const LCutListSegment& s : list.GetSegments())
        ids.insert(s.id);
    return ids;
}

// Records what the run shows and cancels at the n-th question (0: never).
class ScriptedTask : public LNullTaskContext
{
public:
    explicit ScriptedTask(int cancelAt = 0) : cancelAt_(cancelAt) {}
    // With cancelAt_ at 0 the left side stops the expression before the increment, so asked stays
    // 0. Otherwise the n-th question and every later one answer true, as asked only grows.
    bool IsCancelled() override { return cancelAt_ > 0 && ++asked >= cancelAt_; }
    void SetStatusText(const char* text, int line) override { lines.emplace_back(text, line); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    int asked = 0;
    std::vector<std::pair<std::string, int>> lines;
    std::vector<double> progress;

private:
    int cancelAt_;
};

// Asks are counted even when never cancelling.
class CountingTask : public ScriptedTask
{
public:
    // Replaces the scripted answer because ScriptedTask with its default of 0 does not count at
    // all. Lines and progress are still recorded by the base class.
    bool IsCancelled() override
    {
        ++asked;
        return false;
    }
};

class CrossfadeJobTest : public SoxSoundFixture
{
protected:
    // Counts the .aud files directly in the cache folder, without descending into subfolders. The
    // iterator throws when the folder does not exist, so at least one sound has to be made first.
    int CacheFiles()
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(root_ + "/soundcache"))
            n += e.path().extension() == ".aud";
        return n;
    }
    // Starts, lengths and the position are milliseconds. job.result is deliberately not touched
    // here, so a test may preset it before or after this call and later see whether the run
    // replaced it.
    static void Fill(CrossfadeJob& job, const LCutListAudio& out, int64_t outStart, int32_t outLength,
                     int64_t position, const LCutListAudio& in, int64_t inStart, int32_t inLength)
    {
        job.fadeOutSound = out;
        job.fadeOutStart = outStart;
        job.fadeOutLength = outLength;
        job.fadeInPosition = position;
        job.fadeInSound = in;
        job.fadeInStart = inStart;
        job.fadeInLength = inLength;
    }
};

// At 44100 Hz the 1000 ms head is 44100 frames, the 500 ms overlap 22050, and the 1500 ms left of
// b 66150: 132300 in total.
TEST_F(CrossfadeJobTest, SinesJoinWithOnlyTheOverlapRendered)
{
    LCutListAudio a, b;
    MakeSound("-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &a, "a");
    MakeSound("-r 44100 -c 1", "synth 2 sine 660 vol 0.5", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    // Taken after both sources are in the cache, so the difference seen later comes from the run
    // alone.
    const int filesBefore = CacheFiles();
    CrossfadeJob job(44100, 1);
    Fill(job, a, 1000, 500, 1000, b, 0, 500);
    ASSERT_EQ(ProcessCrossfade(&job, nullptr), 0u);

    EXPECT_EQ(CacheFiles(), filesBefore + 1) << "one new cache file";
    ASSERT_EQ(job.mixed.SegmentCount(), 1u);
    EXPECT_EQ(job.mixed.GetLength(), 22050);
    const uint16_t mixedId = job.mixed.GetSegments().front().id;
    std::set<uint16_t> expected = {a.GetSegments().front().id, mixedId, b.GetSegments().front().id};
    EXPECT_EQ(Ids(job.result), expected) << "head and tail are segments of the sources";
    EXPECT_EQ(job.previewStart, 0);

    // The length is measured by soxi on a saved file, independently of the cut list's own
    // arithmetic. The -1 can't pass for a real count if nothing is read.
    const std::string wav = Save(job.result, "joined");
    FILE* p = popen(("soxi -s '" + wav + "'").c_str(), "r");
    long frames = -1;
    ASSERT_EQ(fscanf(p, "%ld", &frames), 1);
    pclose(p);
    EXPECT_EQ(frames, 132300);

    // Exact equality is possible because head and tail are played from the source segments and not
    // rendered again. The tail begins at frame 22050 of b, since its first 500 ms went into the
    // mix.
    EXPECT_EQ(ReadFrames(job.result, 0, 44100), ReadFrames(a, 0, 44100));
    EXPECT_EQ(ReadFrames(job.result, 66150, 66150), ReadFrames(b, 22050, 66150));
    // The overlap: linear ramps, sample by sample.
    const std::vector<float> mix = ReadFrames(job.result, 44100, 22050);
    const std::vector<float> x = ReadFrames(a, 44100, 22050), y = ReadFrames(b, 0, 22050);
    double worst = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        // The gain u starts at exactly 0 and ends at 22049/22050, so the first mixed frame is a
        // alone and full gain for b is reached only with the first tail frame.
        const double u = double(i) / 22050.0;
        worst = std::max(worst, std::fabs(mix[i] - (x[i] * (1 - u) + y[i] * u)));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST_F(CrossfadeJobTest, LengthsAndPreviewStartFollowTheMillisecondRules)
{
    LCutListAudio eight, one, two, short300;
    MakeSound("-r 44100 -c 1", "synth 8 sine 300 vol 0.3", &eight, "eight");
    MakeSound("-r 44100 -c 1", "synth 1 sine 500 vol 0.3", &one, "one");
    MakeSound("-r 44100 -c 1", "synth 2 sine 700 vol 0.3", &two, "two");
    MakeSound("-r 44100 -c 1", "synth 0.3 sine 900 vol 0.3", &short300, "short");
    ASSERT_FALSE(HasFatalFailure());
    // All numbers are milliseconds. The mixed part reaches from the earlier of the two fade starts
    // to the later of the two fade ends: with a fade-out at 1000 to 1500 and a fade-in at 1200 to
    // 1700, it is 1000 to 1700, thus 700.
    struct Case
    {
        const char* what;
        const LCutListAudio* out;
        int64_t outStart;
        int32_t outLength;
        int64_t position;
        const LCutListAudio* in;
        int64_t inStart;
        int32_t inLength;
        int64_t resultMs;
        int64_t previewMs;
        int64_t mixedMs;
    };
    const Case cases[] = {
        // head 5000 + overlap 500 + fade-in from 500 on (1500)
        {"head longer than 3 s", &eight, 5000, 500, 5000, &two, 0, 500, 7000, 2000, 500},
        // head ends at the fade-in: 700; full gain to the fade start, then the ramp: 800
        {"fade-in before the fade-out", &eight, 1000, 500, 700, &two, 0, 500, 700 + 800 + 1200, 0, 800},
        // the fade-out runs 300 ms past the sound's end and is padded
        {"fade-out past the end", &one, 800, 500, 800, &two, 0, 500, 800 + 500 + 1500, 0, 500},
        // a 300 ms fade-in sound starting 200 ms in is padded to its 500 ms fade
        {"fade-in shorter than its fade", &eight, 1000, 500, 1200, &short300, 0, 500, 1000 + 700, 0, 700},
        {"fade-in from inside its sound", &eight, 1000, 500, 1000, &two, 600, 500, 1000 + 500 + 900, 0, 500},
    };
    for (const Case& c : cases) {
        CrossfadeJob job(44100, 1);
        Fill(job, *c.out, c.outStart, c.outLength, c.position, *c.in, c.inStart, c.inLength);
        ASSERT_EQ(ProcessCrossfade(&job, nullptr), 0u) << c.what;
        // Multiplying before dividing keeps the integer result exact: 500 * 441 / 10 is 22050,
        // while 441 / 10 first would give 44 and 22000.
        EXPECT_EQ(job.result.GetLength(), c.resultMs * 441 / 10) << c.what;
        EXPECT_EQ(job.mixed.GetLength(), c.mixedMs * 441 / 10) << c.what;
        // The preview starts 3 s before the mix, but not before 0: a head of 5000 ms gives 2000
        // ms, or frame 88200, and the shorter heads give 0.
        EXPECT_EQ(job.previewStart, c.previewMs * 441 / 10) << c.what;
    }
}

TEST_F(CrossfadeJobTest, FadeOutKeepsFullGainUntilItsStartInsideTheMix)
{
    LCutListAudio a, b;
    MakeSound("-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &a, "a");
    MakeSound("-r 44100 -c 1", "synth 2 sine 660 vol 0.5", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    CrossfadeJob job(44100, 1);
    // The fade-in starts 300 ms before the fade-out with a 100 ms ramp.
    Fill(job, a, 1000, 500, 700, b, 0, 100);
    ASSERT_EQ(ProcessCrossfade(&job, nullptr), 0u);
    // 700 ms + 200 ms into the result: a at 900 ms, full gain, plus b at 200 ms, full gain.
    const std::vector<float> got = ReadFrames(job.result, 39690, 4410);
    // The window is 900 to 1000 ms of a, just before its fade-out starts, and 200 to 300 ms of b,
    // whose ramp ended at 100 ms. The plain sum therefore holds for both.
    const std::vector<float> x = ReadFrames(a, 39690, 4410), y = ReadFrames(b, 8820, 4410);
    for (size_t i = 0; i < got.size(); i += 97)
        ASSERT_NEAR(got[i], x[i] + y[i], 1e-5) << i;
}

// Once the 10 ms ramp is over, b has gain 1 while a is still at 0.99, so without limiting the
// peaks would reach about 1.99 in either direction.
TEST_F(CrossfadeJobTest, FullScaleSumsStayWithinFullScaleBothWays)
{
    LCutListAudio a, b;
    MakeSound("-r 44100 -c 2", "synth 2 square 100 vol 1", &a, "a");
    MakeSound("-r 44100 -c 2", "synth 2 square 100 vol 1", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    CrossfadeJob job(44100, 2);
    // A long fade-out under a 10 ms fade-in: the two in-phase squares add up to nearly 2.
    Fill(job, a, 0, 1000, 0, b, 0, 10);
    ASSERT_EQ(ProcessCrossfade(&job, nullptr), 0u);
    const std::vector<float> mix = ReadFrames(job.mixed, 0, job.mixed.GetLength());
    ASSERT_FALSE(mix.empty());
    const auto [lo, hi] = std::minmax_element(mix.begin(), mix.end());
    // Exact equality checks two things at once: no sample goes beyond full scale, and the sum
    // really got there, so the limit was put to work.
    EXPECT_EQ(*hi, 1.0f);
    EXPECT_EQ(*lo, -1.0f) << "negative sums are limited too";
}

TEST_F(CrossfadeJobTest, StatusLinesProgressAndOneCancelTestPerBlock)
{
    LCutListAudio a, b;
    MakeSound("-r 44100 -c 1", "synth 3 sine 440", &a, "a");
    MakeSound("-r 44100 -c 1", "synth 2 sine 660", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    CrossfadeJob job(44100, 1);
    Fill(job, a, 1000, 500, 1000, b, 0, 500);
    CountingTask task;
    ASSERT_EQ(ProcessCrossfade(&job, &task), 0u);
    const std::vector<std::pair<std::string, int>> lines = {{"Preparing...", 0},
                                                            {"Processing Crossfade", 0},
                                                            {"Processing Fade-Out Clip", 1},
                                                            {"Processing Fade-In Clip", 1},
                                                            {"Processing Crossfade", 1},
                                                            {"Finalizing", 0}};
    EXPECT_EQ(task.lines, lines);
    ASSERT_EQ(task.progress.size(), 4u);
    // The two middle steps divide the second third of the bar: 0.33 + 0.1089 is 0.4389 and 0.33 +
    // 0.2178 is 0.5478, before the mix begins at 0.75.
    EXPECT_DOUBLE_EQ(task.progress[0], 0.33);
    EXPECT_DOUBLE_EQ(task.progress[1], 0.33 + 0.33 * 0.33);
    EXPECT_DOUBLE_EQ(task.progress[2], 0.33 + 0.33 * 0.66);
    EXPECT_DOUBLE_EQ(task.progress[3], 0.75);
    // Six status changes and ceil(22050 / 8192) = 3 mix blocks.
    EXPECT_EQ(task.asked, 6 + 3);
}

TEST_F(CrossfadeJobTest, CancelAnywhereLeavesTheResultAsItWas)
{
    LCutListAudio a, b;
    MakeSound("-r 44100 -c 1", "synth 3 sine 440", &a, "a");
    MakeSound("-r 44100 -c 1", "synth 2 sine 660", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    // Questions 1-5 are status changes, 6-8 the mix's blocks, 9 "Finalizing".
    for (int at = 1; at <= 9; ++at) {
        CrossfadeJob job(44100, 1);
        // Presetting the result makes an untouched one recognizable; an empty result would look
        // the same whether it was kept or cleared.
        job.result = a;
        Fill(job, a, 1000, 500, 1000, b, 0, 500);
        ScriptedTask task(at);
        EXPECT_EQ(ProcessCrossfade(&job, &task), 1u) << at;
        EXPECT_TRUE(job.result == a) << at;
    }
    // A run that is not cancelled still answers 0 after all this.
    CrossfadeJob job(44100, 1);
    Fill(job, a, 1000, 500, 1000, b, 0, 500);
    // The run asks nine questions, so a cancel due at the hundredth is never reached, though asked
    // is counted.
    ScriptedTask never(100);
    EXPECT_EQ(ProcessCrossfade(&job, &never), 0u);
}

// The return code tells the outcomes apart: 0 for a finished run, 1 for a cancelled one, 2 for a
// failure. The first part mixes 22050 Hz mono with 44100 Hz stereo and expects the job's format,
// with lengths counted in its rate.
TEST_F(CrossfadeJobTest, OtherFormatsAreConvertedAndAFailedConversionEndsTheRun)
{
    LCutListAudio low, b;
    MakeSound("-r 22050 -c 1", "synth 2 sine 440 vol 0.5", &low, "low");
    MakeSound("-r 44100 -c 2", "synth 2 sine 660 vol 0.5", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    {
        CrossfadeJob job(44100, 2);
        Fill(job, low, 1000, 500, 1000, b, 0, 500);
        ASSERT_EQ(ProcessCrossfade(&job, nullptr), 0u);
        EXPECT_EQ(job.result.GetRate(), 44100);
        EXPECT_EQ(job.result.GetChannels(), 2);
        EXPECT_EQ(job.result.GetLength(), 44100 + 22050 + 66150);
    }
    // No cache file can be written below a regular file.
    const std::string blocked = root_ + "/plain";
    FILE* f = fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // From here on a regular file stands where a parent folder is needed, so creating a cache file
    // fails. The successful conversion above has to come first.
    SetCacheFolder((blocked + "/soundcache").c_str());
    struct Case
    {
        const char* what;
        int32_t outRate;
        size_t linesShown;
    };
    // A silent 22050 Hz sound needs a conversion; a 44100 Hz one goes on to the mix.
    for (const Case& c : {Case{"conversion", 22050, 1}, Case{"mix", 44100, 5}}) {
        LCutListAudio silent;
        silent.SetFormat(c.outRate, 1);
        // Two seconds at the sound's own rate: 44100 frames at 22050 Hz or 88200 at 44100 Hz.
        // Silence serves as the sound because the cache folder no longer takes files.
        silent.InsertSilence(0, c.outRate * 2);
        LCutListAudio other;
        other.SetFormat(44100, 1);
        other.InsertSilence(0, 88200);
        CrossfadeJob job(44100, 1);
        job.result = other;
        Fill(job, silent, 1000, 500, 1000, other, 0, 500);
        ScriptedTask task;
        EXPECT_EQ(ProcessCrossfade(&job, &task), 2u) << c.what;
        EXPECT_EQ(task.lines.size(), c.linesShown) << c.what;
        EXPECT_TRUE(job.result == other) << c.what;
    }
}

} // namespace
