// The pitch objects (types 13, 14 and 24) and the vocal reduction object:
// names, parameters, chunks and legacy runs, defaults and clamps, tones that
// move by the ratio, and the Reduce Vocals settings.

#include "audio/stream/fft.h"
#include "audio/stream/rate_relabel.h"
#include "audio/stream/test_sources.h"
#include "audio/stream/voice_pitch_shift.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/pitch_processes.h"
#include "effects/processors/sound_process_multi.h"
#include "param_rows_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using PitchFiles = EffectFiles;

// The buffer starts as "?", so a GetName that writes nothing shows up as a wrong name instead of
// stray memory.
std::string NameOf(const LSoundProcess& p)
{
    char name[260] = "?";
    p.GetName(name, sizeof name);
    return name;
}

// Frequency of the strongest bin over 32768 Hann-windowed frames from `from`.
double StrongestHz(const std::vector<float>& y, LSoundTime from)
{
    // The window is 2^15 = 32768 frames, so y must hold at least from + 32768 samples; nothing
    // here checks that.
    constexpr uint64_t kOrder = 15;
    constexpr int64_t n = int64_t(1) << kOrder;
    LFFT fft;
    EXPECT_TRUE(fft.Init(kOrder));
    std::vector<float> re(n), im(n, 0.0f);
    // The Hann window fades both ends to zero, which keeps a tone that does not fit the window
    // evenly from smearing over distant bins.
    for (int64_t i = 0; i < n; ++i)
        re[i] = y[size_t(from + i)] * float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n));
    fft.Forward(re.data(), im.data());
    // Starts at bin 1 so that a constant offset cannot win, and stops at half the size because a
    // real signal's upper bins mirror the lower ones.
    int64_t best = 1;
    for (int64_t k = 1; k < n / 2; ++k)
        if (std::hypot(re[k], im[k]) > std::hypot(re[best], im[best]))
            best = k;
    // The rate is fixed at 44100, so streams at another rate would be misread. A 660 Hz tone lies
    // at bin 490.4; bin 490 comes back as 659.45 Hz.
    return double(best) * 44100.0 / n;
}

// One bin, about 1.35 Hz, is the tolerance for tones: the nearest bin can be half that away from
// the true frequency.
constexpr double kBinHz = 44100.0 / 32768.0;

TEST(PitchObjects, NamesParametersAndNoPresets)
{
    using K = LSoundProcessParamInfo;
    PitchShifterProcess resample(1.0, 0);
    PitchShiftProcess shift(1.0, 1);
    VoicePitchShifterProcess voice;
    EXPECT_EQ(NameOf(resample), "Pitch Shifter");
    EXPECT_EQ(NameOf(shift), "Pitch Shifter");
    EXPECT_EQ(NameOf(voice), "Voice Pitch Shifter");
    EXPECT_EQ(shift.GetTypeId(), 14);
    // The lower bound is the float 0.1 widened to double. The helper compares doubles exactly, so
    // a plain 0.1 would fail here, whereas the 0.6 in the next row really is a double.
    ExpectParamRows(resample, {{0, K::kReal, "Pitch", "", 0.10000000149011612, 2.0}});
    ExpectParamRows(shift, {{0, K::kReal, "Pitch Shift", "", 0.6, 2.0}});
    ExpectParamRows(voice, {{0, K::kReal, "Pitch", "%", 50.0, 400.0}, {1, K::kBool, "Preserve Formants", "", 0, 1}});
    // The casts give the three objects one common pointer type, which the braced list needs.
    for (const LSoundProcess* p : {static_cast<const LSoundProcess*>(&resample),
                                   static_cast<const LSoundProcess*>(&shift),
                                   static_cast<const LSoundProcess*>(&voice)})
        EXPECT_EQ(p->GetPresetCount(), 0) << NameOf(*p);
}

