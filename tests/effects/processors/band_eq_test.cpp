// The Parametric and Graphic EQ effects: default band spacing, adding and
// removing bands, the Gaussian response against its formula, the chunk
// layout, the filtered sound, and a chain file with gains no editor offers.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/framework/equaliser/band_frequencies.h"
#include "effects/processors/band_eq.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/frequency_response.h"
#include "effects/processors/sound_process_multi.h"
#include "effects/processors/visual_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using BandEQChunks = EffectFiles;

// Gathers the frequencies in index order, so comparing the result with a list checks the band
// count and the order as well as the values.
std::vector<int32_t> FrequenciesOf(const BandEQProcess& p)
{
    std::vector<int32_t> f;
    for (int32_t i = 0; i < p.GetBandCount(); ++i)
        f.push_back(p.GetBand(i)->frequency);
    return f;
}

// Builds one band container as the writer lays it out: frequency, gain, Q. The gain is signed but
// goes through an unsigned chunk, so -6 is stored as 0xFFFFFFFA and has to come back as -6.
std::string Band(uint32_t f, int32_t g, float q)
{
    return sdf::Container(2457, sdf::UInt32(4097, f) + sdf::UInt32(4098, uint32_t(g)) + sdf::Float(4099, q));
}

TEST(BandEQProcess, DefaultFrequenciesByCount)
{
    // The spacing is geometric: twenty bands step by about the square root of 2 (24, 34, 48), ten
    // bands double, three bands step by roughly ten. The lists are written out rather than
    // computed, so a change in rounding shows up here.
    const std::vector<int32_t> twenty = {24,  34,   48,   68,   96,   136,  193,  273,  386,   546,
                                         772, 1092, 1545, 2185, 3090, 4370, 6180, 8740, 12360, 17480};
    EXPECT_EQ(MakeDefaultBandFrequencies(20), twenty);
    EXPECT_EQ(MakeDefaultBandFrequencies(10),
              (std::vector<int32_t>{30, 60, 120, 240, 480, 960, 1920, 3840, 7680, 15360}));
    EXPECT_EQ(MakeDefaultBandFrequencies(3), (std::vector<int32_t>{110, 1116, 11255}));
    // Zero and negative counts both give an empty list, so a caller may pass a count that has not
    // been checked.
    EXPECT_TRUE(MakeDefaultBandFrequencies(0).empty());
    EXPECT_TRUE(MakeDefaultBandFrequencies(-3).empty());

    ParametricEQProcess p;
    EXPECT_EQ(FrequenciesOf(p), twenty);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(p.GetBand(i)->gain, 0);
        EXPECT_EQ(p.GetBand(i)->q, 5.0f);
    }
    // Both ends of the index range give null. Valid indices run from 0 to GetBandCount() - 1.
    EXPECT_EQ(p.GetBand(20), nullptr);
    EXPECT_EQ(p.GetBand(-1), nullptr);
    EXPECT_EQ(p.preset, 0xFFFFFFFFu);
    EXPECT_TRUE(p.IsParametric());
    EXPECT_FALSE(GraphicEQProcess().IsParametric());
}

