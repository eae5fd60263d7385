// Silence tools: the trim settings as stored, the regions of sound between
// silences, and Trim Silences over edit lists of real cache files, with
// expected lengths worked out from the millisecond-to-frame rule.

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/test_sources.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/silence_tools.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Exercises the trim settings, the search for regions of sound and the cutting of silence from
// edit lists. The fixture points the cache at its own folder; List renders samples into a real
// cache file and returns an edit list over it, and ReadList plays such a list back. Settings tests
// write text with Store and read it through the settings functions. Trim tests build a signal from
// tone and silence, run TrimSilences on the list in place, and compare its new length with a frame
// count worked out by hand.
class SilenceTools : public EffectFiles
{
protected:
    // The cache folder is set after the base set-up and cleared before the base tear-down, so it
    // is in force only while the base fixture is up.
    void SetUp() override
    {
        EffectFiles::SetUp();
        setenv("XDG_CACHE_HOME", Path("xdg").c_str(), 1);
        SetCacheFolder(Path("soundcache").c_str());
    }
    void TearDown() override
    {
        SetCacheFolder("");
        EffectFiles::TearDown();
    }

    // An edit list over a new cache file holding the samples.
    LCutListAudio List(std::vector<float> samples, uint8_t channels = 1, int32_t rate = 44100)
    {
        LCutListAudio list;
        TestBufferSource source(rate, channels, std::move(samples), 1.0f);
        source.RefCount().Add(1); // kept alive by this frame, not by the render
        // A non-fatal check, because ASSERT_EQ cannot be used in a function that returns a value.
        // On failure the list is still returned and the caller's length checks follow.
        EXPECT_EQ(RenderStreamToAudio(nullptr, {&list, &source}), 0);
        return list;
    }
};