TEST(PitchObjects, SetParamDefaultsAndClones)
{
    VoicePitchShifterProcess voice;
    // The parameter is in percent while the object stores a ratio, so 150 must become 1.5 and read
    // back as 150.
    const double percent = 150.0;
    voice.SetParam(0, &percent);
    EXPECT_EQ(voice.ratio, 1.5);
    LSoundProcessParamInfo info;
    voice.GetParamInfo(0, info);
    EXPECT_EQ(info.current.As<double>(), 150.0);
    // Only the first byte decides the flag. Read as a 32-bit integer these four bytes would be
    // non-zero, and the flag would wrongly come out as 1.
    const unsigned char off[4] = {0, 0xFF, 0xFF, 0xFF};
    voice.SetParam(1, off);
    EXPECT_EQ(voice.preserve_formants, 0);

    // Clone holds the ratio within 0.25 .. 4.0 and starts enabled.
    struct Case
    {
        double ratio, cloned;
    } cases[] = {{5.0, 4.0}, {0.1, 0.25}, {1.3, 1.3}, {4.0, 4.0}, {0.25, 0.25}};
    for (const Case& c : cases) {
        voice.ratio = c.ratio;
        // Bypass and value are set on the source so that their zeros in the copy prove they are
        // not carried over, unlike the ratio and the formant flag.
        voice.bypass = 1;
        voice.value = 77;
        // Clone hands over a heap object, so the unique_ptr has to take it and free it.
        std::unique_ptr<LSoundProcess> copy(voice.Clone());
        const auto& v = static_cast<const VoicePitchShifterProcess&>(*copy);
        EXPECT_EQ(v.ratio, c.cloned) << c.ratio;
        EXPECT_EQ(v.preserve_formants, 0);
        EXPECT_EQ(v.bypass, 0);
        EXPECT_EQ(v.value, 0u);
    }
    voice.SetDefaults();
    EXPECT_EQ(voice.ratio, 1.0);
    EXPECT_EQ(voice.preserve_formants, 1);

    PitchShifterProcess resample(0.7, 1);
    const double r = 1.75;
    resample.SetParam(0, &r);
    resample.SetDefaults(); // only the factory sets its values
    EXPECT_EQ(resample.factor, 1.75);
    EXPECT_EQ(resample.flag, 1);
    std::unique_ptr<LSoundProcess> rc(resample.Clone());
    EXPECT_EQ(static_cast<const PitchShifterProcess&>(*rc).factor, 1.75);
    EXPECT_EQ(static_cast<const PitchShifterProcess&>(*rc).flag, 1);

    PitchShiftProcess shift(0.8, 1);
    std::unique_ptr<LSoundProcess> sc(shift.Clone());
    EXPECT_EQ(static_cast<const PitchShiftProcess&>(*sc).ratio, 0.8);
    EXPECT_EQ(static_cast<const PitchShiftProcess&>(*sc).option, 1);
    // Unlike PitchShifterProcess above, this object does go back to fixed values: 0.8 and 1 become
    // 1.0 and 0.
    shift.SetDefaults();
    EXPECT_EQ(shift.ratio, 1.0);
    EXPECT_EQ(shift.option, 0);
}

