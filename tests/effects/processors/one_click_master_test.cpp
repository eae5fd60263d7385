// One Click Master: the chain's settings from style, intensity and level,
// the make-up gain, the refusals in their order, and whole runs over sox
// tones whose loudness before and after ffmpeg's EBU R128 meter reports.

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/test_sources.h"
#include "effect_files_helper.h"
#include "effects/processors/one_click_master.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns decibels into an amplitude factor, so -20 dB gives 0.1. PlanOneClickMaster takes its level
// in this linear form, while the tables below state it in dB.
float Db(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

TEST(OneClickMasterPlan, SettingsFollowStyleStrengthAndLevel)
{
    struct Case
    {
        uint32_t style, strength;
        double rmsDb;
        int32_t hz;
        float low, highHz, high;
        int threshold;
        double ratio;
        int64_t attack, release;
    };
    // The threshold is the RMS level plus 6 dB, rounded to a whole dB and held within -48 .. -6:
    // -20.2 gives -14, -13.6 gives -8, -60 stops at -48 and -8 stops at -6. Strength scales the
    // rest: a podcast's full 4:1 becomes 1 + 0.5 x 3 = 2.5 at 50. The high-pass does not fall
    // below 1 Hz, as music at strength 1 shows.
    const Case cases[] = {
        {kMasterVoice, 100, -40, 70, -2.0f, 3000, 2.0f, -34, 1 - 1 / 3.0, 5, 120},
        {kMasterMusic, 50, -8, 10, -0.5f, 6000, 0.5f, -6, 1 - 1 / 1.5, 20, 200},
        {kMasterPodcast, 100, -60, 70, -2.0f, 3000, 2.0f, -48, 1 - 1 / 4.0, 5, 120},
        {kMasterMusic, 1, -20.2, 1, -0.01f, 6000, 0.01f, -14, 1 - 1 / 1.01, 20, 200},
        {kMasterPodcast, 50, -13.6, 35, -1.0f, 3000, 1.0f, -8, 1 - 1 / 2.5, 5, 120},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.style << " " << k.strength << " " << k.rmsDb);
        const OneClickMasterPlan p = PlanOneClickMaster(k.style, k.strength, Db(k.rmsDb));
        EXPECT_EQ(p.highPassHz, k.hz);
        EXPECT_FLOAT_EQ(p.lowGainDb, k.low);
        EXPECT_EQ(p.highHz, k.highHz);
        EXPECT_FLOAT_EQ(p.highGainDb, k.high);
        EXPECT_EQ(p.thresholdDb, k.threshold);
        EXPECT_NEAR(p.ratio, k.ratio, 1e-12);
        EXPECT_EQ(p.attackMs, k.attack);
        EXPECT_EQ(p.releaseMs, k.release);
    }
    // The ratio is stored as the slope 1 - 1/n, so 3:1 reads 0.6667. It does not move with the
    // level: -20 dB gives the same value as -40 dB in the table.
    EXPECT_NEAR(PlanOneClickMaster(kMasterVoice, 100, Db(-20)).ratio, 0.6667, 1e-4);
}

TEST(OneClickMasterPlan, TargetsAndMakeUpGain)
{
    // The flag stands for a mono sound. For a podcast it lowers the target by 3 dB, which the
    // one-channel podcast in the run test below relies on.
    EXPECT_EQ(OneClickMasterTargetDb(kMasterMusic, true), -14.0f);
    EXPECT_EQ(OneClickMasterTargetDb(kMasterVoice, true), -16.0f);
    EXPECT_EQ(OneClickMasterTargetDb(kMasterPodcast, false), -16.0f);
    EXPECT_EQ(OneClickMasterTargetDb(kMasterPodcast, true), -19.0f);

    struct Case
    {
        // s is the strength as a share of 1, in and out are the loudness before and after the
        // chain. The gain is s x min(12, target - in) + (in - out), so the chain's own level
        // change is made up in full whatever the strength.
        double s, target, in, out, gain;
    };
    const Case cases[] = {
        {1.0, -16, -30, -30, 12},     // at most 12 dB of boost toward the target
        {0.5, -14, -20, -21, 4},      // 0.5 x 6 + the chain's lost 1 dB
        {1.0, -14, -5, -5, -9},       // no limit on a cut
        {0.25, -16, -20, -18, -1},    // 0.25 x 4 - 2
        {1.0, -19, -25, -27.5, 8.5},  // 6 + 2.5
    };
    for (const Case& k : cases)
        EXPECT_NEAR(OneClickMasterGainDb(k.s, k.target, k.in, k.out), k.gain, 1e-12);
}

