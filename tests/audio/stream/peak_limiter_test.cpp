#include "audio/stream/peak_limiter.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kT = kPeakBoundPcm;

LSoundSource Limit(LSoundSource in, float threshold = kT)
{
    PeakLimiterProcess p(threshold);
    LSoundSource out;
    p.CreateStream(out, in);
    return out;
}

// A 2-channel tone whose amplitude follows `amp(frame)`.
std::vector<float> Tone(LSoundTime frames, double (*amp)(LSoundTime))
{
    std::vector<float> v(frames * 2);
    for (LSoundTime f = 0; f < frames; ++f) {
        float s = float(amp(f) * std::sin(2 * kPi * 440.0 * double(f) / 44100));
        v[2 * f] = s;
        v[2 * f + 1] = -s;
    }
    return v;
}

TEST(PeakLimiterProcessTest, BoundAtOrBelowThresholdPassesInputThrough)
{
    LSoundSource pcm(new TestBufferSource(44100, 1, {0.1f}, kPeakBoundPcm));
    EXPECT_EQ(Limit(pcm).Get(), pcm.Get());
    LSoundSource flt(new TestBufferSource(44100, 1, {0.1f}, 16.0f));
    LSoundSource limited = Limit(flt);
    EXPECT_NE(limited.Get(), flt.Get());
    EXPECT_EQ(limited->GetPeakBound(), kT);
}

TEST(PeakLimiterSourceTest, QuietSignalIsUntouchedAndAligned)
{
    auto quiet = Tone(20000, [](LSoundTime) { return 0.5; });
    LSoundSource s = Limit(LSoundSource(new TestBufferSource(44100, 2, quiet)));
    EXPECT_EQ(s->GetLength(), 20000);
    auto out = ReadAll(*s, 20000, 777);
    EXPECT_EQ(out, quiet); // no gain change and no time shift
    EXPECT_EQ(s->GetPosition(), 20000);
    uint8_t limited = 9;
    ASSERT_TRUE(s->Query(kQueryLimited, &limited));
    EXPECT_EQ(limited, 0);
    s->Seek(1234);
    EXPECT_EQ(s->GetPosition(), 1234);
    float frame[2];
    s->Read(frame, 1);
    EXPECT_EQ(frame[0], quiet[2 * 1234]);
}

TEST(PeakLimiterSourceTest, LoudSignalStaysUnderThresholdWithoutClippingItsShape)
{
    auto loud = Tone(44100, [](LSoundTime) { return 4.0; });
    LSoundSource s = Limit(LSoundSource(new TestBufferSource(44100, 2, loud)));
    auto out = ReadAll(*s, 44100, 4096);
    int at_ceiling = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_LE(std::fabs(out[i]), kT) << i;
        if (std::fabs(out[i]) >= 0.999f * kT)
            ++at_ceiling;
    }
    // Clipping a 4x sine would flatten most of every cycle onto the ceiling.
    EXPECT_LT(at_ceiling, int(out.size() / 20));
    // In the steady part the output is the input scaled, so the shape is kept.
    for (size_t i = 2 * 20000; i < 2 * 21000; ++i)
        EXPECT_NEAR(out[i], loud[i] * (kT / 4.0f), 0.02f) << i;
    uint8_t limited = 0;
    ASSERT_TRUE(s->Query(kQueryLimited, &limited));
    EXPECT_EQ(limited, 1);
    ASSERT_TRUE(s->Query(kQueryLimited, &limited));
    EXPECT_EQ(limited, 0); // asking clears the mark
}