TEST_F(PitchFiles, ChunksShortValuesAndLegacyRuns)
{
    using namespace sdf;
    // The second argument is 1 in both objects, yet their expected bytes below hold the ratio
    // alone: flag and option are not saved. The ratios 1.25, 0.75 and 2.5 are exact as floats, so
    // the files can be compared byte for byte.
    PitchShifterProcess resample(1.25, 1);
    PitchShiftProcess shift(0.75, 1);
    VoicePitchShifterProcess voice;
    voice.ratio = 2.5;
    voice.preserve_formants = 0;
    Write("13", [&](LSDFWriter& w) { resample.WriteSettings(w); });
    Write("14", [&](LSDFWriter& w) { shift.WriteSettings(w); });
    Write("24", [&](LSDFWriter& w) { voice.WriteSettings(w); });
    EXPECT_EQ(Bytes("13"), File(Header() + Float(8192, 1.25f)));
    EXPECT_EQ(Bytes("14"), File(Header() + Float(8192, 0.75f)));
    EXPECT_EQ(Bytes("24"), File(Header() + Float(8192, 2.5f) + Byte(8193, 0)));

    // Short ratios give 0; the flag changes only when its byte is there.
    Put("a", File(Container(4096, Raw(8192, "\x01\x02") + Raw(8193, ""))));
    // The flag byte is 9 on purpose: it has to read back as 1, not as the raw number.
    Put("b", File(Container(4096, Float(8192, 1.5f) + Byte(8193, 9))));
    PitchShifterProcess r13(2.0, 0);
    PitchShiftProcess r14(2.0, 0);
    VoicePitchShifterProcess v;
    // Cleared before reading, because the default is 1: a flag still at 0 after file "a" shows
    // that an empty chunk leaves it alone, and the 1 after file "b" must come from the file.
    v.preserve_formants = 0;
    Read("a", [&](LSDFReader& r, LSDFChunkIterator& it) {
        r13.ReadSettings(r, it.Current());
        r14.ReadSettings(r, it.Current());
        v.ReadSettings(r, it.Current());
    });
    EXPECT_EQ(r13.factor, 0.0);
    EXPECT_EQ(r14.ratio, 0.0);
    EXPECT_EQ(v.ratio, 0.0);
    EXPECT_EQ(v.preserve_formants, 0);
    Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { v.ReadSettings(r, it.Current()); });
    EXPECT_EQ(v.ratio, 1.5);
    EXPECT_EQ(v.preserve_formants, 1);

    // The legacy form goes by chunk position. PitchShifterProcess and the voice object take the
    // first chunk, PitchShiftProcess the second. Ratios that are too short or absent give 0, and a
    // missing flag byte gives 1. The table's 0.8f and 0.9f stay floats because the stored value is
    // a float widened to double, which differs from a double 0.8.
    struct Case
    {
        const char* what;
        std::string chunks;
        double r13, r14, voice;
        uint8_t flag;
    } cases[] = {
        {"ratio and flag in one chunk", Raw(1, F32(1.25f) + std::string(1, '\0')) + Float(2, 0.5f), 1.25, 0.5,
         1.25, 0},
        {"no flag byte", Float(1, 0.8f) + Float(2, 1.6f), 0.8f, 1.6f, 0.8f, 1},
        {"too short", Raw(1, "\x01") + Raw(2, "\x01"), 0.0, 0.0, 0.0, 1},
        {"one chunk only", Float(1, 0.9f), 0.9f, 0.0, 0.9f, 1},
    };
    for (const Case& c : cases) {
        Put("l", File(c.chunks));
        // The start value 3.0 is in no row, so a result of 0 shows that the reader stored it.
        PitchShifterProcess a(3.0, 0);
        PitchShiftProcess b(3.0, 0);
        VoicePitchShifterProcess d;
        // Each object reads the file afresh, since the positional reader takes the iterator by
        // reference and can move it on.
        Read("l", [&](LSDFReader& r, LSDFChunkIterator& it) { a.ReadSettingsPositional(r, it); });
        Read("l", [&](LSDFReader& r, LSDFChunkIterator& it) { b.ReadSettingsPositional(r, it); });
        Read("l", [&](LSDFReader& r, LSDFChunkIterator& it) { d.ReadSettingsPositional(r, it); });
        EXPECT_EQ(a.factor, c.r13) << c.what;
        EXPECT_EQ(b.ratio, c.r14) << c.what; // one chunk further on
        EXPECT_EQ(d.ratio, c.voice) << c.what;
        EXPECT_EQ(d.preserve_formants, c.flag) << c.what;
    }
}

TEST(PitchShift, SpeedFactorBringsTheDurationBack)
{
    // The factor is the whole-number rate trunc(rate / ratio) divided by the rate. For 0.65 that
    // is 44100 / 0.65 = 67846.15, cut to 67846, so the result is slightly less than 1 / 0.65. The
    // comparison is exact, so dividing without the cut fails.
    struct Case
    {
        int32_t rate;
        double ratio;
        double factor;
    } cases[] = {
        {44100, 1.5, 29400.0 / 44100},  {44100, 0.7, 63000.0 / 44100}, {44100, 0.65, 67846.0 / 44100},
        {48000, 1.3, 36923.0 / 48000},  {44100, 1.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PitchShiftProcess::SpeedFactor(c.rate, c.ratio), c.factor) << c.ratio;
}

TEST(PitchShift, ToneMovesAndTheLengthStays)
{
    const LSoundTime frames = 3 * 44100;
    const std::vector<float> x = Sine(440.0, 44100.0, size_t(frames), 0.5f);
    PitchShiftProcess p(1.5, 1);
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetRate(), 44100);
    // The length may be off by one percent, here 1323 frames.
    EXPECT_NEAR(double(out->GetLength()), double(frames), frames * 0.01);
    const std::vector<float> y = ReadFrames(*out, frames, 4096);
    // 440 x 1.5 = 660. The first half second is skipped to leave out the start of the stream.
    EXPECT_NEAR(StrongestHz(y, 22050), 660.0, kBinHz);

    PitchShiftProcess low(0.05, 0);
    // CreateStream itself changes the ratio, so the object's value has to be read after the call.
    low.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    EXPECT_EQ(low.ratio, 0.1); // raised in the object as well
}