class OneClickMasterRun : public EffectFiles
{
protected:
    void SetUp() override
    {
        EffectFiles::SetUp();
        // Both cache locations point into the test's folder, so the cache files made by a run stay
        // apart from the user's own.
        setenv("XDG_CACHE_HOME", Path("xdg").c_str(), 1);
        SetCacheFolder(Path("soundcache").c_str());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the cache folder setting is replaced first, then the base class
        // cleans up.
        SetCacheFolder("");
        EffectFiles::TearDown();
    }

    LCutListAudio List(std::vector<float> samples, uint8_t channels)
    {
        LCutListAudio list;
        TestBufferSource source(44100, channels, std::move(samples), 1.0f);
        // The source lives on the stack, so the test keeps one reference for itself. Without it,
        // the count could fall to zero when the render lets go, and the object would be deleted as
        // if it came from new.
        source.RefCount().Add(1);
        EXPECT_EQ(RenderStreamToAudio(nullptr, {&list, &source}), 0);
        return list;
    }

    // A 1 kHz tone from sox at the linear amplitude, 4 s.
    LCutListAudio Tone(uint8_t channels, double amplitude)
    {
        // A second call overwrites this file, which is harmless because the samples are read back
        // into memory before the function returns.
        const std::string raw = Path("tone.f32");
        EXPECT_TRUE(RunSox("-n -r 44100 -c " + std::to_string(channels) + " -t f32 \"" + raw +
                           "\" synth 4 sine 1000 vol " + std::to_string(amplitude)));
        return List(ReadRawFloats(raw), channels);
    }

    // Integrated loudness (LUFS) of the list's single cache file by ffmpeg.
    double Loudness(const LCutListAudio& list)
    {
        // Looks at the first segment alone, so the list must not be empty and the figure covers
        // the whole sound only while it has a single segment. The file holds bare floats, which is
        // why format, rate and channel count are spelled out for ffmpeg.
        const std::string path = GetCacheFilePath(list.GetSegments().front().id, ".aud");
        const std::string command = "ffmpeg -hide_banner -nostats -f f32le -ar 44100 -ac " +
                                    std::to_string(list.GetChannels()) + " -i \"" + path +
                                    "\" -af ebur128 -f null - 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return NAN;
        char line[512];
        // Stays NAN when ffmpeg prints no summary. A NAN fails both the isnan check and
        // EXPECT_NEAR, so a missing tool cannot pass for a good measurement.
        double value = NAN;
        while (fgets(line, sizeof line, p)) {
            double v;
            // The running lines start with the filter's name in brackets, so this pattern,
            // anchored at the line start, does not take their values.
            if (sscanf(line, " I: %lf LUFS", &v) == 1)
                value = v; // the summary comes last
        }
        pclose(p);
        return value;
    }
};

// Keeps every status text with its line; cancels once progress passes a mark.
class Watcher : public TestCancelContext
{
public:
    // Progress runs from 0 to 1, so the default mark of 2.0 is never passed and the task runs to
    // its end.
    explicit Watcher(double cancelAfter = 2.0) : cancel_after_(cancelAfter) {}
    bool IsCancelled() override { return TestCancelContext::IsCancelled() || passed_; }
    void SetProgress(double fraction) override
    {
        // The flag stays set once raised, so a later, smaller fraction does not undo the cancel.
        // The comparison is strict: a fraction equal to the mark does not cancel.
        if (fraction > cancel_after_)
            passed_ = true;
        TestCancelContext::SetProgress(fraction);
    }
    void SetStatusText(const char* text, int line) override
    {
        lines.push_back(std::to_string(line) + ":" + (text ? text : ""));
        TestCancelContext::SetStatusText(text, line);
    }
    std::vector<std::string> lines;

private:
    double cancel_after_;
    bool passed_ = false;
};

