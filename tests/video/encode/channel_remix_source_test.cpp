// The channel remix stream: mono to stereo and stereo to mono through the
// codec component's resampler at an unchanged rate, and the stream that
// cannot be made ready.

#include "video/encode/channel_remix_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A ramp per channel: channel c of frame i is (i + 1) / 1000 x (c + 1).
class Ramp : public LSoundSourceBase
{
public:
    Ramp(uint8_t channels, LSoundTime frames) : LSoundSourceBase(44100, channels, 1.0f), length_(frames) {}
    void Read(float* out, LSoundTime frames) override
    {
        for (LSoundTime i = 0; i < frames; i++, position_++)
            for (int c = 0; c < GetChannels(); c++)
                *out++ = position_ < length_ ? float(position_ + 1) / 1000.0f * float(c + 1) : 0.0f;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }

private:
    LSoundTime position_ = 0, length_;
};

TEST(ChannelRemixSource, MonoToStereoAndStereoToMono)
{
    struct Case
    {
        uint8_t in, out;
        // Gain of output channel c over the ramp: the same as `ffmpeg -ac`
        // gives (mono into both front channels at -3 dB; stereo summed at
        // -3 dB each).
        double gain[2];
    };
    const Case cases[] = {
        {1, 2, {std::sqrt(0.5), std::sqrt(0.5)}}, {2, 1, {std::sqrt(0.5) * 3.0, 0.0}}, // (1 + 2) x sqrt 1/2
    };
    for (const Case& c : cases) {
        LChannelRemixSource remix(LSoundSource(new Ramp(c.in, 20000)), c.out);
        ASSERT_TRUE(remix.IsReady()) << int(c.in);
        EXPECT_EQ(remix.GetChannels(), c.out);
        EXPECT_EQ(remix.GetRate(), 44100);
        EXPECT_EQ(remix.GetLength(), 20000);
        // More than one block, to cross the resampler's calls.
        std::vector<float> out(size_t(10000) * c.out, -9.0f);
        remix.Read(out.data(), 10000);
        for (size_t i = 0; i < 10000; i += 997)
            for (int ch = 0; ch < c.out; ch++)
                EXPECT_NEAR(out[i * c.out + size_t(ch)], double(i + 1) / 1000.0 * c.gain[ch], 1e-4)
                    << int(c.in) << " frame " << i << " channel " << ch;
        EXPECT_EQ(remix.GetPosition(), 10000);
    }
}

TEST(ChannelRemixSource, NotReadyGivesSilence)
{
    LChannelRemixSource none(LSoundSource(new Ramp(2, 100)), 0);
    EXPECT_FALSE(none.IsReady());
    EXPECT_NE(none.GetStatus(), kStreamOk);
    LChannelRemixSource noInput(LSoundSource(), 2);
    EXPECT_FALSE(noInput.IsReady());
    std::vector<float> out(200, 5.0f);
    noInput.Read(out.data(), 100);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

} // namespace
