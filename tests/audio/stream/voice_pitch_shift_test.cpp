#include "audio/stream/fft.h"
#include "audio/stream/tapered_window.h"
#include "audio/stream/voice_pitch_shift.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

std::vector<float> Tones(std::initializer_list<double> hz_per_channel, LSoundTime frames,
                         int32_t rate = 44100)
{
    const auto ch = static_cast<int>(hz_per_channel.size());
    std::vector<float> v(static_cast<size_t>(frames) * ch);
    int c = 0;
    for (double hz : hz_per_channel) {
        for (LSoundTime f = 0; f < frames; ++f)
            v[f * ch + c] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * hz * double(f) / rate));
        ++c;
    }
    return v;
}

// Frequency of the strongest bin of channel c over 32768 Hann-windowed frames.
double StrongestHz(const std::vector<float>& y, int channels, int c, LSoundTime from, int32_t rate = 44100)
{
    constexpr uint64_t kOrder = 15;
    constexpr int64_t n = int64_t(1) << kOrder;
    LFFT fft;
    EXPECT_TRUE(fft.Init(kOrder));
    std::vector<float> re(n), im(n, 0.0f);
    for (int64_t i = 0; i < n; ++i)
        re[i] =
            y[(from + i) * channels + c] * float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n));
    fft.Forward(re.data(), im.data());
    int64_t best = 1;
    for (int64_t k = 1; k < n / 2; ++k)
        if (std::hypot(re[k], im[k]) > std::hypot(re[best], im[best]))
            best = k;
    return double(best) * rate / n;
}

constexpr double kBinHz = 44100.0 / 32768.0;

TEST(VoicePitchSizesTable, FromRate)
{
    struct Case
    {
        int32_t rate;
        int64_t w, hop, v, range;
    };
    const Case cases[] = {
        {44100, 1206, 402, 201, 804},    {48000, 1308, 436, 218, 872}, {16000, 438, 146, 73, 292},
        {15999, 876, 292, 146, 584},     {8000, 438, 146, 73, 292},    {150000, 4086, 1362, 681, 2724},
        {150001, 3516, 1172, 586, 2344},
    };
    for (const Case& c : cases) {
        const VoicePitchSizes z = VoicePitchSizesForRate(c.rate);
        EXPECT_EQ(z.frame, c.w) << c.rate;
        EXPECT_EQ(z.hop, c.hop) << c.rate;
        EXPECT_EQ(z.overlap, c.v) << c.rate;
        EXPECT_EQ(z.range, c.range) << c.rate;
    }
}

TEST(VoicePitchRatioSearch, ExactMatchesStopTheSearch)
{
    struct Case
    {
        double r;
        int32_t p, q;
    };
    for (const Case c :
         {Case{2.0, 1, 2}, Case{1.5, 2, 3}, Case{0.75, 4, 3}, Case{1.0, 1, 1}, Case{0.5, 2, 1}}) {
        int32_t p = 0, q = 0;
        FindPitchRatio(c.r, &p, &q);
        EXPECT_EQ(p, c.p) << c.r;
        EXPECT_EQ(q, c.q) << c.r;
    }
    int32_t p = 0, q = 0;
    FindPitchRatio(1.2345, &p, &q);
    EXPECT_LT(std::fabs(1.2345 - double(q) / p), 1.0 / 511);
}