TEST(PeakLimiterSourceTest, LooksAheadToASuddenPeakAndRecoversAfter)
{
    // Quiet, a burst at 3.0 from frame 10000 to 12000, quiet again.
    auto sig = Tone(60000, [](LSoundTime f) { return (f >= 10000 && f < 12000) ? 3.0 : 0.5; });
    auto* raw = new TestBufferSource(44100, 2, sig);
    LSoundSource s = Limit(LSoundSource(raw));
    const LSoundTime block = static_cast<LPeakLimiterSource*>(s.Get())->BlockFrames();
    EXPECT_EQ(block, 44100 / 35);
    auto out = ReadAll(*s, 60000, 500);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LE(std::fabs(out[i]), kT) << i;
    // Well before the burst (more than the three blocks read ahead) nothing
    // changes; just before it the gain is already falling.
    for (LSoundTime f = 0; f < 10000 - 3 * block; ++f)
        ASSERT_EQ(out[2 * f], sig[2 * f]) << f;
    double ratio_before = 0;
    for (LSoundTime f = 10000 - 100; f < 10000; ++f)
        if (std::fabs(sig[2 * f]) > 0.1)
            ratio_before = std::max(ratio_before, double(out[2 * f] / sig[2 * f]));
    EXPECT_LT(ratio_before, 0.9);
    // A second after the burst the quiet signal passes unchanged again.
    for (LSoundTime f = 12000 + 44100; f < 60000; ++f)
        ASSERT_EQ(out[2 * f], sig[2 * f]) << f;
    // Held back: the three blocks read ahead less what of the current one was delivered.
    LSoundTime delay = 0;
    ASSERT_TRUE(s->Query(kQueryDelay, &delay));
    EXPECT_EQ(delay, 3 * block - 60000 % block);
}

TEST(PeakLimiterSourceTest, BlockLengthFollowsRateAndGrowth)
{
    struct Case
    {
        int rate;
        bool growing;
        LSoundTime block;
    } cases[] = {{44100, false, 1260}, {44100, true, 630},  {8000, true, 114},     {48000, false, 1371},
                 {300, false, 16},     {100, false, 16},    {600000, false, 8192}, {1000000, false, 8192}};
    for (const auto& c : cases) {
        auto* raw = new TestBufferSource(c.rate, 1, std::vector<float>(5000, 0.0f));
        raw->growing = c.growing;
        LSoundSource s = Limit(LSoundSource(raw));
        EXPECT_EQ(static_cast<LPeakLimiterSource*>(s.Get())->BlockFrames(), c.block) << c.rate;
        // Nothing is held back before the first read; a seek reads three blocks ahead.
        LSoundTime delay = -1;
        ASSERT_TRUE(s->Query(kQueryDelay, &delay));
        EXPECT_EQ(delay, 0) << c.rate;
        s->Seek(0);
        ASSERT_TRUE(s->Query(kQueryDelay, &delay));
        EXPECT_EQ(delay, 3 * c.block) << c.rate;
        EXPECT_EQ(s->GetPosition(), 0) << c.rate;
        // A growing input's last three blocks are held back as look-ahead.
        EXPECT_EQ(s->GetLength(), c.growing ? 5000 - 3 * c.block : 5000);
    }
}

TEST(PeakLimiterSourceTest, InputFailureShowsOnTheLimiter)
{
    auto* raw = new TestBufferSource(44100, 1, std::vector<float>(50000, 0.1f));
    raw->on_read = [](TestBufferSource& s) {
        if (s.position > 3000)
            s.FailWith(kStreamUnsupported);
    };
    LSoundSource s = Limit(LSoundSource(raw));
    ReadAll(*s, 5000, 1000);
    EXPECT_EQ(s->GetStatus(), kStreamUnsupported);
}

