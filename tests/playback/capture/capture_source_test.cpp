// Captured slices going into the capture stream's ring: the slice limit, a
// full ring, the copy across the ring's end, and the published total.

#include "platform/audio/audio_unit.h"
#include "platform/audio/capture.h"
#include "playback/capture/capture_source.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// With the default start, sample i holds i + 1, so a value found in the ring or in the output
// tells which input sample landed there. Floats hold whole numbers of this size exactly, so the
// tests can compare them with plain equality.
std::vector<float> Counting(size_t samples, float from = 1.0f)
{
    std::vector<float> v(samples);
    std::iota(v.begin(), v.end(), from);
    return v;
}

} // namespace

TEST(CaptureDelegate, ASliceStoresAtMost8192FramesAndPublishesTheTotal)
{
    // No ring size is given here; the default one has to hold more than 16384 samples for the
    // index checks below.
    LAVCaptureSoundSource source(48000, 2);
    LAVCaptureAudioDelegate delegate;
    const std::vector<float> slice = Counting(10000 * 2);
    // Not attached: nothing happens.
    delegate.captureOutput(0, LCapturedSlice{true, slice.data(), 10000});
    EXPECT_EQ(source.deviceBuffer.ring.writeIndex, 0u);

    delegate.setPCaptureSource(&source);
    EXPECT_EQ(delegate.pCaptureSource(), &source);
    delegate.captureOutput(0, LCapturedSlice{true, slice.data(), 10000});
    // The write index counts samples, not frames: 8192 frames of two channels are 16384 samples,
    // although 10000 frames were offered. The channel count of 0 in the call leaves the source's
    // two channels in force. The last stored value sits at 16383, and the zero after it shows that
    // nothing was written past the limit.
    EXPECT_EQ(source.deviceBuffer.ring.writeIndex, 16384u);
    EXPECT_EQ(source.deviceBuffer.ring.data[16383], 16384.0f);
    EXPECT_EQ(source.deviceBuffer.ring.data[16384], 0.0f);
    EXPECT_EQ(source.GetLength(), 8192);

    // The reader takes frames; the total counts them with those waiting.
    std::vector<float> out(1000 * 2);
    // 1000 frames take 2000 samples out, the values 1 to 2000, and move the position by frames.
    source.Read(out.data(), 1000);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1999], 2000.0f);
    EXPECT_EQ(source.GetPosition(), 1000);
    delegate.captureOutput(0, LCapturedSlice{true, slice.data(), 10});
    // 1000 frames are read and 7192 + 10 still wait, which makes 8202: reading does not lower the
    // total.
    EXPECT_EQ(source.GetLength(), 8192 + 10);
}

TEST(CaptureDelegate, AFullRingStoresNothingButStillPublishes)
{
    // The third argument is the ring's size in samples. One slot stays free, so that equal indices
    // can only mean an empty ring.
    LAVCaptureSoundSource source(48000, 2, 64);
    LAVCaptureAudioDelegate delegate;
    delegate.setPCaptureSource(&source);
    const std::vector<float> slice = Counting(100 * 2);
    // 63 samples fit in a ring of 64.
    delegate.captureOutput(0, LCapturedSlice{true, slice.data(), 100});
    EXPECT_EQ(source.deviceBuffer.ring.writeIndex, 63u);
    // Zeroing the total shows whether the next call publishes again; otherwise the 31 of the first
    // call would still stand there. GetLength returns this stored total and does not work it out
    // from the ring, as the last check proves: it gives 0 while 63 samples wait.
    source.totalCount = 0;
    delegate.captureOutput(0, LCapturedSlice{true, slice.data(), 100});
    EXPECT_EQ(source.deviceBuffer.ring.writeIndex, 63u);
    EXPECT_EQ(source.GetLength(), 31); // 63 samples of two channels
    // A slice without data publishes as well; one whose buffer could not
    // be had does nothing.
    source.totalCount = 0;
    delegate.captureOutput(0, LCapturedSlice{true, nullptr, 0});
    EXPECT_EQ(source.GetLength(), 31);
    source.totalCount = 0;
    delegate.captureOutput(0, LCapturedSlice{false, slice.data(), 100});
    EXPECT_EQ(source.GetLength(), 0);
}