// Writes to the same current-user settings that the functions under test read. A value stays until
// it is overwritten or removed, so cases in a loop see what earlier ones stored.
void Store(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

// A loud square wave of period 2 frames: +0.5, -0.5, ... (every odd frame
// begins an upward crossing).
void AppendTone(std::vector<float>& x, LSoundTime frames)
{
    // The sign goes by the index within this call, so a tone starts at +0.5 wherever it is
    // appended.
    for (LSoundTime i = 0; i < frames; ++i)
        x.push_back(i % 2 == 0 ? 0.5f : -0.5f);
}
void AppendSilence(std::vector<float>& x, LSoundTime frames)
{
    x.insert(x.end(), static_cast<size_t>(frames), 0.0f);
}

std::vector<float> ReadList(const LCutListAudio& list)
{
    LSoundSource s;
    CreateCutListSource(s, list);
    return ReadAll(*s, s->GetLength());
}

TEST_F(SilenceTools, SettingsReadWithTheirLimits)
{
    AutoTrimSettings d;
    // A leftover region, put there to show that reading the settings also empties the result list.
    d.regions.push_back({1, 2, 3});
    ReadAutoTrimSettings(&d);
    EXPECT_EQ(d.threshold, -20);
    EXPECT_FALSE(d.thresholdIsAbsolute);
    EXPECT_EQ(d.referencePercentile, 90.0f);
    EXPECT_EQ(d.shortestSilence, 200);
    EXPECT_EQ(d.newFixedLength, 400);
    EXPECT_EQ(d.startMargin, 0);
    EXPECT_EQ(d.endPad, 0);
    EXPECT_EQ(d.newLengthFraction, 0.0);
    EXPECT_FALSE(d.startAndEndOnly);
    EXPECT_TRUE(d.trimLeading);
    EXPECT_TRUE(d.trimTrailing);
    EXPECT_TRUE(d.regions.empty());

    struct Threshold
    {
        const char* stored;
        int expected;
    };
    // The low 8 bits count, as a signed byte: 496 is 0x1F0, -16.
    for (Threshold t : {Threshold{"-5", -12}, {"-60", -48}, {"-128", -48}, {"-30", -30}, {"496", -16}}) {
        // The byte is taken first and the limits -48 to -12 applied after. 496 becomes -16 and
        // passes; as a plain number it would have been cut to -12.
        Store("Settings", "AutoTrimThreshold", t.stored);
        AutoTrimSettings s;
        ReadAutoTrimSettings(&s);
        EXPECT_EQ(s.threshold, t.expected) << t.stored;
    }

    struct Lengths
    {
        const char *shortest, *fixed, *margin, *pad, *fraction;
        int64_t eShortest, eFixed, eMargin, ePad;
        double eFraction;
    };
    // The first two rows go past the limits on either side, the third lies inside and must pass
    // unchanged. Shortest silence runs from 25 to 3600000, the fixed length from 0 to 10000,
    // margin and pad from 0 to 3600000. The fraction is stored in thousandths: 250 is 0.25, and
    // 20000 would be 20 but stops at 10.
    const Lengths cases[] = {
        {"10", "-1", "-5", "-5", "250", 25, 0, 0, 0, 0.25},
        {"5000000", "20000", "4000000", "4000000", "20000", 3600000, 10000, 3600000, 3600000, 10.0},
        {"1500", "700", "120", "80", "-3", 1500, 700, 120, 80, 0.0},
    };
    for (const Lengths& c : cases) {
        Store("Settings", "AutoTrimShortestSilence", c.shortest);
        Store("Settings", "AutoTrimNewFixedLength", c.fixed);
        Store("AutoTrim", "StartMargin", c.margin);
        Store("AutoTrim", "PadEnd", c.pad);
        Store("Settings", "AutoTrimNewLengthFraction", c.fraction);
        AutoTrimSettings s;
        ReadAutoTrimSettings(&s);
        EXPECT_EQ(s.shortestSilence, c.eShortest);
        EXPECT_EQ(s.newFixedLength, c.eFixed);
        EXPECT_EQ(s.startMargin, c.eMargin);
        EXPECT_EQ(s.endPad, c.ePad);
        EXPECT_EQ(s.newLengthFraction, c.eFraction);
    }

    struct Flag
    {
        const char* stored;
        bool expected;
    };
    // The first character decides: empty text or a leading 0 means false, even in "0yes", and the
    // other texts here mean true.
    for (Flag f : {Flag{"0", false}, {"", false}, {"0yes", false}, {"1", true}, {"yes", true}}) {
        Store("Settings", "AutoTrimThresholdIsAbsolute", f.stored);
        Store("Settings", "AutoTrimStartAndEndOnly", f.stored);
        AutoTrimSettings s;
        ReadAutoTrimSettings(&s);
        EXPECT_EQ(static_cast<bool>(s.thresholdIsAbsolute), f.expected) << f.stored;
        EXPECT_EQ(static_cast<bool>(s.startAndEndOnly), f.expected) << f.stored;
    }
}

// What the dialog's OK stores reads back as it was, within the limits; the
// fraction goes through whole thousandths.
TEST_F(SilenceTools, AutoTrimTakesTheStoredThresholdWithItsFixedSettings)
{
    struct Threshold
    {
        const char* stored; // null: unset
        int expected;
    };
    // 200 is 0xC8, -56 as a byte.
    for (Threshold t :
         {Threshold{nullptr, -20}, {"-5", -12}, {"-60", -48}, {"200", -48}, {"-128", -48}, {"-40", -40}}) {
        SCOPED_TRACE(t.stored ? t.stored : "unset");
        // A null pointer stands for a setting that does not exist, which must give the default of
        // -20. It has to be removed explicitly, since an earlier value would otherwise still be
        // read.
        if (t.stored)
            Store("Settings", "AutoTrimThreshold", t.stored);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Settings", "AutoTrimThreshold");
        EXPECT_EQ(ReadAutoTrimThreshold(), t.expected);
        for (const bool leading : {false, true}) {
            // Exactly one edge is asked for in each pass. The threshold follows the store, but the
            // rest is fixed: absolute mode, and zero lengths, so that nothing of the silence is
            // meant to stay.
            const AutoTrimSettings s = AutoTrimEdgeSettings(leading, !leading);
            EXPECT_EQ(s.threshold, t.expected);
            EXPECT_TRUE(s.thresholdIsAbsolute);
            EXPECT_EQ(s.referencePercentile, 90.0f);
            EXPECT_EQ(s.shortestSilence, 0);
            EXPECT_EQ(s.newFixedLength, 0);
            EXPECT_EQ(s.startMargin, 0);
            EXPECT_EQ(s.endPad, 0);
            EXPECT_EQ(s.newLengthFraction, 0.0);
            EXPECT_TRUE(s.startAndEndOnly);
            EXPECT_EQ(bool(s.trimLeading), leading);
            EXPECT_EQ(bool(s.trimTrailing), !leading);
            EXPECT_TRUE(s.regions.empty());
        }
    }
}

TEST_F(SilenceTools, SettingsWrittenReadBack)
{
    struct Case
    {
        signed char threshold;
        bool absolute, startEndOnly;
        int64_t shortest, fixed, margin, pad;
        double fraction;
        const char* storedFraction;
        double readFraction;
    } cases[] = {
        {-30, true, false, 1500, 700, 120, 80, 0.2505, "250", 0.25},
        {-12, false, true, 25, 0, 0, 3600000, 10.0, "10000", 10.0},
        {-48, true, true, 3600000, 10000, 3600000, 0, 0.0, "0", 0.0},
    };
    // The stored text is checked as well as the value read back, so two errors that cancel out
    // would still show. 0.2505 is stored as 250 and returns as 0.25; the limits themselves, such
    // as 25 and 3600000, come back unchanged.
    for (const Case& c : cases) {
        AutoTrimSettings w;
        w.threshold = c.threshold;
        w.thresholdIsAbsolute = c.absolute;
        w.startAndEndOnly = c.startEndOnly;
        w.shortestSilence = c.shortest;
        w.newFixedLength = c.fixed;
        w.startMargin = c.margin;
        w.endPad = c.pad;
        w.newLengthFraction = c.fraction;
        WriteAutoTrimSettings(w);
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "AutoTrimNewLengthFraction", "", text);
        EXPECT_STREQ(text, c.storedFraction);
        ReadSettingString(kSettingsCurrentUser, "Settings", "AutoTrimThresholdIsAbsolute", "", text);
        EXPECT_STREQ(text, c.absolute ? "1" : "0");
        AutoTrimSettings r;
        ReadAutoTrimSettings(&r);
        EXPECT_EQ(r.threshold, c.threshold);
        EXPECT_EQ(bool(r.thresholdIsAbsolute), c.absolute);
        EXPECT_EQ(bool(r.startAndEndOnly), c.startEndOnly);
        EXPECT_EQ(r.shortestSilence, c.shortest);
        EXPECT_EQ(r.newFixedLength, c.fixed);
        EXPECT_EQ(r.startMargin, c.margin);
        EXPECT_EQ(r.endPad, c.pad);
        EXPECT_DOUBLE_EQ(r.newLengthFraction, c.readFraction);
    }
}

