// The per-channel gain effect (type 39) and its stream: each channel times
// its own gain, exact 1.0 left alone, mono refused with status 10; its
// chunks 8448 + i; the chain registry makes it for type 39.

#include "effects/framework/base/channel_gain.h"

#include "core/files/sdf_reader.h"
#include "effects/processors/effect_registry.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/processors/effect_files_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Frames of a stereo signal: left 0.8 sin, right 0.6 cos, at 44.1 kHz.
std::vector<float> Stereo(size_t frames, int channels = 2)
{
    // Samples are interleaved, so channel c of frame f sits at f * channels + c. Channel c has the
    // amplitude 0.8 - 0.1c and a phase of c radians. Six channels therefore run from 0.8 down to
    // 0.3 and no two are alike, which would show up a mix-up of channels.
    std::vector<float> s(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * size_t(channels) + size_t(c)] =
                float((0.8 - 0.1 * c) * std::sin(2 * M_PI * 441 * f / 44100.0 + c));
    return s;
}

TEST(ChannelGain, StereoGainsOneAndHalfKeepTheLeftAndHalveTheRight)
{
    const std::vector<float> in = Stereo(1003); // not a multiple of four frames
    // gains[0] is not set here; the exact check on the left channel relies on its default of 1.0.
    ChannelGainProcess p;
    p.gains[1] = 0.5f;
    p.gains[2] = 7.0f; // beyond the input's channels: unused
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 2, in)));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(p.channelCount, 2);
    std::vector<float> got(in.size());
    out->Read(got.data(), 1003);
    // Exact comparison is fair: the left samples must come through untouched, and multiplying a
    // float of this size by 0.5 only lowers its exponent, so nothing is rounded.
    for (size_t f = 0; f < 1003; ++f) {
        ASSERT_EQ(got[2 * f], in[2 * f]) << f;
        ASSERT_EQ(got[2 * f + 1], in[2 * f + 1] * 0.5f) << f;
    }
}

TEST(ChannelGain, StreamTakesTheInputsChannelsAndOnesBeyond)
{
    struct Case
    {
        const char* what;
        int channels;
        uint8_t status;
    } cases[] = {
        {"mono is refused", 1, kStreamNoChannels},
        {"stereo", 2, kStreamOk},
        {"six channels", 6, kStreamOk},
    };
    for (const Case& c : cases) {
        ChannelGainProcess p;
        // A wrong count on purpose: CreateStream has to replace it with the input's own, even when
        // it refuses the stream.
        p.channelCount = 9;
        for (int i = 0; i < kMaxGainChannels; ++i)
            p.gains[i] = 0.25f;
        LSoundSource out;
        p.CreateStream(
            out, LSoundSource(new TestBufferSource(44100, uint8_t(c.channels), Stereo(10, c.channels))));
        EXPECT_EQ(out->GetStatus(), c.status) << c.what;
        EXPECT_EQ(p.channelCount, c.channels) << c.what;
        // The refused mono stream is inspected too, so the cast needs CreateStream to hand out a
        // ChannelGainStream in that case as well. The process holds 0.25 in all slots; with two
        // channels the stream must report 0.25 for 0 and 1, and 1.0 from 2 on.
        auto* s = static_cast<ChannelGainStream*>(out.Get());
        for (int i = 0; i < kMaxGainChannels; ++i)
            ASSERT_EQ(s->Gain(i), i < c.channels ? 0.25f : 1.0f) << c.what << " channel " << i;
    }
    // No input at all: one channel, silence, status 10.
    ChannelGainProcess p;
    LSoundSource none;
    none.Release();
    LSoundSource out;
    p.CreateStream(out, none);
    EXPECT_EQ(out->GetStatus(), kStreamNoChannels);
    EXPECT_EQ(p.channelCount, 1);
}

TEST(ChannelGain, SetGainTakesTheDecibelTable)
{
    struct Case
    {
        signed char db;
        float gain;
    } cases[] = {{0, 1.0f}, {-6, 0.501187f}, {12, 3.981072f}, {-127, 0.0f}};
    // The expected gain is 10^(dB/20), so -6 gives 0.501187 and 12 gives 3.981072. For -127 the
    // formula gives about 4.5e-7, which the tolerance of 1e-5 counts as 0. Channel 0 must stay at
    // 1.0, as the level is meant for channel 1 alone.
    for (const Case& c : cases) {
        ChannelGainProcess p;
        LdB<signed char> level(c.db);
        p.SetGain(&level, 1);
        EXPECT_NEAR(p.gains[1], c.gain, 1e-5) << int(c.db);
        EXPECT_EQ(p.gains[0], 1.0f);
    }
    ChannelGainProcess p;
    LdB<signed char> level(-6);
    // 256 cut down to eight bits would be 0 and change the first channel, which the loop below
    // would notice.
    p.SetGain(&level, 256); // outside the array: ignored
    p.SetGain(&level, -1);
    for (float g : p.gains)
        ASSERT_EQ(g, 1.0f);
}

using ChannelGainFiles = EffectFiles;

TEST_F(ChannelGainFiles, ChunksPerChannelInUseRoundTripAndTheRegistryMakesTypeThirtyNine)
{
    // The caller owns what the registry returns, and gets it as the base type, hence the
    // dynamic_cast to prove which effect was made.
    std::unique_ptr<LSoundProcess> made(CreateSoundProcess(39));
    auto* p = dynamic_cast<ChannelGainProcess*>(made.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetTypeId(), 39);
    // No stream has been created yet, so this is the count a new process starts with, and it
    // decides how many gains are written below.
    EXPECT_EQ(p->GetParamCount(), 2);
    p->gains[0] = 0.75f;
    p->gains[1] = 0.5f;
    p->gains[2] = 2.0f; // past the two channels in use: not written
    Write("w", [&](LSDFWriter& w) { p->WriteSettings(w); });
    const std::string expected =
        sdf::File(sdf::Header() + sdf::Float(8448, 0.75f) + sdf::Float(8449, 0.5f), 11, 1);
    // Comparing whole files also proves that no chunk 8450 was written for gains[2].
    EXPECT_EQ(Bytes("w"), expected);

    // Reading takes any channel's chunk and keeps the count.
    Put("r",
        sdf::File(sdf::Container(4096, sdf::Header(1) + sdf::Float(8448, 0.25f) + sdf::Float(8450, 3.0f))));
    ChannelGainProcess back;
    Read("r", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
    // The file holds 8448 and 8450 but not 8449, so channel 1 keeps its default, while channel 2
    // is filled although the count stays at two.
    EXPECT_EQ(back.gains[0], 0.25f);
    EXPECT_EQ(back.gains[1], 1.0f);
    EXPECT_EQ(back.gains[2], 3.0f);
    EXPECT_EQ(back.GetParamCount(), 2);
    EXPECT_EQ(back.bypass, 1);

    std::unique_ptr<LSoundProcess> copy(p->Clone());
    auto* c = static_cast<ChannelGainProcess*>(copy.get());
    EXPECT_EQ(c->gains[0], 0.75f);
    EXPECT_EQ(c->gains[1], 0.5f);
    // p holds 2.0 here, but the copy carries over just the two channels in use and leaves the rest
    // at the default.
    EXPECT_EQ(c->gains[2], 1.0f);
}

} // namespace