TEST(BandEQProcess, AddAndRemoveClampAndRespace)
{
    struct Case
    {
        // Every case starts from the twenty bands of a new process. start_remove must stay below
        // 20, because band 0 is dereferenced right after that removal. Negative counts act as
        // zero, so {10, -4, -4, 10} keeps its ten bands.
        int32_t start_remove, add, remove, count;
    } cases[] = {
        {10, 25, 0, 20}, // 10 bands, 25 more: only 10 fit
        {10, 0, 25, 0},  // all removed
        {0, 5, 0, 20},   // already full
        {17, 0, 0, 3},   {10, -4, -4, 10},
    };
    for (const Case& c : cases) {
        GraphicEQProcess p;
        p.RemoveBands(c.start_remove);
        // 777 stands for a band moved by hand and -7 for a gain set by hand. The case {17, 0, 0,
        // 3} shows that adding and removing nothing still restores the default spacing, so an
        // edited frequency does not survive these calls while an edited gain does.
        p.GetBand(0)->frequency = 777;
        p.GetBand(0)->gain = -7;
        p.AddBands(c.add);
        p.RemoveBands(c.remove);
        // The count is asserted, not just expected, since band 0 is dereferenced below when the
        // case promises at least one band.
        ASSERT_EQ(p.GetBandCount(), c.count) << c.start_remove << " " << c.add << " " << c.remove;
        EXPECT_EQ(FrequenciesOf(p), MakeDefaultBandFrequencies(c.count));
        if (c.count > 0) {
            EXPECT_EQ(p.GetBand(0)->gain, -7); // gains stay, the moved band returns
        }
    }
}

// The response from the formula itself: W = (c/Q)^2 / (4 ln 2) with c/Q and
// its square in float, x = k / 4098 x rate - c, then percent.
double Expected(const std::vector<EQBand>& bands, int k, double rate)
{
    double db = 0;
    for (const EQBand& b : bands) {
        // Float is needed here: 5000 / 1.5 has no exact float value, and working in double would
        // move the result by more than the relative 1e-9 the test allows.
        const float w = float(b.frequency) / b.q;
        const float w2 = w * w;
        const double x = k / 4098.0 * rate - b.frequency;
        // c/Q is the full width at half the gain in dB. For 1000 Hz with Q 5 it is 200 Hz, so a +6
        // dB band still gives 3 dB at 900 and 1100 Hz, where x * x * 4 ln 2 / w2 comes to ln 2.
        db += b.gain * std::exp(-x * x / (double(w2) / (4 * std::log(2.0))));
    }
    // Percent of amplitude: 0 dB gives 100 and +20 dB gives 1000.
    return 100 * std::pow(10.0, db / 20);
}

TEST(BandEQProcess, GaussianBandsSummedInDecibels)
{
    ParametricEQProcess p;
    p.RemoveBands(17);
    *p.GetBand(0) = {6, 1000, 5.0f};
    *p.GetBand(1) = {-12, 5000, 1.5f};
    *p.GetBand(2) = {4, 1000, 2.0f}; // same centre: the dB add
    // The formula works on copies of the very bands the process holds, so both sides start from
    // the same floats.
    std::vector<EQBand> bands = {*p.GetBand(0), *p.GetBand(1), *p.GetBand(2)};
    // At 8000 Hz the last bin lies near 3998 Hz, so the 5000 Hz band is centred beyond the
    // spectrum and only its lower slope counts.
    for (double rate : {44100.0, 8000.0}) {
        std::array<double, kResponseBins> g{};
        p.FillResponse(g.data(), rate);
        // At 44100 Hz, bin 93 falls at about 1001 Hz and bin 465 at about 5004 Hz, next to the
        // band centres. Bins 0 and 2048 are the two ends of the response.
        for (int k : {0, 1, 50, 93, 95, 200, 465, 2048}) {
            const double want = Expected(bands, k, rate);
            // The tolerance scales with the expected value, so cut and boosted bins are held to
            // the same relative precision.
            EXPECT_NEAR(g[k], want, 1e-9 * want) << rate << " bin " << k;
        }
    }
    // At the shared centre the two bands give 6 + 4 dB, less the far band's tail.
    std::array<double, kResponseBins> g{};
    p.FillResponse(g.data(), 4098.0); // bin k is k Hz
    // The far band is 4000 Hz away with a width of 3333.3 Hz: the exponent is about -3.99, the
    // factor 0.0185 and the tail -0.22 dB, so bin 1000 should read about 9.78 dB.
    const double tail = -12 * std::exp(-4000.0 * 4000.0 * 4 * std::log(2.0) / (5000 / 1.5 * 5000 / 1.5));
    EXPECT_NEAR(20 * std::log10(g[1000] / 100), 10.0 + tail, 1e-4);

    // No bands, or flat ones: 100 everywhere.
    GraphicEQProcess flat;
    flat.FillResponse(g.data(), 44100);
    // Exact equality is intended: a sum of 0 dB must come out as precisely 100, without rounding
    // noise.
    for (double v : g)
        ASSERT_EQ(v, 100.0);
    flat.RemoveBands(20);
    flat.FillResponse(g.data(), 44100);
    for (double v : g)
        ASSERT_EQ(v, 100.0);
}