// Keeps every status text with its line.
class Recorder : public TestCancelContext
{
public:
    using TestCancelContext::TestCancelContext;
    // A null text is kept as an empty one, since a std::string cannot be built from null. The call
    // is passed on to the base so that status0 is still filled in.
    void SetStatusText(const char* text, int line) override
    {
        lines.push_back(std::to_string(line) + ":" + (text ? text : ""));
        TestCancelContext::SetStatusText(text, line);
    }
    std::vector<std::string> lines;
};

TEST(FindSoundRegions, BlocksAndRegionBoundsFollowTheRate)
{
    struct Case
    {
        int32_t rate;
        LSoundTime n; // the block length the rate calls for
    };
    // A block is a twentieth of a second, held between 20 and 8192 frames: 300 Hz would give 15
    // and gets 20, 163839 Hz gives 8191 after truncation, and 192000 Hz would give 9600 and gets
    // 8192.
    for (Case k : {Case{300, 20}, Case{8000, 400}, Case{44100, 2205}, Case{163839, 8191}, Case{192000, 8192}}) {
        SCOPED_TRACE(k.rate);
        const LSoundTime n = k.n;
        // Loud in blocks 4, 10 and the last (19) of 20; the rest silent.
        std::vector<float> x(static_cast<size_t>(20 * n), 0.0f);
        // One sample of 0.2, about -14 dB, must make its block loud. The RMS of even a 20-frame
        // block with that single sample is about -27 dB, under the threshold, so this relies on
        // the peak.
        for (LSoundTime b : {4, 10, 19})
            x[static_cast<size_t>(b * n + n / 3)] = 0.2f;
        LSoundSource s(new TestBufferSource(k.rate, 1, std::move(x), 1.0f));
        SilenceSplitParams params{-20, 0};
        std::vector<SoundRegion> regions;
        Recorder task;
        ASSERT_EQ(FindSoundRegions(&task, &params, &s, &regions), 0u);
        ASSERT_EQ(regions.size(), 3u);
        // A region starts half a block before its first loud block and ends one block after its
        // last loud one. For block 4 that is 3.5 to 6 blocks, with n / 2 rounded down when n is
        // odd.
        EXPECT_EQ(regions[0].start, 4 * n - n / 2);
        EXPECT_EQ(regions[0].end, 6 * n);
        EXPECT_EQ(regions[1].start, 10 * n - n / 2);
        EXPECT_EQ(regions[1].end, 12 * n);
        // Closed by the end of the stream: cut at its length, no text.
        EXPECT_EQ(regions[2].start, 19 * n - n / 2);
        EXPECT_EQ(regions[2].end, 20 * n);
        // The text comes when silence closes a region. Three regions are found, but the last is
        // closed by the end of the stream, so two lines are expected.
        EXPECT_EQ(task.lines, (std::vector<std::string>{"0:Number of silent regions found: 1",
                                                        "0:Number of silent regions found: 2"}));
    }
}

