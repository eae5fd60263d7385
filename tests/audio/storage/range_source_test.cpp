/*
 * Checks that a range source presents a stretch of another source as a sound of its own, and that
 * ChannelMeanSquare measures one channel of interleaved samples. The input is a ramp whose samples
 * carry their own frame number, so a read through the range shows which source frames it
 * delivered. The table of cases moves the range position before, through and past the stretch,
 * while the lifetime tests cover reference holding, an empty handle and sources with a bad format
 * or status.
 */
#include "audio/storage/range_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample f * channels + c of frame f is f + c / 10 inside the sound, 0 outside.
class RampSource : public LSoundSourceBase
{
public:
    RampSource(LSoundTime length, uint8_t channels, int32_t rate = 44100)
        : LSoundSourceBase(rate, channels, 1.0f), length_(length)
    {
    }
    // The position advances by the full count even outside the sound. At length 100, reading 5
    // frames from 97 gives 97, 98, 99 and two zeros and leaves the position at 102.
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime i = 0; i < frames; ++i, ++position_) {
            for (uint8_t c = 0; c < channels_; ++c) {
                const bool inside = position_ >= 0 && position_ < length_;
                *buffer++ = inside ? static_cast<float>(position_) + c / 10.0f : 0.0f;
            }
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    LSoundTime position_ = 0;
};

struct RangeReadCase
{
    const char* name;
    LSoundTime start, length; // of the range
    LSoundTime seekTo;        // range position before the read
    LSoundTime frames;
    std::vector<float> expected; // channel 0 of each frame read
    // Equals seekTo + frames in each case, because frames of silence count as read: 7 + 3 gives 10
    // in a range of only 5 frames.
    LSoundTime positionAfter;
};

class RangeSourceRead : public ::testing::TestWithParam<RangeReadCase>
{
};

TEST_P(RangeSourceRead, ReadsSourceInsideAndSilenceOutside)
{
    const RangeReadCase& c = GetParam();
    LSoundSource source(new RampSource(100, 2));
    LSoundSource range;
    CreateRangeSource(range, source, c.start, c.length);
    EXPECT_EQ(range->GetPosition(), 0);
    // Creating the range has already moved the shared source to the range's start, before any read
    // or seek.
    EXPECT_EQ(source->GetPosition(), c.start);
    range->Seek(c.seekTo);
    // The filler -7 occurs in no expected result, so a sample that Read leaves unwritten fails the
    // comparison.
    std::vector<float> buffer(static_cast<size_t>(c.frames) * 2, -7.0f);
    range->Read(buffer.data(), c.frames);
    // Fatal, because the loop below indexes expected by frame.
    ASSERT_EQ(c.expected.size(), static_cast<size_t>(c.frames));
    for (LSoundTime f = 0; f < c.frames; ++f) {
        EXPECT_FLOAT_EQ(buffer[f * 2], c.expected[f]) << "frame " << f;
        // Zero stands for silence here, on both channels. This works only while no case expects
        // source frame 0, whose left sample is also 0 but whose right sample is 0.1.
        const float right = c.expected[f] == 0.0f ? 0.0f : c.expected[f] + 0.1f;
        EXPECT_FLOAT_EQ(buffer[f * 2 + 1], right) << "frame " << f;
    }
    EXPECT_EQ(range->GetPosition(), c.positionAfter);
    EXPECT_EQ(range->GetLength(), c.length);
    EXPECT_EQ(range->GetStatus(), kStreamOk);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeSourceRead,
                         ::testing::Values(RangeReadCase{"inside", 10, 20, 0, 4, {10, 11, 12, 13}, 4},
                                           RangeReadCase{"beforeStart", 10, 20, -3, 5, {0, 0, 0, 10, 11}, 2},
                                           RangeReadCase{"acrossEnd", 10, 5, 3, 5, {13, 14, 0, 0, 0}, 8},
                                           RangeReadCase{"pastEnd", 10, 5, 7, 3, {0, 0, 0}, 10},
                                           RangeReadCase{"allBefore", 10, 5, -6, 4, {0, 0, 0, 0}, -2},
                                           // The range is longer than the source: the source's own silence.
                                           RangeReadCase{
                                               "beyondSource", 97, 10, 0, 5, {97, 98, 99, 0, 0}, 5}),
                         [](const auto& info) { return info.param.name; });

