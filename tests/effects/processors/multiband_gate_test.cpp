// Multiband noise gating: the one-pole band split, block lengths, the band
// levels made from the gate level, gains that open within a block and close
// over two (four for the lowest band), positions, and the effect's chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/multiband_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using MultibandGateChunks = EffectFiles;

float Db(double db)
{
    return float(std::pow(10.0, db / 20.0));
}

LSoundSource In(std::vector<float> x, int32_t rate = 44100, uint8_t ch = 1)
{
    return LSoundSource(new TestBufferSource(rate, ch, std::move(x), 1.0f));
}

LSoundSource Gate(LSoundSource in, int l1, int l2, int l3, int l4)
{
    NoiseReductionFilterProcess p;
    const int l[4] = {l1, l2, l3, l4};
    for (int k = 0; k < 4; ++k)
        p.levels[k] = LdB<signed char>(static_cast<signed char>(l[k]));
    LSoundSource out;
    p.CreateStream(out, in);
    return out;
}

TEST(MultibandGate, SectionsAndBlockLengths)
{
    struct Case
    {
        int32_t rate;
        LSoundTime block;
    } cases[] = {{44100, 1470}, {22050, 735}, {48000, 1600}, {500, 20}, {599, 20}, {600, 20}, {300000, 8192}};
    for (const Case& c : cases) {
        LSoundSource s = Gate(In({0.0f}, c.rate), -17, -20, -23, -20);
        auto* g = dynamic_cast<MultibandGateStream*>(s.Get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->BlockFrames(), c.block) << c.rate;
        const double corners[4] = {50, 400, 1100, 2600};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(g->Coefficient(k), float(1.0 - std::exp(-2.0 * M_PI * corners[k] / c.rate))) << c.rate;
    }
}

TEST(MultibandGate, BandLevelsFromTheGateLevel)
{
    struct Case
    {
        int level;
        int bands[4];
    } cases[] = {{-20, {-17, -20, -23, -20}}, {126, {127, 126, 123, 126}}, {-124, {-121, -124, -127, -124}},
                 {-40, {-37, -40, -43, -40}}};
    for (const Case& c : cases) {
        LdB<signed char> out[4];
        MultibandNoiseGatingProcess::BandLevels(LdB<signed char>(static_cast<signed char>(c.level)), out);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out[k].value, c.bands[k]) << c.level << " band " << k;
    }
}

TEST(MultibandGate, TargetsHaveNoLowerBound)
{
    // t1 = E1 - E2/4, t2 = E2 - (E1/16 + E3/4), t3 = E3 - (E4/16 + E2/8),
    // t4 = E4 - E3/8, each times its inverse threshold, at most 1; an
    // inverse of 0 marks an open band.
    struct Case
    {
        std::array<float, 4> peaks, inverse, targets;
    } cases[] = {
        {{0.0f, 0.4f, 0.0f, 0.0f}, {1, 1, 1, 1}, {-0.1f, 0.4f, -0.05f, 0.0f}},
        {{1, 1, 1, 1}, {10, 10, 10, 10}, {1, 1, 1, 1}},
        {{0.1f, 0.0f, 0.0f, 0.2f}, {5, 0, 5, 5}, {0.5f, 1.0f, -0.0625f, 1.0f}},
        {{0.0f, 0.0f, 0.8f, 0.0f}, {2, 2, 2, 2}, {0.0f, -0.4f, 1.0f, -0.2f}},
    };
    for (const Case& c : cases) {
        const std::array<float, 4> t = MultibandGateStream::Targets(c.peaks, c.inverse);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(t[k], c.targets[k]) << "band " << k + 1;
    }
}