TEST_F(BandEQChunks, WrittenInTheChunkLayout)
{
    ParametricEQProcess p;
    p.RemoveBands(18);
    *p.GetBand(0) = {-6, 440, 1.25f};
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // With two bands left, the second keeps its default 10560 Hz. No preset container is expected,
    // because no preset was applied and the field still holds 0xFFFFFFFF.
    EXPECT_EQ(Bytes("a"), sdf::File(sdf::Container(4100, sdf::Header(0, 0) + Band(440, -6, 1.25f) +
                                                             Band(10560, 0, 5.0f))));

    GraphicEQProcess g;
    g.RemoveBands(19);
    // Applying a preset records its number and leaves the bands alone: the bytes below hold preset
    // 3 next to a band that is still flat at 10250 Hz. The preset container sits between the
    // header and the bands.
    g.ApplyPreset(3);
    g.bypass = 1;
    g.value = 9;
    Write("b", [&](LSDFWriter& w) { g.WriteSettings(w); });
    EXPECT_EQ(Bytes("b"),
              sdf::File(sdf::Container(4101, sdf::Header(1, 9) + sdf::Container(4102, sdf::UInt32(4103, 3)) +
                                                 Band(10250, 0, 5.0f))));
    EXPECT_EQ(g.FindMatchingPreset(), 3);

    // Read back; the Graphic EQ finds no container of its own in "a".
    ParametricEQProcess back;
    // Set beforehand so that a reader which resets the preset when the file has none would be
    // caught.
    back.ApplyPreset(5);
    // ReadSettings gets the parent chunk and looks for its own container inside it. The two bands
    // read take the place of the twenty defaults instead of being added to them.
    Read("a", [&](LSDFReader& r, LSDFChunkIterator&) { back.ReadSettings(r, r.Root()); });
    ASSERT_EQ(back.GetBandCount(), 2);
    EXPECT_EQ(back.GetBand(0)->frequency, 440);
    EXPECT_EQ(back.GetBand(0)->gain, -6);
    EXPECT_EQ(back.GetBand(0)->q, 1.25f);
    EXPECT_EQ(back.preset, 5u); // no preset container: kept
    GraphicEQProcess other;
    Read("a", [&](LSDFReader& r, LSDFChunkIterator&) { other.ReadSettings(r, r.Root()); });
    // Without a matching container the default bands must remain, so they may not be cleared
    // before the container has been found.
    EXPECT_EQ(other.GetBandCount(), 20);
    EXPECT_EQ(FrequenciesOf(other), MakeDefaultBandFrequencies(20));

    GraphicEQProcess gb;
    Read("b", [&](LSDFReader& r, LSDFChunkIterator&) { gb.ReadSettings(r, r.Root()); });
    EXPECT_EQ(gb.preset, 3u);
    EXPECT_EQ(gb.bypass, 1);
    EXPECT_EQ(gb.value, 9u);
    EXPECT_EQ(FrequenciesOf(gb), (std::vector<int32_t>{10250}));
}

