// The peaking filter against sox's equalizer (the same cookbook peaking
// section, run in double), and its history across seeks and channels.

#include "audio/stream/test_sources.h"
#include "effect_files_helper.h"
#include "effects/processors/peaking_biquad.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using PeakingBiquadFiles = EffectFiles;

LSoundSource Filter(int8_t gain, int32_t hz, double q, int32_t rate, uint8_t channels, std::vector<float> x)
{
    LSoundSource in(new TestBufferSource(rate, channels, std::move(x), 1.0f));
    LSoundSource out;
    PeakingBiquadProcess(gain, hz, q).CreateStream(out, in);
    return out;
}

std::vector<float> Scaled(std::vector<float> v, float k)
{
    for (float& x : v)
        x *= k;
    return v;
}

TEST_F(PeakingBiquadFiles, MatchesSoxEqualizer)
{
    struct Case
    {
        int8_t gain;
        int32_t hz;
        double q;
        int32_t rate;
    } cases[] = {
        {-3, 500, 5.0, 44100}, {6, 1000, 0.7, 48000}, {-12, 8000, 2.0, 44100}, {-1, 8000, 5.0, 22050},
    };
    const LSoundTime frames = 20000;
    const std::vector<float> x = Scaled(Noise(size_t(frames) * 2, 7), 0.25f);
    WriteRawFloats(Path("in.raw"), x);
    for (const Case& c : cases) {
        const std::string args = "-t f32 -r " + std::to_string(c.rate) + " -c 2 \"" + Path("in.raw") +
                                 "\" -t f32 \"" + Path("out.raw") + "\" equalizer " + std::to_string(c.hz) + " " +
                                 std::to_string(c.q) + "q " + std::to_string(int(c.gain));
        ASSERT_TRUE(RunSox(args)) << args;
        const std::vector<float> want = ReadRawFloats(Path("out.raw"));
        ASSERT_EQ(want.size(), x.size());
        LSoundSource s = Filter(c.gain, c.hz, c.q, c.rate, 2, x);
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        const std::vector<float> got = ReadFrames(*s, frames, 1000);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - want[i]));
        EXPECT_LT(worst, 2e-6) << int(c.gain) << " dB at " << c.hz;
    }
}

TEST(PeakingBiquad, GainAtTheCentreIsTheBandGain)
{
    // A steady sine at the centre comes out scaled by 10^(gain/20).
    for (int8_t gain : {-3, 0, 5}) {
        const std::vector<float> x = Sine(1000, 44100, 44100, 0.5f);
        LSoundSource s = Filter(gain, 1000, 5.0, 44100, 1, x);
        const std::vector<float> y = ReadFrames(*s, 44100, 4096);
        float peak = 0.0f;
        for (size_t i = 22050; i < y.size(); ++i)
            peak = std::max(peak, std::fabs(y[i]));
        EXPECT_NEAR(peak, 0.5 * std::pow(10.0, gain / 20.0), 2e-3) << int(gain);
    }
}

TEST(PeakingBiquad, ZeroGainPassesAndChannelsKeepTheirOwnHistory)
{
    std::vector<float> x = Scaled(Noise(2 * 5000, 3), 0.5f);
    LSoundSource flat = Filter(0, 2000, 5.0, 44100, 2, x);
    const std::vector<float> y = ReadFrames(*flat, 5000, 777);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6) << i;

    // Left silent, right loud: the left output stays exactly silent.
    for (size_t i = 0; i < x.size(); i += 2)
        x[i] = 0.0f;
    LSoundSource boost = Filter(12, 1000, 1.0, 44100, 2, x);
    const std::vector<float> z = ReadFrames(*boost, 5000, 512);
    for (size_t i = 0; i < z.size(); i += 2)
        ASSERT_EQ(z[i], 0.0f) << i;
}

TEST(PeakingBiquad, SeekMovesTheInputAndKeepsTheHistory)
{
    const std::vector<float> x = Scaled(Noise(3000, 11), 0.5f);
    LSoundSource s = Filter(-6, 700, 2.0, 44100, 1, x);
    ReadFrames(*s, 1000, 1000);
    s->Seek(0);
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->GetLength(), 3000);
    const std::vector<float> after = ReadFrames(*s, 500, 500);

    // The same as one run over the first 1000 frames followed by frames 0..499.
    std::vector<float> joined(x.begin(), x.begin() + 1000);
    joined.insert(joined.end(), x.begin(), x.begin() + 500);
    LSoundSource once = Filter(-6, 700, 2.0, 44100, 1, joined);
    const std::vector<float> all = ReadFrames(*once, 1500, 1500);
    for (size_t i = 0; i < 500; ++i)
        ASSERT_EQ(after[i], all[1000 + i]) << i;
}

TEST(PeakingBiquad, WithoutAnInputAndAtOrAboveHalfTheRate)
{
    LSoundSource none;
    none.Release();
    LSoundSource out;
    PeakingBiquadProcess(6, 1000, 5.0).CreateStream(out, none);
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(out->GetRate(), 44100);
    EXPECT_EQ(out->GetChannels(), 1);
    std::vector<float> y(8, 1.0f);
    out->Read(y.data(), 8);
    EXPECT_EQ(y, std::vector<float>(8, 0.0f));

    // A centre at or above half the rate cannot be held: the band passes the
    // signal (the plain formulas would put a pole outside the unit circle,
    // e.g. the 8 kHz band of the loudness weighting on an 11025 Hz file).
    const std::vector<float> noise = Noise(20000, 5);
    for (int32_t hz : {5513, 8000, 30000}) {
        LSoundSource s = Filter(-1, hz, 5.0, 11025, 1, noise);
        auto* stream = static_cast<PeakingBiquadStream*>(s.Get());
        for (double c : {stream->a1, stream->a2, stream->b0, stream->b1, stream->b2})
            EXPECT_TRUE(std::isfinite(c)) << hz;
        EXPECT_EQ(ReadFrames(*s, 20000, 1000), noise) << hz;
    }

    // A failed input is passed on as status 2.
    auto* failed = new TestBufferSource(44100, 2, {});
    failed->FailWith(kStreamCannotOpen);
    LSoundSource bad(failed);
    LSoundSource over;
    PeakingBiquadProcess(6, 1000, 5.0).CreateStream(over, bad);
    EXPECT_EQ(over->GetStatus(), kStreamInputMissing);
}

} // namespace
