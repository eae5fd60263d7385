/*
 * Checks the stream that turns stereo into one channel by subtracting right from left.
 * CreateChannelDifferenceSource wraps stereo input only and hands back any other input as it is;
 * the last test builds the source directly to check long reads and errors.
 */
#include "audio/stream/channel_difference.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelDifferenceSource, StereoGivesLeftMinusRight)
{
    std::vector<float> x = {0.5f, 0.5f, 0.75f, 0.25f, -0.5f, 0.5f};
    LSoundSource in(new TestBufferSource(44100, 2, x));
    LSoundSource out;
    CreateChannelDifferenceSource(out, in);
    ASSERT_NE(out.Get(), in.Get());
    EXPECT_EQ(out->GetChannels(), 1);
    EXPECT_EQ(out->GetPeakBound(), 16.0f);
    EXPECT_EQ(out->GetLength(), 3);
    // 0.5 - 0.5, 0.75 - 0.25 and -0.5 - 0.5.
    EXPECT_EQ(ReadAll(*out, 3, 3), (std::vector<float>{0.0f, 0.5f, -1.0f}));
}

TEST(ChannelDifferenceSource, OtherCountsAreHandedBack)
{
    for (uint8_t ch : {1, 3, 6}) {
        LSoundSource in(new TestBufferSource(44100, ch, std::vector<float>(ch * 4, 0.1f)));
        LSoundSource out;
        CreateChannelDifferenceSource(out, in);
        EXPECT_EQ(out.Get(), in.Get()) << int(ch);
    }
}

TEST(ChannelDifferenceSource, LongReadsAndFailuresOfTheInput)
{
    std::vector<float> x(20000 * 2);
    // The left side repeats every 7 frames and the right is constant, so a block that is read
    // twice or starts at the wrong frame is likely to show.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i % 2) ? 0.25f : float(i % 7) * 0.1f;
    auto* src = new TestBufferSource(44100, 2, x);
    LSoundSource in(src);
    LChannelDifferenceSource s(in);
    std::vector<float> y(20000);
    s.Read(y.data(), 20000); // more than one block of the stereo buffer
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(y[i], x[2 * i] - 0.25f) << i;
    // The failure comes after a good read, so the status must follow the input's current state.
    src->FailWith(kStreamCannotOpen);
    s.Read(y.data(), 10);
    EXPECT_EQ(s.GetStatus(), kStreamCannotOpen);
}

} // namespace
