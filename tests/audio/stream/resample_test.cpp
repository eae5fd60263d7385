/*
 * Tests resampling from the filter design up to whole conversion chains. LResampleFilter turns two
 * rates into a number of phases and a step; LResampleSource applies it while reading and the sink
 * from CreateResampleSink while writing. ResampleProcess and ConvertSourceFormat decide which
 * stages are needed and in which order. Most signals are sines, as their value at the new rate can
 * be calculated and compared, while raw pointers to the test inputs and sinks show what was
 * requested or received.
 */
#include "audio/stream/resample.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channel c is shifted by c radians, so swapped or mixed channels show up as an error. Samples are
// interleaved: frame f, channel c is at f * channels + c.
std::vector<float> Sine(int rate, int channels, LSoundTime frames, double hz, float amp = 0.5f)
{
    std::vector<float> v(frames * channels);
    for (LSoundTime f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[f * channels + c] = amp * float(std::sin(2 * kPi * hz * double(f) / rate + c));
    return v;
}

// Rates and quality go in; l is the expected number of phases and m the expected step. At quality
// 0 they are the reduced ratio of out to in: 48000 / 44100 = 160 / 147.
struct DesignCase
{
    int in, out;
    uint32_t quality;
    int l, m;
};

class ResampleDesign : public testing::TestWithParam<DesignCase>
{
};

TEST_P(ResampleDesign, FindsRatio)
{
    const auto& tc = GetParam();
    LResampleFilter f;
    f.Design(tc.in, tc.out, 63, tc.quality);
    EXPECT_EQ(f.phases, tc.l);
    EXPECT_EQ(f.step, tc.m);
    ASSERT_TRUE(f.IsValid());
}

// Quality 1 accepts a near ratio with fewer phases: 8000 to 44100 is exactly 441 / 80 = 5.5125,
// and 226 / 41 = 5.5122 comes close with about half the table.
INSTANTIATE_TEST_SUITE_P(
    Table, ResampleDesign,
    testing::Values(DesignCase{44100, 48000, 0, 160, 147}, DesignCase{48000, 44100, 0, 147, 160},
                    DesignCase{44100, 22050, 0, 1, 2}, DesignCase{48000, 22050, 0, 147, 320},
                    DesignCase{44100, 48000, 1, 160, 147}, DesignCase{44100, 44099, 1, 1, 1},
                    DesignCase{8000, 44100, 1, 226, 41}, DesignCase{8000, 44100, 0, 441, 80},
                    DesignCase{44100, 44099, 0, 44099, 44100},
                    // Only the low byte of the quality counts.
                    DesignCase{8000, 44100, 0x100, 441, 80},
                    // An exact ratio past 65536 phases (a table of gigabytes
                    // for a file's odd rate) is approximated instead.
                    DesignCase{3, 65536, 0, 65536, 3}, DesignCase{3, 65537, 0, 1, 1},
                    DesignCase{44100, 4194829, 0, 95, 1}));

TEST(ResampleFilterTest, KaiserSincRowsHavePassbandGainOne)
{
    LResampleFilter up, down;
    up.Design(44100, 48000, 63, 0);
    down.Design(48000, 44100, 63, 0);
    for (const LResampleFilter* f : {&up, &down}) {
        // Each phase has its own row of 63 weights. Their sum is the gain for a constant input, so
        // a sum away from 1 would change the level, and sums that differ by phase would add a
        // ripple. Every seventh row is sampled.
        for (int p = 0; p < f->phases; p += 7) {
            double sum = 0;
            for (int j = 0; j < 63; ++j)
                sum += f->Row(p)[j];
            EXPECT_NEAR(sum, 1.0, 0.01) << "phase " << p;
        }
    }
    // The centre tap of phase 0 is the cut-off itself.
    EXPECT_FLOAT_EQ(up.Row(0)[31], 0.975f);
    // Going down, the cut-off follows the lower rate: 0.91875 - 0.046875 = 0.871875 of the input's
    // band. Tap 31 is the middle of 63.
    EXPECT_FLOAT_EQ(down.Row(0)[31], float(44100.0 / 48000.0 - 0.046875));
    LResampleFilter even;
    // An even number of taps has no middle one; the design is refused and leaves no phases.
    even.Design(44100, 48000, 64, 0);
    EXPECT_FALSE(even.IsValid());
    EXPECT_EQ(even.phases, 0);
}

TEST(ResampleSourceTest, LengthAndSeekMatchReadingOn)
{
    auto samples = Sine(44100, 2, 44100, 440.0);
    LSoundSource in(new TestBufferSource(44100, 2, samples, 1.0f));
    LResampleSource a(in, 48000, 0);
    EXPECT_EQ(a.GetRate(), 48000);
    EXPECT_EQ(a.GetChannels(), 2);
    EXPECT_EQ(a.GetPeakBound(), 2.0f);
    EXPECT_EQ(a.GetLength(), 48000);
    auto straight = ReadAll(a, 24100, 4096);
    EXPECT_EQ(a.GetPosition(), 24100);

    // A second source over its own input, so that its seeks are compared with a's uninterrupted
    // reading.
    LSoundSource in2(new TestBufferSource(44100, 2, samples, 1.0f));
    LResampleSource b(in2, 48000, 0);
    // 24000 falls exactly on input frame 24000 * 147 / 160 = 22050, while 24001 and 24017 fall
    // between input frames. Exact equality requires the seek to restore both the phase and the
    // window contents.
    for (LSoundTime target : {24000, 24001, 24017}) {
        b.Seek(target);
        EXPECT_EQ(b.GetPosition(), target);
        float got[2];
        b.Read(got, 1);
        EXPECT_EQ(got[0], straight[target * 2]) << target;
        EXPECT_EQ(got[1], straight[target * 2 + 1]) << target;
    }
}

TEST(ResampleSourceTest, SeekToZeroStartsBeforeInputAndMatchesConstruction)
{
    auto samples = Sine(44100, 1, 5000, 1000.0);
    auto* raw = new TestBufferSource(44100, 1, samples);
    LSoundSource in(raw);
    LResampleSource r(in, 48000, 0);
    auto first = ReadAll(r, 3000);
    // Must bring back the state after construction, in which the window's left half is silence.
    // The input is therefore sent to a negative frame, and both passes have to agree sample for
    // sample.
    r.Seek(0);
    // Sought to -32, then the 31 frames of the window's left half were read.
    EXPECT_EQ(raw->position, -32 + 31);
    EXPECT_EQ(r.GetPosition(), 0);
    auto again = ReadAll(r, 3000);
    EXPECT_EQ(first, again);
}

TEST(ResampleSourceTest, SineStaysASine)
{
    const double hz = 1000.0;
    for (auto [in_rate, out_rate] :
         {std::pair{44100, 48000}, {48000, 44100}, {44100, 22050}, {8000, 44100}}) {
        LSoundSource in(new TestBufferSource(in_rate, 1, Sine(in_rate, 1, in_rate, hz), 1.0f));
        LResampleSource r(in, out_rate, 0);
        auto out = ReadAll(r, out_rate / 2);
        // The largest error over all frames from 200 on. At 8000 to 44100 Hz half a window is 31
        // input frames or about 171 output frames, so 200 clears the start for each pair of rates.
        double worst = 0;
        // Away from the start, where the window still sees silence.
        for (int k = 200; k < out_rate / 2; ++k)
            worst = std::max(worst, std::fabs(out[k] - 0.5 * std::sin(2 * kPi * hz * k / out_rate)));
        EXPECT_LT(worst, 0.003) << in_rate << "->" << out_rate;
    }
}

TEST(ResampleSourceTest, GrowingInputIsReadOnlyUpToItsLength)
{
    auto* raw = new TestBufferSource(44100, 1, Sine(44100, 1, 20000, 300.0));
    raw->visible = 1000;
    raw->growing = true;
    LSoundSource in(raw);
    LResampleSource r(in, 48000, 0);
    const LSoundTime len = r.GetLength();
    // 33 of the 1000 visible frames are kept back for the window. The other 967 are 6 steps of 147
    // and 85 more: 6 * 160 + 85 * 160 / 147 - 1 = 960 + 92 - 1 = 1051 frames.
    EXPECT_EQ(len, ((1000 - 33) / 147) * 160 + (((1000 - 33) % 147) * 160) / 147 - 1);
    ReadAll(r, len, 100);
    EXPECT_LE(raw->position, 1000);
    EXPECT_LE(raw->max_request, 1000);
    // Nothing more available: the refill still asks for 64 frames.
    raw->visible = raw->position;
    ReadAll(r, 200, 100);
    EXPECT_EQ(raw->last_request, 64);
    EXPECT_GT(raw->position, 1000);
}

TEST(ResampleProcessTest, StagesAndPassThrough)
{
    LSoundSource in(new TestBufferSource(48000, 1, std::vector<float>(100)));
    // At an equal rate no stage is added and the very same source comes back.
    ResampleProcess same(48000, 0);
    LSoundSource out;
    same.CreateStream(out, in);
    EXPECT_EQ(out.Get(), in.Get());

    // 11025 is less than a quarter of 48000, so the work is split: first to 22050, twice the
    // target, then to 11025. The last stage is the outermost and reads from the first.
    ResampleProcess low(11025, 0);
    low.CreateStream(out, in);
    auto* outer = dynamic_cast<LResampleSource*>(out.Get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->GetRate(), 11025);
    auto* inner = dynamic_cast<LResampleSource*>(outer->Input().Get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetRate(), 22050);
    EXPECT_EQ(inner->Input().Get(), in.Get());

    ResampleProcess quarter(12000, 0); // exactly a quarter: one stage
    quarter.CreateStream(out, in);
    EXPECT_EQ(dynamic_cast<LResampleSource*>(out.Get())->Input().Get(), in.Get());

    auto* failed = new TestBufferSource(44100, 1, {0});
    failed->FailWith(kStreamCannotOpen);
    LSoundSource bad(failed);
    // The input's 44100 Hz differs from 48000, so this is not the pass-through case: the failed
    // status leads to the shared null source instead of a resampler.
    same.CreateStream(out, bad);
    EXPECT_EQ(out.Get(), GetNullSoundSource());
}

TEST(ResampleProcessTest, ConvertSourceFormatDownmixesBeforeResampling)
{
    LSoundSource s(new TestBufferSource(48000, 6, std::vector<float>(6 * 100)));
    // Replaces s with the head of the chain. Channels are reduced before the rate changes and
    // added after it, so the filter runs over as few channels as possible; Input() walks the chain
    // back towards the source.
    ConvertSourceFormat(44100, 2, s);
    auto* outer = dynamic_cast<LResampleSource*>(s.Get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->GetChannels(), 2);
    EXPECT_NE(dynamic_cast<LDownmix6To2Source*>(outer->Input().Get()), nullptr);

    LSoundSource mono(new TestBufferSource(22050, 1, std::vector<float>(100)));
    ConvertSourceFormat(44100, 2, mono);
    auto* up = dynamic_cast<LUpmix1To2Source*>(mono.Get());
    ASSERT_NE(up, nullptr); // channels added after the rate
    EXPECT_NE(dynamic_cast<LResampleSource*>(up->Input().Get()), nullptr);
    EXPECT_EQ(mono->GetRate(), 44100);
}

TEST(ResampleSinkTest, TruncateMapsOntoInnerRate)
{
    auto* inner = new TestVectorSink(44100, 1);
    // Holds a reference to the inner sink, so its samples can be examined whatever happens to the
    // resampling sink.
    LSoundSink keep(inner);
    LSoundSink s = CreateResampleSink(48000, keep);
    ASSERT_NE(s.Get(), inner);
    auto sine = Sine(48000, 1, 60000, 500.0);
    // 60000 frames are seven blocks of 8192 and a last one of 2656, which the min cuts to size.
    for (LSoundTime f = 0; f < 60000; f += 8192)
        s->Write(sine.data() + f, std::min<LSoundTime>(8192, 60000 - f));
    EXPECT_EQ(s->GetFramesWritten(), 60000);
    EXPECT_NEAR(double(inner->GetFramesWritten()), 60000.0 * 44100 / 48000, 16);
    // The position is given at the outer rate and is converted for the inner sink: 48000 * 147 /
    // 160 = 44100.
    s->Truncate(48000);
    EXPECT_EQ(inner->GetFramesWritten(), 44100);
    EXPECT_EQ(s->GetFramesWritten(), 48000);
    // The content is the sine at the new rate; the 7 frames of leading silence centre the window, so no
    // delay.
    double worst = 0;
    for (int k = 100; k < 44000; ++k)
        worst = std::max(worst, std::fabs(inner->samples[k] - 0.5 * std::sin(2 * kPi * 500.0 * k / 44100)));
    EXPECT_LT(worst, 0.01);
    EXPECT_EQ(CreateResampleSink(44100, keep).Get(), inner);
}

// One write of more than a block is taken whole, in pieces, as the same
// frames written a block at a time: the sine (one phase per channel) arrives
// at the new rate.
TEST(ResampleSinkTest, WritesOverABlockAreSplit)
{
    auto* inner = new TestVectorSink(44100, 2);
    LSoundSink keep(inner);
    LSoundSink s = CreateResampleSink(48000, keep);
    auto sine = Sine(48000, 2, 30000, 500.0);
    s->Write(sine.data(), 30000);
    EXPECT_FALSE(s->HasFailed());
    EXPECT_EQ(s->GetFramesWritten(), 30000);
    // Truncating at the length already written fixes the inner length exactly, at 30000 * 147 /
    // 160 = 27562, rounded down from 27562.5.
    s->Truncate(30000);
    EXPECT_EQ(inner->GetFramesWritten(), 30000 * 147 / 160);
    double worst = 0;
    for (int k = 100; k < 27000; ++k)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst, std::fabs(inner->samples[2 * k + c] -
                                              0.5 * std::sin(2 * kPi * 500.0 * k / 44100 + c)));
    EXPECT_LT(worst, 0.01);
}

