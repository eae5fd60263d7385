// De-esser: window figures, the gain a sibilant tone gets from the settings,
// no frame scaled twice across refills, seeking and long reads; the effect
// objects' values, presets and chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/effect_registry.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using DeEsserChunks = EffectFiles;

// A tone made by sox as raw floats.
std::vector<float> SoxTone(double seconds, int frequency, int32_t rate = 44100, double volume = 0.5)
{
    // Tests run in parallel processes: one file name per process and call.
    static int made_before = 0;
    const std::string path = testing::TempDir() + "deesser_tone_" + std::to_string(getpid()) + "_" +
                             std::to_string(made_before++) + ".f32";
    // The output is headerless 32-bit floats, so the rate is not stored in it and the caller has
    // to hand the same rate to the test source.
    const bool made = RunSox("-n -r " + std::to_string(rate) + " -c 1 -t f32 " + path + " synth " +
                             std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol " +
                             std::to_string(volume));
    EXPECT_TRUE(made);
    // A failed sox run is recorded without ending the test and yields an empty vector, so a test
    // that relies on the length has to check it itself.
    std::vector<float> x = made ? ReadRawFloats(path) : std::vector<float>();
    std::remove(path.c_str());
    return x;
}

// Builds a fresh stream for each call, so no gain or buffered audio passes from one run to the
// next. The input is mono, which is why the sample count can serve as the frame count. The piece
// size sets how the reads are cut and must not change the result.
std::vector<float> Process(LSoundProcess& p, const std::vector<float>& x, LSoundTime piece,
                           int32_t rate = 44100)
{
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(rate, 1, x)));
    EXPECT_EQ(out->GetStatus(), kStreamOk);
    return ReadAll(*out, LSoundTime(x.size()), piece);
}

TEST(DeEsserStream, WindowFigures)
{
    // The figures follow from the rate: four seconds of capacity, a window of rate / 200 rounded
    // down and a hop of half that. At 44100 Hz this gives 176400, then 220.5 cut to 220, then 110.
    // They count frames, so the two channels of the source do not double them.
    struct Case
    {
        int32_t rate;
        LSoundTime capacity, window, hop;
    } cases[] = {{44100, 176400, 220, 110}, {48000, 192000, 240, 120}, {8000, 32000, 40, 20}};
    for (const Case& c : cases) {
        DeEsserStream s(LSoundSource(new TestBufferSource(c.rate, 2, {0.0f, 0.0f})), 2700, 0.95f, 0.34f);
        EXPECT_EQ(s.Capacity(), c.capacity);
        EXPECT_EQ(s.AnalysisLength(), c.window);
        EXPECT_EQ(s.Hop(), c.hop);
        EXPECT_EQ(s.Gain(), 1.0f);
    }
    // A released source stands for no input at all. The stream then takes the figures of 44100 Hz
    // instead of dividing up a rate of zero.
    LSoundSource absent;
    absent.Release();
    DeEsserStream none(absent, 2700, 0.95f, 0.34f);
    EXPECT_EQ(none.Capacity(), 176400);
    EXPECT_EQ(none.AnalysisLength(), 220);
}

TEST(DeEsserStream, SibilantToneHalvedAfterItsFirstHopAcrossRefills)
{
    // The length is asserted first because the loops below index up to it, and ten seconds are
    // needed to pass two refills of the four-second window.
    const std::vector<float> x = SoxTone(10, 6000);
    ASSERT_EQ(x.size(), 441000u);
    DeEsserProcess p;
    p.sensitivity = 50;
    p.strength = 100;
    // One piece is far smaller than the window of 176400 frames and the other is larger, so
    // refills happen both between reads and within one.
    for (LSoundTime piece : {LSoundTime(8192), LSoundTime(200000)}) {
        // Sensitivity 50 at full strength gives a gain of 0.5, reached after the 110 frames of the
        // first hop. A frame scaled twice around a refill would come out at 0.25 of its input and
        // miss the tolerance. In the ramp each frame lowers the gain by 0.5 / 110, so frame 1 has
        // about 0.9955.
        const std::vector<float> y = Process(p, x, piece);
        // Two refills lie inside: at about 4 and 8 seconds.
        for (size_t i = 110; i < x.size(); ++i)
            ASSERT_NEAR(y[i], 0.5f * x[i], 1e-5) << piece << " " << i;
        // The first hop ramps from 1 down.
        EXPECT_NEAR(y[1], x[1] * (1.0f - 0.5f / 110), 1e-6);
    }
}