TEST(MultibandGate, OpenBandsAddUpToTheInputLessTheLowestBand)
{
    // Silent thresholds keep every band open (gain 1): the output is the
    // input minus the 50 Hz one-pole's output before each sample, in place.
    const std::vector<float> x = [] {
        std::vector<float> v = Noise(20000, 4);
        const std::vector<float> hum = Sine(30.0, 44100.0, 20000, 0.5f);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.3f * v[i] + hum[i];
        return v;
    }();
    LSoundSource s = Gate(In(x), -127, -127, -127, -127);
    const std::vector<float> y = ReadFrames(*s, 15000, 1000);
    const double a = 1.0 - std::exp(-2.0 * M_PI * 50.0 / 44100.0);
    double lp = 0.0;
    for (size_t i = 0; i < 15000; ++i) {
        ASSERT_NEAR(y[i], x[i] - lp, 1e-5) << i;
        lp += a * (x[i] - lp);
    }
    auto* g = dynamic_cast<MultibandGateStream*>(s.Get());
    for (float v : g->Gains())
        EXPECT_EQ(v, 1.0f);
}

TEST(MultibandGate, OneFrameReadsEqualOneLargeRead)
{
    std::vector<float> x = Noise(2 * 12000, 8);
    for (size_t i = 0; i < 6000; ++i)
        x[i] *= 0.01f; // quiet, then loud: the gains move
    LSoundSource a = Gate(In(x, 44100, 2), -17, -20, -23, -20);
    LSoundSource b = Gate(In(x, 44100, 2), -17, -20, -23, -20);
    const std::vector<float> one = ReadFrames(*a, 9000, 1);
    const std::vector<float> big = ReadFrames(*b, 9000, 8192);
    EXPECT_EQ(one, big);
}

TEST(MultibandGate, GainsOpenWithinABlockAndCloseOverTwo)
{
    // Silence for three blocks, a 700 Hz sine for five, silence again.
    const LSoundTime block = 1470;
    std::vector<float> x(size_t(block) * 3, 0.0f);
    const std::vector<float> tone = Sine(700.0, 44100.0, size_t(block) * 5, 0.5f);
    x.insert(x.end(), tone.begin(), tone.end());
    x.resize(x.size() + size_t(block) * 8, 0.0f);
    LSoundSource s = Gate(In(x), -17, -20, -23, -20);
    auto* g = dynamic_cast<MultibandGateStream*>(s.Get());
    std::vector<float> out(2);
    std::vector<std::array<float, 4>> at;          // gains at every block start
    std::vector<std::array<float, 4>> increments; // and the increments from there
    for (int b = 0; b < 14; ++b) {
        at.push_back(g->Gains());
        increments.push_back(g->Increments());
        // Within a block the increments do not change.
        for (LSoundTime f = 0; f + 1 < block; ++f) {
            s->Read(out.data(), 1);
            ASSERT_EQ(g->Increments(), increments.back()) << "block " << b << " frame " << f;
        }
        s->Read(out.data(), 1);
    }
    // The tone lies in band 2: while block 2 plays, the gain heads for the
    // tone's target, fully open at the start of block 3.
    EXPECT_EQ(at[0][1], 0.0f);
    EXPECT_GT(increments[2][1], 0.0f);
    EXPECT_NEAR(at[3][1], 1.0f, 1e-5);
    // Once silence comes next, band 2 closes halfway per block and band 1 a
    // quarter of the way (its target is near 0: the sections ring a little).
    const int last = 8; // block 8 still rings from the tone; silence after it
    EXPECT_NEAR(at[last + 1][1], at[last][1] / 2, 2e-3);
    EXPECT_NEAR(at[last + 2][1], at[last][1] / 4, 2e-3);
    EXPECT_NEAR(at[last + 1][0], at[last][0] * 0.75f, 2e-3);
    // And keeps halving while silence follows.
    for (int b = last + 2; b < 13; ++b)
        EXPECT_NEAR(at[b + 1][1], at[b][1] / 2, 1e-3) << b;
}