TEST(ResampleSinkTest, DestructorFlushesHeldFrames)
{
    auto* inner = new TestVectorSink(44100, 2);
    LSoundSink keep(inner);
    {
        LSoundSink s = CreateResampleSink(22050, keep);
        std::vector<float> ones(2 * 1000, 0.25f);
        s->Write(ones.data(), 1000);
        // 1000 frames at 22050 Hz make 2000 at 44100. Some are still held for the window until s
        // goes out of scope, and keep lets the inner sink outlive it.
        EXPECT_LT(inner->GetFramesWritten(), 2000);
    }
    EXPECT_GE(inner->GetFramesWritten(), 2000);
}

} // namespace

namespace {

TEST(ResampleSourceTest, InputFailureShowsThroughConverters)
{
    auto* raw = new TestBufferSource(48000, 6, std::vector<float>(6 * 100000, 0.1f));
    // Makes the input fail during a read once it is past frame 20000, so the status has to travel
    // outwards through the downmix and the resampler.
    raw->on_read = [](TestBufferSource& s) {
        if (s.position > 20000)
            s.FailWith(kStreamUnsupported);
    };
    LSoundSource s(raw);
    ConvertSourceFormat(44100, 1, s);
    // Each read takes about 8192 * 48000 / 44100 = 8916 input frames, so the third one passes
    // 20000. The limit of 10 ends the loop even if the failure is not passed on.
    for (int i = 0; i < 10 && s->GetStatus() == kStreamOk; ++i)
        ReadAll(*s, 8192, 8192);
    EXPECT_EQ(s->GetStatus(), kStreamUnsupported);
}

} // namespace