TEST_F(BandEQChunks, ReadKeepsTwentyBandsAndSkipsTheRest)
{
    // Short value chunks leave the band's defaults; unknown chunks are
    // skipped; frequencies are not recomputed; past 20 bands nothing is kept.
    std::string body = sdf::UInt32(9999, 1) +
                       sdf::Container(2457, sdf::Raw(4097, "\x01\x02") + sdf::UInt32(4098, uint32_t(-3)) +
                                                sdf::Raw(4099, "\x01") + sdf::UInt32(5000, 8)) +
                       sdf::Container(4102, sdf::Raw(4103, "\x01"));
    // These 29 bands follow the incomplete one, 30 in all. The loop's band i lands at index i, so
    // index 19 holds 119 Hz with gain 19, and i = 20 to 29 are dropped.
    for (int i = 1; i < 30; ++i)
        body += Band(100 + i, i, 2.0f);
    // The Parametric container that follows must not replace the bands the Graphic EQ has just
    // read.
    Put("c", sdf::File(sdf::Container(4101, body) + sdf::Container(4100, Band(1, 1, 1))));
    GraphicEQProcess g;
    g.ApplyPreset(2);
    Read("c", [&](LSDFReader& r, LSDFChunkIterator&) { g.ReadSettings(r, r.Root()); });
    ASSERT_EQ(g.GetBandCount(), 20);
    // A band from a file starts at frequency 0 and Q 5, not at a default spacing frequency. The
    // gain chunk is complete and sits between two short ones, so it must still be read.
    EXPECT_EQ(g.GetBand(0)->frequency, 0);
    EXPECT_EQ(g.GetBand(0)->gain, -3);
    EXPECT_EQ(g.GetBand(0)->q, 5.0f);
    EXPECT_EQ(g.GetBand(19)->frequency, 119);
    EXPECT_EQ(g.GetBand(19)->gain, 19);
    EXPECT_EQ(g.preset, 2u);
}

TEST(BandEQProcess, CloneCopiesBandsOnly)
{
    // Types 10 and 11 are the two band equalisers. The cast below is valid only because both
    // derive from BandEQProcess.
    for (uint32_t type : {10u, 11u}) {
        std::unique_ptr<LSoundProcess> made(CreateSoundProcess(type));
        auto& p = static_cast<BandEQProcess&>(*made);
        p.RemoveBands(16);
        *p.GetBand(1) = {-9, 3333, 0.5f};
        // Bypass, value and preset are moved off their defaults so that the clone's defaults can
        // be told from copied values.
        p.bypass = 1;
        p.value = 4;
        p.ApplyPreset(7);
        std::unique_ptr<LSoundProcess> copy(p.Clone());
        ASSERT_EQ(copy->GetTypeId(), int32_t(type));
        auto& c = static_cast<BandEQProcess&>(*copy);
        ASSERT_EQ(c.GetBandCount(), 4);
        EXPECT_EQ(c.GetBand(1)->gain, -9);
        EXPECT_EQ(c.GetBand(1)->frequency, 3333);
        EXPECT_EQ(c.GetBand(1)->q, 0.5f);
        EXPECT_EQ(c.bypass, 0);
        EXPECT_EQ(c.value, 0u);
        EXPECT_EQ(c.preset, 0xFFFFFFFFu);
    }
}

double RmsDb(const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += double(v[i]) * v[i];
    // Ten times the logarithm of the mean square equals twenty times that of the RMS, so no square
    // root is needed: a mean square of 0.01 gives -20 dB. The range excludes 'to' and must not be
    // empty.
    return 10 * std::log10(s / double(to - from));
}