TEST(DeEsserStream, TargetGainFromSensitivityAndStrength)
{
    // The expected gain is (1 - sensitivity / 100) raised to strength / 100. For 20 and 50 that is
    // 0.8 to the power 0.5, about 0.894; for 100 and 100 it is 0, full silence. The 150 Hz tone
    // lies far below the default analysis frequency of 2700 Hz and keeps a gain of 1.
    struct Case
    {
        int frequency;
        uint32_t sensitivity, strength;
        double gain;
    } cases[] = {
        {6000, 5, 66, std::pow(0.95, 0.66)}, // the defaults: about -0.29 dB
        {6000, 50, 100, 0.5},
        {6000, 20, 50, std::pow(0.8, 0.5)},
        {6000, 100, 100, 0.0},
        {150, 5, 66, 1.0}, // a low tone carries no sibilance: untouched
    };
    for (const Case& c : cases) {
        const std::vector<float> x = SoxTone(1, c.frequency);
        DeEsserProcess p;
        p.sensitivity = c.sensitivity;
        p.strength = c.strength;
        const std::vector<float> y = Process(p, x, 8192);
        double in = 0, out = 0;
        // The first 4410 samples, a tenth of a second, are left out so that the opening ramp does
        // not disturb the average. The root of the energy ratio is then the settled gain.
        for (size_t i = 4410; i < x.size(); ++i) {
            in += double(x[i]) * x[i];
            out += double(y[i]) * y[i];
        }
        EXPECT_NEAR(std::sqrt(out / in), c.gain, 1e-4)
            << c.frequency << " " << c.sensitivity << " " << c.strength;
    }
}

TEST(DeEsserStream, SeekStartsAfreshAndLongReadsAreSplit)
{
    const std::vector<float> x = SoxTone(6, 6000);
    // This variant takes factors where DeEsserProcess takes percentages. Read as 1 - percent /
    // 100, the pair 0.5 and 0 matches sensitivity 50 and strength 100.
    DeEsserFactorsProcess p(2700, 0.5f, 0.0f);
    const std::vector<float> fresh = Process(p, x, 8192);

    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    std::vector<float> y(300000);
    // The request also runs past the 264600 frames of the tone. The position still advances by the
    // full 300000, and the comparison stops at the end of the input. Equality is exact, since
    // splitting a read must not alter a single sample.
    out->Read(y.data(), 300000); // longer than the four-second window
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[i], fresh[i]) << i;
    EXPECT_EQ(out->GetPosition(), 300000);

    // The start of the fresh run contains the ramp down from 1. Matching it exactly after the seek
    // requires the gain to be back at 1; a gain kept from before would make the first frames too
    // quiet.
    out->Seek(0);
    EXPECT_EQ(out->GetPosition(), 0);
    std::vector<float> again(20000);
    out->Read(again.data(), 20000);
    for (size_t i = 0; i < again.size(); ++i)
        ASSERT_EQ(again[i], fresh[i]) << i;

    char name[64];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(p.GetTypeId(), 0);
}

