// Reverberation reduction: the ratio table, perfect reconstruction of the
// analysis and synthesis, the length of the output, the extension of short
// sounds, block gains, live frames, status texts and cancellation, and that
// reverberant tails really are taken down.

#include "audio/stream/fft_buffer.h"
#include "audio/stream/test_sources.h"
#include "effects/processors/spectral_dereverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr int32_t kRate = 44100;

TEST(DereverbRatioTable, WholeDecibelsOfTheRatioFrom127Down)
{
    // Prefilled with 200, which no checked entry expects, so an entry left unwritten shows, also
    // the one for u = 0. The others are 127 + 20 * log10(u / 65535) rounded to the nearest: u = 1
    // gives 127 - 96.33 = 30.67 and so 31.
    std::vector<uint8_t> table(65536, 200);
    LSpectralDereverb::BuildRatioTable(table.data());
    struct Case
    {
        uint32_t u;
        uint8_t entry;
    } cases[] = {
        {0, 0},       // no ratio
        {65535, 127}, // 0 dB
        {58409, 126}, // -1 dB
        {32768, 121}, // -6.02 dB
        {6554, 107},  // -20 dB
        {1, 31},      // -96.3 dB
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[c.u], c.entry) << c.u;
}

// Analysis and synthesis with nothing in between.
class PassThrough : public LSTFTProcessor
{
public:
    using LSTFTProcessor::LSTFTProcessor;
    int ProcessFrames(LTaskContext*) override { return 0; }
};

// samples counts values over all channels, so callers multiply the frames by the channel count. A
// given seed repeats the same noise.
std::vector<float> Noise(size_t samples, uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> x(samples);
    for (float& v : x)
        v = d(rng);
    return x;
}

TEST(STFTProcessor, UnchangedSpectraGiveBackTheInput)
{
    const std::vector<float> w = CreateHannWindow(2048);
    // 1500 is shorter than one window of 2048, and none of the lengths is a multiple of the 1024
    // step, so each run ends within a step.
    for (LSoundTime frames :
         {LSoundTime(1500), LSoundTime(44100), LSoundTime(44100 + 1023), LSoundTime(50000)}) {
        const std::vector<float> x = Noise(size_t(frames) * 2, 3);
        LSoundSource in(new TestBufferSource(kRate, 2, x));
        auto* sink = new TestVectorSink(kRate, 2);
        LSoundSink out(sink);
        PassThrough p(&in, &out);
        ASSERT_EQ(p.Run(nullptr), 0) << frames;
        ASSERT_EQ(sink->samples.size(), x.size()) << frames;
        const LSoundTime last = LSoundTime(p.FrameCount() - 1) * 1024; // start of the last frame
        int checked = 0;
        for (LSoundTime i = 0; i < frames; ++i) {
            // Only the first and last half-frames meet one window alone.
            const LSoundTime at = i < 1024 ? i : (i >= last + 1024 ? i - last : -1);
            // Here the output is recovered from one squared window value only, and where that is
            // tiny, rounding errors grow too large for the 1e-5 limit. For a Hann window of 2048
            // this leaves out about the first 117 frames.
            if (at >= 0 && double(w[size_t(at)]) * w[size_t(at)] < 0.001)
                continue;
            for (size_t c = 0; c < 2; ++c)
                ASSERT_NEAR(sink->samples[size_t(i) * 2 + c], x[size_t(i) * 2 + c], 1e-5)
                    << frames << " " << i;
            ++checked;
        }
        // Keeps the skipping from hollowing out the test: of 1500 frames at least 1351 must have
        // been compared.
        EXPECT_GT(checked, frames * 9 / 10);
    }
}

// Noise bursts of 40 ms every half second, each with a decaying noise tail
// (60 dB in 0.6 s), the way a room answers a clap.
std::vector<float> Reverberant(LSoundTime frames, uint8_t channels)
{
    std::vector<float> x = Noise(size_t(frames) * channels, 11, 1.0f);
    const LSoundTime period = kRate / 2, burst = kRate / 25;
    for (LSoundTime i = 0; i < frames; ++i) {
        const LSoundTime t = i % period;
        // With a period of 22050 and a burst of 1764 frames, the tail starts 20 dB below the
        // burst, at 0.05, and has dropped by a further 46 dB when the next burst begins (20286 of
        // the 26460 frames that 60 dB take).
        const double g =
            t < burst ? 0.5 : 0.5 * 0.1 * std::pow(10.0, -3.0 * double(t - burst) / (0.6 * kRate));
        for (uint8_t c = 0; c < channels; ++c)
            x[size_t(i) * channels + c] *= float(g);
    }
    return x;
}

// Sums the squares of all channels together, from the frame `from` up to but not including `to`,
// which must not pass the end of x.
double Energy(const std::vector<float>& x, uint8_t channels, LSoundTime from, LSoundTime to)
{
    double e = 0;
    for (size_t i = size_t(from) * channels; i < size_t(to) * channels; ++i)
        e += double(x[i]) * x[i];
    return e;
}