TEST(MultibandGate, PositionAndSeek)
{
    const std::vector<float> x = Noise(40000, 2);
    auto* src = new TestBufferSource(44100, 1, x, 1.0f);
    LSoundSource s = Gate(LSoundSource(src), -127, -127, -127, -127);
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(src->position, 2 * 1470);
    std::vector<float> y(2000);
    s->Read(y.data(), 1000);
    EXPECT_EQ(s->GetPosition(), 1000);
    s->Read(y.data(), 2000);
    EXPECT_EQ(s->GetPosition(), 3000);
    s->Seek(20000);
    EXPECT_EQ(s->GetPosition(), 20000);
    EXPECT_EQ(s->GetLength(), 40000);
    // The sections start afresh there: the first frame is the input's own.
    s->Read(y.data(), 10);
    EXPECT_NEAR(y[0], x[20000], 1e-6);
}

TEST(MultibandGate, FailedInputIsPassedOn)
{
    auto* failed = new TestBufferSource(44100, 1, {0.5f});
    failed->FailWith(kStreamCannotOpen);
    LSoundSource in(failed);
    NoiseReductionFilterProcess p;
    LSoundSource out;
    p.CreateStream(out, in);
    EXPECT_EQ(out.Get(), in.Get());
}

TEST(MultibandGate, EffectObject)
{
    std::unique_ptr<LSoundProcess> made(CreateSoundProcess(31));
    auto* p = dynamic_cast<MultibandNoiseGatingProcess*>(made.get());
    ASSERT_NE(p, nullptr);
    char name[260];
    p->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Multiband Noise Gating");
    EXPECT_EQ(p->GetParamCount(), 1);
    LSoundProcessParamInfo info;
    p->GetParamInfo(0, info);
    EXPECT_STREQ(info.name, "Noise Gate Level");
    EXPECT_STREQ(info.unit, "dB");
    EXPECT_EQ(info.kind, 4);
    EXPECT_EQ(info.minimum.As<int32_t>(), -40);
    EXPECT_EQ(info.maximum.As<int32_t>(), 0);
    EXPECT_EQ(info.current.As<int32_t>(), -20);
    EXPECT_EQ(p->GetPresetCount(), 1);
    p->GetPresetName(0, name);
    EXPECT_STREQ(name, "Remove Hum and Hiss");
    EXPECT_EQ(p->FindMatchingPreset(), 0);
    const int32_t v = -33;
    p->SetParam(0, &v);
    EXPECT_EQ(p->FindMatchingPreset(), kNoMatchingPreset);
    p->ApplyPreset(3);
    EXPECT_EQ(p->level.value, -33);
    std::unique_ptr<LSoundProcess> c(p->Clone());
    EXPECT_EQ(dynamic_cast<MultibandNoiseGatingProcess*>(c.get())->level.value, -33);
    p->ApplyPreset(0);
    EXPECT_EQ(p->level.value, -20);

    LSoundSource out;
    p->CreateStream(out, In(Noise(5000, 1)));
    EXPECT_NE(dynamic_cast<MultibandGateStream*>(out.Get()), nullptr);
}

TEST_F(MultibandGateChunks, WrittenAndReadInEveryForm)
{
    MultibandNoiseGatingProcess p;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    EXPECT_EQ(Bytes("a"), sdf::File(sdf::Header(0, 0) + sdf::Float(8194, Db(-20))));

    struct Case
    {
        const char* what;
        std::string body;
        int level;
    } cases[] = {
        {"float amplitude", sdf::Float(8194, Db(-31)), -31},
        {"fixed-point amplitude", sdf::UInt32(8193, uint32_t(Db(-12) * 16777216.0)), -12},
        {"silence", sdf::Float(8194, 0.0f), -127},
        {"others skipped", sdf::Float(8195, 1.0f) + sdf::UInt32(8192, 5), -20},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(1, c.body)));
        MultibandNoiseGatingProcess back;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.level.value, c.level) << c.what;
    }
    Put("p", sdf::File(sdf::Float(3, Db(-8))));
    MultibandNoiseGatingProcess legacy;
    Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { legacy.ReadSettingsPositional(r, it); });
    EXPECT_EQ(legacy.level.value, -8);
}

} // namespace
