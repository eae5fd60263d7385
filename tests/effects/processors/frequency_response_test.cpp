// The 4095-tap response filter against the test's own design and a direct
// convolution, and its stream's alignment, positions and seeking.

#include "audio/stream/test_sources.h"
#include "effect_files_helper.h"
#include "effects/processors/frequency_response.h"
#include "effects/processors/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// An odd length gives a true middle: tap 2047 has 2047 taps on each side.
constexpr int kTaps = 4095;

// Frequency sampling done the slow way: the inverse DFT of the mirrored
// spectrum (real and even, so a sum of cosines), shifted to centre on tap
// 2047, over 100 for percent and over 4096 for the unscaled inverse.
std::vector<double> OwnKernel(const std::vector<double>& gains)
{
    constexpr int n = 4096;
    std::vector<double> spectrum(n);
    spectrum[0] = float(gains[0]);
    for (int k = 1; k < n / 2; ++k)
        spectrum[k] = spectrum[n - k] = float(gains[k]);
    // The middle bin takes the gain of bin 2047, so gains[2048] has no influence on the kernel.
    spectrum[n / 2] = float(gains[n / 2 - 1]);
    std::vector<double> cosine(n);
    // One period of the cosine is tabulated, because the sum below needs about 16.8 million
    // values. The integer remainder keeps each angle exact.
    for (int i = 0; i < n; ++i)
        cosine[i] = std::cos(2.0 * M_PI * i / n);
    std::vector<double> taps(kTaps);
    for (int j = 0; j < kTaps; ++j) {
        // Rotates the inverse so that time 0 lands on the middle tap: j = 2047 gives t = 0, j = 0
        // gives 2049 and j = 4094 gives 2047. Time 2048 is the one left out, hence 4095 taps from
        // 4096.
        const int t = (2049 + j) % n;
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += spectrum[k] * cosine[(int64_t(k) * t) % n];
        taps[j] = sum / 100.0 / n;
    }
    return taps;
}

// y[f] = sum over t of h[t] x[f + 2047 - t], silence outside x, per channel.
std::vector<double> Convolve(const std::vector<double>& h, const std::vector<float>& x, int channels)
{
    const int64_t frames = int64_t(x.size()) / channels;
    std::vector<double> y(x.size(), 0.0);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            double sum = 0.0;
            for (int t = 0; t < kTaps; ++t) {
                // Looks 2047 frames ahead to cancel the kernel's delay: for an impulse at t = 2047
                // this is just f, so input and output line up.
                const int64_t at = f + 2047 - t;
                if (at >= 0 && at < frames)
                    sum += h[t] * x[at * channels + c];
            }
            y[f * channels + c] = sum;
        }
    return y;
}

// Percentages from 0 to 200, one for each bin. The fixed seed makes a failure repeatable.
std::vector<double> RandomCurve(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0.0, 200.0);
    std::vector<double> g(kResponseBins);
    for (double& v : g)
        v = d(rng);
    return g;
}

// The process is a local that is gone when this returns, so the stream must not depend on its
// gains afterwards.
LSoundSource StreamOver(const std::vector<double>& gains, const LSoundSource& input)
{
    LFrequencyResponseProcess p;
    std::copy(gains.begin(), gains.end(), p.gains.begin());
    LSoundSource out;
    p.CreateStream(out, input);
    return out;
}

// The offset counts samples, not frames, so callers multiply a frame position by the channel
// count. The reference must reach at least from + got.size() samples.
double MaxError(const std::vector<float>& got, const std::vector<double>& want, size_t from = 0)
{
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(double(got[i]) - want[from + i]));
    return worst;
}

// The reference is made once for the suite, since the direct sum takes 20000 * 3 * 4095, about 246
// million, multiplications. The tests share it and must only read it.
class ResponseFilter : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gains_ = new std::vector<double>(RandomCurve(7));
        input_ = new std::vector<float>(Noise(size_t(kFrames) * kChannels, 11));
        expected_ = new std::vector<double>(Convolve(OwnKernel(*gains_), *input_, kChannels));
    }
    static void TearDownTestSuite()
    {
        delete gains_;
        delete input_;
        delete expected_;
    }

    static constexpr int kChannels = 3;
    static constexpr LSoundTime kFrames = 20000;
    static std::vector<double>* gains_;
    static std::vector<float>* input_;
    static std::vector<double>* expected_;
};

std::vector<double>* ResponseFilter::gains_;
std::vector<float>* ResponseFilter::input_;
std::vector<double>* ResponseFilter::expected_;

TEST_F(ResponseFilter, NoiseMatchesADirectConvolutionForEveryReadSize)
{
    // The convolver splits its kernel into parts of 128 taps, so the sizes go below, onto and just
    // past that step, plus single frames and one large read. Each size gets a new stream, as
    // reading moves the position.
    for (LSoundTime piece : {1, 127, 128, 129, 8192}) {
        LSoundSource out = StreamOver(*gains_, LSoundSource(new TestBufferSource(44100, kChannels, *input_)));
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        ASSERT_EQ(out->GetChannels(), kChannels);
        EXPECT_LT(MaxError(ReadFrames(*out, kFrames, piece), *expected_), 1e-5) << piece;
    }
}

