/*
 * Tests PitchShifterProcess, which changes pitch by resampling to the rate divided by the factor
 * and then declaring the result to be at the original rate. Speed and pitch therefore change
 * together: factor 2 halves the number of frames and doubles each frequency. One test covers the
 * rate calculation alone, the others go through CreateStream and check length, pitch, seeking and
 * the status for unusable inputs.
 */
#include "audio/stream/rate_relabel.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The result is rate / factor, truncated: 22050 / 1.5 = 14700. Factors below 0.1, zero and
// negative ones included, count as 0.1, so 0.05 gives 441000 and not 882000.
TEST(PitchShifterRate, ResampledRateTable)
{
    struct Case
    {
        int32_t rate;
        double factor;
        int32_t expect;
    } cases[] = {
        {44100, 2.0, 22050},  {44100, 0.5, 88200},      {44100, 1.0, 44100}, {44100, 0.05, 441000},
        {44100, 0.0, 441000}, {44100, -3.0, 441000},    {48000, 3.0, 16000}, {22050, 1.5, 14700},
        {44100, NAN, 44100},  {44100, 100000.0, 44100}, // trunc gives 0: the default rate
    };
    for (const Case& c : cases)
        EXPECT_EQ(PitchShifterProcess::ResampledRate(c.rate, c.factor), c.expect)
            << c.rate << " " << c.factor;
}

// Counts one crossing per cycle. Taking <= before and > after means that a sample of exactly 0 is
// counted once, not twice; the loop starts at from + 1 because it looks at the sample before.
int CountUpwardCrossings(const std::vector<float>& y, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        n += (y[i - 1] <= 0.0f && y[i] > 0.0f) ? 1 : 0;
    return n;
}

TEST(PitchShifterStream, FactorTwoPlaysAnOctaveUpAtDoubleSpeed)
{
    const int32_t rate = 44100;
    std::vector<float> x(rate);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(0.5 * std::sin(2 * std::numbers::pi * 500.0 * double(i) / rate));
    LSoundSource in(new TestBufferSource(rate, 1, x));
    LSoundSource out;
    PitchShifterProcess(2.0, 0).CreateStream(out, in);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    EXPECT_EQ(out->GetRate(), 44100); // 22050 frames relabelled as 44100
    EXPECT_EQ(out->GetChannels(), 1);
    EXPECT_NEAR(double(out->GetLength()), 22050.0, 2.0);
    // The counted stretch is 16537 - 5512 = 11025 frames, a quarter of a second, so 1000 Hz gives
    // 250 cycles. One more or less depends on where a cycle is cut.
    std::vector<float> y = ReadAll(*out, 22050, 4096);
    // 500 Hz becomes 1000 Hz: 1000 cycles in the 22050 frames, counted in the middle half.
    EXPECT_NEAR(CountUpwardCrossings(y, 5512, 16537), 250, 1);

    // Seeking to the middle must give the samples that reading straight through gave there, within
    // rounding.
    out->Seek(11025);
    EXPECT_EQ(out->GetPosition(), 11025);
    std::vector<float> again = ReadAll(*out, 100, 100);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_NEAR(again[i], y[11025 + i], 1e-4);
}

TEST(PitchShifterStream, FailedInputGivesAFailedStream)
{
    LSoundSource failed(new LNullSoundSource(kStreamCannotOpen));
    LSoundSource out;
    PitchShifterProcess(2.0, 1).CreateStream(out, failed);
    EXPECT_NE(out->GetStatus(), kStreamOk);
    PitchShifterProcess p(1.5, 0);
    char name[32];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Pitch Shifter");
    EXPECT_EQ(p.GetTypeId(), 13);
}

// The wrapper declares the original's format. An original without a rate is
// of bad format itself, and a failed original makes the wrapper's input
// missing: that outranks the bad format, at 44100 Hz mono.
TEST(PitchShifterStream, StatusOfTheWrapper)
{
    const std::vector<float> x(1000, 0.25f);
    struct Case
    {
        const char* what;
        LSoundSource input;
        uint8_t status;
        int32_t rate;
        uint8_t channels;
    } cases[] = {
        {"stereo at 22050", LSoundSource(new TestBufferSource(22050, 2, std::vector<float>(2000, 0.25f))), kStreamOk,
         22050, 2},
        {"no rate", LSoundSource(new TestBufferSource(0, 1, x)), kStreamInputMissing, 44100, 1},
        {"failed", LSoundSource(new LNullSoundSource(kStreamCannotOpen)), kStreamInputMissing, 0, 0},
        {"missing", LSoundSource(), kStreamInputMissing, 0, 0},
    };
    for (const Case& c : cases) {
        LSoundSource out;
        PitchShifterProcess(2.0, 1).CreateStream(out, c.input);
        EXPECT_EQ(out->GetStatus(), c.status) << c.what;
        // A rate of 0 in the table means that the row checks the status alone.
        if (c.rate) {
            EXPECT_EQ(out->GetRate(), c.rate) << c.what;
            EXPECT_EQ(out->GetChannels(), c.channels) << c.what;
        }
    }
}

} // namespace
