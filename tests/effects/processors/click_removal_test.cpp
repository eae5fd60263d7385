// Click/Pop Removal: detector figures from the settings, a spike in silence
// and on a tone repaired by prediction, long bursts left alone, positions,
// seeking, odd rates and read sizes; the effect object's values and chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/click_removal.h"
#include "effects/processors/effect_registry.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using ClickRemovalChunks = EffectFiles;

// Runs a whole interleaved buffer through a new stream, reading 'piece' frames at a time. The
// defaults match those of the effect object: sensitivity 50 and 8 ms.
std::vector<float> Process(int32_t rate, uint8_t channels, const std::vector<float>& x, LSoundTime piece,
                           uint32_t sensitivity = 50, uint32_t length = 8)
{
    ClickRemovalStream s(LSoundSource(new TestBufferSource(rate, channels, x)), sensitivity, length);
    EXPECT_EQ(s.GetStatus(), kStreamOk);
    return ReadAll(s, LSoundTime(x.size() / channels), piece);
}

TEST(ClickRemovalStream, DetectorFiguresFromTheSettings)
{
    struct Case
    {
        int32_t rate;
        uint32_t sensitivity, length;
        // The thresholds are 10, 15, 19 and 22 scaled by (100 - sensitivity) / 100, so 50 halves
        // them. The margin grows the other way, by 0.06 per step: 50 gives 3 and 99 gives 5.94.
        float t[4], margin;
        // All three are in frames, rounded down. At 44100 Hz, 8 ms is 352.8 and becomes 352, the
        // 10 ms window is 441 and the 1 ms refine step is 44. At 8000 Hz, 300 ms would be 2400,
        // but the cap holds it to 2000.
        LSoundTime max_click, window, refine;
    } cases[] = {
        {44100, 50, 8, {5, 7.5f, 9.5f, 11}, 3, 352, 441, 44},
        {44100, 0, 8, {10, 15, 19, 22}, 0, 352, 441, 44},
        {44100, 99, 200, {0.1f, 0.15f, 0.19f, 0.22f}, 5.94f, 8820, 441, 44},
        // Past the range (a damaged file): held to 99, not negative thresholds
        // that would take every window for a click.
        {44100, 100, 8, {0.1f, 0.15f, 0.19f, 0.22f}, 5.94f, 352, 441, 44},
        {44100, 10546, 8, {0.1f, 0.15f, 0.19f, 0.22f}, 5.94f, 352, 441, 44},
        {48000, 50, 1, {5, 7.5f, 9.5f, 11}, 3, 48, 480, 48},
        {8000, 50, 300, {5, 7.5f, 9.5f, 11}, 3, 2000, 80, 8}, // the quarter-second cap
    };
    for (const Case& c : cases) {
        ClickRemovalStream s(LSoundSource(new TestBufferSource(c.rate, 1, {0.0f})), c.sensitivity, c.length);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(s.Threshold(i), c.t[i], 1e-5) << c.sensitivity << " " << i;
        EXPECT_NEAR(s.EndMargin(), c.margin, 1e-5) << c.sensitivity;
        EXPECT_EQ(s.MaxClickFrames(), c.max_click) << c.rate << " " << c.length;
        EXPECT_EQ(s.WindowFrames(), c.window) << c.rate;
        EXPECT_EQ(s.RefineFrames(), c.refine) << c.rate;
    }
}

TEST(ClickRemovalStream, SpikeInSilenceBecomesSilence)
{
    struct Case
    {
        uint8_t channels;
        LSoundTime at;
        // Frames asked for per read. The result must not depend on how reads line up with the
        // stream's own refills.
        LSoundTime piece;
    } cases[] = {
        {1, 30000, 8192},   {1, 60000, 8192}, // found at the first and the second refill
        {1, 1000, 8192},                      // before a whole analysis frame
        {2, 70000, 100000},                   // one read larger than the buffer
        {1, 44000, 1000},                     // near the end of the first scan
    };
    for (const Case& c : cases) {
        std::vector<float> x(size_t(2 * 44100) * c.channels, 0.0f);
        // The position is a frame, so it is multiplied by the channel count to reach the sample.
        // In the stereo case only the first channel gets the spike.
        x[size_t(c.at) * c.channels] = 0.9f;
        const std::vector<float> y = Process(44100, c.channels, x, c.piece);
        // Each sample of both channels must be exactly zero: a repair that leaves a tiny residue,
        // or disturbs the silent channel, fails.
        EXPECT_EQ(std::count(y.begin(), y.end(), 0.0f), LSoundTime(y.size())) << c.at;
    }
}