TEST_F(ResponseFilter, SeekGivesWhatAFreshStreamThereWould)
{
    // After 3000 frames have been read, one target lies ahead and one behind.
    for (LSoundTime target : {5000, 100}) {
        auto* source = new TestBufferSource(44100, kChannels, *input_);
        LSoundSource out = StreamOver(*gains_, LSoundSource(source));
        ReadFrames(*out, 3000, 1000);
        out->Seek(target);
        EXPECT_EQ(out->GetPosition(), target);
        // The input is taken up again 2047 frames before the target, then 4095 + 8192 frames are
        // read: for 5000 that ends at 15240. For 100 it begins at -1947, before the start, and the
        // output must still match.
        EXPECT_EQ(source->position, target - 2047 + 4095 + 8192);
        const std::vector<float> got = ReadFrames(*out, 9000, 333);
        EXPECT_LT(MaxError(got, *expected_, size_t(target) * kChannels), 1e-5) << target;
    }
}

TEST(ResponseStream, FlatCurveIsACentredImpulseAndPassesTheInput)
{
    LFrequencyResponseProcess p;
    p.gains.fill(100.0);
    const std::vector<float> kernel = DesignResponseKernel(p.gains.data());
    // Guards the indexing below.
    ASSERT_EQ(kernel.size(), size_t(kTaps));
    for (int j = 0; j < kTaps; ++j)
        ASSERT_NEAR(kernel[j], j == 2047 ? 1.0 : 0.0, 1e-6) << j;

    const std::vector<float> x = Noise(2 * 9000, 3);
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(48000, 2, x)));
    EXPECT_EQ(out->GetRate(), 48000);
    const std::vector<float> y = ReadFrames(*out, 9000, 500);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-5) << i;
}

TEST(ResponseStream, PositionCountsFromTheInputsPositionAtConstruction)
{
    auto* source = new TestBufferSource(44100, 1, Noise(40000, 1));
    source->position = 300;
    LSoundSource out = StreamOver(std::vector<double>(kResponseBins, 100.0), LSoundSource(source));
    // Construction alone already reads 10240 frames ahead (4095 - 2047 + 8192), yet the position
    // reported is where the input stood before that.
    EXPECT_EQ(source->position, 300 + 10240);
    EXPECT_EQ(out->GetPosition(), 300);
    ReadFrames(*out, 10000, 777);
    EXPECT_EQ(out->GetPosition(), 10300);
    EXPECT_EQ(out->GetLength(), 40000);
}

TEST(ResponseStream, FailedOrMissingInput)
{
    const std::vector<double> flat(kResponseBins, 100.0);
    // A stream without a usable rate reports it; the filter passes that on.
    LSoundSource out = StreamOver(flat, LSoundSource(new TestBufferSource(0, 1, {0.5f})));
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(out->GetRate(), 44100);

    LSoundSource none;
    none.Release();
    out = StreamOver(flat, none);
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(out->GetRate(), 44100);
    EXPECT_EQ(out->GetChannels(), 1);
    // With no input nothing advances, so the read-ahead of 10240 is subtracted from 0.
    EXPECT_EQ(out->GetPosition(), -10240);
    // Filled with ones, so the zeros expected below must come from the read itself.
    std::vector<float> y(64, 1.0f);
    out->Read(y.data(), 64);
    EXPECT_EQ(y, std::vector<float>(64, 0.0f));
}

// A short kernel of one partition has no transform part.
TEST(PartitionedConvolver, ShortKernelsAndRingSizes)
{
    struct Case
    {
        // The index of the last tap, not the length: 127 means 128 taps and one partition, 128
        // already needs a second.
        uint64_t last_tap;
        uint64_t partitions;
        // The partition count rounded up to a power of two, which is why 3 partitions get a ring
        // of 4.
        uint64_t ring;
    } cases[] = {{0, 1, 1}, {127, 1, 1}, {128, 2, 2}, {383, 3, 4}, {4094, 32, 32}};
    for (const Case& c : cases) {
        LPartitionedConvolver conv;
        ASSERT_TRUE(conv.Init(c.last_tap));
        EXPECT_EQ(conv.PartitionCount(), c.partitions) << c.last_tap;
        EXPECT_EQ(conv.RingFrames(), c.ring) << c.last_tap;

        std::vector<float> taps(c.last_tap + 1);
        std::mt19937 rng(unsigned(c.last_tap));
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (float& t : taps)
            t = d(rng);
        conv.SetKernel(taps.data());
        const std::vector<float> x = Noise(1000, 2);
        std::vector<float> y(x.size());
        conv.Process(y.data(), x.data(), x.size(), 1);
        for (size_t i = 0; i < x.size(); ++i) {
            double want = 0.0;
            // The convolver is causal and adds no delay of its own: y[i] uses x[i] and earlier
            // samples. The centring by 2047 frames belongs to the stream. The test t <= i also
            // keeps the unsigned index from wrapping.
            for (size_t t = 0; t < taps.size() && t <= i; ++t)
                want += double(taps[t]) * x[i - t];
            ASSERT_NEAR(y[i], want, 1e-4) << c.last_tap << " at " << i;
        }
    }
}

} // namespace
