// The time effects as chain entries: written, read back and written again,
// each keeps its values and its chunks, and plays as its own stream would.

#include "audio/stream/chorus.h"
#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/flanger.h"
#include "effects/processors/reverb.h"
#include "effects/processors/sound_process_multi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TimeEffectsChain = EffectFiles;

// Appends one of each effect in a fixed order. The tests below cast the entries by position along
// next, so a change of order here must be made there too, and in the expected bytes. Nearly every
// field gets a distinct value, so a swapped pair would show.
void Fill(KRSoundProcessMulti& chain)
{
    auto* delay = new DelayProcess;
    delay->gain = 35;
    delay->repeats = 4;
    delay->time = 5000000000LL; // beyond 32 bits: only the u64 chunk keeps it
    chain.Append(delay);
    auto* echo = new EchoProcess;
    echo->gain = 75;
    echo->time = 750;
    echo->bypass = 1;
    chain.Append(echo);
    auto* chorus = new ChorusProcess(65, 1.25, 12, 80);
    chorus->value = 99;
    chain.Append(chorus);
    auto* flanger = new FlangerProcess;
    flanger->delay_ms = 9;
    // 0.375, like the chorus's 1.25, is exact in a float, so it survives the 32-bit chunk and can
    // be compared with == as a double.
    flanger->frequency = 0.375;
    flanger->depth_percent = 45;
    flanger->gain_percent = 100;
    chain.Append(flanger);
    auto* reverb = new ReverbProcess;
    reverb->decay = 2500;
    reverb->diffusion = 80;
    reverb->wet = -9;
    // -127 stands for silence: it is written as an amplitude of 0.0, not as 10^(-127/20).
    reverb->dry = -127;
    chain.Append(reverb);
}

TEST_F(TimeEffectsChain, EntriesSurviveTwoRoundTrips)
{
    KRSoundProcessMulti chain;
    Fill(chain);
    Write("1.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    // The reverb's levels are decibels in memory but linear amplitudes in the file; -9 dB is about
    // 0.355.
    const float wet = float(std::pow(10.0, -9 / 20.0));
    using namespace sdf;
    // The delay time is written twice. The 32-bit chunk keeps only the low half, 5000000000 -
    // 4294967296 = 705032704, and the 64-bit chunk the full value, so a reader must prefer the
    // latter. Bypass and value travel in each entry's header, as the echo's 1 and the chorus's 99
    // show.
    EXPECT_EQ(Bytes("1.ecf"),
              File(Entry(40, Header() + UInt32(8193, 35) + UInt32(8194, 4) + UInt32(8195, 705032704u) +
                                 Chunk(8196, 3, U64(5000000000ULL))) +
                   Entry(3, Header(1) + UInt32(8193, 75) + UInt32(8194, 750) + Chunk(8195, 3, U64(750))) +
                   Entry(4, Header(0, 99) + UInt32(8192, 65) + Float(8193, 1.25f) + UInt32(8194, 12) +
                                UInt32(8195, 80)) +
                   Entry(7, Header() + UInt32(8192, 9) + Float(8193, 0.375f) + UInt32(8194, 45) +
                                UInt32(8195, 100)) +
                   Entry(8, Header() + UInt32(8193, 2500) + UInt32(8194, 80) + Float(8197, wet) +
                                Float(8198, 0.0f))));

    // Levels go from decibels to amplitude and back on each pass, so a conversion that truncated
    // instead of rounding could drift by one step; identical bytes in all three files rule that
    // out.
    KRSoundProcessMulti back;
    Read("1.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadProcesses(r, it); });
    Write("2.ecf", [&](LSDFWriter& w) { back.WriteProcesses(w); });
    EXPECT_EQ(Bytes("2.ecf"), Bytes("1.ecf"));
    KRSoundProcessMulti again;
    Read("2.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { again.ReadProcesses(r, it); });
    Write("3.ecf", [&](LSDFWriter& w) { again.WriteProcesses(w); });
    EXPECT_EQ(Bytes("3.ecf"), Bytes("1.ecf"));

    // Asserted before the walk, since the casts below are unchecked and follow next through five
    // entries.
    ASSERT_EQ(again.Count(), 5u);
    const auto* delay = static_cast<const DelayProcess*>(again.First());
    EXPECT_EQ(delay->gain, 35);
    EXPECT_EQ(delay->repeats, 4);
    EXPECT_EQ(delay->time, 5000000000LL);
    const auto* echo = static_cast<const EchoProcess*>(delay->next);
    EXPECT_EQ(echo->gain, 75);
    EXPECT_EQ(echo->time, 750);
    EXPECT_EQ(echo->bypass, 1);
    const auto* chorus = static_cast<const ChorusProcess*>(echo->next);
    EXPECT_EQ(chorus->delay_ms, 65);
    EXPECT_EQ(chorus->frequency, 1.25);
    EXPECT_EQ(chorus->depth_percent, 12);
    EXPECT_EQ(chorus->gain_percent, 80);
    EXPECT_EQ(chorus->value, 99u);
    const auto* flanger = static_cast<const FlangerProcess*>(chorus->next);
    EXPECT_EQ(flanger->delay_ms, 9);
    EXPECT_EQ(flanger->frequency, 0.375);
    EXPECT_EQ(flanger->depth_percent, 45);
    EXPECT_EQ(flanger->gain_percent, 100);
    const auto* reverb = static_cast<const ReverbProcess*>(flanger->next);
    EXPECT_EQ(reverb->decay, 2500u);
    EXPECT_EQ(reverb->diffusion, 80);
    EXPECT_EQ(reverb->wet, -9);
    // An amplitude of 0.0 has no finite logarithm, so reading must map it back to -127 explicitly.
    EXPECT_EQ(reverb->dry, -127);
}

TEST_F(TimeEffectsChain, AFlangerEntryAskingTooMuchPlaysWithinItsRing)
{
    // 100000 ms on ten channels: the stream holds the delay at 100 ms and
    // sizes its ring from the channels.
    using namespace sdf;
    Put("f.ecf", File(Entry(7, Header() + UInt32(8192, 100000) + Float(8193, 9.5f) + UInt32(8194, 100) +
                                   UInt32(8195, 100))));
    KRSoundProcessMulti chain;
    Read("f.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 1u);
    // Loading keeps the excessive delay as it stands; the limit applies when the stream is made,
    // so saving again would not alter the setting.
    EXPECT_EQ(static_cast<const FlangerProcess*>(chain.First())->delay_ms, 100000);
    // At 44100 Hz, 100 ms is 4410 frames, or 44100 samples over ten channels. The 30000 frames run
    // nearly seven times that delay, so reading and writing wrap around the ring repeatedly.
    const std::vector<float> x = Noise(30000 * 10, 2);
    LSoundSource out;
    chain.CreateStream(out, LSoundSource(new TestBufferSource(44100, 10, x)));
    EXPECT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetChannels(), 10);
    const std::vector<float> y = ReadFrames(*out, 30000, 8192);
    // A position outside the ring could bring in arbitrary values without changing the stream's
    // status, so each sample is checked.
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 2.0f);
}

} // namespace