TEST(FindSoundRegions, MinimumSilenceKeepsShortGapsInsideARegion)
{
    // 44100 Hz, N = 2205; bursts in the blocks at 1 s and 1.2 s; 500 ms of
    // silence is needed to end a region.
    const LSoundTime n = 2205;
    std::vector<float> x(44100 * 3, 0.0f);
    // 44100 is the start of block 20 and the second burst lies in block 24. The three silent
    // blocks between them last 150 ms, too short for the 500 ms minimum, so one region must cover
    // both. The second burst is negative, so loudness has to go by magnitude.
    x[44100] = 0.5f;
    x[44100 + 4 * n + 7] = -0.5f;
    LSoundSource s(new TestBufferSource(44100, 1, x, 1.0f));
    SilenceSplitParams params{-20, 500};
    std::vector<SoundRegion> regions;
    ASSERT_EQ(FindSoundRegions(nullptr, &params, &s, &regions), 0u);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].start, 44100 - n / 2);
    // The end lies one block after the last loud block, at 57330, and not 500 ms later: the
    // minimum decides whether a region ends, not where.
    EXPECT_EQ(regions[0].end, 44100 + 4 * n + 2 * n);

    // Only the first burst: the region of the example.
    x[44100 + 4 * n + 7] = 0.0f;
    LSoundSource one(new TestBufferSource(44100, 1, x, 1.0f));
    // Emptied so that the count and bounds below belong to this run alone.
    regions.clear();
    ASSERT_EQ(FindSoundRegions(nullptr, &params, &one, &regions), 0u);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].start, 44100 - 2205 / 2);
    EXPECT_EQ(regions[0].end, 44100 + 2 * 2205);

    LSoundSource again(new TestBufferSource(44100, 1, x, 1.0f));
    TestCancelContext cancel(3);
    // A cancelled search returns 1. A missing source below is no error: it returns 0, as a search
    // that ran to its end does.
    EXPECT_EQ(FindSoundRegions(&cancel, &params, &again, &regions), 1u);
    LSoundSource none;
    none.Release();
    EXPECT_EQ(FindSoundRegions(nullptr, &params, &none, &regions), 0u);
}

TEST_F(SilenceTools, TwoSecondsOfSilenceBecomeTheFixedLength)
{
    LCutListAudio list = List(std::vector<float>(88200, 0.0f));
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    // Pure silence has no loud part to measure a relative threshold against, so the threshold is
    // made absolute here.
    settings.thresholdIsAbsolute = 1;
    Recorder task;
    ASSERT_EQ(TrimSilences(&task, {&settings, &list}), 0u);
    // The default fixed length of 400 ms is 17640 frames at 44100 Hz. The list is shortened in
    // place, while the region found is reported in the settings with its old bounds and its new
    // length.
    EXPECT_EQ(list.GetLength(), 17640);
    ASSERT_EQ(settings.regions.size(), 1u);
    EXPECT_EQ(settings.regions[0].start, 0);
    EXPECT_EQ(settings.regions[0].end, 88200);
    EXPECT_EQ(settings.regions[0].newLength, 17640);
    EXPECT_EQ(task.status0, "Trim Silences");
    const std::vector<std::string> expected = {"0:Trim Silences", "1:Finding Peak Sample...",
                                               "1:Searching for silence...", "1:Removing silence..."};
    EXPECT_EQ(task.lines, expected);

    // With an end pad the region stops short of the end: 400 ms + 100 ms.
    LCutListAudio padded = List(std::vector<float>(88200, 0.0f));
    settings.endPad = 100;
    ASSERT_EQ(TrimSilences(nullptr, {&settings, &padded}), 0u);
    // The pad adds its 100 ms to what stays: 17640 + 4410 = 22050 frames.
    EXPECT_EQ(padded.GetLength(), 17640 + 4410);
}

