// Spectral frames: the Hann window, the guarded arrays against the live
// memory figure, which input frames each produced frame covers, lazy
// production and the silent frame, and block levels.

#include "audio/stream/spectral_frames.h"
#include "core/settings/system_info.h"
#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

TEST(HannWindow, PeriodicRaisedCosine)
{
    struct Case
    {
        uint64_t n;
        std::vector<float> w;
    } cases[] = {
        {1, {0.0f}},
        {4, {0.0f, 0.5f, 1.0f, 0.5f}},
        {8, {0.0f, 0.14644661f, 0.5f, 0.85355339f, 1.0f, 0.85355339f, 0.5f, 0.14644661f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> w = CreateHannWindow(c.n);
        ASSERT_EQ(w.size(), c.w.size()) << c.n;
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.w[i], 1e-7) << c.n << " " << i;
    }
    // Half-frame overlap of the squares sums to a constant 1 - 2 sin^2 cos^2.
    const std::vector<float> w = CreateHannWindow(2048);
    for (size_t i : {0, 1, 256, 512, 1023}) {
        const double s = std::sin(M_PI * double(i) / 2048);
        const double c = std::cos(M_PI * double(i) / 2048);
        EXPECT_NEAR(double(w[i]) * w[i] + double(w[i + 1024]) * w[i + 1024], std::pow(s, 4) + std::pow(c, 4),
                    1e-6);
    }
}

TEST(GuardedArrays, SmallRequestsAlwaysAndLargeOnesWithinHalfOfWhatIsLeft)
{
    std::vector<LFFTBuffer> buffers;
    EXPECT_TRUE(AllocateFFTBufferArray(buffers, 999999 / sizeof(LFFTBuffer)));
    EXPECT_EQ(buffers.size(), 999999 / sizeof(LFFTBuffer));
    EXPECT_TRUE(buffers[5].real.empty()); // records start empty

    std::vector<float*> pointers;
    ASSERT_TRUE(AllocatePointerArray(pointers, 999999 / 8));
    pointers[3] = AllocateFloatsLimited(100);
    ASSERT_TRUE(AllocatePointerArray(pointers, 7)); // frees what the old ones held
    EXPECT_EQ(pointers, std::vector<float*>(7, nullptr));

    uint64_t* values = AllocateU64Array(999999 / 8);
    ASSERT_NE(values, nullptr);
    values[124998] = 1;
    EXPECT_NE(ReallocateU64Array(values, 3), nullptr);
    FreeU64Array(values);

    const uint64_t available = GetAvailableMemory();
    if (available == UINT64_MAX)
        GTEST_SKIP() << "no memory limit is known here";
    // More than half of the live figure is refused before anything is made. The
    // request is all that is left, so it stays over half while other processes
    // free memory between this reading and the allocator's own.
    const uint64_t over = available;
    EXPECT_FALSE(AllocateFFTBufferArray(buffers, over / sizeof(LFFTBuffer) + 1));
    EXPECT_TRUE(buffers.empty());
    EXPECT_FALSE(AllocatePointerArray(pointers, over / 8 + 1));
    EXPECT_TRUE(pointers.empty());
    EXPECT_EQ(AllocateU64Array(over / 8 + 1), nullptr);
    values = AllocateU64Array(4);
    EXPECT_EQ(ReallocateU64Array(values, over / 8 + 1), nullptr);
    EXPECT_EQ(values, nullptr);

    std::vector<float> ones(5, 0.0f);
    FillWithOnes(ones.data(), 4);
    EXPECT_EQ(ones, (std::vector<float>{1, 1, 1, 1, 0}));
    FillWithOnes(nullptr, 4);
}

// Keeps a copy of every frame it is handed.
class RecordingProducer : public LFrameProducer
{
public:
    using LFrameProducer::LFrameProducer;
    std::vector<std::vector<float>> frames;

protected:
    bool ProcessChannel(uint8_t channel) override
    {
        if (channel == 0)
            frames.emplace_back(Frame(), Frame() + Length() * Channels());
        return true;
    }
};

// Stereo: left is the frame number, right its negative.
LSoundSource Ramp(LSoundTime frames)
{
    std::vector<float> x(size_t(frames) * 2);
    for (LSoundTime i = 0; i < frames; ++i) {
        x[size_t(i) * 2] = float(i);
        x[size_t(i) * 2 + 1] = -float(i);
    }
    return LSoundSource(new TestBufferSource(44100, 2, x));
}

TEST(FrameProducer, FrameCoversItsHopsAndSilencePastTheEnd)
{
    struct Case
    {
        LSoundTime input;
        uint64_t length, hop, frame;
    } cases[] = {
        {20000, 2048, 1024, 0},  // 0 .. 2047
        {20000, 2048, 1024, 3},  // 3072 .. 5119
        {20000, 2048, 1024, 7},  // across the 8192-frame staging block
        {20000, 2048, 1024, 17}, // the input ends inside the frame
        {5000, 2048, 1024, 3},   // a short last staging block
        {30000, 512, 256, 40},
    };
    for (const Case& c : cases) {
        RecordingProducer p(Ramp(c.input), c.frame + 1, c.length, c.hop);
        ASSERT_EQ(p.Advance(nullptr, 1000), 0);
        ASSERT_EQ(p.frames.size(), c.frame + 1);
        const std::vector<float>& f = p.frames[c.frame];
        for (uint64_t i = 0; i < c.length; ++i) {
            const LSoundTime at = LSoundTime(c.frame * c.hop + i);
            const float want = at < c.input ? float(at) : 0.0f;
            ASSERT_EQ(f[i * 2], want) << c.input << " frame " << c.frame << " at " << i;
            ASSERT_EQ(f[i * 2 + 1], -want) << c.input << " frame " << c.frame << " at " << i;
        }
    }
}

TEST(FrameProducer, AdvanceStopsAtTheCountAndWhenCancelled)
{
    RecordingProducer p(Ramp(10000), 5, 2048, 1024);
    EXPECT_EQ(p.Advance(nullptr, 3), 0);
    EXPECT_EQ(p.NextIndex(), 3u);
    EXPECT_EQ(p.Advance(nullptr, 30), 0);
    EXPECT_EQ(p.NextIndex(), 5u);

    // Asked at frames 0 and 30: the second answer cancels.
    RecordingProducer q(Ramp(100000), 90, 512, 256);
    TestCancelContext task(1);
    EXPECT_EQ(q.Advance(&task, 90), 1);
    EXPECT_EQ(q.NextIndex(), 30u);
    EXPECT_EQ(task.asked, 2);
    ASSERT_FALSE(task.progress.empty());
    EXPECT_DOUBLE_EQ(task.progress.back(), 30.0 / 180.0); // next / (2 x count)
}

TEST(STFTFrames, HannSpectraMadeLazilyAndTheSilentFallback)
{
    // A cosine at bin 64 of 2048 points: the windowed, 1/n-scaled transform
    // has 1/4 there and -1/8 in both neighbours in every frame.
    const LSoundTime n = 40 * 1024 + 2048;
    std::vector<float> x(static_cast<size_t>(n));
    for (LSoundTime i = 0; i < n; ++i)
        x[size_t(i)] = float(std::cos(2 * M_PI * 64.0 * double(i) / 2048.0));
    std::vector<std::unique_ptr<LSTFTChannelState>> states;
    LNullTaskContext task;
    LSTFTFrameProducer p(states, &task, LSoundSource(new TestBufferSource(44100, 1, x)), 40, 2048, 1024, 11);
    ASSERT_EQ(states.size(), 1u);
    LSTFTChannelState& s = *states[0];
    EXPECT_EQ(s.LiveFrames(), 0u);

    LSTFTFrame* f0 = s.GetFrame(0);
    EXPECT_EQ(s.LiveFrames(), 30u); // made in steps of 30
    EXPECT_EQ(f0->index, 0u);
    LSTFTFrame* f = s.GetFrame(35);
    EXPECT_EQ(s.LiveFrames(), 40u); // the count stops the second step
    EXPECT_EQ(f->index, 35u);
    for (LSTFTFrame* frame : {f0, f}) {
        auto bin = [&](size_t k) {
            return std::abs(std::complex<float>(frame->buffer.real[k], frame->buffer.imag[k]));
        };
        EXPECT_NEAR(bin(64), 0.25, 1e-4);
        EXPECT_NEAR(bin(63), 0.125, 1e-4);
        EXPECT_NEAR(bin(65), 0.125, 1e-4);
        EXPECT_NEAR(bin(2048 - 64), 0.25, 1e-4);
        EXPECT_NEAR(bin(300), 0.0, 1e-4);
    }

    s.RemoveFrames(10, 19);
    EXPECT_EQ(s.LiveFrames(), 30u);
    EXPECT_EQ(s.FindFrame(10), nullptr);
    EXPECT_NE(s.FindFrame(20), nullptr);
    // A removed frame and one past the last both answer the silent frame.
    for (uint64_t index : {uint64_t(15), uint64_t(40), uint64_t(1000)}) {
        LSTFTFrame* silent = s.GetFrame(index);
        ASSERT_NE(silent, nullptr);
        ASSERT_EQ(silent->buffer.real.size(), 2048u);
        for (size_t k = 0; k < 2048; ++k)
            ASSERT_TRUE(silent->buffer.real[k] == 0.0f && silent->buffer.imag[k] == 0.0f);
    }
    s.ClearFrames();
    EXPECT_EQ(s.LiveFrames(), 0u);
    EXPECT_EQ(s.PeakLiveFrames(), 40u);
}

TEST(BlockLevels, MeanSquareOfEachChannelPerBlock)
{
    // Left 0.5 for the first 1024 frames then 0.25; right always -1.
    std::vector<float> x(4096 * 2);
    for (size_t i = 0; i < 4096; ++i) {
        x[i * 2] = i < 1024 ? 0.5f : 0.25f;
        x[i * 2 + 1] = -1.0f;
    }
    std::vector<std::vector<float>> levels(2, std::vector<float>(16, -1.0f));
    LBlockLevelProducer p(levels, LSoundSource(new TestBufferSource(8000, 2, x)), 16, 512, 256);
    ASSERT_EQ(p.Advance(nullptr, 100), 0);
    EXPECT_FLOAT_EQ(levels[0][0], 0.25f);
    EXPECT_FLOAT_EQ(levels[0][2], 0.25f);                               // 512 .. 1023
    EXPECT_FLOAT_EQ(levels[0][3], (256 * 0.25f + 256 * 0.0625f) / 512); // 768 .. 1279
    EXPECT_FLOAT_EQ(levels[0][4], 0.0625f);
    EXPECT_FLOAT_EQ(levels[0][15], 0.0625f * 256 / 512); // half past the end
    EXPECT_FLOAT_EQ(levels[1][5], 1.0f);
}

} // namespace
