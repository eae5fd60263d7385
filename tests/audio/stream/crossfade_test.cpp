#include "audio/stream/crossfade.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

namespace {

TEST(CrossfadeSourceTest, HeadRisesTailFallsAgainstSecondStream)
{
    const LSoundTime len = 4;
    std::vector<float> ones(20, 1.0f);
    std::vector<float> second(10);
    for (int i = 0; i < 10; ++i)
        second[i] = 10.0f + i; // second stream frames 10, 11, ... 19
    LSoundSource in(new TestBufferSource(44100, 1, ones));
    CrossfadeProcess p(len, LSoundSource(new TestBufferSource(44100, 1, second)));
    LSoundSource out;
    p.CreateStream(out, in);
    ASSERT_NE(out.Get(), in.Get());
    auto got = ReadAll(*out, 20, 3); // odd block size crosses the region edges
    for (int k = 0; k < 4; ++k)      // input rising k/len, second from its start falling
        EXPECT_FLOAT_EQ(got[k], 1.0f * k / 4 + (10.0f + k) * (1.0f - k / 4.0f)) << k;
    for (int k = 4; k < 16; ++k)
        EXPECT_EQ(got[k], 1.0f) << k;
    for (int k = 0; k < 4; ++k) // input falling, second from len before its end rising
        EXPECT_FLOAT_EQ(got[16 + k], 1.0f * (1.0f - k / 4.0f) + (16.0f + k) * (k / 4.0f)) << k;
}

TEST(CrossfadeSourceTest, ZeroLengthPassesInputAndMissingSecondIsSilence)
{
    LSoundSource in(new TestBufferSource(44100, 2, std::vector<float>(40, 1.0f)));
    CrossfadeProcess none(0, LSoundSource());
    LSoundSource out;
    none.CreateStream(out, in);
    EXPECT_EQ(out.Get(), in.Get());

    CrossfadeProcess to_silence(10, LSoundSource());
    to_silence.CreateStream(out, in);
    auto got = ReadAll(*out, 20);
    EXPECT_FLOAT_EQ(got[0], 0.0f);
    EXPECT_FLOAT_EQ(got[2 * 5 + 1], 0.5f);
    EXPECT_FLOAT_EQ(got[2 * 19], 0.1f);
}

TEST(CrossfadeSourceTest, SecondStreamIsConvertedToInputFormat)
{
    LSoundSource in(new TestBufferSource(44100, 2, std::vector<float>(2 * 100, 0.0f)));
    LSoundSource mono(new TestBufferSource(44100, 1, std::vector<float>(100, 1.0f)));
    CrossfadeProcess p(10, mono);
    LSoundSource out;
    p.CreateStream(out, in);
    auto got = ReadAll(*out, 1);
    EXPECT_FLOAT_EQ(got[0], 1.0f);
    EXPECT_FLOAT_EQ(got[1], 1.0f);
}

} // namespace