TEST(ClickRemovalStream, ClickOnATonePredictedFromTheToneBeforeIt)
{
    // A sox-made 440 Hz tone with a two-sample pop added.
    const std::string path = testing::TempDir() + "click_tone_" + std::to_string(getpid()) + ".f32";
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -t f32 " + path + " synth 2 sine 440 vol 0.3"));
    const std::vector<float> clean = ReadRawFloats(path);
    std::remove(path.c_str());
    // Two seconds at 44100 Hz. A shorter file would make the fixed positions below run past the
    // end.
    ASSERT_EQ(clean.size(), 88200u);
    std::vector<float> x = clean;
    x[50000] += 0.6f;
    x[50001] -= 0.4f;
    const std::vector<float> y = Process(44100, 1, x, 8192);
    // The largest error over the whole sound, so damage to the untouched tone counts as much as a
    // poor repair. Left alone, the pop would give 0.6.
    double worst = 0;
    for (size_t i = 0; i < y.size(); ++i)
        worst = std::max(worst, std::fabs(double(y[i]) - clean[i]));
    EXPECT_LT(worst, 0.01);
    EXPECT_NE(y[50000], x[50000]);
}

TEST(ClickRemovalStream, BurstsLongerThanAClickAreLeftAlone)
{
    // 50 ms of noise in silence: far longer than 8 ms.
    std::vector<float> x(88200, 0.0f);
    // 2205 frames are 50 ms at 44100 Hz, against a limit of 352 frames for a click.
    const std::vector<float> noise = Noise(2205, 4);
    std::copy(noise.begin(), noise.end(), x.begin() + 40000);
    // The vectors are compared exactly, so a sound without a repairable click must pass through
    // unchanged, not merely sound the same.
    EXPECT_EQ(Process(44100, 1, x, 8192), x);
}

TEST(ClickRemovalStream, PositionSeekAndLowRates)
{
    // The first spike lies between the frames read and the seek target and is never delivered. The
    // second lies inside the range read after the seek.
    std::vector<float> x(3 * 44100, 0.0f);
    x[20000] = 0.9f;
    x[100000] = -0.9f;
    ClickRemovalStream s(LSoundSource(new TestBufferSource(44100, 1, x)), 50, 8);
    std::vector<float> out(5000);
    s.Read(out.data(), 5000);
    // The position counts frames handed to the caller, not how far the stream has read ahead in
    // its source to look for clicks.
    EXPECT_EQ(s.GetPosition(), 5000);
    s.Read(out.data(), 3000);
    EXPECT_EQ(s.GetPosition(), 8000);
    // After a seek the stream delivers from there, freshly repaired.
    s.Seek(95000);
    EXPECT_EQ(s.GetPosition(), 95000);
    // Filled with ones, so a frame the read failed to write would not pass for silence.
    std::vector<float> after(10000, 1.0f);
    s.Read(after.data(), 10000);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0.0f), 10000);
    EXPECT_EQ(s.GetPosition(), 105000);

    // Rates whose 10 ms window is under 8 frames and whose second is shorter
    // than an analysis frame still advance and deliver.
    for (int32_t rate : {400, 700, 2000}) {
        std::vector<float> y(size_t(rate) * 3, 0.0f);
        // The spike comes three frames into the second second. At these rates only the length and
        // finite samples are required, not a repair.
        y[size_t(rate) + 3] = 0.9f;
        const std::vector<float> z = Process(rate, 1, y, 8192);
        EXPECT_EQ(z.size(), y.size()) << rate;
        for (float v : z)
            ASSERT_TRUE(std::isfinite(v)) << rate;
    }
}

