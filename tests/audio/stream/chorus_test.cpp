#include "audio/stream/chorus.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kRampScale = 65536.0;

// Stereo where both channels hold the frame index / 65536: every tap of the
// ring reads back exactly how many frames it looked into the past.
std::vector<float> Ramp(LSoundTime frames)
{
    std::vector<float> out(size_t(frames) * 2);
    for (LSoundTime i = 0; i < frames; ++i)
        out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = float(double(i) / kRampScale);
    return out;
}

TEST(ChorusStreamShape, TwentyMillisecondsHalfDepthAt44100)
{
    LSoundSource in(new TestBufferSource(44100, 2, Ramp(10)));
    ChorusStream s(in, 20, 1.0, 50, 100);
    EXPECT_EQ(s.BaseDelay(), 882);
    EXPECT_EQ(s.Depth(), 441.0);
    EXPECT_EQ(s.RingFrames(), 1325);

    struct Clamp
    {
        int32_t delay_ms, depth;
        LSoundTime base;
        double depth_frames;
    } clamps[] = {{500, 50, 4410, 2205.0}, {-3, 50, 0, 0.0}, {20, 300, 882, 882.0}, {20, -1, 882, 0.0}};
    for (const Clamp& c : clamps) {
        ChorusStream t(in, c.delay_ms, 1.0, c.depth, 100);
        EXPECT_EQ(t.BaseDelay(), c.base) << c.delay_ms;
        EXPECT_EQ(t.Depth(), c.depth_frames) << c.depth;
        EXPECT_EQ(t.RingFrames(), c.base + 2 + LSoundTime(c.depth_frames));
    }
}

TEST(ChorusStreamShape, VoiceDelaysSwingBetween441And1323)
{
    // With left = x + g1 v1 + g2 v2 and right = x + g2 v1 + g1 v2 on a ramp,
    // the two voices' delays can be solved frame by frame.
    const int32_t rate = 44100;
    const double f = 2.0;
    const LSoundTime n = 40000;
    LSoundSource in(new TestBufferSource(rate, 2, Ramp(n)));
    ChorusProcess process(20, f, 50, 100);
    LSoundSource out;
    process.CreateStream(out, in);
    std::vector<float> y = ReadAll(*out, n, 4096);
    const double g1 = 1.0, g2 = 0.5;
    double lo = 1e9, hi = -1e9;
    for (LSoundTime i = 2000; i < n; ++i) {
        const double x = double(i);
        // Voice values as frames: v_k = i - d_k.
        const double l = y[size_t(i) * 2] * kRampScale - x, r = y[size_t(i) * 2 + 1] * kRampScale - x;
        const double det = g1 * g1 - g2 * g2;
        const double v1 = (g1 * l - g2 * r) / det, v2 = (g1 * r - g2 * l) / det;
        const double d1 = x - v1, d2 = x - v2;
        ASSERT_NEAR(d1, 882.0 + 441.0 * std::sin(1.5 * std::numbers::pi * f * x / rate), 0.05) << i;
        ASSERT_NEAR(d2, 882.0 + 441.0 * std::sin(2.5 * std::numbers::pi * f * x / rate), 0.05) << i;
        lo = std::min({lo, d1, d2});
        hi = std::max({hi, d1, d2});
    }
    EXPECT_NEAR(lo, 441.0, 0.5);
    EXPECT_NEAR(hi, 1323.0, 0.5);
}

TEST(ChorusStreamShape, GainsCrossBetweenEvenAndOddChannels)
{
    // No modulation: both voices sit at D, so an impulse comes back once.
    std::vector<float> x(2000 * 2, 0.0f);
    x[0] = 1.0f;  // left impulse at frame 0
    x[11] = 1.0f; // right impulse at frame 5
    LSoundSource in(new TestBufferSource(44100, 2, x));
    ChorusStream s(in, 20, 0.0, 50, 60);
    std::vector<float> y = ReadAll(s, 2000, 700);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_FLOAT_EQ(y[882 * 2], float(0.6 + 0.3));           // left: g1 + g2 from the left impulse
    EXPECT_FLOAT_EQ(y[(882 + 5) * 2 + 1], float(0.3 + 0.6)); // right: g2 + g1
    EXPECT_EQ(y[882 * 2 + 1], 0.0f);                         // channels do not leak into each other
}

TEST(ChorusStreamShape, GainZeroPassesTheInputBitForBit)
{
    std::vector<float> x(3000 * 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(std::sin(double(i) * 0.013)) * 0.7f;
    LSoundSource in(new TestBufferSource(48000, 2, x));
    LSoundSource out;
    ChorusProcess(30, 1.5, 80, 0).CreateStream(out, in);
    EXPECT_EQ(ReadAll(*out, 3000, 1000), x);
}

TEST(ChorusStreamShape, SeekClearsTheRing)
{
    std::vector<float> x(4000, 0.5f);
    LSoundSource in(new TestBufferSource(44100, 1, x));
    ChorusStream s(in, 10, 0.0, 0, 100);
    ReadAll(s, 3000, 1000);
    s.Seek(0);
    std::vector<float> y = ReadAll(s, 500, 500);
    // Delay 441 frames: before it only the dry signal is heard again.
    EXPECT_EQ(y[0], 0.5f);
    EXPECT_EQ(y[440], 0.5f);
    EXPECT_FLOAT_EQ(y[441], 0.5f + 0.5f * 1.0f + 0.5f * 0.5f);
}

TEST(ChorusProcessObject, NameAndType)
{
    ChorusProcess p(20, 1.0, 50, 50);
    char name[32];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Chorus");
    EXPECT_EQ(p.GetTypeId(), 4);
}

} // namespace
