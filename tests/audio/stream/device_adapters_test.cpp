/*
 * Checks the pieces that sit between an audio device and a recording: channel and rate adapters in
 * front of a file sink, peak meters, and a mixer with two inputs. An adapter takes blocks in the
 * device's format and passes them converted to the sink it wraps; when nothing needs converting,
 * the factory hands back that sink itself. The meters work on plain interleaved buffers. The mixer
 * is constructed in memory supplied by the caller, who must also destroy it.
 */
#include "audio/stream/device_adapters.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/resample.h"
#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

TEST(DeviceChannelAdapter, TableOfChannelPairs)
{
    struct Case
    {
        uint8_t device, file;
        const char* kind; // "same", an adapter class, or "null"
    } cases[] = {
        {2, 2, "same"}, {1, 1, "same"}, {2, 1, "2to1"}, {1, 2, "1to2"}, {2, 6, "2to6"}, {6, 2, "6to2"},
        {8, 2, "8to2"}, {4, 2, "null"}, {2, 4, "null"}, {1, 6, "null"}, {6, 1, "null"}, {3, 2, "null"},
    };
    for (const Case& c : cases) {
        // The file runs at 48000 so that a real adapter, which reports its file's rate, can be
        // told from the null sink, which reports 44100 Hz and one channel.
        LSoundSink file(new TestVectorSink(48000, c.file));
        LSoundSink got = CreateChannelAdapterSink(file, c.device);
        const std::string kind = c.kind;
        SCOPED_TRACE(std::to_string(c.device) + " to " + std::to_string(c.file));
        if (kind == "same") {
            // Equal channel counts need no conversion, so the very same object comes back.
            EXPECT_EQ(got.Get(), file.Get());
            continue;
        }
        if (kind == "null") {
            // Nothing can be recorded, and the failure shows.
            EXPECT_NE(dynamic_cast<LNullSoundSink*>(got.Get()), nullptr);
            EXPECT_TRUE(got->HasFailed());
            EXPECT_EQ(got->GetRate(), 44100);
            EXPECT_EQ(got->GetChannels(), 1);
            continue;
        }
        EXPECT_EQ(got->GetRate(), 48000);
        // The adapter reports the device's channel count, not the file's, since that is the layout
        // its Write expects.
        EXPECT_EQ(got->GetChannels(), c.device);
        EXPECT_EQ(got->GetFramesWritten(), 0);
        EXPECT_FALSE(got->HasFailed());
        LSoundSinkBase* adapter = got.Get();
        const bool right_class = (kind == "2to1" && dynamic_cast<LDownmix2To1Sink*>(adapter)) ||
                                 (kind == "1to2" && dynamic_cast<LUpmix1To2Sink*>(adapter)) ||
                                 (kind == "2to6" && dynamic_cast<LUpmix2To6Sink*>(adapter)) ||
                                 (kind == "6to2" && dynamic_cast<LDownmix6To2Sink*>(adapter)) ||
                                 (kind == "8to2" && dynamic_cast<LDownmix8To2Sink*>(adapter));
        EXPECT_TRUE(right_class) << kind;
    }
}

TEST(DeviceChannelAdapter, StereoDeviceIntoMonoFileAverages)
{
    // The raw pointer gives access to the recorded samples, while the handle on the next line
    // keeps the sink alive.
    auto* file = new TestVectorSink(44100, 1);
    LSoundSink keep(file);
    LSoundSink adapter = CreateChannelAdapterSink(keep, 2);
    const float frames[] = {0.2f, 0.6f, -1.0f, 0.0f};
    adapter->Write(frames, 2);
    // Two stereo frames become two mono samples: (0.2 + 0.6) / 2 = 0.4 and (-1.0 + 0.0) / 2 =
    // -0.5.
    ASSERT_EQ(file->samples.size(), 2u);
    EXPECT_FLOAT_EQ(file->samples[0], 0.4f);
    EXPECT_FLOAT_EQ(file->samples[1], -0.5f);
}

TEST(DeviceChannelAdapter, FourChannelDeviceRecordsNothing)
{
    auto* file = new TestVectorSink(44100, 2);
    LSoundSink keep(file);
    LSoundSink adapter = CreateChannelAdapterSink(keep, 4);
    std::vector<float> block(4 * 100, 0.5f);
    // There is no conversion from four channels to two, so all 400 samples are dropped and the
    // file stays empty.
    adapter->Write(block.data(), 100);
    EXPECT_TRUE(file->samples.empty());
    EXPECT_TRUE(adapter->HasFailed());
}

TEST(DeviceRateAdapter, ResamplesOnlyWhenTheRatesDiffer)
{
    LSoundSink file(new TestVectorSink(44100, 2));
    LSoundSink same = CreateResampleSink(44100, file);
    EXPECT_EQ(same.Get(), file.Get());
    LSoundSink other = CreateResampleSink(48000, file);
    ASSERT_NE(dynamic_cast<LResampleSink*>(other.Get()), nullptr);
    // The resampling sink reports the rate it accepts from the device, although the file behind it
    // stays at 44100 Hz.
    EXPECT_EQ(other->GetRate(), 48000);
    EXPECT_EQ(other->GetChannels(), 2);
}