TEST(ClickPopRemovalProcess, ValuesPresetsAndTheRegistry)
{
    std::unique_ptr<LSoundProcess> p(CreateSoundProcess(32));
    ASSERT_NE(p, nullptr);
    char name[64];
    p->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Click/Pop Removal");
    EXPECT_EQ(p->GetTypeId(), 32);
    EXPECT_EQ(p->GetParamCount(), 2);
    struct Case
    {
        int32_t index;
        const char *name, *unit;
        int32_t min, max, current;
    } cases[] = {{0, "Click Sensitivity", "%", 0, 99, 50}, {1, "Max Click Length", "ms", 1, 200, 8}};
    for (const Case& c : cases) {
        LSoundProcessParamInfo info;
        p->GetParamInfo(c.index, info);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_STREQ(info.unit, c.unit);
        EXPECT_EQ(info.kind, LSoundProcessParamInfo::kInteger);
        EXPECT_EQ(info.minimum.As<int32_t>(), c.min);
        EXPECT_EQ(info.maximum.As<int32_t>(), c.max);
        EXPECT_EQ(info.current.As<int32_t>(), c.current);
    }
    LSoundProcessParamInfo untouched;
    // A marker value: asking for an index past the last parameter must leave the caller's
    // structure as it was.
    untouched.kind = 99;
    p->GetParamInfo(2, untouched);
    EXPECT_EQ(untouched.kind, 99);

    EXPECT_EQ(p->GetPresetCount(), 1);
    char preset[kPresetNameSize];
    p->GetPresetName(0, preset);
    EXPECT_STREQ(preset, "Default");
    // The buffer still holds "Default" from the call before, so an index past the end must write
    // an empty name rather than return without touching it.
    p->GetPresetName(1, preset);
    EXPECT_STREQ(preset, "");
    EXPECT_EQ(p->FindMatchingPreset(), 0);
    const uint32_t v = 20;
    // SetParam takes the address of the value. A length of 20 instead of 8 means the settings no
    // longer match the only preset.
    p->SetParam(1, &v);
    EXPECT_EQ(p->FindMatchingPreset(), kNoMatchingPreset);
    p->bypass = 1;
    std::unique_ptr<LSoundProcess> copy(p->Clone());
    // The clone carries the settings but not the bypass flag, and it stays independent: the preset
    // applied to the original below does not reach it.
    auto& c = static_cast<ClickPopRemovalProcess&>(*copy);
    EXPECT_EQ(c.max_length, 20u);
    EXPECT_EQ(c.bypass, 0);
    p->ApplyPreset(0);
    EXPECT_EQ(static_cast<ClickPopRemovalProcess&>(*p).max_length, 8u);

    // The stream follows the values.
    c.max_length = 200;
    LSoundSource out;
    c.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, {0.0f})));
    // 200 ms at 44100 Hz is 8820 frames. The cast relies on CreateStream having put a
    // ClickRemovalStream in out.
    EXPECT_EQ(static_cast<ClickRemovalStream&>(*out).MaxClickFrames(), 8820);
}

TEST_F(ClickRemovalChunks, WrittenReadAndLegacy)
{
    ClickPopRemovalProcess p;
    p.sensitivity = 70;
    p.max_length = 12;
    p.value = 3;
    Write("c", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // Header and values are written straight into the current chunk; unlike the band equalisers,
    // this effect adds no container of its own.
    EXPECT_EQ(Bytes("c"), sdf::File(sdf::Header(0, 3) + sdf::UInt32(8193, 70) + sdf::UInt32(8194, 12)));

    // The chunks are out of the order the writer uses, with an unknown one in front, so the reader
    // has to go by id and not by position.
    Put("r", sdf::File(sdf::Container(4096, sdf::UInt32(9000, 1) + sdf::UInt32(8194, 40) + sdf::Header(1, 9) +
                                                sdf::Raw(8193, "\x01"))));
    ClickPopRemovalProcess back;
    Read("r", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
    EXPECT_EQ(back.sensitivity, 50u); // a short chunk leaves the field
    EXPECT_EQ(back.max_length, 40u);
    EXPECT_EQ(back.bypass, 1);
    EXPECT_EQ(back.value, 9u);

    // The older layout gives sensitivity first, then length. A second chunk that is short or
    // absent repeats the first value, so 30 alone gives 30 and 30, while an empty first chunk
    // gives 0.
    struct Case
    {
        std::string chunks;
        uint32_t sensitivity, length;
    } cases[] = {
        {sdf::UInt32(1, 30) + sdf::UInt32(2, 100), 30, 100},
        {sdf::UInt32(1, 30) + sdf::Raw(2, "\x01"), 30, 30},
        {sdf::Raw(1, "") + sdf::UInt32(2, 5), 0, 5},
        {sdf::UInt32(1, 30), 30, 30},
    };
    for (const Case& c : cases) {
        Put("l", sdf::File(c.chunks));
        // A new object for each case, so no value can carry over from the one before.
        ClickPopRemovalProcess legacy;
        Read("l", [&](LSDFReader& r, LSDFChunkIterator& it) { legacy.ReadSettingsPositional(r, it); });
        EXPECT_EQ(legacy.sensitivity, c.sensitivity);
        EXPECT_EQ(legacy.max_length, c.length);
    }
}

} // namespace
