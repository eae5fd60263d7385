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

// A voice-like signal: a pulse train at f0 (exactly periodic) through two
// formant resonators y = (1 - r) x + a1 y1 + a2 y2, peaking at 0.5.
constexpr double kFormant1 = 700, kBandwidth1 = 80, kFormant2 = 1200, kBandwidth2 = 100;

double ResonatorDb(double f, double centre, double bandwidth)
{
    const double r = std::exp(-std::numbers::pi * bandwidth / 44100);
    const double a1 = 2 * r * std::cos(2 * std::numbers::pi * centre / 44100), a2 = -r * r;
    const double w = 2 * std::numbers::pi * f / 44100;
    return 20 * std::log10((1 - r) / std::hypot(1 - a1 * std::cos(w) - a2 * std::cos(2 * w),
                                                a1 * std::sin(w) + a2 * std::sin(2 * w)));
}

// The envelope the resonators give the pulse train's flat spectrum.
double VowelEnvelopeDb(double f)
{
    return ResonatorDb(f, kFormant1, kBandwidth1) + ResonatorDb(f, kFormant2, kBandwidth2);
}

std::vector<float> Vowel(int period, LSoundTime frames)
{
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    for (LSoundTime i = 0; i < frames; i += period)
        x[i] = 1.0;
    for (auto [centre, bandwidth] : {std::pair{kFormant1, kBandwidth1}, std::pair{kFormant2, kBandwidth2}}) {
        const double r = std::exp(-std::numbers::pi * bandwidth / 44100);
        const double a1 = 2 * r * std::cos(2 * std::numbers::pi * centre / 44100), a2 = -r * r;
        double y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = (1 - r) * v + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    std::vector<float> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<float>(0.5 * x[i] / peak);
    return out;
}

// Level in dB of frequency f over n Hann-windowed frames from `from`.
double LevelDb(const std::vector<float>& y, LSoundTime from, LSoundTime n, double f)
{
    double re = 0, im = 0;
    for (LSoundTime i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
        re += w * y[from + i] * std::cos(2 * std::numbers::pi * f * double(i) / 44100);
        im -= w * y[from + i] * std::sin(2 * std::numbers::pi * f * double(i) / 44100);
    }
    return 10 * std::log10(re * re + im * im + 1e-30);
}

struct EnvelopeFit
{
    double worstDb;   // largest miss against the resonators, mean level taken out
    double loudestHz; // the loudest harmonic
    double harmonicsOverGapsDb;
};

// Every harmonic of f0 between 300 and 3000 Hz against the resonators.
EnvelopeFit FitEnvelope(const std::vector<float>& y, double f0)
{
    const LSoundTime from = 44100, n = 65536;
    std::vector<double> miss, at;
    for (int k = 1; k * f0 <= 3000; ++k)
        if (k * f0 >= 300) {
            at.push_back(k * f0);
            miss.push_back(LevelDb(y, from, n, k * f0) - VowelEnvelopeDb(k * f0));
        }
    double mean = 0;
    for (double m : miss)
        mean += m / double(miss.size());
    EnvelopeFit fit{0, at[0], 0};
    double loudest = -1e9, on = 0, gaps = 0;
    for (size_t i = 0; i < miss.size(); ++i) {
        fit.worstDb = std::max(fit.worstDb, std::fabs(miss[i] - mean));
        const double level = LevelDb(y, from, n, at[i]);
        if (level > loudest) {
            loudest = level;
            fit.loudestHz = at[i];
        }
        on += std::pow(10, level / 10);
        gaps += std::pow(10, LevelDb(y, from, n, at[i] + f0 / 2) / 10);
    }
    fit.harmonicsOverGapsDb = 10 * std::log10(on / gaps);
    return fit;
}

// With formants preserved the pitch moves by the ratio while the envelope
// stays: each new harmonic lies within 8 dB of the resonators' response at its
// own frequency (mean level taken out), the loudest stays at a formant, and
// the harmonics stand 40 dB over the gaps between them. Without preservation
// the envelope moves with the pitch and misses by 14 dB or more.
TEST(VoicePitchFormants, EnvelopeStaysWhileThePitchMoves)
{
    const int period = 368; // f0 = 119.84 Hz
    const double f0 = 44100.0 / period;
    const LSoundTime frames = 3 * 44100;
    const std::vector<float> in = Vowel(period, frames);
    // The measure reads the input itself exactly.
    EXPECT_LT(FitEnvelope(in, f0).worstDb, 0.01);
    for (double r : {0.75, 1.25, 1.5}) {
        SCOPED_TRACE(r);
        LVoicePitchShiftSource kept(LSoundSource(new TestBufferSource(44100, 1, in)), r, 1);
        const EnvelopeFit fit = FitEnvelope(ReadAll(kept, frames, 4096), f0 * r);
        EXPECT_LT(fit.worstDb, 8.0);
        EXPECT_LT(std::min(std::fabs(fit.loudestHz - kFormant1), std::fabs(fit.loudestHz - kFormant2)),
                  f0 * r);
        EXPECT_GT(fit.harmonicsOverGapsDb, 40.0);

        LVoicePitchShiftSource moved(LSoundSource(new TestBufferSource(44100, 1, in)), r, 0);
        EXPECT_GT(FitEnvelope(ReadAll(moved, frames, 4096), f0 * r).worstDb, 14.0);
    }
}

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