TEST(CaptureDelegate, CopiesWrapAtTheRingsEndAndTheOutputsChannelCountRules)
{
    LAVCaptureSoundSource source(44100, 2, 16);
    LAVCaptureAudioDelegate delegate;
    delegate.setPCaptureSource(&source);
    // Equal indices make the ring empty, and starting at 12 leaves four slots before the end at
    // 16. Six samples then end at 18 - 16 = 2.
    source.deviceBuffer.ring.readIndex = source.deviceBuffer.ring.writeIndex = 12;
    // The output's settings say mono: 6 frames are 6 samples, 4 at the end
    // and 2 at the start.
    const std::vector<float> slice = Counting(6);
    // The source was built for two channels, but the first argument, 1, decides how many samples a
    // frame has and how the total is counted: 6 samples give 6 frames, not 3.
    delegate.captureOutput(1, LCapturedSlice{true, slice.data(), 6});
    const auto& ring = source.deviceBuffer.ring;
    EXPECT_EQ(ring.writeIndex, 2u);
    EXPECT_EQ(std::vector<float>(ring.data.get() + 12, ring.data.get() + 16),
              (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ring.data[0], 5.0f);
    EXPECT_EQ(ring.data[1], 6.0f);
    EXPECT_EQ(source.GetLength(), 6);
    // The reader takes them back in order across the end.
    std::vector<float> out(3 * 2, -1.0f);
    // Read goes by the source's own two channels, so 3 frames fetch all 6 samples. The -1 filled
    // in before would show any slot left unwritten.
    source.Read(out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Nothing left: silence.
    source.Read(out.data(), 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

// Runs the whole path: the scripted input device feeds the capture, its handler passes each slice
// to the delegate, the delegate fills the source's ring, and Read takes the frames out again.
TEST(CaptureDelegate, InputCaptureSlicesReachTheRing)
{
    namespace pa = platform::audio;
    pa::Device in;
    in.id = 8;
    in.uid = "in";
    in.name = "Two In";
    in.inputBuffers.push_back({2, {}});
    in.bufferFrames = 100;
    const std::vector<pa::Device> table = {in};
    pa::testing::ResetAll();
    pa::testing::SetDeviceTable(&table);
    // With the manual clock, frames come when Pump is called, so the count does not depend on real
    // time.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // The left channel repeats every 100 frames and the right one is constant, so swapped channels
    // or shifted frames would show in the values.
    pa::testing::SetInputScript(
        8, [](int64_t frame, int channel) { return channel ? -0.25f : float(frame % 100) / 128; });
    {
        EXPECT_EQ(pa::InputCapture::Create(99, 2), nullptr);
        // Asking for 0 channels takes the device's own count, here 2.
        auto capture = pa::InputCapture::Create(8, 0);
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(capture->Channels(), 2u);
        LAVCaptureSoundSource source(int32_t(capture->Rate()), 2);
        LAVCaptureAudioDelegate delegate;
        delegate.setPCaptureSource(&source);
        // The handler refers to the delegate, which is declared after the capture and so is
        // destroyed before it. The capture has to be stopped before this block ends.
        capture->SetHandler([&](const pa::CapturedAudio& a) {
            delegate.captureOutput(a.channels, LCapturedSlice{true, a.data, a.frames});
        });
        ASSERT_EQ(capture->Start(), pa::kUnitOk);
        pa::testing::Pump(300);
        capture->Stop();
        EXPECT_EQ(source.GetLength(), 300);
        std::vector<float> out(300 * 2);
        source.Read(out.data(), 300);
        // Frame 99 is the last of the script's first round, 150 lies inside the second (50 / 128),
        // and 299 is the last one pumped.
        for (int f : {0, 1, 99, 150, 299}) {
            EXPECT_NEAR(out[size_t(f) * 2], float(f % 100) / 128, 1e-6) << f;
            EXPECT_NEAR(out[size_t(f) * 2 + 1], -0.25f, 1e-6) << f;
        }
    }
    // The capture is gone with the block above, so the table is taken away only when nothing
    // opened from it is left.
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
}
