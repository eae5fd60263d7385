// The band-list and three-band equalizers: the bands they write and read
// back, gains taken by band frequency so load-save-load keeps them, the cap
// on a band list from a file, and the cascade's gain at each centre.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/sound_process_multi.h"
#include "effects/processors/three_band_eq.h"
#include "param_rows_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ThreeBandFiles = EffectFiles;

// One band as the file holds it: centre, gain, Q, in that order. The gain travels as the unsigned
// 32-bit pattern of a signed number, so -3 is written as 0xFFFFFFFD and must be read back as
// signed.
std::string Band(uint32_t hz, int32_t gain, float q)
{
    return sdf::UInt32(8194, hz) + sdf::UInt32(8195, uint32_t(gain)) + sdf::Float(8196, q);
}

struct Gains
{
    int8_t low, mid, high;
};

Gains GainsOf(const ThreeBandEQProcess& p)
{
    return {p.low, p.mid, p.high};
}

TEST_F(ThreeBandFiles, SixZeroMinusThreeSurvivesTwoRoundTrips)
{
    using namespace sdf;
    KRSoundProcessMulti chain;
    chain.Append(new ThreeBandEQProcess(6, 0, -3));
    Write("1", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    // The constructor takes low, mid, high, but the bands are written from 2500 Hz down to 100 Hz.
    // A reader that assigned gains by position would swap 6 and -3, and the next write would swap
    // them in the file.
    const std::string expect = File(
        Entry(17, Header() + UInt32(8192, 3) + Band(2500, -3, 10.4f) + Band(900, 0, 10.4f) + Band(100, 6, 10.4f)));
    EXPECT_EQ(Bytes("1"), expect);

    // Pass "2" reads file "1" and pass "3" reads file "2", so the second pass works on what a
    // loaded effect wrote. An error that only shows after a reload is caught by comparing each
    // file with the same bytes.
    for (const char* next : {"2", "3"}) {
        KRSoundProcessMulti back;
        // The comparison goes through std::string because comparing two const char* values would
        // compare addresses, not text.
        Read(next == std::string("2") ? "1" : "2",
             [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadProcesses(r, it); });
        ASSERT_EQ(back.Count(), 1u);
        const auto& eq = static_cast<const ThreeBandEQProcess&>(*back.First());
        EXPECT_EQ(eq.low, 6) << next;
        EXPECT_EQ(eq.mid, 0) << next;
        EXPECT_EQ(eq.high, -3) << next;
        Write(next, [&](LSDFWriter& w) { back.WriteProcesses(w); });
        EXPECT_EQ(Bytes(next), expect) << next;
    }
}

TEST_F(ThreeBandFiles, GainsComeFromTheBandsByFrequency)
{
    using namespace sdf;
    // The gains start at 0 and change only through a band at exactly 100, 900 or 2500 Hz. A band
    // at another centre is still stored, which is why 1000 and 900 Hz give two bands but only a
    // mid gain. Gains are clamped to -127..127 before they go into int8_t, so 200 becomes 127
    // instead of wrapping to -56. In the short-gain case substr keeps just the 16 bytes of the
    // centre chunk, and a one-byte gain chunk follows it.
    struct Case
    {
        const char* what;
        std::string body;
        Gains gains;
        int32_t bands;
    } cases[] = {
        {"written high first", UInt32(8192, 3) + Band(2500, 4, 10.4f) + Band(900, -5, 10.4f) + Band(100, 7, 10.4f),
         {7, -5, 4}, 3},
        {"written low first", Band(100, 7, 10.4f) + Band(900, -5, 10.4f) + Band(2500, 4, 10.4f), {7, -5, 4}, 3},
        {"gains beyond a byte are held", Band(100, -200, 1.0f) + Band(2500, 200, 1.0f), {-127, 0, 127}, 2},
        {"a short gain is 0", Band(100, 9, 1.0f).substr(0, 12 + 4) + Raw(8195, "\x05") + Float(8196, 2.0f),
         {0, 0, 0}, 1},
        {"other centres keep no gain", Band(1000, 5, 1.0f) + Band(900, 3, 1.0f), {0, 3, 0}, 2},
        {"no bands", UInt32(8192, 0), {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Put("b", File(Container(4096, Header() + c.body)));
        ThreeBandEQProcess eq(0, 0, 0);
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { eq.ReadSettings(r, it.Current()); });
        const Gains g = GainsOf(eq);
        EXPECT_EQ(g.low, c.gains.low) << c.what;
        EXPECT_EQ(g.mid, c.gains.mid) << c.what;
        EXPECT_EQ(g.high, c.gains.high) << c.what;
        // The parameter count follows the bands read, not the three named gains, so it can be 0 to
        // 3 here.
        EXPECT_EQ(eq.GetParamCount(), c.bands) << c.what;
    }
}

TEST_F(ThreeBandFiles, BandListsAreCappedAndLegacyRunsRead)
{
    using namespace sdf;
    std::string body;
    // Seventy bands at 100 to 169 Hz, with a stored count of 70 as well: neither the count nor the
    // number of chunks may push the list past 64.
    for (int i = 0; i < 70; ++i)
        body += Band(uint32_t(100 + i), int32_t(i % 12), 2.0f);
    Put("many", File(Container(4096, UInt32(8192, 70) + body)));
    ThreeBandEQBaseProcess base;
    Read("many", [&](LSDFReader& r, LSDFChunkIterator& it) { base.ReadSettings(r, it.Current()); });
    EXPECT_EQ(base.GetParamCount(), ThreeBandEQBaseProcess::kMaxBands);
    EXPECT_EQ(base.Bands()->centre, 100u); // the file's order
    std::unique_ptr<LSoundProcess> copy(base.Clone());
    EXPECT_EQ(copy->GetParamCount(), 64);

    // Legacy: the count, then three chunks a band, ids unchecked.
    Put("old", File(UInt32(1, 2) + UInt32(1, 2500) + UInt32(1, uint32_t(-9)) + Float(1, 3.0f) + UInt32(1, 100) +
                    UInt32(1, 11) + Float(1, 4.0f)));
    // Starting from 1 rather than 0 tells a gain that was read from one that was left alone: no
    // 900 Hz band is in the file, so mid stays 1.
    ThreeBandEQProcess eq(1, 1, 1);
    // Takes the iterator itself, not its current chunk, because the values lie in a run of sibling
    // chunks: 2, then 2500, -9, 3.0, then 100, 11, 4.0. Every id is 1, so only position tells them
    // apart.
    Read("old", [&](LSDFReader& r, LSDFChunkIterator& it) { eq.ReadSettingsPositional(r, it); });
    EXPECT_EQ(eq.GetParamCount(), 2);
    EXPECT_EQ(eq.high, -9);
    EXPECT_EQ(eq.low, 11);
    EXPECT_EQ(eq.mid, 1);
    EXPECT_EQ(eq.Bands()->q, 3.0f);
}

TEST_F(ThreeBandFiles, SetParamReachesTheWrittenBands)
{
    using namespace sdf;
    ThreeBandEQProcess eq(6, 0, -3);
    const int8_t g = -12;
    // Index 0 is the low gain although its band is written last; the parameter order runs opposite
    // to the band order. The value is passed as a pointer to an int8_t.
    eq.SetParam(0, &g);
    EXPECT_EQ(eq.low, -12);
    Write("s", [&](LSDFWriter& w) { eq.WriteSettings(w); });
    EXPECT_EQ(Bytes("s"), File(Header() + UInt32(8192, 3) + Band(2500, -3, 10.4f) + Band(900, 0, 10.4f) +
                               Band(100, -12, 10.4f)));
    // Defaults zero the gains but keep the three bands with their centres and Q.
    eq.SetDefaults();
    Write("d", [&](LSDFWriter& w) { eq.WriteSettings(w); });
    EXPECT_EQ(Bytes("d"), File(Header() + UInt32(8192, 3) + Band(2500, 0, 10.4f) + Band(900, 0, 10.4f) +
                               Band(100, 0, 10.4f)));
}

TEST(ThreeBandEQ, NamesParametersAndClone)
{
    using K = LSoundProcessParamInfo;
    ThreeBandEQProcess eq(3, -4, 5);
    char name[64];
    eq.GetName(name, sizeof name);
    EXPECT_STREQ(name, "3 Band Equalizer");
    // The rows stop at 12 dB, while a gain loaded from a file may be as high as 127, as the
    // clamping case above shows.
    ExpectParamRows(eq, {{0, K::kDecibel, "Gain (100 Hz)", "dB", -127, 12},
                         {1, K::kDecibel, "Gain (900 Hz)", "dB", -127, 12},
                         {2, K::kDecibel, "Gain (2500 Hz)", "dB", -127, 12}});
    LSoundProcessParamInfo info;
    eq.GetParamInfo(1, info);
    EXPECT_EQ(info.current.As<int32_t>(), -4);
    // Set before cloning so that the 0 expected in the copy proves bypass is not carried over,
    // while the gains and bands are.
    eq.bypass = 1;
    std::unique_ptr<LSoundProcess> copy(eq.Clone());
    const auto& c = static_cast<const ThreeBandEQProcess&>(*copy);
    EXPECT_EQ(c.low, 3);
    EXPECT_EQ(c.mid, -4);
    EXPECT_EQ(c.high, 5);
    EXPECT_EQ(c.bypass, 0);
    EXPECT_EQ(c.GetParamCount(), 3);
    ThreeBandEQBaseProcess base;
    base.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(base.GetParamCount(), 0);
}

// Root mean square of the samples from index from on, which lets a caller leave out a filter's
// settling time. from must be below y.size(), or the division is by zero.
double Rms(const std::vector<float>& y, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < y.size(); ++i)
        sum += double(y[i]) * y[i];
    return std::sqrt(sum / double(y.size() - from));
}

// A peaking filter gives its gain exactly at its centre; at Q 10.4 the other
// bands are far enough off to leave it within 2 %.
TEST(ThreeBandEQ, CascadeGainAtEachCentre)
{
    struct Case
    {
        double hz;
        double db;
    } cases[] = {{100.0, 6.0}, {900.0, 0.0}, {2500.0, -3.0}};
    for (const Case& c : cases) {
        // Two seconds of mono sine; only the second one is measured, after the filters have
        // settled.
        const std::vector<float> x = Sine(c.hz, 44100.0, 2 * 44100, 0.25f);
        ThreeBandEQProcess eq(6, 0, -3);
        LSoundSource out;
        eq.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        const std::vector<float> y = ReadFrames(*out, 2 * 44100, 8192);
        // The decibels become an amplitude ratio: 6 dB is about 1.995, 0 dB is 1 and -3 dB about
        // 0.708. The tolerance of 0.02 is absolute, not relative.
        EXPECT_NEAR(Rms(y, 44100) / Rms(x, 44100), std::pow(10.0, c.db / 20.0), 0.02) << c.hz;
    }
    // No bands: the input itself.
    ThreeBandEQBaseProcess none;
    const LSoundSource in(new TestBufferSource(44100, 1, std::vector<float>(10, 0.0f)));
    LSoundSource out;
    none.CreateStream(out, in);
    // Pointer equality shows that no wrapping stream was put around the input.
    EXPECT_EQ(out.Get(), in.Get());
}

} // namespace