class RecordingContext : public TestCancelContext
{
public:
    using TestCancelContext::TestCancelContext;
    // Repeated texts in a row are kept once, so the list shows the order of the phases and not how
    // often each was announced. Lines other than 0 are ignored.
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0 && (texts.empty() || texts.back() != text))
            texts.push_back(text);
    }
    std::vector<std::string> texts;
};

TEST(SpectralDereverb, FiveSecondsInFiveSecondsOutWithTailsTakenDown)
{
    const LSoundTime frames = 5 * kRate;
    const std::vector<float> x = Reverberant(frames, 2);
    LSoundSource in(new TestBufferSource(kRate, 2, x));
    auto* sink = new TestVectorSink(kRate, 2);
    LSoundSink out(sink);
    // Run lets go of out, so this second handle keeps sink alive for the checks that follow.
    LSoundSink keep = out;
    RecordingContext task;
    LSpectralDereverb d(&in, &out, 1.0f);
    ASSERT_EQ(d.Run(&task), 0);
    ASSERT_EQ(sink->GetFramesWritten(), frames);
    ASSERT_EQ(sink->samples.size(), x.size());
    EXPECT_NE(out.Get(), sink); // the caller's handle is let go at the end

    EXPECT_EQ(task.texts, (std::vector<std::string>{"Calculating STFT", "Calculating Noise Floor",
                                                    "Finalizing mask", "Processing"}));
    for (double p : task.progress)
        ASSERT_TRUE(p >= 0.0 && p <= 1.0) << p;

    // From the second burst on: the tail loses far more than the burst.
    double burst_in = 0, burst_out = 0, tail_in = 0, tail_out = 0;
    for (LSoundTime start = kRate; start + kRate / 2 <= frames; start += kRate / 2) {
        burst_in += Energy(x, 2, start, start + kRate / 25);
        burst_out += Energy(sink->samples, 2, start, start + kRate / 25);
        // The tail is measured from 100 to 500 ms after the start of a burst; the 60 ms after the
        // burst's end count for neither side.
        tail_in += Energy(x, 2, start + kRate / 10, start + kRate / 2);
        tail_out += Energy(sink->samples, 2, start + kRate / 10, start + kRate / 2);
    }
    EXPECT_GT(burst_out / burst_in, 0.3);
    // Relative to what the bursts keep, so an overall drop in level does not pass for
    // dereverberation: with bursts at 0.8 of their energy the tails have to be under 0.4.
    EXPECT_LT(tail_out / tail_in, 0.5 * (burst_out / burst_in));

    // Frames are made lazily and freed after synthesis.
    for (uint8_t c = 0; c < 2; ++c) {
        // 90 frames made ahead of the batch being masked, at most 90 left
        // behind it before the next render.
        EXPECT_LE(d.ChannelState(c).PeakLiveFrames(), 180u);
        EXPECT_EQ(d.ChannelState(c).LiveFrames(), 0u);
    }
}

TEST(SpectralDereverb, ShortSoundsAreExtendedOnceAndThenRefused)
{
    struct Case
    {
        LSoundTime frames;
        int status;
        LSoundTime written;
    } cases[] = {
        {kRate / 2, 0, kRate / 2 + 26460}, // 21 frames: with 600 ms of silence, 47
        {kRate / 10, 2, 0},                // 30 frames even then
        {0, 2, 0},
    };
    for (const Case& c : cases) {
        LSoundSource in(new TestBufferSource(kRate, 1, Noise(size_t(c.frames), 5)));
        auto* sink = new TestVectorSink(kRate, 1);
        LSoundSink out(sink);
        LSoundSink keep = out;
        LSpectralDereverb d(&in, &out, 0.8f);
        EXPECT_EQ(d.Run(nullptr), c.status) << c.frames;
        // The silence added is part of the output: 22050 + 26460 = 48510 frames. A refused sound,
        // status 2, must leave the sink untouched.
        EXPECT_EQ(sink->GetFramesWritten(), c.written) << c.frames;
    }
    // No usable input at all.
    LSoundSource none;
    LSoundSink out(new TestVectorSink(kRate, 1));
    EXPECT_EQ(LSpectralDereverb(&none, &out, 1.0f).Run(nullptr), 2);

    // A sink of another channel count is refused, not written past.
    LSoundSource mono(new TestBufferSource(kRate, 1, Noise(kRate, 6)));
    auto* stereo = new TestVectorSink(kRate, 2);
    LSoundSink wrong(stereo);
    LSoundSink hold = wrong;
    EXPECT_EQ(LSpectralDereverb(&mono, &wrong, 1.0f).Run(nullptr), 2);
    EXPECT_EQ(stereo->GetFramesWritten(), 0);
}