// Quiet blocks, then one block peaking at 2.0 (threshold 1.0): the gain
// starts falling two blocks ahead, is 0.875 at the end of the first of them
// and 0.5 at the end of the second (min(g1, g2) wins over the average),
// holds through the loud block, whose output peaks at 1.0, and climbs back
// block by block without a jump.
TEST(PeakLimiterSourceTest, GainRampsAheadOfALoudBlockAndClimbsBack)
{
    const LSoundTime b = 1260;
    std::vector<float> sig(size_t(10 * b), 0.25f);
    for (LSoundTime f = 3 * b; f < 4 * b; ++f)
        sig[size_t(f)] = (f % 2) ? 2.0f : -2.0f;
    LSoundSource s = Limit(LSoundSource(new TestBufferSource(44100, 1, sig)), 1.0f);
    auto* limiter = static_cast<LPeakLimiterSource*>(s.Get());
    ASSERT_EQ(limiter->BlockFrames(), b);

    struct Step
    {
        float gainAfter; // at the end of the block
        float peak;      // of the block's output (a rising ramp's last frame is one step short)
    } steps[] = {
        {1.0f, 0.25f},          {0.875f, 0.25f}, {0.5f, 0.25f * 0.875f}, {0.5f, 1.0f},
        {0.875f, 0.25f * 0.875f}, {1.0f, 0.25f},
    };
    std::vector<float> out(static_cast<size_t>(b));
    std::vector<float> all;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        // Odd pieces, so runs split inside blocks.
        for (LSoundTime done = 0; done < b;) {
            const LSoundTime n = std::min<LSoundTime>(b - done, 333);
            s->Read(out.data() + done, n);
            done += n;
        }
        // Up to float rounding, and the 1e-7 per frame a falling ramp falls at least.
        EXPECT_NEAR(limiter->CurrentGain(), steps[i].gainAfter, float(b) * 1e-7f + 2e-6f);
        float peak = 0;
        for (float x : out)
            peak = std::max(peak, std::fabs(x));
        EXPECT_NEAR(peak, steps[i].peak, 1e-4f);
        EXPECT_LE(peak, 1.0f);
        all.insert(all.end(), out.begin(), out.end());
    }
    // Outside the loud block the gain is out / 0.25: it moves by at most the
    // steepest ramp (0.375 over a block) from frame to frame, give or take
    // the float rounding of a run's accumulated steps.
    for (LSoundTime f = 1; f < LSoundTime(all.size()); ++f) {
        if ((f >= 3 * b - 1 && f <= 4 * b))
            continue;
        ASSERT_LE(std::fabs(all[size_t(f)] - all[size_t(f - 1)]) / 0.25f, 0.375f / float(b) + 3e-5f) << f;
    }
    uint8_t limited = 0;
    ASSERT_TRUE(s->Query(kQueryLimited, &limited));
    EXPECT_EQ(limited, 1);
}

// The output position is the input's less the frames held back; a seek
// lands where asked and reads ahead again.
TEST(PeakLimiterSourceTest, PositionAccountsForTheFramesHeldBack)
{
    LSoundSource s = Limit(LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(20000, 2.0f))), 1.0f);
    const LSoundTime b = 1260;
    std::vector<float> out(1000);
    s->Read(out.data(), 1000);
    EXPECT_EQ(s->GetPosition(), 1000);
    LSoundTime held = 0;
    ASSERT_TRUE(s->Query(kQueryDelay, &held));
    EXPECT_EQ(held, 3 * b - 1000);
    for (float x : out)
        ASSERT_NEAR(x, 1.0f, 1e-6f);
    s->Seek(7000);
    EXPECT_EQ(s->GetPosition(), 7000);
    ASSERT_TRUE(s->Query(kQueryDelay, &held));
    EXPECT_EQ(held, 3 * b);
    // Without an input the limiter is a failed stream, not a crash.
    LSoundSource none = LSoundSource(new TestBufferSource(44100, 1, {}));
    none.Release();
    LSoundSource failed = Limit(none, 1.0f);
    ASSERT_FALSE(failed.IsEmpty());
    EXPECT_EQ(failed->GetStatus(), kStreamInputMissing);
    failed->Read(out.data(), 10);
}


TEST(PeakLimiterSourceTest, AGrowingInputIsReadOnlyWhereItIsWritten)
{
    // The recording grows by uneven steps; the reader takes what is offered.
    std::vector<float> sig(60000);
    for (size_t i = 0; i < sig.size(); ++i)
        sig[i] = float(int(i % 997) - 498) / 1000.0f;
    auto* raw = new TestBufferSource(44100, 1, sig, 1.0f);
    raw->growing = true;
    raw->visible = 700;
    LSoundSource s = Limit(LSoundSource(raw));
    s->Seek(0); // as a render starts: no look-ahead read before it is written
    ASSERT_LE(raw->position, raw->visible);
    std::vector<float> out;
    std::vector<float> buffer(8192);
    for (int step = 0; step < 400 && (raw->growing || s->GetPosition() < s->GetLength()); ++step) {
        const LSoundTime left = s->GetLength() - s->GetPosition();
        if (left > 0) {
            const LSoundTime n = std::min<LSoundTime>(left, 8192);
            s->Read(buffer.data(), n);
            out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        }
        if (raw->growing)
            ASSERT_LE(raw->position, raw->visible) << "read past what was written";
        raw->visible = std::min<LSoundTime>(raw->visible + 313 + step % 7 * 101, 60000);
        raw->growing = raw->visible < 60000;
    }
    ASSERT_EQ(out.size(), sig.size());
    EXPECT_EQ(out, sig); // under the threshold: every frame passes unchanged
}

} // namespace