// With the option on, the speed change counts its length on its own time
// line and brings the shifter's length back to the input's; off, it reports
// the shifter's length (resampled to trunc(44100 / pitch), relabelled).
// Below 0.1 the object keeps 0.1.
TEST(PitchShift, TheOptionReachesTheSpeedChange)
{
    const LSoundTime frames = 44100;
    const struct
    {
        double pitch;
        uint8_t option;
        LSoundTime length;
        double stored;
    } cases[] = {
        {2.0, 1, 44100, 2.0}, {2.0, 0, 22050, 2.0},  {0.8, 1, 44100, 0.8},
        {0.8, 0, 55125, 0.8}, {0.05, 1, 44100, 0.1}, {0.05, 0, 441000, 0.1},
    };
    // With the option off, pitch 2.0 gives 44100 / 2 = 22050 frames and 0.8 gives 55125. A pitch
    // of 0.05 counts as 0.1 and gives 441000, not 882000.
    for (const auto& c : cases) {
        PitchShiftProcess p(c.pitch, c.option);
        LSoundSource out;
        p.CreateStream(
            out, LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(size_t(frames), 0.1f))));
        ASSERT_EQ(out->GetStatus(), kStreamOk) << c.pitch << " " << int(c.option);
        EXPECT_EQ(out->GetLength(), c.length) << c.pitch << " " << int(c.option);
        EXPECT_EQ(p.ratio, c.stored) << c.pitch << " " << int(c.option);
    }
}

TEST_F(PitchFiles, VoicePitchChainEntryAt150PercentPeaksAt660Hz)
{
    using namespace sdf;
    // The entry's number 24 selects the voice object, so this run covers the way from stored bytes
    // through the chain to the sound.
    Put("v.ecf", File(Entry(24, Header() + Float(8192, 1.5f) + Byte(8193, 1))));
    KRSoundProcessMulti chain;
    Read("v.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 1u);
    const LSoundTime frames = 3 * 44100;
    LSoundSource out;
    chain.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Sine(440.0, 44100.0, size_t(frames),
                                                                                0.4f))));
    const std::vector<float> y = ReadFrames(*out, frames, 4096);
    // Analysis starts one second in; together with the 32768-frame window that still fits in the
    // three seconds read.
    EXPECT_NEAR(StrongestHz(y, 44100), 660.0, kBinHz);
}

TEST_F(PitchFiles, ReduceVocalsSettingsAndStream)
{
    // The level is held within -127 .. 127, so -200 becomes -127 and not -128, the lowest value an
    // int8_t could take. Without a stored level it is -35.
    struct Case
    {
        const char* level; // null: not stored
        int8_t expect;
    } cases[] = {{nullptr, -35}, {"-200", -127}, {"-127", -127}, {"-126", -126}, {"200", 127}, {"6", 6}};
    for (const Case& c : cases) {
        // Removed at the start of each round so that a level written earlier cannot reach the row
        // that expects the default.
        RemoveSettingValue(kSettingsCurrentUser, "RemVocal", "VocalLevel");
        if (c.level)
            WriteSettingString(kSettingsCurrentUser, "RemVocal", "VocalLevel", c.level);
        ReduceVocalsProcess p;
        LoadReduceVocalsSettings(p);
        EXPECT_EQ(p.settings.level, c.expect) << (c.level ? c.level : "none");
        // These three are defaults and hold because nothing has been stored for them yet; the
        // writes after the loop must stay below it.
        EXPECT_EQ(p.settings.pan, 0);
        EXPECT_EQ(p.settings.width, 10);
        EXPECT_EQ(p.settings.bass, 120);
    }
    WriteSettingInt("RemVocal", "PanPos", -30);
    WriteSettingInt("RemVocal", "PanWidth", 50);
    WriteSettingInt("RemVocal", "BassLimit", 300);
    ReduceVocalsProcess p;
    LoadReduceVocalsSettings(p);
    EXPECT_EQ(p.settings.pan, -30);
    EXPECT_EQ(p.settings.width, 50);
    EXPECT_EQ(p.settings.bass, 300);
    EXPECT_EQ(p.GetTypeId(), 0);

    // A mono input comes back as it is; a stereo one gets the 8192-point stream.
    const LSoundSource mono(new TestBufferSource(44100, 1, std::vector<float>(100, 0.1f)));
    LSoundSource out;
    p.CreateStream(out, mono);
    // The same pointer, not a copy: with one channel there are no sides to compare, and the input
    // goes through without a stream around it.
    EXPECT_EQ(out.Get(), mono.Get());
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(200, 0.1f))));
    auto* s = dynamic_cast<LVocalReductionSource*>(out.Get());
    // Must be an ASSERT, since the lines after it use the pointer and the cast gives null for
    // another stream type.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FrameSize(), 8192);
    EXPECT_EQ(s->GetStatus(), kStreamOk);
}

} // namespace