TEST_F(SilenceTools, SoxToneBetweenSilencesKeepsItsToneWhole)
{
    const std::string raw = Path("tone.f32");
    // One second of a 1000 Hz sine with a second of silence before and after, 3 x 44100 = 132300
    // frames in all. The size check below makes sure the later indexes are valid.
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -t f32 \"" + raw + "\" synth 1 sine 1000 vol 0.5 pad 1 1"));
    const std::vector<float> original = ReadRawFloats(raw);
    ASSERT_EQ(original.size(), 132300u);
    LCutListAudio list = List(original);
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    ASSERT_EQ(TrimSilences(nullptr, {&settings, &list}), 0u);
    // Each silence shrinks from 1 s to 0.4 s, which leaves 0.4 + 1 + 0.4 = 1.8 s. The tolerance of
    // 44.1 frames is 1 ms and leaves room for cut ends that move a little.
    EXPECT_NEAR(static_cast<double>(list.GetLength()), 1.8 * 44100, 44.1);
    ASSERT_EQ(settings.regions.size(), 2u);

    // The tone sits in the result after what was cut from the leading silence.
    const SilenceRegion& lead = settings.regions[0];
    // The frames removed from the leading silence, about 0.6 s or 26460. Tone frame i is then
    // found at i - cut, and it must match bit for bit, because trimming edits the list and not the
    // samples.
    const LSoundTime cut = lead.end - lead.start - lead.newLength;
    const std::vector<float> result = ReadList(list);
    for (size_t i = 44100; i < 88200; ++i)
        ASSERT_EQ(result[i - cut], original[i]) << i;
}

// One signal with its settings and the expected loss. Lengths of sound are in frames and the
// settings in milliseconds, so 4410 in one group corresponds to 100 in the other at 44100 Hz.
struct TrimCase
{
    const char* what;
    LSoundTime lead, inner, trail; // silences in frames around two 0.5 s tones
    int64_t shortest, margin, pad, fixed;
    double fraction;
    bool ends;         // start and end only
    bool keepLeading;  // with ends: the leading silence is not trimmed
    LSoundTime removed; // frames removed in all
};

