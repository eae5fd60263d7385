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

// A 1000-frame input with a 100-frame crossfade: frames 0-99 mix the input
// rising by k / 100 with the second stream's first frames falling, 100-899
// are the input, 900-999 mix the input falling with the second stream's last
// 100 frames rising; read whole or in pieces that cross the edges.
TEST(CrossfadeSourceTest, ThousandFrameInputWithAHundredFrameFade)
{
    std::vector<float> a(1000), b(500);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = 1.0f + 0.001f * float(i);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = -1.0f - 0.01f * float(i);
    std::vector<double> expected(1000);
    for (int f = 0; f < 1000; ++f) {
        if (f < 100)
            expected[size_t(f)] = a[size_t(f)] * (f / 100.0) + b[size_t(f)] * (1.0 - f / 100.0);
        else if (f < 900)
            expected[size_t(f)] = a[size_t(f)];
        else
            expected[size_t(f)] = a[size_t(f)] * (1.0 - (f - 900) / 100.0) + b[size_t(400 + f - 900)] * ((f - 900) / 100.0);
    }
    for (LSoundTime piece : {LSoundTime(1000), LSoundTime(7), LSoundTime(64), LSoundTime(100)}) {
        SCOPED_TRACE(piece);
        LSoundSource out;
        CrossfadeProcess(100, LSoundSource(new TestBufferSource(44100, 1, b)))
            .CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, a)));
        const std::vector<float> got = ReadAll(*out, 1000, piece);
        for (int f = 0; f < 1000; ++f)
            ASSERT_NEAR(got[size_t(f)], expected[size_t(f)], 1e-5) << f;
    }
}

// Seeking moves the input but not the ramp: the ramp index is the count of
// frames produced.
TEST(CrossfadeSourceTest, SeekLeavesTheRampWhereItWas)
{
    std::vector<float> a(1000, 1.0f), b(1000, 0.0f);
    LSoundSource out;
    CrossfadeProcess(100, LSoundSource(new TestBufferSource(44100, 1, b)))
        .CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, a)));
    ReadAll(*out, 50, 50);
    out->Seek(0);
    EXPECT_EQ(out->GetPosition(), 0);
    const std::vector<float> got = ReadAll(*out, 10, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(got[size_t(i)], float(50 + i) / 100.0f) << i;
}

} // namespace