TEST(VoicePitchInterpolation, KaiserTableInFixedPointUnits)
{
    EXPECT_DOUBLE_EQ(KaiserI0(0.0), 1.0);
    EXPECT_NEAR(KaiserI0(2.0), 1 + 1 + 0.25 + 1.0 / 36 + 1.0 / 576 + 1.0 / 14400 + 1.0 / 518400, 1e-12);

    // r = 2: one phase, cutoff 1/2 - 3/64, centre tap 65536 w rounded.
    const std::vector<float> t2 = MakePitchInterpolationTable(1, 2.0);
    ASSERT_EQ(t2.size(), 63u);
    EXPECT_EQ(t2[31], 29696.0f);
    double sum = 0;
    for (int j = 0; j < 63; ++j) {
        EXPECT_EQ(t2[j], std::trunc(t2[j]));
        EXPECT_EQ(t2[j], t2[62 - j]);
        sum += t2[j];
    }
    EXPECT_NEAR(sum, 65536.0, 65536.0 * 0.01);

    // r = 0.75: four phases with the fixed cutoff 0.975.
    const std::vector<float> t34 = MakePitchInterpolationTable(4, 0.75);
    ASSERT_EQ(t34.size(), 4u * 63);
    EXPECT_EQ(t34[31], 63898.0f);
    // Phase 2 lies half a sample off: taps 31 and 32 are mirror images.
    EXPECT_EQ(t34[2 * 63 + 31], t34[2 * 63 + 32]);
}

TEST(TaperedWindowShape, RampsAndFlatMiddle)
{
    LTaperedWindow w;
    w.Init(1206); // m = 603: ramps of 301 samples
    ASSERT_EQ(w.Size(), 1206u);
    EXPECT_DOUBLE_EQ(w[0], 0.0);
    EXPECT_DOUBLE_EQ(w[1205], 0.0);
    EXPECT_NEAR(w[150], (std::cos(2 * std::numbers::pi * 150 / 603 + std::numbers::pi) + 1) / 2, 1e-15);
    EXPECT_DOUBLE_EQ(w[150], w[1205 - 150]);
    EXPECT_LT(w[300], 1.0);
    for (int i = 301; i <= 904; ++i)
        ASSERT_EQ(w[i], 1.0) << i;

    LTaperedWindow a, b;
    a.Init(64);
    b.Init(64);
    EXPECT_DOUBLE_EQ(a[8], 0.5);
    std::vector<float> in(64, 2.0f);
    std::vector<double> out(64);
    b.Apply(in.data(), out.data());
    EXPECT_DOUBLE_EQ(out[8], 1.0);
    EXPECT_DOUBLE_EQ(out[32], 2.0);
}

class VoicePitchTone : public ::testing::TestWithParam<uint8_t>
{
};

// A 200 Hz tone moves by the ratio, with and without formants: 1.5 peaks at
// 300 Hz within one bin, and so do the other ratios of the search table.
TEST_P(VoicePitchTone, ToneMovesByTheRatio)
{
    const LSoundTime frames = 3 * 44100;
    for (double r : {1.5, 2.0, 0.75}) {
        VoicePitchShifterProcess p;
        p.ratio = r;
        p.preserve_formants = GetParam();
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Tones({200}, frames))));
        const std::vector<float> y = ReadAll(*out, frames, 4096);
        EXPECT_NEAR(StrongestHz(y, 1, 0, 44100), 200.0 * r, kBinHz) << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Formants, VoicePitchTone, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return info.param ? std::string("Preserved") : std::string("Plain");
                         });

// The alignment is found on the left channel and applied to both, which
// suits the one voice in both channels that the effect is made for.
TEST(VoicePitchStream, BothStereoChannelsAreShifted)
{
    const LSoundTime frames = 3 * 44100;
    std::vector<float> in = Tones({200, 200}, frames);
    for (size_t i = 1; i < in.size(); i += 2)
        in[i] *= 0.5f;
    for (uint8_t formants : {uint8_t(0), uint8_t(1)}) {
        LVoicePitchShiftSource s(LSoundSource(new TestBufferSource(44100, 2, in)), 2.0, formants);
        EXPECT_EQ(s.ProcessedChannels(), 2);
        const std::vector<float> y = ReadAll(s, frames, 3000);
        EXPECT_NEAR(StrongestHz(y, 2, 0, 44100), 400.0, kBinHz) << int(formants);
        EXPECT_NEAR(StrongestHz(y, 2, 1, 44100), 400.0, kBinHz) << int(formants);
    }
}

