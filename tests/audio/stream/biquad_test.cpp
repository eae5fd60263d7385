/*
 * Tests the high-pass biquad at three levels: the frequency response of the whole stream, the
 * defaults and status handling around it, and the raw RunBiquad loop. The response tests send a
 * sine through the stream and pick out its amplitude by correlation. The loop tests compare
 * RunBiquad, which works in place on interleaved samples, bit for bit with a slow reference step.
 * The history kept in each channel record links one block to the next, and several tests check
 * that it is carried on, cleared or left alone as it should be.
 */
#include "audio/stream/biquad.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Fills channel 0 only. The others stay at zero, so a leak between channels shows up as a nonzero
// sample.
std::vector<float> Sine(double hz, int32_t rate, LSoundTime frames, int channels = 1, double level = 0.5)
{
    std::vector<float> out(size_t(frames) * channels, 0.0f);
    for (LSoundTime i = 0; i < frames; ++i)
        out[size_t(i) * channels] = float(level * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return out;
}

// Amplitude of the hz component of channel 0 over frames [from, to).
double Amplitude(const std::vector<float>& s, int channels, double hz, int32_t rate, LSoundTime from,
                 LSoundTime to)
{
    double a = 0, b = 0;
    for (LSoundTime i = from; i < to; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        a += s[size_t(i) * channels] * std::sin(w);
        b += s[size_t(i) * channels] * std::cos(w);
    }
    return 2.0 * std::hypot(a, b) / double(to - from);
}

double GainDb(double hz, int32_t corner, int32_t rate)
{
    const LSoundTime n = rate;
    LSoundSource in(new TestBufferSource(rate, 1, Sine(hz, rate, n)));
    LSoundSource out;
    HighPassBiquadProcess(corner).CreateStream(out, in);
    // One second is run and only the second half measured, after the start-up has died away. That
    // half holds whole cycles for the table's frequencies: 250 Hz gives 125.
    std::vector<float> y = ReadAll(*out, n, 4096);
    return 20.0 * std::log10(Amplitude(y, 1, hz, rate, n / 2, n) / 0.5);
}

TEST(HighPassBiquadResponse, SecondOrderWithQOfOneOverRootTwo)
{
    // |H| of a second-order high pass with Q = 1/1.414 at f/fc = r: r^2 / sqrt((1 - r^2)^2 + (r/Q)^2).
    struct Case
    {
        double hz;
        // Taken from the formula above. At r = 1 it gives 1 / 1.414, or -3.01 dB; at r = 0.25 it
        // gives about 0.0625, or -24.1 dB.
        double db;
        double tolerance;
    } cases[] = {
        {1000.0, -3.01, 0.05}, // the corner
        {250.0, -24.08, 0.15}, // two octaves below: 12 dB per octave
        {4000.0, -0.02, 0.05}, // two octaves above: flat
        {12000.0, 0.0, 0.05},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GainDb(c.hz, 1000, 44100), c.db, c.tolerance) << c.hz;
}

TEST(HighPassBiquadResponse, DefaultsForMissingCornerAndRate)
{
    struct Case
    {
        // A corner of zero or less becomes 10 Hz and a rate of 0 becomes 44100. The test compares
        // coefficients with those of a record set up with these values outright.
        int32_t hz, rate;
        double expect_hz, expect_rate;
    } cases[] = {{0, 48000, 10.0, 48000.0}, {-5, 8000, 10.0, 8000.0}, {100, 0, 100.0, 44100.0}};
    for (const Case& c : cases) {
        LBiquadState got, want;
        InitHighPassBiquad(got, c.hz, c.rate, 2);
        InitHighPassBiquad(want, int32_t(c.expect_hz), int32_t(c.expect_rate), 2);
        ASSERT_EQ(got.channels.size(), 2u);
        EXPECT_EQ(got.channels[0].b0, want.channels[0].b0);
        EXPECT_EQ(got.channels[1].a2, want.channels[1].a2);
        EXPECT_EQ(got.channels[0].x1, 0.0f);
    }
}

TEST(HighPassBiquadStream, ChannelsRunApartAndSeekClearsTheHistory)
{
    const int32_t rate = 44100;
    std::vector<float> stereo = Sine(50.0, rate, 4000, 2);
    LSoundSource in(new TestBufferSource(rate, 2, stereo));
    LSoundSource out;
    HighPassBiquadProcess(200).CreateStream(out, in);
    EXPECT_EQ(out->GetPeakBound(), 4194303.0f);
    std::vector<float> first = ReadAll(*out, 4000, 333);
    for (size_t i = 1; i < first.size(); i += 2)
        ASSERT_EQ(first[i], 0.0f); // the silent right channel stays silent
    // Any history left from the first pass would change the opening samples and break the exact
    // match.
    out->Seek(0);
    EXPECT_EQ(ReadAll(*out, 4000, 4000), first);
}

TEST(HighPassBiquadStream, FailedInputPassesItsStatusOn)
{
    auto* src = new TestBufferSource(44100, 1, std::vector<float>(100, 0.1f));
    LSoundSource in(src);
    LSoundSource out;
    HighPassBiquadProcess(100).CreateStream(out, in);
    // The input fails only after the stream was built, so the status must be fetched from the
    // input later and not just copied at creation.
    src->FailWith(kStreamCannotOpen);
    std::vector<float> buf(10);
    out->Read(buf.data(), 10);
    EXPECT_EQ(out->GetStatus(), kStreamCannotOpen);

    // With no input at all the stream falls back to 44100 Hz and one channel, and reports an
    // error.
    LSoundSource none;
    HighPassBiquadProcess(100).CreateStream(out, none);
    EXPECT_EQ(out->GetRate(), 44100);
    EXPECT_EQ(out->GetChannels(), 1);
    EXPECT_NE(out->GetStatus(), kStreamOk);
}

// The section's formula as written, one float operation at a time.
float SectionStep(LBiquadChannel& c, float x)
{
    // The volatile variables force each step to be rounded to float, which rules out fused
    // multiply-add and extra precision. The sample two frames back shares b0 with the new one, so
    // there is no third feed-forward factor.
    volatile float sum = c.x2 + x;
    volatile float y = sum * c.b0;
    volatile float t = c.x1 * c.b1;
    y = y + t;
    t = c.y1 * c.a1;
    y = y - t;
    t = c.y2 * c.a2;
    y = y - t;
    // The older slot is filled first. In the other order, x2 and y2 would receive the new sample
    // and the lag of two frames would be lost.
    c.x2 = c.x1;
    c.x1 = x;
    c.y2 = c.y1;
    c.y1 = y;
    return y;
}

// The two records differ in every field, so using the wrong channel's record changes the result.
// Each call returns the same starting state.
LBiquadState TwoRecords()
{
    LBiquadState s;
    s.channels.resize(2);
    s.channels[0] = {0, 0, 0, 0, -1.3f, 0.61f, 0.37f, -0.29f};
    s.channels[1] = {0.1f, -0.2f, 0.3f, -0.4f, 0.7f, 0.2f, 1.1f, 0.9f};
    return s;
}

std::vector<float> Noise(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the seed, less 2^23 and divided by 2^23, lie in [-1, 1): 0 gives -1
        // and 2^23 gives 0. The unsigned seed wraps by design, so a given seed repeats the same
        // noise.
        x = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23);
    }
    return v;
}