TEST(SpectralDereverb, BlockGainsStartAtOneAndSilentBlocksTakeTheFloor)
{
    // 2 s of sound, 1 s of digital silence, 2 s of sound.
    const LSoundTime frames = 5 * kRate;
    std::vector<float> x = Reverberant(frames, 1);
    // Mono, so the indexes are frames: 88200 up to 132300 is silent.
    std::fill(x.begin() + 2 * kRate, x.begin() + 3 * kRate, 0.0f);
    LSoundSource in(new TestBufferSource(kRate, 1, x));
    LSoundSink out(new TestVectorSink(kRate, 1));
    LSpectralDereverb d(&in, &out, 1.0f);
    ASSERT_EQ(d.Run(nullptr), 0);
    const std::vector<float>& g = d.BlockGains(0);
    // One gain per 256 frames, 220500 / 256 = 861. Since a block covers 512 frames, block 345,
    // starting at 88320, is the first one wholly silent, and the check below ends at block 513,
    // whose last frame is before 132300.
    ASSERT_EQ(g.size(), size_t(frames / 256));
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[1], 1.0f);
    // Blocks of 512 frames wholly inside the silence.
    for (size_t b = 2 * kRate / 256 + 1; b + 2 < 3 * kRate / 256; ++b)
        ASSERT_EQ(g[b], 0.15f) << b;
    for (float v : g)
        ASSERT_TRUE(v >= 0.15f && v <= 1.0f) << v;
    // Every bin's floor is a whole dB step of the reference level.
    for (double f : d.NoiseFloor(0)) {
        const double db = 20 * std::log10(f / 0.7071067690849304);
        ASSERT_NEAR(db, std::round(db), 1e-9);
    }
}

TEST(SpectralDereverb, CancelledHalfWay)
{
    const LSoundTime frames = 5 * kRate;
    const std::vector<float> x = Reverberant(frames, 1);
    // limit says after how many questions the task cancels, with -1 for never, and asked returns
    // how many questions came. The full run supplies the number whose half then falls within a
    // run, so the test needs no fixed count.
    auto run = [&](int limit, LSoundTime* written) {
        LSoundSource in(new TestBufferSource(kRate, 1, x));
        auto* sink = new TestVectorSink(kRate, 1);
        LSoundSink out(sink);
        LSoundSink keep = out;
        TestCancelContext task(limit);
        LSpectralDereverb d(&in, &out, 1.0f);
        const int r = d.Run(&task);
        *written = sink->GetFramesWritten();
        return std::make_pair(r, task.asked);
    };
    LSoundTime written = 0;
    const auto [status, asked] = run(-1, &written);
    ASSERT_EQ(status, 0);
    ASSERT_GT(asked, 10);
    EXPECT_EQ(run(asked / 2, &written).first, 1);
    EXPECT_LT(written, frames);
    // Cancelled at the first question, before a frame is written.
    EXPECT_EQ(run(0, &written).first, 1);
    EXPECT_EQ(written, 0);
}

TEST(SpectralDereverb, TeardownFreesEveryHeldFrameAndOnlyItsOwnReferences)
{
    const std::vector<float> x = Reverberant(5 * kRate, 2);
    int asks = 0;
    {
        LSoundSource in(new TestBufferSource(kRate, 2, x));
        LSoundSink out(new TestVectorSink(kRate, 2));
        TestCancelContext task;
        LSpectralDereverb d(&in, &out, 1.0f);
        ASSERT_EQ(d.Run(&task), 0);
        // A full run first counts the questions, so three quarters of them puts the cancel in the
        // masking phase, when frames are held.
        asks = task.asked;
    }
    struct Case
    {
        const char* name;
        int cancelAfter; // -2: never run
        bool holdsFrames;
    } cases[] = {
        {"never run", -2, false}, {"cancelled while masking", asks * 3 / 4, true}, {"finished", -1, false}};
    for (const Case& c : cases) {
        LSoundSource in(new TestBufferSource(kRate, 2, x));
        auto* sink = new TestVectorSink(kRate, 2);
        LSoundSink out(sink);
        LSoundSink keep = out;
        // Counts are taken before the processor exists and compared with those after it, since
        // frames or references may be held elsewhere.
        const uint64_t framesBefore = LiveSTFTFrames();
        const int32_t nullRefs = GetNullSoundSource()->RefCount().Get();
        const int32_t inRefs = in->RefCount().Get();
        uint64_t held = 0;
        {
            // The inner block ends d's life, so the checks after it see what the destructor left.
            LSpectralDereverb d(&in, &out, 1.0f);
            if (c.cancelAfter != -2) {
                TestCancelContext task(c.cancelAfter);
                d.Run(&task);
                for (uint8_t ch = 0; ch < 2; ++ch)
                    held += d.ChannelState(ch).LiveFrames();
                // A finished run has freed its frames already; only the cancelled one leaves some
                // for the destructor.
                EXPECT_EQ(held > 0, c.holdsFrames) << c.name;
                EXPECT_GE(LiveSTFTFrames(), framesBefore + held) << c.name;
            }
        }
        EXPECT_EQ(LiveSTFTFrames(), framesBefore) << c.name << ": every frame freed";
        EXPECT_EQ(in->RefCount().Get(), inRefs) << c.name << ": the borrowed input is left alone";
        if (c.cancelAfter == -2)
            EXPECT_EQ(GetNullSoundSource()->RefCount().Get(), nullRefs) << "the null stream keeps its count";
    }
}

} // namespace
