// The pitch, modulation and band effects as chain entries: written, read
// back and written again, each keeps its values and its chunks.

#include "audio/stream/rate_relabel.h"
#include "audio/stream/voice_pitch_shift.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/doppler.h"
#include "effects/processors/modulation.h"
#include "effects/processors/pitch_processes.h"
#include "effects/processors/sound_process_multi.h"
#include "effects/processors/three_band_eq.h"

#include <gtest/gtest.h>

namespace {

using ModulationPitchChain = EffectFiles;

// One band as its three chunks, without a container of its own, so bands follow each other
// directly in an entry. The cast keeps the bits of a negative gain: -7 is stored as 0xFFFFFFF9.
std::string Band(uint32_t hz, int32_t gain, float q)
{
    return sdf::UInt32(8194, hz) + sdf::UInt32(8195, uint32_t(gain)) + sdf::Float(8196, q);
}

// Index 0 is the entry appended first. The dynamic_cast proves that reading created the right
// class for the entry, which equal bytes alone would not show. The reference belongs to the chain
// and lasts only as long as it does.
template <typename T> const T& At(const KRSoundProcessMulti& chain, int index)
{
    const LSoundProcess* p = chain.First();
    for (int i = 0; i < index && p; ++i)
        p = p->next;
    EXPECT_TRUE(p);
    const T* t = dynamic_cast<const T*>(p);
    EXPECT_TRUE(t) << index;
    return *t;
}

// Values go from objects to file 1, through a fresh chain to file 2, and through another to file
// 3. Files 2 and 3 are both compared with file 1, so a field lost or altered in either pass shows.
// The doubles are all exact as 32-bit floats, so the narrowing in the file costs nothing.
TEST_F(ModulationPitchChain, EntriesSurviveTwoRoundTrips)
{
    KRSoundProcessMulti chain;
    chain.Append(new PitchShifterProcess(1.25, 1));
    chain.Append(new PitchShiftProcess(0.75, 1));
    auto* base = new ThreeBandEQBaseProcess;
    base->AppendBand(440, -7, 2.5f);
    base->AppendBand(60, 3, 0.7f);
    chain.Append(base);
    // The arguments are the low, mid and high gains. They are written as ordinary bands from the
    // top down: -3 at 2500 Hz, 0 at 900 Hz, 6 at 100 Hz. The flat middle band is written too, and
    // reading has to turn the three bands back into the right fields.
    chain.Append(new ThreeBandEQProcess(6, 0, -3));
    auto* tremolo = new TremoloProcess;
    tremolo->frequency = 12.5;
    tremolo->depth = 80;
    tremolo->bypass = 1;
    chain.Append(tremolo);
    auto* vibrato = new VibratoProcess;
    vibrato->frequency = 3.0;
    vibrato->depth = 0.5;
    vibrato->value = 42;
    chain.Append(vibrato);
    auto* doppler = new DopplerProcess;
    doppler->velocity = 50.0;
    doppler->horizontal = 70;
    doppler->vertical = 25;
    doppler->envelope = 0;
    chain.Append(doppler);
    auto* wah = new WahWahProcess;
    wah->resonance = 55;
    wah->depth = 65;
    wah->centre = 750;
    wah->wah_frequency = 2.5;
    chain.Append(wah);
    auto* voice = new VoicePitchShifterProcess;
    voice->ratio = 1.5;
    voice->preserve_formants = 0;
    chain.Append(voice);

    Write("1.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    using namespace sdf;
    // The expected bytes are built by hand, so a mistake shared by writer and reader cannot cancel
    // out. Tremolo's bypass and vibrato's value travel in the header, not in chunks of their own,
    // and the two on/off settings, envelope and preserve_formants, take a single byte. Chunk
    // numbers are local to an entry: 8193 is a frequency for tremolo but a resonance for wah.
    EXPECT_EQ(Bytes("1.ecf"),
              File(Entry(13, Header() + Float(8192, 1.25f)) + Entry(14, Header() + Float(8192, 0.75f)) +
                   Entry(16, Header() + UInt32(8192, 2) + Band(440, -7, 2.5f) + Band(60, 3, 0.7f)) +
                   Entry(17, Header() + UInt32(8192, 3) + Band(2500, -3, 10.4f) + Band(900, 0, 10.4f) +
                                 Band(100, 6, 10.4f)) +
                   Entry(19, Header(1) + Float(8193, 12.5f) + UInt32(8194, 80)) +
                   Entry(20, Header(0, 42) + Float(8193, 3.0f) + Float(8194, 0.5f)) +
                   Entry(21, Header() + Float(8193, 50.0f) + UInt32(8194, 70) + UInt32(8195, 25) + Byte(8196, 0)) +
                   Entry(22, Header() + UInt32(8193, 55) + UInt32(8194, 65) + UInt32(8195, 750) +
                                 Float(8196, 2.5f)) +
                   Entry(24, Header() + Float(8192, 1.5f) + Byte(8193, 0))));

    KRSoundProcessMulti back;
    Read("1.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadProcesses(r, it); });
    Write("2.ecf", [&](LSDFWriter& w) { back.WriteProcesses(w); });
    EXPECT_EQ(Bytes("2.ecf"), Bytes("1.ecf"));
    KRSoundProcessMulti again;
    Read("2.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { again.ReadProcesses(r, it); });
    Write("3.ecf", [&](LSDFWriter& w) { again.WriteProcesses(w); });
    EXPECT_EQ(Bytes("3.ecf"), Bytes("1.ecf"));

    // A wrong count has to end the test here, because the lookups below go up to index 8.
    ASSERT_EQ(again.Count(), 9u);
    EXPECT_EQ(At<PitchShifterProcess>(again, 0).factor, 1.25);
    EXPECT_EQ(At<PitchShiftProcess>(again, 1).ratio, 0.75);
    EXPECT_EQ(At<PitchShiftProcess>(again, 1).option, 1); // the factory's, not written
    const LPeakingBand* b = At<ThreeBandEQBaseProcess>(again, 2).Bands();
    // Both bands are dereferenced next, so a short list must stop the test. The order is that of
    // appending, 440 before 60, not sorted by frequency.
    ASSERT_TRUE(b && b->next);
    EXPECT_EQ(b->centre, 440u);
    EXPECT_EQ(b->gain, -7);
    EXPECT_EQ(b->q, 2.5f);
    EXPECT_EQ(b->next->centre, 60u);
    // The gains are back under their own names although the file held them in the opposite order,
    // high band first.
    const auto& eq = At<ThreeBandEQProcess>(again, 3);
    EXPECT_EQ(eq.low, 6);
    EXPECT_EQ(eq.mid, 0);
    EXPECT_EQ(eq.high, -3);
    const auto& t = At<TremoloProcess>(again, 4);
    EXPECT_EQ(t.frequency, 12.5);
    EXPECT_EQ(t.depth, 80);
    EXPECT_EQ(t.bypass, 1);
    const auto& v = At<VibratoProcess>(again, 5);
    EXPECT_EQ(v.frequency, 3.0);
    EXPECT_EQ(v.depth, 0.5);
    EXPECT_EQ(v.value, 42u);
    const auto& d = At<DopplerProcess>(again, 6);
    EXPECT_EQ(d.velocity, 50.0);
    EXPECT_EQ(d.horizontal, 70);
    EXPECT_EQ(d.vertical, 25);
    EXPECT_EQ(d.envelope, 0);
    const auto& w = At<WahWahProcess>(again, 7);
    EXPECT_EQ(w.resonance, 55);
    EXPECT_EQ(w.depth, 65);
    EXPECT_EQ(w.centre, 750);
    EXPECT_EQ(w.wah_frequency, 2.5);
    const auto& vp = At<VoicePitchShifterProcess>(again, 8);
    EXPECT_EQ(vp.ratio, 1.5);
    EXPECT_EQ(vp.preserve_formants, 0);
}

} // namespace
