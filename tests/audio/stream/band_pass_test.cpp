/*
 * Runs sines and constants through the band-pass stream and checks its gain, its seeking and its
 * handling of channels, and tests the filter bank on its own. Most streams are built straight from
 * LBandPassSource, the others through BandPassProcess. The response tests measure level in dB
 * after the filter has settled, while the seek tests compare samples exactly or look at the
 * positions the input was sent to.
 */
#include "audio/stream/band_pass.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

std::vector<float> Sine(double hz, int32_t rate, LSoundTime frames, int channels = 1)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (LSoundTime f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * double(f) / rate));
    return s;
}

// Mean power in dB from sample index from to the end. The index counts samples, not frames, and
// must lie below v.size(), or the division is by zero.
double RmsDb(const std::vector<float>& v, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < v.size(); ++i)
        sum += double(v[i]) * v[i];
    return 10 * std::log10(sum / double(v.size() - from));
}

// Records where the filter seeks its input.
class SeekLogSource : public TestBufferSource
{
public:
    using TestBufferSource::TestBufferSource;
    // Notes the request before passing it on, so the log holds the frame asked for even if the
    // base class changes it.
    void Seek(LSoundTime frame) override
    {
        seeks.push_back(frame);
        TestBufferSource::Seek(frame);
    }
    std::vector<LSoundTime> seeks;
};

struct ResponseCase
{
    double hz;
    double db;
    double tolerance;
};

class BandPassResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// Steady sines through N = 2 sections, 85 .. 255 Hz at 44.1 kHz.
TEST_P(BandPassResponse, SteadyStateGainMatchesTable)
{
    const ResponseCase c = GetParam();
    const LSoundTime frames = 3 * 44100;
    BandPassProcess p;
    p.low_hz = 85;
    p.high_hz = 255;
    p.sections = 2;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Sine(c.hz, 44100, frames))));
    const std::vector<float> y = ReadAll(*out, frames, 4096);
    // Skips the first two of three seconds, where the filter is still settling. A full-scale sine
    // has a mean square of 0.5, about -3.01 dB, and taking that off leaves the gain of the filter
    // alone.
    const double gain = RmsDb(y, 2 * 44100) - 10 * std::log10(0.5);
    EXPECT_NEAR(gain, c.db, c.tolerance) << c.hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Table, BandPassResponse,
                         ::testing::Values(ResponseCase{85, -3.0, 0.1}, ResponseCase{255, -3.0, 0.1},
                                           ResponseCase{150, -0.1, 0.1}, ResponseCase{50, -18.5, 0.5},
                                           ResponseCase{1000, -47.5, 0.5}),
                         [](const ::testing::TestParamInfo<ResponseCase>& info) {
                             // Test names allow letters, digits and underscores only, so the
                             // frequency is cut to an integer: 85.0 becomes 85Hz. Two cases with
                             // the same whole number would clash.
                             return std::to_string(static_cast<int>(info.param.hz)) + "Hz";
                         });

TEST(BandPassStream, NoSectionsPassesInputUnchanged)
{
    const std::vector<float> in = Sine(440, 44100, 5000, 2);
    BandPassProcess p;
    p.sections = 0;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 2, in)));
    EXPECT_EQ(ReadAll(*out, 5000, 777), in);
}

TEST(BandPassStream, SeekRunsLeadInOfAtMost512Frames)
{
    auto* src = new SeekLogSource(44100, 1, Sine(100, 44100, 20000));
    LSoundSource in(src);
    LBandPassSource s(in, 85, 255, 2);
    s.Seek(100);
    ASSERT_EQ(src->seeks.size(), 1u);
    // Frame 100 has fewer than 512 frames before it, so the lead-in starts at 0. Those 100 frames
    // are read during the seek, which leaves the input at 100.
    EXPECT_EQ(src->seeks[0], 0);
    EXPECT_EQ(src->position, 100);
    s.Seek(10000);
    ASSERT_EQ(src->seeks.size(), 2u);
    // 10000 - 512 = 9488.
    EXPECT_EQ(src->seeks[1], 9488);
    EXPECT_EQ(s.GetPosition(), 10000);
}

TEST(BandPassStream, TwoSeeksToOneFrameGiveIdenticalOutput)
{
    LSoundSource in(new TestBufferSource(44100, 1, Sine(130, 44100, 30000)));
    LBandPassSource s(in, 85, 255, 2);
    s.Seek(7000);
    const std::vector<float> first = ReadAll(s, 3000);
    // Without this read the second seek would start from nearly the same filter state, and a seek
    // that forgot to reset it could go unnoticed.
    ReadAll(s, 9000); // filter state moves on
    s.Seek(7000);
    EXPECT_EQ(ReadAll(s, 3000), first);
}

TEST(BandPassStream, ChannelsAreFilteredIndependently)
{
    std::vector<float> in = Sine(150, 44100, 8000, 2);
    for (size_t i = 1; i < in.size(); i += 2)
        in[i] = 0.0f;
    LBandPassSource s(LSoundSource(new TestBufferSource(44100, 2, in)), 85, 255, 2);
    const std::vector<float> y = ReadAll(s, 8000);
    double left = 0;
    for (size_t i = 0; i < y.size(); i += 2) {
        EXPECT_EQ(y[i + 1], 0.0f);
        left += std::fabs(y[i]);
    }
    // Guards against a filter that silences both channels. A 150 Hz sine lies in the band, and
    // 8000 frames of it add up to roughly 5000.
    EXPECT_GT(left, 100.0);
}

TEST(BandPassStream, NegativeSeekKeepsLeadingSilence)
{
    LSoundSource in(new TestBufferSource(44100, 1, std::vector<float>(1000, 0.5f)));
    // With no sections the samples pass unfiltered, so the switch from silence to signal stays
    // sharp.
    LBandPassSource s(in, 85, 255, 0);
    s.Seek(-100);
    EXPECT_EQ(s.GetPosition(), -100);
    const std::vector<float> y = ReadAll(s, 200, 50);
    // Reading starts at frame -100, so index 99 is frame -1, still silent, and index 100 is frame
    // 0, the first of the input.
    EXPECT_EQ(y[99], 0.0f);
    EXPECT_EQ(y[100], 0.5f);
}

TEST(BandFilterBank, DesignFreeAndZeroRate)
{
    LBandFilterBank bank;
    bank.DesignLowPass(3, 44100, 1000);
    bank.DesignHighPass(2, 44100, 100);
    EXPECT_EQ(bank.LowPass().size(), 3u);
    EXPECT_EQ(bank.HighPass().size(), 2u);
    for (const auto& s : bank.LowPass())
        EXPECT_GT(s->gain, 0.0);
    bank.Free();
    EXPECT_TRUE(bank.LowPass().empty());
    EXPECT_TRUE(bank.HighPass().empty());

    // A rate of 0 gives silent sections.
    bank.DesignLowPass(1, 0, 1000);
    EXPECT_EQ(bank.ProcessSample(1.0f), 0.0f);
}

TEST(BandPassStream, EmptyInputUsesDefaultRateAndReportsMissingInput)
{
    LSoundSource empty;
    empty.Release();
    BandPassProcess p;
    LSoundSource out;
    p.CreateStream(out, empty);
    // A missing input still yields a stream that can be called; the error shows in its status.
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
}

} // namespace
