// The Compressor: its gain table, block levels and gain ramps on signals of
// known level, position reporting, parameters, presets and chunks (assembled
// by hand from the file format).

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/compressor.h"
#include "effects/processors/effect_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using CompressorChunks = EffectFiles;

double Db(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Gives null when CreateStream handed back something other than a CompressorStream, such as the
// input itself. The pointer is borrowed from s and must not be deleted or outlive it.
CompressorStream* StreamOf(LSoundSource& s)
{
    return dynamic_cast<CompressorStream*>(s.Get());
}

// Samples are interleaved for channels above 1. The tests read from the result after this function
// has returned, so the stream has to keep the input alive without the local handle.
LSoundSource Over(CompressorProcess& p, uint8_t channels, std::vector<float> x, int32_t rate = 44100)
{
    LSoundSource in(new TestBufferSource(rate, channels, std::move(x), 1.0f));
    LSoundSource out;
    p.CreateStream(out, in);
    return out;
}

// Goes through SetParam because the process keeps the ratio r as the factor Db(-r), not as r:
// ratio 1 is stored as about 0.8913 and ratio 0 as 1.0.
void SetRatio(CompressorProcess& p, double r)
{
    p.SetParam(1, &r);
}

// Up to the limit the expected gains follow ratio * (limit - max(level, threshold)). With
// threshold -6, ratio 0.5 and limit 0, a level of -20 gives 0.5 * 6 = 3 dB and a level of -2 gives
// 0.5 * 2 = 1 dB. Above both threshold and limit the gain falls by the rounded factor 0.8913 per
// dB, so 6 dB over gives about -5.997 dB, which the tolerance of 1e-4 tells apart from -6.
TEST(CompressorStream, GainTableFromThresholdRatioAndLimit)
{
    struct Case
    {
        const char* what;
        int threshold;
        double ratio;
        int limit;
        int level; // dB
        double gain_db;
    } cases[] = {
        {"defaults, far below", -60, 1.0, 0, -128, 60},
        {"defaults, silence", -60, 1.0, 0, -127, 60},
        {"defaults, at the threshold", -60, 1.0, 0, -60, 60},
        {"defaults, halfway", -60, 1.0, 0, -30, 30},
        {"defaults, at the limit", -60, 1.0, 0, 0, 0},
        {"defaults, above the limit", -60, 1.0, 0, 6, 20 * std::log10(0.8913) * 6},
        {"voice preset, below", -10, 1.0, 4, -40, 14},
        {"voice preset, at the threshold", -10, 1.0, 4, -10, 14},
        {"voice preset, 0 dB", -10, 1.0, 4, 0, 4},
        {"voice preset, at the limit", -10, 1.0, 4, 4, 0},
        {"ratio 0.5", -6, 0.5, 0, -20, 3},
        {"ratio 0.5, between", -6, 0.5, 0, -2, 1},
        {"limit below the threshold", -10, 1.0, -20, -30, -10},
        {"limit below the threshold, above", -10, 1.0, -20, -5, -10 + 20 * std::log10(0.8913) * 5},
    };
    for (const Case& c : cases) {
        CompressorProcess p;
        p.threshold = LdB<signed char>(static_cast<signed char>(c.threshold));
        p.limit = LdB<signed char>(static_cast<signed char>(c.limit));
        SetRatio(p, c.ratio);
        // One silent sample is enough input, because the table is looked at without reading any
        // audio.
        LSoundSource s = Over(p, 1, {0.0f});
        // The next line dereferences the result of the cast, so a null has to end the test here.
        ASSERT_NE(StreamOf(s), nullptr) << c.what;
        // The table starts at -128 dB, so a level sits at its value plus 128: -60 dB is entry 68,
        // 0 dB is entry 128 and +6 dB is entry 134.
        const float g = StreamOf(s)->GainTable()[c.level + 128];
        EXPECT_NEAR(20 * std::log10(g), c.gain_db, 1e-4) << c.what;
    }
    // The figures as amplitudes: 1000 up to -60 dB, 1.0 at 0 dB, 0.5014 at +6 dB.
    CompressorProcess d;
    LSoundSource s = Over(d, 1, {0.0f});
    const float* t = StreamOf(s)->GainTable();
    EXPECT_NEAR(t[0], 1000.0, 1e-2);
    EXPECT_NEAR(t[68], 1000.0, 1e-2);
    EXPECT_NEAR(t[128], 1.0, 1e-5);
    EXPECT_NEAR(t[134], 0.5014, 1e-4);
}

TEST(CompressorStream, BlockIsTwentyMillisecondsAtLeastOneFrame)
{
    // 20 ms at 44100 Hz is 882 frames. At 384000 Hz it would be 7680, which is held at 4096, and
    // at 40 Hz it would be 0.8 of a frame, which becomes 1.
    struct Case
    {
        int32_t rate;
        LSoundTime block;
    } cases[] = {{44100, 882}, {48000, 960}, {192000, 3840}, {384000, 4096}, {8000, 160}, {40, 1}};
    for (const Case& c : cases) {
        CompressorProcess p;
        LSoundSource s = Over(p, 1, std::vector<float>(100, 0.1f), c.rate);
        EXPECT_EQ(StreamOf(s)->BlockFrames(), c.block) << c.rate;
    }
    // Even at 40 Hz the stream delivers what is asked.
    CompressorProcess p;
    LSoundSource s = Over(p, 1, std::vector<float>(100, 0.1f), 40);
    std::vector<float> y = ReadFrames(*s, 100, 30);
    // A constant 0.1 measures about -17 dB, well under the limit of 0 dB, so the defaults must
    // raise it. The check asks only for more than the input, not for an exact gain.
    EXPECT_GT(y[50], 0.1f);
}

// The level is 10 log10 of twice the mean square, which puts a full-scale sine at 0 dB and a
// constant signal 3 dB above a sine of the same peak. A constant 4 gives 10 log10(32) = 15.05,
// reported as 15. Silence and anything under the range are held at -127.
TEST(CompressorStream, BlockLevelsInWholeDecibels)
{
    CompressorProcess p;
    // The stream is needed only for its methods. At 44100 Hz its block is 882 frames, and
    // BlockLevel gets a bare pointer without a length, so each mono block below has to hold 882
    // samples.
    LSoundSource s = Over(p, 1, {0.0f});
    CompressorStream& c = *StreamOf(s);
    struct Case
    {
        const char* what;
        std::vector<float> block;
        int level;
    } cases[] = {
        // A full-scale sine (20 whole cycles) measures 0 dB.
        {"full-scale sine", Sine(1000, 44100, 882, 1.0f), 0},
        {"sine at -26.02 dB", Sine(1000, 44100, 882, 0.05f), -26},
        {"DC 0.05: 10 log10(0.005) = -23.01", std::vector<float>(882, 0.05f), -23},
        {"DC 4: +15.05 dB", std::vector<float>(882, 4.0f), 15},
        {"silence", std::vector<float>(882, 0.0f), -127},
        {"far below", std::vector<float>(882, 1e-9f), -127},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.BlockLevel(k.block.data()).value, k.level) << k.what;
    EXPECT_EQ(c.TableGain(LdB<signed char>(-127)).value, 60);
    EXPECT_EQ(c.TableGain(LdB<signed char>(-30)).value, 30);
    // The entry for +6 dB holds about -5.997 dB. The result is -6, where cutting off the fraction
    // would give -5.
    EXPECT_EQ(c.TableGain(LdB<signed char>(6)).value, -6);
}

TEST(CompressorStream, SteadyLevelGetsTheTableGainWithoutDelay)
{
    // A sine at -26.02 dB: every block measures -26 dB, so the defaults give
    // +26 dB from the first frame on, sample for sample in place.
    const std::vector<float> x = Sine(1000, 44100, 44100, 0.05f);
    CompressorProcess p;
    LSoundSource s = Over(p, 1, x);
    // Stops 4100 frames before the end of the input, more than the two blocks (1764 frames) the
    // stream may read ahead, so the end of the input has no influence here.
    const std::vector<float> y = ReadFrames(*s, 40000, 1000);
    // Taken from LdB in float, not from Db in double, because the comparison below is exact.
    const float g = LdB<signed char>(26).Amplitude();
    // Bit-exact equality means that a ramp between two equal gains must not move the gain at all,
    // not even by rounding.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(y[i], x[i] * g) << i;
    EXPECT_EQ(s->GetPeakBound(), 31.999992f);
}

TEST(CompressorStream, FallsTenDecibelsABlockAheadOfTheLoudPart)
{
    // Ten blocks at -43 dB (gain +43), then -23 dB (gain +23). The ramp of a
    // block aims at the next block's gain, which may fall 10 dB per block.
    const LSoundTime B = 882;
    std::vector<float> x(size_t(10 * B), 0.005f);
    x.insert(x.end(), size_t(30 * B), 0.05f);
    CompressorProcess p;
    LSoundSource s = Over(p, 1, x);
    const std::vector<float> y = ReadFrames(*s, 40 * B, 1000);
    // Dividing output by input at the same frame gives the gain directly, since the input is never
    // 0 and the stream adds no delay.
    auto gain_db = [&](LSoundTime frame) { return 20 * std::log10(y[size_t(frame)] / x[size_t(frame)]); };
    EXPECT_NEAR(gain_db(0), 43, 1e-4);
    EXPECT_NEAR(gain_db(8 * B), 43, 1e-4);
    // Falling before the loud block: 80 % of the way (in amplitude) to +33 dB.
    const double at_end = Db(43) + 0.8 * (Db(33) - Db(43));
    EXPECT_NEAR(y[size_t(10 * B - 1)] / x[size_t(10 * B - 1)], at_end, at_end * 1e-2);
    // Never more than 10 dB below the block before, and settling at +23 dB.
    for (LSoundTime b = 1; b < 40; ++b)
        EXPECT_GE(gain_db(b * B) + 1e-3, gain_db((b - 1) * B) - 10.0 * 1.25) << b;
    EXPECT_NEAR(gain_db(35 * B), 23, 1e-2);
}

TEST(CompressorStream, ReleaseHoldsWhileLevelsFallThenRises)
{
    // Loud (-23 dB, gain +23) then quiet (-43 dB): 500 ms of release allows
    // 0.4 dB a block, which rounds away, so the ramp of the last loud block
    // holds +23; the level after that is not below the one before, so the
    // gain heads for +43, halfway to the mean of old and new target within
    // the first quiet block.
    const LSoundTime B = 882;
    std::vector<float> x(size_t(10 * B), 0.05f);
    x.insert(x.end(), size_t(40 * B), 0.005f);
    CompressorProcess p;
    LSoundSource s = Over(p, 1, x);
    const std::vector<float> y = ReadFrames(*s, 50 * B, 882);
    // A plain factor instead of dB, because the ramp is linear in amplitude and the expected value
    // below is built from amplitudes.
    auto gain = [&](LSoundTime frame) { return double(y[size_t(frame)] / x[size_t(frame)]); };
    // The last loud frame and the first quiet one both have the old gain: unlike a fall, the rise
    // does not begin ahead of the change in level.
    EXPECT_NEAR(gain(10 * B - 1), Db(23), 1e-4);
    EXPECT_NEAR(gain(10 * B), Db(23), 1e-4);
    // With amplitudes 14.13 for +23 dB and 141.25 for +43 dB the mean is 77.69, and halfway there
    // from 14.13 is about 45.9, or +33.2 dB.
    const double rising = Db(23) + ((Db(43) + Db(23)) / 2 - Db(23)) / 2;
    EXPECT_NEAR(gain(11 * B - 1), rising, rising * 1e-3);
    EXPECT_NEAR(gain(49 * B), Db(43), Db(43) * 1e-3);
}

TEST(CompressorStream, NoRampRunsOnPastTheEndOfTheInput)
{
    // A quiet block, a loud one, half a block: the falling ramp towards the
    // loud block must not be carried on over it once no new target can be
    // chosen (carried on, it would cross zero and flip the signal).
    const LSoundTime B = 882;
    std::vector<float> x(size_t(B), 0.005f);
    x.insert(x.end(), size_t(B + B / 2), 0.05f);
    CompressorProcess p;
    LSoundSource s = Over(p, 1, x);
    // Reads exactly the 2205 frames there are. Pieces of 500 do not line up with blocks of 882, so
    // ramps are also split between reads.
    const std::vector<float> y = ReadFrames(*s, 2 * B + B / 2, 500);
    for (LSoundTime f = B; f < 2 * B + B / 2; ++f) {
        const double g = y[size_t(f)] / x[size_t(f)];
        // The ramp over the quiet block drops the gain from 141.25 to about 64, a step of some 77.
        // A second step of that size would end near -13, so a lower bound at +33 dB (44.67, less
        // 0.1 %) catches a ramp that was carried on.
        ASSERT_GE(g, Db(33) * 0.999) << f;
        ASSERT_LE(g, Db(43)) << f;
    }
}

TEST(CompressorStream, PositionLengthAndSeek)
{
    const LSoundTime B = 882;
    CompressorProcess p;
    // The raw pointer is kept to watch the input's position and to switch it to growing later. The
    // handle made from it on the next line is the owner.
    auto* input = new TestBufferSource(44100, 2, std::vector<float>(2 * 20000, 0.1f), 1.0f);
    LSoundSource in(input);
    LSoundSource s;
    p.CreateStream(s, in);
    EXPECT_EQ(s->GetPosition(), 0);
    LSoundTime read = 0;
    // The first two pieces add up to exactly one block of 882, the third goes one frame past it,
    // 5000 spans several blocks, and 881 is one short of a block.
    for (LSoundTime piece : {100, 782, 1, 5000, 881}) {
        std::vector<float> y(size_t(piece) * 2);
        s->Read(y.data(), piece);
        read += piece;
        // The position counts frames delivered to the caller. It must not show how far the input
        // has been read ahead, which the next check limits to two blocks.
        EXPECT_EQ(s->GetPosition(), read);
        EXPECT_LE(input->GetPosition(), read + 2 * B);
    }
    // 5000 is not a multiple of 882, so a seek must report the exact frame asked for and not the
    // start of a block.
    s->Seek(5000);
    EXPECT_EQ(s->GetPosition(), 5000);
    std::vector<float> y(20);
    s->Read(y.data(), 10);
    EXPECT_EQ(s->GetPosition(), 5010);
    EXPECT_EQ(s->GetLength(), 20000);
    input->growing = true;
    // While the input grows, the two blocks of read-ahead are taken off: 20000 - 1764 = 18236
    // frames.
    EXPECT_EQ(s->GetLength(), 20000 - 2 * B);
}

TEST(CompressorStream, FailedInputsAndFormats)
{
    CompressorProcess p;
    LSoundSource none;
    none.Release();
    LSoundSource s;
    // Even without an input the caller gets a stream it can use: it carries the error as its
    // status, reports 44100 Hz and reads as silence.
    p.CreateStream(s, none);
    EXPECT_EQ(s->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(s->GetRate(), 44100);
    // Filled with 1.0 so that the zeros checked below must have been written by Read.
    std::vector<float> y(10, 1.0f);
    s->Read(y.data(), 10);
    EXPECT_EQ(y, std::vector<float>(10, 0.0f));

    // An input without a rate has failed itself.
    LSoundSource zero_rate = Over(p, 1, {0.5f}, 0);
    EXPECT_EQ(zero_rate->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(zero_rate->GetRate(), 44100);
}

TEST(CompressorProcess, PassesTheInputWhenThereIsNothingToDo)
{
    LSoundSource in(new TestBufferSource(44100, 1, {0.5f}, 1.0f));
    // The input is passed on when the process is bypassed, or when threshold and limit are both at
    // least 0 dB and the ratio is 0. Missing one of these three is enough to get a stream: a
    // threshold of -1 dB or a limit of -1 dB does it.
    struct Case
    {
        const char* what;
        uint8_t bypass;
        int threshold;
        double ratio;
        int limit;
        bool same;
    } cases[] = {
        {"bypassed", 1, -60, 1.0, 0, true},
        {"0 dB, 0 dB, ratio 0", 0, 0, 0.0, 0, true},
        {"above 0 dB, ratio 0", 0, 3, 0.0, 4, true},
        {"defaults", 0, -60, 1.0, 0, false},
        {"ratio 0 with a threshold below 0 dB", 0, -1, 0.0, 0, false},
        {"a limit below 0 dB", 0, 0, 0.0, -1, false},
    };
    for (const Case& c : cases) {
        CompressorProcess p;
        p.bypass = c.bypass;
        p.threshold = LdB<signed char>(static_cast<signed char>(c.threshold));
        p.limit = LdB<signed char>(static_cast<signed char>(c.limit));
        SetRatio(p, c.ratio);
        LSoundSource out;
        p.CreateStream(out, in);
        // Compares the objects themselves, so a wrapper that merely left the samples unchanged
        // would not count as passing the input on.
        EXPECT_EQ(out.Get() == in.Get(), c.same) << c.what;
    }
}

TEST(CompressorProcess, ParametersAndTheirEncodings)
{
    CompressorProcess p;
    EXPECT_EQ(p.GetParamCount(), 5);
    EXPECT_EQ(p.GetTypeId(), 2);
    char name[64];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Compressor");
    // The sizes are those of the values shown by GetParamInfo: 4 bytes for levels as int32_t, 8
    // for the ratio as double and for times as int64_t.
    struct Row
    {
        int32_t kind;
        const char* name;
        const char* unit;
        uint32_t size;
    } rows[] = {{4, "Threshold", "dB", 4}, {3, "Ratio", "", 8}, {7, "Attack Time", "ms", 8},
                {4, "Limit", "dB", 4},     {7, "Release Time", "ms", 8}};
    for (int i = 0; i < 5; ++i) {
        LSoundProcessParamInfo info;
        p.GetParamInfo(i, info);
        EXPECT_EQ(info.kind, rows[i].kind) << i;
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_STREQ(info.unit, rows[i].unit);
        EXPECT_EQ(info.size, rows[i].size);
    }
    LSoundProcessParamInfo info;
    p.GetParamInfo(0, info);
    EXPECT_EQ(info.minimum.As<int32_t>(), -60);
    EXPECT_EQ(info.maximum.As<int32_t>(), 0);
    EXPECT_EQ(info.current.As<int32_t>(), -60);
    p.GetParamInfo(1, info);
    EXPECT_EQ(info.minimum.As<double>(), 1.0);
    EXPECT_EQ(info.maximum.As<double>(), 5.0);
    // Compared with a tolerance because the ratio is worked back from the stored factor through a
    // logarithm.
    EXPECT_NEAR(info.current.As<double>(), 1.0, 1e-12);
    p.GetParamInfo(2, info);
    EXPECT_EQ(info.minimum.As<int64_t>(), 1);
    EXPECT_EQ(info.maximum.As<int64_t>(), 1000);
    EXPECT_EQ(info.current.As<int64_t>(), 20);
    p.GetParamInfo(3, info);
    EXPECT_EQ(info.current.As<int32_t>(), 0);
    p.GetParamInfo(4, info);
    EXPECT_EQ(info.current.As<int64_t>(), 500);
    // An index past the last parameter must leave the caller's structure as it was, which the 99
    // shows.
    LSoundProcessParamInfo untouched;
    untouched.kind = 99;
    p.GetParamInfo(5, untouched);
    EXPECT_EQ(untouched.kind, 99);

    // SetParam takes other types than GetParamInfo shows: a signed char for levels and an int32_t
    // for times. It gets only an address, so a caller must not hand back the shown int32_t or
    // int64_t form.
    const signed char threshold = -20, limit = -3;
    const int32_t attack = 35, release = 700;
    p.SetParam(0, &threshold);
    p.SetParam(2, &attack);
    p.SetParam(3, &limit);
    p.SetParam(4, &release);
    EXPECT_EQ(p.threshold.value, -20);
    EXPECT_EQ(p.attack, 35);
    EXPECT_EQ(p.limit.value, -3);
    EXPECT_EQ(p.release, 700);
    // Ratio is shown within 1..5 whatever the factor.
    struct Shown
    {
        double ratio, shown;
    } shown[] = {{2.5, 2.5}, {7.0, 5.0}, {0.5, 1.0}, {1.0, 1.0}, {0.0, 1.0}};
    for (const Shown& s : shown) {
        SetRatio(p, s.ratio);
        // The range limits only what is shown. A ratio of 7 is kept as Db(-7), about 0.447, while
        // GetParamInfo reports 5.
        EXPECT_DOUBLE_EQ(p.factor, Db(-s.ratio));
        p.GetParamInfo(1, info);
        EXPECT_NEAR(info.current.As<double>(), s.shown, 1e-9) << s.ratio;
    }
}

TEST(CompressorProcess, PresetsDefaultsAndClone)
{
    CompressorProcess p;
    EXPECT_EQ(p.GetPresetCount(), 2);
    char name[kPresetNameSize] = "unchanged";
    // Indices past the end and below 0 must not write to the buffer. GetPresetName is given no
    // length, so the buffer needs kPresetNameSize characters.
    p.GetPresetName(2, name);
    p.GetPresetName(-1, name);
    EXPECT_STREQ(name, "unchanged");
    struct Preset
    {
        const char* name;
        int threshold, limit;
    } presets[] = {{"General Voice Level", -10, 4}, {"TV / Radio Advertisement", -6, 3}};
    for (int i = 0; i < 2; ++i) {
        p.GetPresetName(i, name);
        EXPECT_STREQ(name, presets[i].name);
        p.ApplyPreset(i);
        EXPECT_EQ(p.threshold.value, presets[i].threshold);
        EXPECT_EQ(p.limit.value, presets[i].limit); // above the parameter range, as it stands
        EXPECT_EQ(p.attack, 100);
        EXPECT_EQ(p.release, 500);
        EXPECT_DOUBLE_EQ(p.factor, Db(-1.0));
        EXPECT_EQ(p.FindMatchingPreset(), i);
    }
    // An unknown preset changes nothing, so the -6 dB of preset 1 from the loop's last round is
    // still there.
    p.ApplyPreset(5);
    EXPECT_EQ(p.threshold.value, -6);
    // The other settings still equal preset 1, so these two steps test the factor alone: it may be
    // off by 0.009 and still match, but not by 0.011.
    p.factor = Db(-1.0) + 0.009;
    EXPECT_EQ(p.FindMatchingPreset(), 1);
    p.factor = Db(-1.0) + 0.011;
    EXPECT_EQ(p.FindMatchingPreset(), -1);
    p.SetDefaults();
    EXPECT_EQ(p.FindMatchingPreset(), -1);
    EXPECT_EQ(p.threshold.value, -60);
    EXPECT_EQ(p.factor, 0.8912509381337456);
    EXPECT_EQ(p.attack, 20);
    EXPECT_EQ(p.release, 500);
    EXPECT_EQ(p.limit.value, 0);

    // Every value differs from its default, so a setting that Clone forgot would show.
    p.threshold = LdB<signed char>(-12);
    p.factor = 0.7;
    p.attack = 3;
    p.release = 44;
    p.limit = LdB<signed char>(-2);
    p.bypass = 1;
    p.value = 8;
    // Clone returns a plain pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    auto& c = static_cast<CompressorProcess&>(*copy);
    EXPECT_EQ(c.threshold.value, -12);
    EXPECT_EQ(c.factor, 0.7);
    EXPECT_EQ(c.attack, 3);
    EXPECT_EQ(c.release, 44);
    EXPECT_EQ(c.limit.value, -2);
    // Only the five settings are copied. bypass and value start again at 0 in the copy, although
    // they were 1 and 8.
    EXPECT_EQ(c.bypass, 0);
    EXPECT_EQ(c.value, 0u);

    std::unique_ptr<LSoundProcess> made(CreateSoundProcess(2));
    EXPECT_EQ(made->GetTypeId(), 2);
    EXPECT_EQ(static_cast<CompressorProcess&>(*made).threshold.value, -60);
}

TEST_F(CompressorChunks, WrittenInOrderAndReadInEveryForm)
{
    CompressorProcess p;
    // This value belongs in the header chunk, next to bypass, and is expected there as the 3 of
    // Header(0, 3).
    p.value = 3;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // Threshold and limit are written as amplitudes, not dB: -60 dB becomes 0.001 and 0 dB becomes
    // 1.0. The factor goes out as a float and the times as 32-bit integers.
    EXPECT_EQ(Bytes("a"), sdf::File(sdf::Header(0, 3) + sdf::Float(8196, 0.001f) + sdf::Float(8193, 0.8912509f) +
                                    sdf::UInt32(8194, 20) + sdf::UInt32(8198, 500) + sdf::Float(8197, 1.0f)));

    // A setting without a chunk keeps its default, but a chunk with too short a body sets 0, which
    // for a level means amplitude 0 and so -127 dB. The older ids 8192 and 8195 hold the amplitude
    // times 16777216, so 16777216 itself reads as 1.0, or 0 dB. An amplitude of 1e9 would be 180
    // dB and is held at 127.
    struct Case
    {
        const char* what;
        std::string body;
        int threshold;
        float factor;
        int64_t attack, release;
        int limit;
        uint8_t bypass;
    } cases[] = {
        {"any order", sdf::Float(8197, float(Db(-3))) + sdf::UInt32(8198, 700) + sdf::Float(8196, float(Db(-20))) +
                          sdf::Float(8193, 0.5f) + sdf::UInt32(8194, 35) + sdf::Header(1, 0),
         -20, 0.5f, 35, 700, -3, 1},
        {"older fixed-point threshold and limit",
         sdf::UInt32(8192, uint32_t(Db(-12) * 16777216.0)) + sdf::UInt32(8195, 16777216), -12, 0.8912509f, 20, 500,
         0, 0},
        {"short bodies read 0", sdf::Raw(8196, "\x01") + sdf::Raw(8193, "\x01\x02") + sdf::Raw(8194, "") +
                                    sdf::Raw(8198, "\x05") + sdf::Raw(8197, "\x01\x02\x03"),
         -127, 0.0f, 0, 0, -127, 0},
        {"amplitude 0 is silence, loud is +127", sdf::Float(8196, 0.0f) + sdf::Float(8197, 1e9f), -127, 0.8912509f,
         20, 500, 127, 0},
        {"unknown ids skipped", sdf::UInt32(9999, 1) + sdf::Float(8199, 4.0f), -60, 0.8912509f, 20, 500, 0, 0},
    };
    for (const Case& c : cases) {
        // ReadSettings is given one chunk and looks for the settings inside it, so the body has to
        // be wrapped in a container.
        Put("b", sdf::File(sdf::Container(1, c.body)));
        CompressorProcess back;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.threshold.value, c.threshold) << c.what;
        EXPECT_EQ(float(back.factor), c.factor) << c.what;
        EXPECT_EQ(back.attack, c.attack) << c.what;
        EXPECT_EQ(back.release, c.release) << c.what;
        EXPECT_EQ(back.limit.value, c.limit) << c.what;
        EXPECT_EQ(back.bypass, c.bypass) << c.what;
    }

    // Round trip: whole decibels, the factor as a float, the times.
    CompressorProcess q;
    q.threshold = LdB<signed char>(-37);
    q.limit = LdB<signed char>(-1);
    q.factor = Db(-2.5);
    q.attack = 12;
    q.release = 999;
    Write("c", [&](LSDFWriter& w) {
        // WriteSettings writes bare chunks without a container of its own. The caller opens and
        // closes one, as ReadSettings needs it.
        w.BeginContainer(1);
        q.WriteSettings(w);
        w.EndContainer(1);
    });
    CompressorProcess r;
    Read("c", [&](LSDFReader& rd, LSDFChunkIterator& it) { r.ReadSettings(rd, it.Current()); });
    EXPECT_EQ(r.threshold.value, -37);
    EXPECT_EQ(r.limit.value, -1);
    // The factor passes through a float in the file, so the value read back equals the original
    // rounded to float, not the double itself.
    EXPECT_EQ(r.factor, double(float(q.factor)));
    EXPECT_EQ(r.attack, 12);
    EXPECT_EQ(r.release, 999);
}

TEST_F(CompressorChunks, FourChunksByPosition)
{
    // Whatever the ids: threshold amplitude, factor, attack, limit amplitude.
    Put("p", sdf::File(sdf::Float(1, float(Db(-24))) + sdf::Float(7, 0.6f) + sdf::UInt32(3, 0xFFFFFFFFu) +
                       sdf::Float(9, float(Db(-2)))));
    CompressorProcess positional;
    // The run of four chunks has no release time, so a value other than the default of 500 shows
    // that reading leaves it alone.
    positional.release = 321;
    // The iterator itself is passed, not just its current chunk, because the settings are spread
    // over consecutive chunks.
    Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { positional.ReadSettingsPositional(r, it); });
    EXPECT_EQ(positional.threshold.value, -24);
    EXPECT_EQ(float(positional.factor), 0.6f);
    EXPECT_EQ(positional.attack, -1); // sign-extended
    EXPECT_EQ(positional.limit.value, -2);
    EXPECT_EQ(positional.release, 321);

    CompressorProcess legacy;
    legacy.release = 321;
    Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { legacy.ReadLegacySettings(r, it); });
    EXPECT_EQ(legacy.threshold.value, -24);
    // The same four bytes that gave -1 above are taken as unsigned here, so the two readers must
    // not share one conversion for the attack.
    EXPECT_EQ(legacy.attack, 4294967295);
    EXPECT_EQ(legacy.limit.value, -2);
    EXPECT_EQ(legacy.release, 321);

    // A short attack body reads 0; a run that ends early leaves the rest.
    Put("q", sdf::File(sdf::Float(1, float(Db(-6))) + sdf::Float(2, 0.9f) + sdf::Raw(3, "\x01")));
    CompressorProcess shortened;
    Read("q", [&](LSDFReader& r, LSDFChunkIterator& it) { shortened.ReadLegacySettings(r, it); });
    EXPECT_EQ(shortened.threshold.value, -6);
    EXPECT_EQ(shortened.attack, 0);
    // There is no fourth chunk, so the limit keeps its default of 0 dB. Had it been read as an
    // empty amplitude it would be -127.
    EXPECT_EQ(shortened.limit.value, 0);
}

} // namespace
