#include "audio/stream/vocal_reduction.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct Tone
{
    double hz;
    double left;
    double right;
};

std::vector<float> StereoMix(std::initializer_list<Tone> tones, LSoundTime frames, int32_t rate = 44100)
{
    std::vector<float> v(static_cast<size_t>(frames) * 2, 0.0f);
    for (const Tone& t : tones)
        for (LSoundTime f = 0; f < frames; ++f) {
            const double s = std::sin(2 * std::numbers::pi * t.hz * double(f) / rate);
            v[f * 2] += static_cast<float>(t.left * s);
            v[f * 2 + 1] += static_cast<float>(t.right * s);
        }
    return v;
}

// Level in dB of the strongest bin within two bins of hz, channel c, over a
// Hann-windowed stretch of 16384 frames from `from`.
double ToneLevelDb(const std::vector<float>& y, int c, LSoundTime from, double hz, int32_t rate = 44100)
{
    constexpr uint64_t kOrder = 14;
    constexpr int64_t n = int64_t(1) << kOrder;
    LFFT fft;
    EXPECT_TRUE(fft.Init(kOrder));
    std::vector<float> re(n), im(n, 0.0f);
    for (int64_t i = 0; i < n; ++i)
        re[i] = y[(from + i) * 2 + c] * float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n));
    fft.Forward(re.data(), im.data());
    const auto k = static_cast<int64_t>(std::lround(hz * n / rate));
    double best = 0;
    for (int64_t j = k - 2; j <= k + 2; ++j)
        best = std::max(best, std::hypot(double(re[j]), double(im[j])));
    return 20 * std::log10(best + 1e-30);
}

std::vector<float> Reduce(const std::vector<float>& in, const VocalReductionSettings& s, LSoundTime frames)
{
    LSoundSource out;
    CreateVocalReductionSource(out, LSoundSource(new TestBufferSource(44100, 2, in)), s);
    EXPECT_EQ(out->GetStatus(), kStreamOk);
    return ReadAll(*out, frames, 4096);
}

TEST(VocalReductionSizes, FrameSizeFromRateAndFirstMaskedBin)
{
    const std::pair<int32_t, int64_t> sizes[] = {{44100, 8192}, {48000, 8192}, {96000, 16384}, {22050, 4096}};
    for (auto [rate, n] : sizes)
        EXPECT_EQ(VocalReductionFrameSize(rate), n) << rate;
    VocalReductionSettings s;
    s.bass = 200;
    LVocalReductionSource v(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(100, 0.0f))), s);
    EXPECT_EQ(v.FrameSize(), 8192);
    EXPECT_EQ(v.FirstMaskedBin(), 38);
}

TEST(VocalReductionMaskTable, MaskAndPanEstimate)
{
    struct Case
    {
        float p;
        double centre, width, depth;
        float mask;
        float tolerance;
    };
    const Case cases[] = {
        {0.1f, 0.0, 0.1, 0.9, 0.1f, 1e-5f},         // one width from the centre keeps the level
        {0.3f, 0.0, 0.1, 0.9, 0.6126f, 1e-3f},      // 1 - 0.9^9
        {0.0f, 0.0, 0.1, 0.9, 0.0f, 0.0f},          // the centre is removed
        {-1.0f, 0.0, 0.1, 0.9, 1.0f, 3e-5f},        // hard left stays
        {0.0f, 0.0, 0.1, 0.0, 1.0f, 0.0f},          // depth 0: centre unchanged
        {0.0f, 0.0, 0.0, 0.9, 1.0f, 0.0f},          // width 0: centre unchanged
        {0.5f, 0.0, 0.0, 0.9, 1.0f, 0.0f},          // width 0 elsewhere
        {std::nanf(""), 0.0, 0.1, 0.9, 1.0f, 0.0f}, // a silent bin
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VocalReductionMask(c.p, c.centre, c.width, c.depth), c.mask, c.tolerance)
            << c.p << " " << c.width << " " << c.depth;

    EXPECT_FLOAT_EQ(VocalPanEstimate(0.3f, -0.2f, 0.3f, -0.2f), 0.0f);
    EXPECT_FLOAT_EQ(VocalPanEstimate(0.3f, -0.2f, 0.0f, 0.0f), -1.0f);
    EXPECT_FLOAT_EQ(VocalPanEstimate(0.0f, 0.0f, 0.0f, 0.4f), 1.0f);
    EXPECT_TRUE(std::isnan(VocalPanEstimate(0, 0, 0, 0)));
}

TEST(VocalReductionStream, NonStereoInputPassesThrough)
{
    for (uint8_t channels : {uint8_t(1), uint8_t(4)}) {
        LSoundSource in(new TestBufferSource(44100, channels, std::vector<float>(400u * channels, 0.25f)));
        LVocalReductionSource direct(in, VocalReductionSettings{});
        EXPECT_EQ(direct.GetStatus(), kStreamNoChannels);
        LSoundSource out;
        CreateVocalReductionSource(out, in, VocalReductionSettings{});
        EXPECT_EQ(out.Get(), in.Get());
        EXPECT_EQ(in->GetPosition(), 0);
    }
}

