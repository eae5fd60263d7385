/*
 * Checks the sources that join two mono inputs into one stereo stream and those that swap the
 * channels or negate the left one. Inputs are built in memory, read through the source under test
 * and compared at index 2 * frame + channel. The merging factory brings both inputs to one rate
 * and runs for the longer one, while the pair class takes rate and length from its left input.
 * Refusal by a factory shows as the shared null source in the output handle.
 */
#include "audio/stream/channel_pair.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

LSoundSource Buffer(int32_t rate, uint8_t channels, std::vector<float> samples)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(samples)));
}

std::vector<float> Ramp(int frames, float start, float step)
{
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i)
        v[i] = start + step * i;
    return v;
}

} // namespace

TEST(ChannelPairStreams, MergeMonoIsAsLongAsTheLongerInput)
{
    LSoundSource out;
    CreateMergeMonoSource(out, Buffer(44100, 1, std::vector<float>(44100, 0.5f)),
                          Buffer(44100, 1, std::vector<float>(22050, 0.25f)));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetChannels(), 2);
    EXPECT_EQ(out->GetLength(), 44100);
    const std::vector<float> all = ReadAll(*out, 44100, 8192);
    // Frame 22049 is the last one where both inputs have audio. From frame 22050 the shorter right
    // side must read as silence while the left plays on.
    EXPECT_EQ(all[2 * 22049], 0.5f);
    EXPECT_EQ(all[2 * 22049 + 1], 0.25f);
    EXPECT_EQ(all[2 * 22050 + 1], 0.0f);
    EXPECT_EQ(all[2 * 44099], 0.5f);
    EXPECT_EQ(out->GetPosition(), 44100);
}

TEST(ChannelPairStreams, MergeMonoResamplesTheLowerRate)
{
    // A slow sine at 22050 Hz joined with silence at 44100 Hz.
    std::vector<float> sine(22050);
    for (int i = 0; i < 22050; ++i)
        sine[i] = 0.5f * std::sin(2 * M_PI * 100.0 * i / 22050.0);
    LSoundSource out;
    CreateMergeMonoSource(out, Buffer(22050, 1, sine), Buffer(44100, 1, std::vector<float>(44100, 0.0f)));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetRate(), 44100);
    EXPECT_EQ(out->GetLength(), 44100);
    const std::vector<float> all = ReadAll(*out, 40000, 4000);
    // The odd step of 997 makes f alternate between even and odd, so the check covers output
    // frames that coincide with an input frame and those interpolated between two. Starting at
    // 1000 keeps it off the beginning of the stream.
    for (int f = 1000; f < 40000; f += 997) {
        const double want = 0.5 * std::sin(2 * M_PI * 100.0 * f / 44100.0);
        EXPECT_NEAR(all[2 * f], want, 0.01) << f;
        EXPECT_EQ(all[2 * f + 1], 0.0f);
    }
}

TEST(ChannelPairStreams, PairFollowsTheLeftInput)
{
    LChannelPairSource pair(Buffer(48000, 1, Ramp(1000, 0.0f, 0.001f)),
                            Buffer(44100, 1, Ramp(5000, 1.0f, -0.0001f)));
    EXPECT_EQ(pair.GetStatus(), kStreamOk);
    EXPECT_EQ(pair.GetRate(), 48000);
    EXPECT_EQ(pair.GetLength(), 1000);
    std::vector<float> out(2 * 10);
    pair.Seek(500);
    pair.Read(out.data(), 10);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // The right input is not resampled here: after the seek it is read at its own frame 500, 1 -
    // 500 * 0.0001 = 0.95, despite its different rate.
    EXPECT_FLOAT_EQ(out[1], 1.0f - 0.05f);
    EXPECT_FLOAT_EQ(out[18], 0.509f);
    EXPECT_EQ(pair.GetPosition(), 510);
}

TEST(ChannelPairStreams, PairFailsOnlyWithoutAnyUsableInput)
{
    LSoundSource failed(new LNullSoundSource(kStreamCannotOpen));
    EXPECT_EQ(LChannelPairSource(failed, LSoundSource()).GetStatus(), kStreamInputMissing);
    LChannelPairSource one(failed, Buffer(44100, 1, {0.25f, 0.5f}));
    EXPECT_EQ(one.GetStatus(), kStreamOk);
    // The 9.0 filler proves that the unusable left side is written as zeros rather than left
    // untouched.
    std::vector<float> out(4, 9.0f);
    one.Read(out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.25f, 0.0f, 0.5f}));
}

TEST(ChannelPairStreams, SwapAndInvertStereoFrames)
{
    struct Case
    {
        bool swap;
        std::vector<float> want;
    };
    for (const Case& c : {Case{true, {-0.5f, 0.25f}}, Case{false, {-0.25f, -0.5f}}}) {
        // A fresh input is made for each case, because reading moves its position.
        LSoundSource in = Buffer(44100, 2, {0.25f, -0.5f});
        LSoundSource out;
        if (c.swap)
            CreateSwapChannelsSource(out, in);
        else
            CreateInvertLeftSource(out, in);
        ASSERT_NE(out.Get(), GetNullSoundSource());
        std::vector<float> got(2);
        out->Read(got.data(), 1);
        EXPECT_EQ(got, c.want);
    }
}

TEST(ChannelPairStreams, MonoPassesUnchangedAndFactoriesRefuseIt)
{
    LSoundSource mono = Buffer(44100, 1, {0.25f, -0.5f});
    for (int kind = 0; kind < 2; ++kind) {
        // Both wrappers read the same source, so it must be rewound or the second would start
        // where the first stopped.
        mono->Seek(0);
        std::unique_ptr<LSoundSourceBase> s(
            kind == 0 ? static_cast<LSoundSourceBase*>(new LSwapChannelsSource(mono))
                      : new LInvertLeftSource(mono));
        std::vector<float> got(2);
        s->Read(got.data(), 2);
        EXPECT_EQ(got, (std::vector<float>{0.25f, -0.5f}));
    }
    LSoundSource out;
    CreateSwapChannelsSource(out, mono);
    EXPECT_EQ(out.Get(), GetNullSoundSource());
    CreateInvertLeftSource(out, mono);
    EXPECT_EQ(out.Get(), GetNullSoundSource());
}