TEST(BandEQProcess, FiltersASine)
{
    const std::vector<float> x = Sine(1000, 44100, 44100, 0.25f);
    LSoundSource out;
    ParametricEQProcess p;
    p.RemoveBands(19);
    *p.GetBand(0) = {6, 1000, 5.0f};
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    const std::vector<float> y = ReadFrames(*out, 44100, 4096);
    // Both ends of the sound are kept out of the measurement. Subtracting the input's level leaves
    // just the gain, which at the centre of the band is its full 6 dB.
    EXPECT_NEAR(RmsDb(y, 8192, 40000) - RmsDb(x, 8192, 40000), 6.0, 0.1);

    // Twenty flat bands: the same samples at the same frames.
    const std::vector<float> n = Noise(2 * 30000, 5);
    GraphicEQProcess g;
    g.CreateStream(out, LSoundSource(new TestBufferSource(48000, 2, n)));
    const std::vector<float> z = ReadFrames(*out, 30000, 3000);
    ASSERT_EQ(z.size(), n.size());
    // Noise compared sample by sample also reveals a delay: a shift of a single frame would fail,
    // which a level measurement would miss.
    for (size_t i = 0; i < n.size(); ++i)
        ASSERT_NEAR(z[i], n[i], 1e-6) << i;
}

TEST_F(BandEQChunks, AChainWithWildGainsRendersFiniteSamples)
{
    // 2^31 - 1 dB would be infinite bins and NaN after the inverse transform.
    // The Visual EQ entry brings wild point gains and 5000 points written
    // high to low, so each one would be inserted at the front.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] = {inf, -inf, nan, 1e30f, 400.0f};
    std::string visual = sdf::Header();
    // The frequencies run from 20000 down to 15001 while the five wild gains repeat in turn.
    for (int i = 0; i < 5000; ++i)
        visual += sdf::Container(8192, sdf::Float(4097, float(20000 - i)) + sdf::Float(4098, wild[i % 5]));
    Put("wild.ecf",
        sdf::File(sdf::Entry(10, sdf::Container(4100, sdf::Header() + Band(1000, 0x7FFFFFFF, 5.0f) +
                                                          Band(3000, int32_t(0x80000000u), 2.0f))) +
                  sdf::Entry(11, sdf::Container(4101, sdf::Header() + Band(200, 400, 5.0f) +
                                                          Band(9000, 21, 5.0f) + Band(90, -61, 5.0f))) +
                  sdf::Entry(12, visual)));
    KRSoundProcessMulti chain;
    Read("wild.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    // The checks below follow two next pointers, so the test has to stop here if an entry was
    // lost.
    ASSERT_EQ(chain.Count(), 3u);

    // Held within what the editors offer, -60 to +20 dB.
    const LSoundProcess* p = chain.First();
    // Valid for the first two entries only; the third is a Visual EQ and has points instead of
    // bands.
    auto gains = [](const LSoundProcess* e) {
        std::vector<int32_t> g;
        const auto& b = static_cast<const BandEQProcess&>(*e);
        for (int32_t i = 0; i < b.GetBandCount(); ++i)
            g.push_back(b.GetBand(i)->gain);
        return g;
    };
    EXPECT_EQ(gains(p), (std::vector<int32_t>{20, -60}));
    // 400 and 21 are both held to 20, and -61 to -60, so values just outside the range are caught
    // as well as huge ones.
    EXPECT_EQ(gains(p->next), (std::vector<int32_t>{20, 20, -60}));
    const auto& v = static_cast<const VisualEQProcess&>(*p->next->next);
    ASSERT_EQ(v.Points().size(), 1000u) << "as many points as the preset reader takes";
    for (const LEQPoint& q : v.Points()) {
        // A NaN fails any comparison, so these two checks also prove that the NaN gains were
        // turned into ordinary numbers.
        ASSERT_GE(q.gain, -60.0f);
        ASSERT_LE(q.gain, 20.0f);
    }
    // The first 1000 points written are kept, 20000 down to 19001, and they are stored in
    // ascending order, which puts 19001 at the front.
    EXPECT_EQ(v.Points().front().frequency, 19001.0f);

    const std::vector<float> x = Noise(2 * 30000, 9);
    LSoundSource out;
    chain.CreateStream(out, LSoundSource(new TestBufferSource(44100, 2, x)));
    const std::vector<float> y = ReadFrames(*out, 30000, 4096);
    ASSERT_EQ(y.size(), x.size());
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_TRUE(std::isfinite(y[i])) << i;
}

} // namespace
