// The radio static: one value per frame on every channel, at most
// 4 x 10^-2.5 in size and reaching it in every block, reads of any length,
// and the status of a missing or formatless input.

#include "effects/plugins/chain/radio_static_source.h"

#include "audio/stream/silence_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// 4 x 10^-2.5, the largest static value.
const double kPeak = 4.0 * std::pow(10.0, -2.5);

// A stream that gives the same value on every sample.
class ConstantSource : public LSoundSourceBase
{
public:
    ConstantSource(int32_t rate, uint8_t channels, float v) : LSoundSourceBase(rate, channels, 1.0f), v_(v) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        std::fill(buffer, buffer + frames * channels_, v_);
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return 1 << 20; }

private:
    float v_;
    LSoundTime position_ = 0;
};

} // namespace

TEST(RadioStatic, AddsOneValuePerFrameToEveryChannelWithinItsPeak)
{
    struct Case
    {
        uint8_t channels;
        float level;
        LSoundTime frames; // one read; above 8192 it is served in pieces
    };
    const Case cases[] = {{2, 0.0f, 8192}, {2, 0.25f, 20000}, {1, -0.5f, 100}, {6, 0.1f, 8193}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channels));
        LSoundSource input(new ConstantSource(44100, c.channels, c.level));
        RadioStaticSource radio(input);
        ASSERT_EQ(radio.GetStatus(), kStreamOk);
        EXPECT_EQ(radio.GetRate(), 44100);
        EXPECT_EQ(radio.GetChannels(), c.channels);
        std::vector<float> out(size_t(c.frames * c.channels), 99.0f);
        radio.Read(out.data(), c.frames);
        double largest = 0;
        bool any = false;
        for (LSoundTime i = 0; i < c.frames; ++i) {
            const float* frame = &out[size_t(i * c.channels)];
            const double added = double(frame[0]) - c.level;
            for (int ch = 1; ch < c.channels; ++ch)
                ASSERT_EQ(frame[ch], frame[0]) << "frame " << i;
            largest = std::max(largest, std::fabs(added));
            any = any || added != 0;
        }
        EXPECT_TRUE(any);
        EXPECT_LE(largest, 0.01264912); // 4 x 10^-2.5 = 0.01264911...
        // Each block is scaled to its own peak: the peak is reached.
        EXPECT_NEAR(largest, kPeak, 1e-6);
    }
}

TEST(RadioStatic, EveryBlockOfALongReadReachesThePeak)
{
    LSoundSource input(new LSilenceSource(44100, 1, 1 << 20));
    RadioStaticSource radio(input);
    std::vector<float> out(20000);
    radio.Read(out.data(), 20000);
    // The pieces: 8192, 8192, 3616 frames.
    const size_t starts[] = {0, 8192, 16384, 20000};
    for (int b = 0; b < 3; ++b) {
        float peak = 0;
        for (size_t i = starts[b]; i < starts[b + 1]; ++i)
            peak = std::max(peak, std::fabs(out[i]));
        EXPECT_NEAR(peak, kPeak, 1e-6) << "block " << b;
    }
}

TEST(RadioStatic, TheTableIsMadeOnceAndShared)
{
    const uint8_t* a = RadioStaticSource::RandomTable();
    const std::vector<uint8_t> first(a, a + 128);
    LSoundSource input(new LSilenceSource(44100, 1, 1000));
    RadioStaticSource radio(input);
    EXPECT_EQ(RadioStaticSource::RandomTable(), a);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 128), first);
    // Two streams over the same table make the same static.
    RadioStaticSource other(input);
    std::vector<float> x(500), y(500);
    radio.Read(x.data(), 500);
    other.Read(y.data(), 500);
    EXPECT_EQ(x, y);
}

TEST(RadioStatic, WithoutAnInputOrFormat)
{
    LSoundSource none;
    none.Release();
    RadioStaticSource missing(none);
    EXPECT_EQ(missing.GetStatus(), kStreamInputMissing);
    EXPECT_EQ(missing.GetRate(), 44100);
    EXPECT_EQ(missing.GetChannels(), 1);

    for (auto [rate, channels] : {std::pair<int32_t, uint8_t>{0, 2}, std::pair<int32_t, uint8_t>{48000, 0}}) {
        LSoundSource formatless(new ConstantSource(rate, channels, 0.0f));
        RadioStaticSource bad(formatless);
        EXPECT_EQ(bad.GetStatus(), kStreamBadFormat) << rate << " " << int(channels);
        EXPECT_GT(bad.GetRate(), 0);
        EXPECT_GT(bad.GetChannels(), 0);
    }
}