TEST(RangeSourceLifetime, KeepsItsOwnReferenceWhenTheCallerReassigns)
{
    LSoundSource source(new RampSource(100, 1));
    LSoundSource range;
    CreateRangeSource(range, source, 40, 10);
    // The new ramp starts at frame 0, so a range that followed the caller's handle would not
    // deliver 40 to 42. Those values must come from the first ramp, which the range alone now
    // keeps alive.
    source = LSoundSource(new RampSource(100, 1)); // the caller's handle moves on
    float frames[3] = {};
    range->Read(frames, 3);
    EXPECT_FLOAT_EQ(frames[0], 40.0f);
    EXPECT_FLOAT_EQ(frames[2], 42.0f);
    EXPECT_EQ(range->GetPosition(), 3);
}

TEST(RangeSourceLifetime, EmptyHandleReadsWholeFramesOfSilence)
{
    LSoundSource empty;
    empty.Release();
    LSoundSource range;
    CreateRangeSource(range, empty, 5, 8);
    EXPECT_EQ(range->GetRate(), 44100);
    EXPECT_EQ(range->GetChannels(), 1);
    EXPECT_EQ(range->GetStatus(), kStreamOk);
    EXPECT_EQ(range->GetLength(), 8);
    // Position 0 less the start of 5: with no real source to seek, the range does not begin at 0
    // as it does over a ramp.
    EXPECT_EQ(range->GetPosition(), -5);
    std::vector<float> buffer(12, 3.0f);
    range->Read(buffer.data(), 12);
    for (float s : buffer)
        EXPECT_EQ(s, 0.0f);
}

TEST(RangeSourceLifetime, BadSourceFormatOrStatusCarriesOver)
{
    // A rate of 0 is replaced by 44100 in the range, so the rate alone looks usable and only the
    // status tells of the bad format.
    LSoundSource noRate(new RampSource(10, 2, 0));
    LSoundSource range;
    CreateRangeSource(range, noRate, 0, 5);
    EXPECT_EQ(range->GetRate(), 44100);
    EXPECT_EQ(range->GetStatus(), kStreamBadFormat);

    LSoundSource failed(new LNullSoundSource(kStreamCannotOpen));
    LSoundSource failedRange;
    CreateRangeSource(failedRange, failed, 0, 5);
    EXPECT_EQ(failedRange->GetStatus(), kStreamCannotOpen);
}

TEST(ChannelMeanSquareCases, OneChannelOfInterleavedFrames)
{
    const float stereo[] = {1.0f, 0.5f, 3.0f, -0.5f, -2.0f, 0.0f};
    // The arguments are channel, samples, frames and channel count. Channel 0 holds 1, 3 and -2,
    // so the result is 14 / 3; channel 1 holds 0.5, -0.5 and 0, giving 0.5 / 3.
    EXPECT_FLOAT_EQ(ChannelMeanSquare(0, stereo, 3, 2), (1.0f + 9.0f + 4.0f) / 3.0f);
    EXPECT_FLOAT_EQ(ChannelMeanSquare(1, stereo, 3, 2), 0.5f / 3.0f);
    EXPECT_FLOAT_EQ(ChannelMeanSquare(257, stereo, 3, 2), 0.5f / 3.0f); // modulo 256
    EXPECT_FLOAT_EQ(ChannelMeanSquare(0, stereo, 2, 1), (1.0f + 0.25f) / 2.0f);
    // No frames must give 0 rather than a division by zero.
    EXPECT_EQ(ChannelMeanSquare(0, stereo, 0, 2), 0.0f);
    EXPECT_EQ(ChannelMeanSquare(2, stereo, 3, 2), 0.0f); // no such channel
}

} // namespace