// Each channel gets its own envelope back: the left of a pair whose right
// is silent comes out exactly as the same sound alone.
TEST(VoicePitchStream, EachChannelKeepsItsOwnEnvelope)
{
    const LSoundTime frames = 44100;
    const std::vector<float> mono = Tones({200}, frames);
    std::vector<float> stereo(2 * mono.size(), 0.0f);
    for (size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = mono[i];
    LVoicePitchShiftSource one(LSoundSource(new TestBufferSource(44100, 1, mono)), 1.5, 1);
    LVoicePitchShiftSource two(LSoundSource(new TestBufferSource(44100, 2, stereo)), 1.5, 1);
    const std::vector<float> a = ReadAll(one, frames, 2048);
    const std::vector<float> b = ReadAll(two, frames, 2048);
    double energy = 0;
    for (LSoundTime f = 0; f < frames; ++f) {
        ASSERT_EQ(a[f], b[2 * f]) << f;
        ASSERT_EQ(b[2 * f + 1], 0.0f) << f;
        energy += double(a[f]) * a[f];
    }
    EXPECT_GT(energy, 1e-3);
}

TEST(VoicePitchStream, ChannelsBeyondTheSecondAreSilent)
{
    std::vector<float> in(4u * 20000, 0.3f);
    LVoicePitchShiftSource s(LSoundSource(new TestBufferSource(44100, 4, in)), 0.75, 0);
    EXPECT_EQ(s.ProcessedChannels(), 2);
    const std::vector<float> y = ReadAll(s, 10000, 1000);
    double energy01 = 0;
    for (size_t f = 0; f < 10000; ++f) {
        ASSERT_EQ(y[f * 4 + 2], 0.0f);
        ASSERT_EQ(y[f * 4 + 3], 0.0f);
        energy01 += std::fabs(y[f * 4]) + std::fabs(y[f * 4 + 1]);
    }
    EXPECT_GT(energy01, 100.0);
}

TEST(VoicePitchStream, SilenceGivesSilence)
{
    for (uint8_t formants : {uint8_t(0), uint8_t(1)}) {
        LVoicePitchShiftSource s(
            LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(30000, 0.0f))), 2.0, formants);
        const std::vector<float> y = ReadAll(s, 30000, 999);
        for (float v : y)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(VoicePitchStream, PositionFollowsTheInputAndSeek)
{
    const LSoundTime frames = 100000;
    LVoicePitchShiftSource s(LSoundSource(new TestBufferSource(44100, 1, Tones({200}, frames))), 1.5, 1);
    s.Seek(10000);
    EXPECT_EQ(s.GetPosition(), 10000);
    ReadAll(s, 30000, 1024);
    // What is buffered inside is taken off the input's position.
    EXPECT_NEAR(double(s.GetPosition()), 40000.0, 3.0 * s.Sizes().frame);
    s.Seek(500);
    EXPECT_EQ(s.GetPosition(), 500);
    EXPECT_EQ(s.GetLength(), frames);
}

TEST(VoicePitchStream, GrowingInputStartsWithSilence)
{
    auto* src = new TestBufferSource(44100, 1, std::vector<float>(40000, 0.5f));
    src->growing = true;
    LVoicePitchShiftSource s{LSoundSource(src), 1.5, 0};
    const std::vector<float> y = ReadAll(s, 8192, 4096);
    for (float v : y)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(src->position, 0); // the primed silence needed no input
}

TEST(VoicePitchShifterEffect, NameTypeAndClone)
{
    VoicePitchShifterProcess p;
    p.ratio = 0.8;
    p.preserve_formants = 0;
    char name[64];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Voice Pitch Shifter");
    EXPECT_EQ(p.GetTypeId(), 24);
    std::unique_ptr<LSoundProcess> c(p.Clone());
    auto* v = dynamic_cast<VoicePitchShifterProcess*>(c.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ratio, 0.8);
    EXPECT_EQ(v->preserve_formants, 0);
}

} // namespace