TEST_F(SilenceTools, TrimCasesFromTheFrameRule)
{
    // 44100 Hz: 100 ms = 4410 frames, 150 ms = 6615, 250 ms = 11025.
    const TrimCase cases[] = {
        {"inner 150 ms within 100 + 100 ms of margins stays", 0, 6615, 0, 100, 100, 100, 0, 0, false, false, 0},
        {"inner 250 ms keeps its margins", 0, 11025, 0, 100, 100, 100, 0, 0, false, false, 2205},
        {"inner 150 ms shorter than the default shortest stays", 0, 6615, 0, 200, 0, 0, 0, 0, false, false, 0},
        {"leading 150 ms keeps the end pad", 6615, 0, 0, 100, 100, 100, 0, 0, false, false, 2205},
        {"trailing 150 ms keeps the start margin", 0, 0, 6615, 100, 100, 100, 0, 0, false, false, 2205},
        {"half of each silence stays", 8820, 17640, 4410, 200, 0, 0, 0, 0.5, false, false, 4410 + 8820 + 2205},
        {"a fixed length longer than the silence keeps it", 0, 17640, 0, 200, 0, 0, 1000, 0, false, false, 0},
        {"fixed length and fraction add up", 0, 44100, 0, 200, 0, 0, 100, 0.25, false, false,
         44100 - 11025 - 4410},
        {"ends only leave the inner silence", 4410, 17640, 4410, 200, 0, 0, 0, 0, true, false, 8820},
        {"ends only with sound at both ends", 0, 17640, 0, 200, 0, 0, 0, 0, true, false, 0},
        {"ends only, leading kept", 4410, 17640, 4410, 200, 0, 0, 0, 0, true, true, 4410},
    };
    // An inner silence of 11025 frames keeps 4410 + 4410 of margins and loses 2205, while one of
    // 6615 is shorter than those margins and stays whole. At an outer end just one margin applies.
    // The shortest length holds back inner silences but not outer ones: a trailing 4410 frames,
    // half of the 200 ms limit, is still cut to 2205. With fixed length and fraction together,
    // 44100 keeps 11025 + 4410.
    for (const TrimCase& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<float> x;
        AppendSilence(x, k.lead);
        AppendTone(x, 22050);
        AppendSilence(x, k.inner);
        AppendTone(x, 22050);
        AppendSilence(x, k.trail);
        const LSoundTime before = static_cast<LSoundTime>(x.size());
        LCutListAudio list = List(x);
        AutoTrimSettings s;
        s.thresholdIsAbsolute = 1;
        s.shortestSilence = k.shortest;
        s.startMargin = k.margin;
        s.endPad = k.pad;
        s.newFixedLength = k.fixed;
        s.newLengthFraction = k.fraction;
        s.startAndEndOnly = k.ends;
        // Stored inverted in the table, so that false is the ordinary case in which the leading
        // silence is trimmed too.
        s.trimLeading = k.keepLeading ? 0 : 1;
        ASSERT_EQ(TrimSilences(nullptr, {&s, &list}), 0u);
        EXPECT_EQ(list.GetLength(), before - k.removed);
    }
}

TEST_F(SilenceTools, RelativeThresholdFollowsTheLoudWindows)
{
    // A -6 dB square wave (RMS -6 dB in whole dB): under a -20 dB threshold
    // frames at or below -26 dB are silence, so a -30 dB stretch is removed
    // and a -22 dB one is not.
    struct Case
    {
        float quiet;
        LSoundTime length;
    };
    // The -30 dB stretch is a square wave too: its cut ends move onto its
    // own crossings, one frame in at the start and three before the tone.
    for (Case k : {Case{0.0316f, 66150 - (22050 - 1 - 3)}, Case{0.0794f, 66150}}) {
        std::vector<float> x;
        AppendTone(x, 22050);
        for (int i = 0; i < 22050; ++i)
            x.push_back(i % 2 == 0 ? k.quiet : -k.quiet);
        AppendTone(x, 22050);
        LCutListAudio list = List(x);
        AutoTrimSettings s;
        // 0.0316 is -30 dB and 0.0794 is -22 dB, on either side of the limit of -26. Two of the
        // three stretches are the loud tone, so the loud windows set the reference in both cases.
        s.threshold = -20;
        s.newFixedLength = 0;
        // With a fixed length of 0 nothing of the silence is meant to stay. The first case loses
        // 22046 of its 22050 quiet frames, and the four left over come from moving the cuts onto
        // crossings.
        ASSERT_EQ(TrimSilences(nullptr, {&s, &list}), 0u);
        EXPECT_EQ(list.GetLength(), k.length) << k.quiet;
    }
}

TEST_F(SilenceTools, CancelledAndEmptyRuns)
{
    std::vector<float> x;
    AppendSilence(x, 44100);
    AppendTone(x, 44100);
    LCutListAudio list = List(x);
    AutoTrimSettings s;
    s.thresholdIsAbsolute = 1;
    TestCancelContext cancel(0);
    // Cancelling returns 1 and must leave the list at its full 88200 frames, although its first
    // half is silence that a finished run would have cut.
    EXPECT_EQ(TrimSilences(&cancel, {&s, &list}), 1u);
    EXPECT_EQ(list.GetLength(), 88200);

    // An empty list returns 0 in both modes. The relative one matters more, since it has no
    // windows from which to take a reference level.
    for (uint8_t absolute : {1, 0}) {
        LCutListAudio empty;
        s.thresholdIsAbsolute = absolute;
        EXPECT_EQ(TrimSilences(nullptr, {&s, &empty}), 0u) << int(absolute);
        EXPECT_EQ(empty.GetLength(), 0);
    }
}

} // namespace