// A centred 1 kHz tone and a hard-left 700 Hz tone: at -20 dB the centre
// drops by 30 dB or more while the left tone keeps the level it has through
// the same stream at 0 dB.
TEST(VocalReductionStream, CentredToneRemovedSideToneKept)
{
    const LSoundTime frames = 60000;
    const std::vector<float> in = StereoMix({{1000, 0.3, 0.3}, {700, 0.3, 0.0}}, frames);
    VocalReductionSettings on;
    on.level = -20;
    VocalReductionSettings off = on;
    off.level = 0;
    const std::vector<float> reduced = Reduce(in, on, frames);
    const std::vector<float> plain = Reduce(in, off, frames);
    for (int c : {0, 1}) {
        const double drop = ToneLevelDb(plain, c, 30000, 1000) - ToneLevelDb(reduced, c, 30000, 1000);
        EXPECT_GE(drop, 30.0) << "channel " << c;
    }
    EXPECT_NEAR(ToneLevelDb(reduced, 0, 30000, 700), ToneLevelDb(plain, 0, 30000, 700), 0.5);
}

TEST(VocalReductionStream, BassBelowTheLimitIsKept)
{
    const LSoundTime frames = 60000;
    const std::vector<float> in = StereoMix({{100, 0.3, 0.3}}, frames);
    VocalReductionSettings on;
    on.bass = 200;
    VocalReductionSettings off = on;
    off.level = 0;
    EXPECT_NEAR(ToneLevelDb(Reduce(in, on, frames), 0, 30000, 100),
                ToneLevelDb(Reduce(in, off, frames), 0, 30000, 100), 0.01);
}

// The largest difference in dB between the RMS of output and input over
// blocks of 256 frames of channel c, from frame `from` on.
double WorstBlockLevelDifferenceDb(const std::vector<float>& out, const std::vector<float>& in, int c,
                                   LSoundTime from, LSoundTime to)
{
    double worst = 0;
    for (LSoundTime b = from; b + 256 <= to; b += 256) {
        double eo = 0, ei = 0;
        for (LSoundTime f = b; f < b + 256; ++f) {
            eo += double(out[f * 2 + c]) * out[f * 2 + c];
            ei += double(in[f * 2 + c]) * in[f * 2 + c];
        }
        worst = std::max(worst, std::fabs(10 * std::log10(eo / ei)));
    }
    return worst;
}

// What the mask keeps passes at its own level: the Hamming-windowed frames
// are crossfaded without a synthesis window, whose gain the stream divides
// out (it would otherwise dip to 0.54 in the middle of every hop).
TEST(VocalReductionStream, KeptContentPassesAtItsLevel)
{
    const LSoundTime n = VocalReductionFrameSize(44100), frames = 60000;
    VocalReductionSettings off;
    off.level = 0;
    const std::vector<float> constant(size_t(frames) * 2, 0.5f);
    const std::vector<float> y = Reduce(constant, off, frames);
    for (LSoundTime f = n; f < frames; ++f)
        ASSERT_NEAR(20 * std::log10(y[f * 2] / 0.5), 0.0, 0.05) << f;

    const std::vector<float> tone = StereoMix({{1000, 0.3, 0.3}, {700, 0.2, -0.1}}, frames);
    const std::vector<float> z = Reduce(tone, off, frames);
    for (int c : {0, 1})
        EXPECT_LT(WorstBlockLevelDifferenceDb(z, tone, c, n, frames), 0.05) << "channel " << c;

    // At -20 dB a hard-left tone is far from the centre: the mask keeps it whole.
    VocalReductionSettings on;
    on.level = -20;
    const std::vector<float> left = StereoMix({{700, 0.3, 0.0}}, frames);
    EXPECT_LT(WorstBlockLevelDifferenceDb(Reduce(left, on, frames), left, 0, n, frames), 0.1);
}

// A seek starts afresh at the new position: no audio buffered before it plays.
TEST(VocalReductionStream, SeekPrimesAtTheNewPosition)
{
    const LSoundTime frames = 60000;
    const std::vector<float> in = StereoMix({{440, 0.3, 0.3}, {1300, 0.1, 0.25}}, frames);
    VocalReductionSettings off;
    off.level = 0;
    LSoundSource out;
    CreateVocalReductionSource(out, LSoundSource(new TestBufferSource(44100, 2, in)), off);
    ReadAll(*out, 30000, 4096);
    for (LSoundTime at : {LSoundTime(10000), LSoundTime(41234), LSoundTime(100)}) {
        out->Seek(at);
        const std::vector<float> y = ReadAll(*out, 8192, 1000);
        for (LSoundTime f = 0; f < 8192; ++f)
            for (int c : {0, 1})
                ASSERT_NEAR(y[f * 2 + c], in[(at + f) * 2 + c], 1e-4) << "seek to " << at << ", frame " << f;
    }
}

TEST(VocalReductionStream, FirstFramesFadeInFromSilence)
{
    const std::vector<float> in(20000u * 2, 0.5f);
    VocalReductionSettings off;
    off.level = 0;
    const std::vector<float> y = Reduce(in, off, 8192);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_LT(std::fabs(y[200 * 2]), 0.5f * 0.1f);
    // Mid-stream the frames join without a hole: no sample falls to zero.
    const std::vector<float> later = Reduce(in, off, 16000);
    for (LSoundTime f = 4096; f < 16000; ++f)
        ASSERT_GT(later[f * 2], 0.2f) << f;
}

} // namespace