TEST(DeEsserProcess, ValuesPresetsAndTheRegistry)
{
    std::unique_ptr<LSoundProcess> p(CreateSoundProcess(33));
    ASSERT_NE(p, nullptr);
    char name[64];
    p->GetName(name, sizeof name);
    EXPECT_STREQ(name, "De-esser");
    EXPECT_EQ(p->GetTypeId(), 33);
    EXPECT_EQ(p->GetParamCount(), 3);
    // These are the ranges shown to a user, together with the defaults. They do not limit what
    // SetParam stores, as the 20000 Hz below shows.
    struct Case
    {
        int32_t index;
        const char *name, *unit;
        int32_t min, max, current;
    } cases[] = {{0, "Analysis Frequency", "Hz", 300, 10000, 2700},
                 {1, "Sensitivity", "%", 1, 100, 5},
                 {2, "Compression Strength", "%", 1, 100, 66}};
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
    EXPECT_EQ(p->FindMatchingPreset(), 0);
    // One changed value is enough to lose the preset match. The result is then -1, seen here as
    // 4294967295 through the unsigned cast.
    const uint32_t six = 6, big = 20000;
    p->SetParam(1, &six);
    EXPECT_EQ(uint32_t(p->FindMatchingPreset()), 4294967295u);
    p->SetParam(0, &big); // kept as given
    auto& d = static_cast<DeEsserProcess&>(*p);
    EXPECT_EQ(d.frequency, 20000u);
    char preset[kPresetNameSize];
    for (int32_t i : {-1, 0}) {
        p->GetPresetName(i, preset);
        EXPECT_STREQ(preset, "Default");
    }
    p->GetPresetName(1, preset);
    EXPECT_STREQ(preset, "");
    // An index past the single preset leaves the settings alone, so sensitivity is still 6.
    // Applying preset 0 afterwards also brings the frequency back from 20000, or the match would
    // fail.
    p->ApplyPreset(1);
    EXPECT_EQ(d.sensitivity, 6u);
    p->ApplyPreset(0);
    EXPECT_EQ(p->FindMatchingPreset(), 0);
    d.strength = 10;
    p->bypass = 1;
    p->value = 4;
    // A clone carries the settings but starts with bypass and value cleared. The caller owns it.
    std::unique_ptr<LSoundProcess> copy(p->Clone());
    auto& c = static_cast<DeEsserProcess&>(*copy);
    EXPECT_EQ(c.strength, 10u);
    EXPECT_EQ(c.bypass, 0);
    EXPECT_EQ(c.value, 0u);
}

TEST_F(DeEsserChunks, WrittenReadAndLegacy)
{
    DeEsserProcess p;
    p.frequency = 4000;
    p.sensitivity = 30;
    p.strength = 80;
    p.bypass = 1;
    Write("d", [&](LSDFWriter& w) { p.WriteSettings(w); });
    EXPECT_EQ(Bytes("d"), sdf::File(sdf::Header(1, 0) + sdf::UInt32(8193, 4000) + sdf::UInt32(8194, 30) +
                                    sdf::UInt32(8195, 80)));

    // The chunks come in reverse order with an unknown one among them, so reading has to go by id.
    // The one-byte sensitivity is too short for a 32-bit value and the default of 5 survives.
    Put("r", sdf::File(sdf::Container(4096, sdf::UInt32(8195, 12) + sdf::UInt32(7000, 1) +
                                                sdf::Raw(8194, "\x02") + sdf::UInt32(8193, 9000))));
    DeEsserProcess back;
    Read("r", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
    EXPECT_EQ(back.frequency, 9000u);
    EXPECT_EQ(back.sensitivity, 5u); // short: left as it was
    EXPECT_EQ(back.strength, 12u);

    // In the legacy layout a short or missing value takes the one read before it, and the first
    // starts from 0. A lone 3000 therefore fills all three fields, replacing the defaults 5 and 66
    // and ignoring the 1 to 100 range.
    struct Case
    {
        std::string chunks;
        uint32_t frequency, sensitivity, strength;
    } cases[] = {
        {sdf::UInt32(1, 3000) + sdf::UInt32(2, 10) + sdf::UInt32(3, 90), 3000, 10, 90},
        {sdf::Raw(1, "\x01") + sdf::UInt32(2, 10) + sdf::Raw(3, ""), 0, 10, 10},
        {sdf::UInt32(1, 3000) + sdf::Raw(2, "") + sdf::UInt32(3, 40), 3000, 3000, 40},
        {sdf::UInt32(1, 3000), 3000, 3000, 3000},
    };
    for (const Case& c : cases) {
        Put("l", sdf::File(c.chunks));
        DeEsserProcess legacy;
        // The iterator itself is passed, not its current chunk, because the legacy values lie side
        // by side at the top level with no container around them.
        Read("l", [&](LSDFReader& r, LSDFChunkIterator& it) { legacy.ReadSettingsPositional(r, it); });
        EXPECT_EQ(legacy.frequency, c.frequency);
        EXPECT_EQ(legacy.sensitivity, c.sensitivity);
        EXPECT_EQ(legacy.strength, c.strength);
    }
}

} // namespace