TEST(ChannelPeakMeter, OneChannelOfInterleavedFrames)
{
    const float stereo[] = {0.2f, -0.7f, -0.1f, 0.3f};
    // Channel 1 holds -0.7 and 0.3, channel 0 holds 0.2 and -0.1; the magnitude counts, so the
    // negative sample sets the first peak.
    EXPECT_FLOAT_EQ(ChannelPeak(1, stereo, 2, 2), 0.7f);
    EXPECT_FLOAT_EQ(ChannelPeak(0, stereo, 2, 2), 0.2f);
    const float mono[] = {0.1f, -0.9f, 0.3f};
    EXPECT_FLOAT_EQ(ChannelPeak(0, mono, 3, 1), 0.9f);
    const float silence[6] = {};
    EXPECT_EQ(ChannelPeak(2, silence, 2, 3), 0.0f);
    EXPECT_EQ(ChannelPeak(2, stereo, 2, 2), 0.0f); // no such channel
    EXPECT_EQ(ChannelPeak(0, nullptr, 2, 2), 0.0f);
}

TEST(PeakAbsValueOfFrames, LargestMagnitudeOverEveryChannel)
{
    // Comparisons with NaN are false, so a meter that started from the first sample could get
    // stuck on it; the last row puts NaN first.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> samples;
        uint64_t frames;
        uint32_t channels;
        float peak;
    } cases[] = {
        {{0.2f, -0.7f, -0.1f, 0.3f}, 2, 2, 0.7f}, // the negative side wins
        {{0.2f, -0.7f, 0.9f, 0.3f}, 2, 2, 0.9f},
        {{0.5f, -0.25f, 0.75f}, 1, 3, 0.75f},     // one frame of three channels
        {{0.5f, -0.25f, 0.75f, -1.5f}, 1, 3, 0.75f}, // nothing past frames x channels
        {{-0.1f, -0.2f}, 2, 1, 0.2f},             // all negative
        {{0.0f, 0.0f}, 1, 2, 0.0f},
        {{0.4f}, 0, 1, 0.0f},                    // no frames
        {{nan, 0.3f, -0.2f}, 3, 1, 0.3f},         // a NaN is not a level
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PeakAbsValue(c.samples.data(), c.frames, c.channels), c.peak)
            << c.frames << " x " << c.channels;
    EXPECT_EQ(PeakAbsValue(nullptr, 4, 2), 0.0f);
}

struct MixMemory
{
    // Raw storage with the size and alignment of the mixer. No mixer constructor or destructor
    // runs for it by itself.
    alignas(LMixSource) unsigned char bytes[sizeof(LMixSource)];
};

TEST(TwoInputMix, BuiltInPlaceTakesTwoInputsAndTheLongestLength)
{
    auto memory = std::make_unique<MixMemory>();
    LMixSource* mix = InitTwoInputMixSource(memory->bytes, 44100, 2);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->GetStatus(), kStreamOk);
    EXPECT_EQ(mix->GetLength(), 0);
    EXPECT_EQ(mix->GetPeakBound(), 16.0f);
    LSoundSource a(new TestBufferSource(44100, 2, std::vector<float>(2 * 1000, 0.25f)));
    LSoundSource b(new TestBufferSource(44100, 1, std::vector<float>(3000, 0.5f))); // converted to stereo
    EXPECT_TRUE(AddMixInput(mix, a));
    // The length follows the longest input so far: 1000 frames after the first, 3000 once the
    // second is added.
    EXPECT_EQ(mix->GetLength(), 1000);
    AddMixInputIfAny(mix, b);
    EXPECT_EQ(mix->GetLength(), 3000);
    EXPECT_FALSE(AddMixInput(mix, a)); // only two slots
    std::vector<float> y = ReadAll(*mix, 3000, 1024);
    // Both inputs sound in frame 0, giving 0.25 + 0.5 = 0.75. By frame 1500 the first has ended
    // and the second is heard alone, on the right channel too because it was converted from mono.
    EXPECT_FLOAT_EQ(y[0], 0.75f);
    EXPECT_FLOAT_EQ(y[2 * 1500 + 1], 0.5f);
    // Freeing the byte array would not run the mixer's destructor, so it is called by hand while
    // the memory still exists.
    std::destroy_at(mix);

    AddMixInputIfAny(nullptr, a); // nothing to do without a mixer
    EXPECT_FALSE(AddMixInput(nullptr, a));
}

TEST(TwoInputMix, InvalidFormatFallsBackWithStatus3)
{
    auto memory = std::make_unique<MixMemory>();
    LMixSource* mix = InitTwoInputMixSource(memory->bytes, 0, 0);
    EXPECT_EQ(mix->GetRate(), 44100);
    EXPECT_EQ(mix->GetChannels(), 1);
    // An unusable format still yields a constructed object with a fallback format. The error is
    // found in its status, and the object must be destroyed like any other.
    EXPECT_EQ(mix->GetStatus(), kStreamBadFormat);
    std::destroy_at(mix);
}

} // namespace