TEST(BiquadSection, FeedForwardOfOneAddsTheSampleTwoFramesBack)
{
    LBiquadState s;
    s.channels.resize(1);
    s.channels[0].b0 = 1.0f;
    std::vector<float> x = {1, 2, 3, 4, 5, 6};
    RunBiquad(s, x.data(), 6);
    // The third output is 3 + 1 and the fifth 5 + 3. Had the loop read the overwritten buffer in
    // place of its saved input, the fifth would be 5 + 4 = 9.
    EXPECT_EQ(x, (std::vector<float>{1, 2, 4, 6, 8, 10}));
}

TEST(BiquadSection, ChannelsRunApartInTheWrittenSinglePrecisionOrder)
{
    LBiquadState s = TwoRecords();
    LBiquadState ref = TwoRecords();
    std::vector<float> x = Noise(2 * 512, 7);
    std::vector<float> want = x;
    for (size_t i = 0; i < 512; ++i)
        for (size_t c = 0; c < 2; ++c)
            want[2 * i + c] = SectionStep(ref.channels[c], x[2 * i + c]);
    RunBiquad(s, x.data(), 512);
    EXPECT_EQ(x, want);
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(s.channels[c].y1, ref.channels[c].y1);
        EXPECT_EQ(s.channels[c].x2, ref.channels[c].x2);
    }

    // Changing channel 0's samples leaves channel 1's result alone.
    std::vector<float> a = Noise(8, 1), b = Noise(8, 2);
    // Channel 1 gets the same samples in both buffers, while channel 0 keeps different noise.
    for (size_t i = 1; i < 8; i += 2)
        b[i] = a[i];
    LBiquadState sa = TwoRecords(), sb = TwoRecords();
    RunBiquad(sa, a.data(), 4);
    RunBiquad(sb, b.data(), 4);
    for (size_t i = 1; i < 8; i += 2)
        EXPECT_EQ(a[i], b[i]) << i;
    // Shows that channel 0 really differed, without which the check above would prove little.
    EXPECT_NE(a[0], b[0]);
}

TEST(BiquadSection, SplitBlocksMatchOneBlockAndEmptyCallsChangeNothing)
{
    struct Case
    {
        // The positive counts in each case add up to 1000, so each case covers the whole input.
        std::vector<int64_t> calls; // frames per call; 0 and negative calls in between
    } cases[] = {{{1000}}, {{1, 999}}, {{377, 0, 623}}, {{500, -3, 1, 499}}};
    const std::vector<float> input = Noise(2 * 1000, 11);
    LBiquadState whole = TwoRecords();
    std::vector<float> want = input;
    RunBiquad(whole, want.data(), 1000);
    for (const Case& c : cases) {
        LBiquadState s = TwoRecords();
        std::vector<float> got = input;
        int64_t at = 0;
        for (int64_t n : c.calls) {
            const LBiquadChannel before = s.channels[1];
            const std::vector<float> untouched = got;
            // Samples are interleaved in pairs, hence 2 * at for frame at.
            RunBiquad(s, got.data() + 2 * at, n);
            if (n <= 0) {
                EXPECT_EQ(got, untouched);
                EXPECT_EQ(s.channels[1].x1, before.x1);
                EXPECT_EQ(s.channels[1].y2, before.y2);
            }
            // A negative call handles no frames and must not move the position back.
            at += std::max<int64_t>(n, 0);
        }
        EXPECT_EQ(got, want) << c.calls.size() << " calls";
    }
}

} // namespace