TEST_F(OneClickMasterRun, RefusalsInTheirOrder)
{
    LCutListAudio tone = Tone(1, 0.1);
    const LCutListAudio original = tone;
    LCutListAudio rateless = tone;
    rateless.SetFormat(0, 1);
    LCutListAudio empty;
    LCutListAudio silent = List(std::vector<float>(44100, 0.0f), 1);
    const LCutListAudio silentBefore = silent;
    struct Case
    {
        const char* what;
        LCutListAudio* sound;
        uint32_t style, strength;
        bool cancelled;
        uint32_t result;
    };
    // The order shows in the cancelled column. The first three rows are cancelled too and still
    // return 2, so arguments and format are checked before the cancel. The fourth row has strength
    // 0 and returns 1, so the cancel comes before the early exit for nothing to do.
    const Case cases[] = {
        {"style 3", &tone, 3, 100, true, 2},
        {"strength 101", &tone, 0, 101, true, 2},
        {"rate 0", &rateless, 0, 0, true, 2},
        {"cancelled", &tone, 0, 0, true, 1},
        {"strength 0", &tone, 0, 0, false, 0},
        {"empty", &empty, 1, 50, false, 0},
        {"silent", &silent, 2, 100, false, 0},
    };
    for (const Case& k : cases) {
        TestCancelContext task(k.cancelled ? 0 : -1);
        EXPECT_EQ(OneClickMaster(&task, {k.sound, k.style, k.strength}), k.result) << k.what;
    }
    EXPECT_TRUE(tone == original);
    // The silent row asks for full strength, yet the list must stay equal to its copy: without a
    // measurable level there is nothing to raise.
    EXPECT_TRUE(silent == silentBefore);
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST_F(OneClickMasterRun, LoudnessMovesTowardTheTarget)
{
    struct Case
    {
        uint8_t channels;
        uint32_t style, strength;
        double amplitude; // of the sox tone
        double target;
    };
    // A stereo tone at 0.01 reads about -40 LUFS, 24 dB under its target, so the limit of 12 dB
    // leaves it near -28.
    const Case cases[] = {
        {2, kMasterMusic, 100, 0.06, -14},   // 11 dB up to the target
        {1, kMasterVoice, 50, 0.06, -16},    // half of the way
        {2, kMasterPodcast, 100, 0.01, -16}, // 12 dB at most
        {1, kMasterPodcast, 100, 0.3, -19},  // a mono podcast, cut
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "style " << k.style << " amplitude " << k.amplitude);
        LCutListAudio sound = Tone(k.channels, k.amplitude);
        const uint16_t before = sound.GetSegments().front().id;
        // Measured before the run, because the run replaces the list's segment and its cache file.
        const double in = Loudness(sound);
        ASSERT_FALSE(std::isnan(in));
        Watcher task;
        ASSERT_EQ(OneClickMaster(&task, {&sound, k.style, k.strength}), 0u);
        ASSERT_EQ(sound.SegmentCount(), 1u);
        EXPECT_NE(sound.GetSegments().front().id, before);
        EXPECT_EQ(sound.GetLength(), 4 * 44100);
        EXPECT_EQ(sound.GetChannels(), k.channels);
        // The same rule as OneClickMasterGainDb, but with loudness taken by ffmpeg. The chain's
        // own change drops out because the make-up gain cancels it.
        const double expected = in + k.strength / 100.0 * std::min(12.0, k.target - in);
        EXPECT_NEAR(Loudness(sound), expected, 0.5);

        // Three measurements and the render, each in its own range.
        const std::vector<std::string> lines = {"1:Finding Peak", "1:Finding Peak", "1:Finding Peak",
                                                "1:One Click Master"};
        std::vector<std::string> seen;
        // Other status texts may come in between; the test fixes just the order and number of
        // these two.
        for (const std::string& l : task.lines)
            if (l == "1:Finding Peak" || l == "1:One Click Master")
                seen.push_back(l);
        EXPECT_EQ(seen, lines);
        ASSERT_FALSE(task.progress.empty());
        for (double p : task.progress) {
            EXPECT_GE(p, 0.0);
            EXPECT_LE(p, 1.0 + 1e-9);
        }
        EXPECT_NEAR(task.progress.back(), 1.0, 0.02);
    }
}

TEST_F(OneClickMasterRun, CancelledRenderLeavesTheSound)
{
    LCutListAudio sound = Tone(2, 0.1);
    const LCutListAudio original = sound;
    // Past the three measurements, so the cancel hits while new audio is being written. The list
    // must then still equal its copy, which means the result is put in place only after a complete
    // render.
    Watcher task(0.7); // inside the render's range
    EXPECT_EQ(OneClickMaster(&task, {&sound, kMasterMusic, 80}), 1u);
    EXPECT_TRUE(sound == original);
}

} // namespace
