/*
 * Checks the streams that change tempo without changing pitch, at a fixed factor and at a rate
 * that varies along the input. In-memory sources are wrapped in the stream under test, and the
 * tests then look at both ends: the samples and lengths that come out, and the seeks and positions
 * that reach the input. Several tests keep a raw pointer to the input for this, valid only while a
 * stream or handle still owns it. Signal checks use a spectrum peak rather than exact samples,
 * since stretching alters the waveform.
 */
#include "audio/stream/fft.h"
#include "audio/stream/speed_source.h"
#include "audio/stream/time_stretch.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Notes each seek before passing it on, so a test can see which input frame the wrapping stream
// asked for.
class SeekRecordingSource : public TestBufferSource
{
public:
    using TestBufferSource::TestBufferSource;
    void Seek(LSoundTime frame) override
    {
        seeks.push_back(frame);
        TestBufferSource::Seek(frame);
    }
    std::vector<LSoundTime> seeks;
};

// Amplitude is 0.5 and each channel carries the same samples, which lets a stereo test expect
// equal channels in the output.
std::vector<float> Sine(double hz, int32_t rate, LSoundTime frames, int channels = 1)
{
    std::vector<float> v(frames * channels);
    for (LSoundTime f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[f * channels + c] = static_cast<float>(0.5 * std::sin(2 * kPi * hz * f / rate));
    return v;
}

TEST(TimeStretchSizes, FrameAndHopsFollowTheRate)
{
    struct Case
    {
        int32_t rate;
        double factor;
        int64_t n, hi;
    };
    // The expected input hop is the factor times n / 8, kept within 1 and n. At 48000 Hz, 1.25 x
    // 256 = 320; at 44100 Hz, 0.001 x 256 rounds to 0 and becomes 1, while 10 x 256 = 2560 is held
    // to 2048. NaN and negative factors end at the lower limit.
    const Case cases[] = {
        {44100, 1.0, 2048, 256},
        {48000, 1.25, 2048, 320},
        {96000, 2.0, 4096, 1024},
        {22050, 0.5, 1024, 64},
        {8000, 1.0, 256, 32},
        {44100, 0.001, 2048, 1}, // raised from 0
        // Past a whole window the hop is held to it.
        {44100, 8.0, 2048, 2048},
        {44100, 10.0, 2048, 2048},
        {44100, INFINITY, 2048, 2048},
        {44100, NAN, 2048, 1},
        {44100, -2.0, 2048, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        LTimeStretchSource s(LSoundSource(new TestBufferSource(c.rate, 1, {})), 0, c.factor);
        EXPECT_EQ(s.FrameSize(), c.n);
        EXPECT_EQ(s.OutputHop(), c.n / 8);
        EXPECT_EQ(s.InputHop(), c.hi);
    }
}

TEST(TimeStretchTimeLine, LengthsSeeksAndQueries)
{
    // At factor 1 the flag makes no difference to the length; the streams below show where it
    // does.
    for (uint8_t flag : {0, 1}) {
        LTimeStretchSource one(LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(44100))), flag,
                               1.0);
        EXPECT_EQ(one.GetLength(), 44100);
    }
    auto* in = new SeekRecordingSource(44100, 1, std::vector<float>(441000));
    LTimeStretchSource twice(LSoundSource(in), 1, 2.0);
    EXPECT_EQ(twice.GetLength(), 220500);
    twice.Seek(44100);
    ASSERT_FALSE(in->seeks.empty());
    // Output frame 44100 at factor 2 is input frame 88200. Checking the first entry also means
    // that nothing before this Seek may have sought the input.
    EXPECT_EQ(in->seeks[0], 88200);

    LTimeStretchSource half(LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(1000))), 0, 0.5);
    // With flag 0 the length stays that of the input, 1000, although the factor is 0.5. The
    // mapping still uses the factor: output 1000 is input 500, and an offset of -100 becomes -50
    // with its sign kept.
    EXPECT_EQ(half.GetLength(), 1000);
    LSoundTime v = 1000;
    EXPECT_TRUE(half.Query(kQueryMapToInput, &v));
    EXPECT_EQ(v, 500);
    EXPECT_FALSE(half.Query(kQueryDelay, &v));
    EXPECT_EQ(half.MapOffset(-100, 0), -50);
}

TEST(TimeStretchTimeLine, LeadInAfterSeek)
{
    // The ramp starts at 1, so a zero in the buffer can only be silence and each value names its
    // input frame.
    std::vector<float> ramp(5000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1.0f + static_cast<float>(i);
    LTimeStretchSource s(LSoundSource(new TestBufferSource(44100, 1, ramp)), 0, 1.0);
    float x;
    s.Read(&x, 1); // priming from 0 leaves stale frames behind
    s.Seek(100);
    // The buffer is examined with no Read after the Seek, so Seek itself has to fill it. Input
    // frame 0 belongs at slot 1180; the slots from 256 up to there lie before the start of the
    // input and must be cleared of what the priming read left.
    const float* b = s.InputBuffer();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(b[1180 + i], 1.0f + i) << i;
    for (int i = 256; i < 1180; ++i)
        ASSERT_EQ(b[i], 0.0f) << i;
    EXPECT_EQ(s.GetPosition(), 100);
}

// `n` must be a power of two, as the count of trailing zeros serves as its logarithm (8192 gives
// 13), and `from + n` must stay within the samples. EXPECT is used because ASSERT cannot return
// from a function with a result.
int StrongestBin(const std::vector<float>& samples, size_t from, int n)
{
    LFFT fft;
    EXPECT_TRUE(fft.Init(std::countr_zero(static_cast<unsigned>(n))));
    std::vector<float> re(samples.begin() + from, samples.begin() + from + n), im(n, 0.0f);
    // A Hann window keeps a tone that falls between two bins from spreading over the spectrum. The
    // search below starts at bin 1, leaving out the constant part.
    for (int i = 0; i < n; ++i)
        re[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / n));
    fft.Forward(re.data(), im.data());
    int best = 1;
    for (int k = 1; k < n / 2; ++k)
        if (std::hypot(re[k], im[k]) > std::hypot(re[best], im[best]))
            best = k;
    return best;
}

TEST(TimeStretchSignal, SineKeepsItsPitchWhileTheLengthChanges)
{
    const int32_t rate = 44100;
    const LSoundTime frames = 4 * rate;
    // About 185.8. Were the pitch to follow the speed, the peak would land near 371.5 or 92.9, far
    // outside the tolerance of one bin.
    const double expected_bin = 1000.0 * 8192 / rate;
    for (double factor : {2.0, 0.5}) {
        SCOPED_TRACE(factor);
        for (uint8_t ch : {1, 2}) {
            LSoundSource out;
            CreateTempoSource(out, {factor, 1},
                              LSoundSource(new TestBufferSource(rate, ch, Sine(1000, rate, frames, ch))));
            EXPECT_EQ(out->GetLength(), static_cast<LSoundTime>(frames / factor));
            // 60000 frames fit in both outputs, the shorter being 88200 at factor 2, so no silence
            // past the end is measured. The checks below begin at frame 20000 or later to leave
            // out the start.
            auto y = ReadAll(*out, 60000, 4096);
            std::vector<float> mono(60000);
            for (size_t i = 0; i < mono.size(); ++i)
                mono[i] = y[i * ch];
            EXPECT_NEAR(StrongestBin(mono, 30000, 8192), expected_bin, 1.0);
            float peak = 0;
            for (size_t i = 20000; i < mono.size(); ++i)
                peak = std::max(peak, std::fabs(mono[i]));
            EXPECT_GT(peak, 0.25f);
            if (ch == 2) {
                EXPECT_FLOAT_EQ(y[40001 * 2], y[40001 * 2 + 1]);
            }
        }
    }
}

TEST(TimeStretchSignal, FactorsPastEightReadWithinTheBuffer)
{
    // A pitch ratio of 0.1 asks a factor of 10: the hop is held to the window
    // and the stream reads what it holds, in stereo and in pieces.
    for (double factor : {10.0, 1e9}) {
        SCOPED_TRACE(factor);
        LTimeStretchSource s(LSoundSource(new TestBufferSource(44100, 2, Sine(440, 44100, 60000, 2))), 0,
                             factor);
        // Blocks of 700 are no multiple of the 256-frame output hop, so reads begin and end inside
        // hops; the last one has 200 frames.
        const std::vector<float> y = ReadAll(s, 3000, 700);
        ASSERT_EQ(y.size(), 6000u);
        for (float v : y)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(TimeStretchSignal, SilenceStaysSilent)
{
    LTimeStretchSource s(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(20000, 0.0f))), 0,
                         1.5);
    auto y = ReadAll(s, 10000, 999);
    // Compared without tolerance: bins of zero magnitude must give exact zeros whatever their
    // phases are.
    for (float v : y)
        ASSERT_EQ(v, 0.0f);
}

TEST(TempoFactory, ChoosesStreamsByFactor)
{
    auto* in = new TestBufferSource(44100, 1, std::vector<float>(44100));
    LSoundSource input(in);
    LSoundSource out;
    // A negative factor is split in two: a reverse source turns the direction and the stretch
    // above it handles the speed.
    CreateTempoSource(out, {-2.0, 0}, input);
    auto* stretch = dynamic_cast<LTimeStretchSource*>(out.Get());
    ASSERT_NE(stretch, nullptr);
    EXPECT_NE(dynamic_cast<const LReverseSource*>(stretch->Input().Get()), nullptr);
    CreateTempoSource(out, {10.0, 0}, input);
    auto* g = dynamic_cast<LGranularSpeedSource*>(out.Get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Hop(), 10 * g->WindowSamples());
    // 8 itself still belongs to the stretch; the granular stream took over at 10.
    CreateTempoSource(out, {8.0, 0}, input);
    EXPECT_NE(dynamic_cast<LTimeStretchSource*>(out.Get()), nullptr);
}

TEST(SineWindow, HalfSine)
{
    auto w = MakeSineWindow(5);
    // sin(pi * i / 4): the half period spans n - 1 steps, so both ends are zero.
    const float want[] = {0.0f, 0.70710677f, 1.0f, 0.70710677f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(w[i], want[i], 1e-6);
}

// Reads the rate through the context on each call, so the double must outlive the stream, and
// changing it changes the rate of whatever uses that pointer.
double ConstantRate(int64_t, void* context, double)
{
    return *static_cast<double*>(context);
}

TEST(VariableTimeStretch, RefusedFormsAndLengths)
{
    LSoundSource input(new TestBufferSource(44100, 1, std::vector<float>(44100)));
    LSoundSource out;
    // With neither callback nor curve the result is the shared null source itself, hence the
    // pointer comparison. A zero output hop is checked by status only.
    VariableTimeStretchParams none;
    none.output_hop = 256;
    BuildVariableTimeStretch(out, none, input);
    EXPECT_EQ(out.Get(), GetNullSoundSource());

    double rate = 2.0;
    VariableTimeStretchParams p;
    p.callback = ConstantRate;
    p.context = &rate;
    p.output_hop = 0;
    p.stretched = 1;
    BuildVariableTimeStretch(out, p, input);
    EXPECT_NE(out->GetStatus(), kStreamOk);

    // Each hop takes 2 x 256 = 512 input frames, so 44100 frames need 87 hops, rounded up: 87 x
    // 256 - 2048 = 20224.
    p.output_hop = 256;
    BuildVariableTimeStretch(out, p, input);
    EXPECT_EQ(out->GetStatus(), kStreamOk);
    // 44100 / 512 hops of 256 output frames, less one frame.
    EXPECT_EQ(out->GetLength(), (44100 + 511) / 512 * 256 - 2048);

    rate = 0.0; // never a positive rate: ends with nothing
    BuildVariableTimeStretch(out, p, input);
    EXPECT_EQ(out->GetLength(), 0);
    std::vector<float> y(3000);
    out->Read(y.data(), 3000); // the window creeps by one frame a hop
}

// Length, Seek and processing take the same input step, capped at the frame
// size: reading the whole reported length walks the whole input, fast or slow.
TEST(VariableTimeStretch, WholeInputIsConsumedAtEveryRate)
{
    const LSoundTime input_frames = 80000; // 10 s at 8000 Hz: N = 256, Ho = 32
    for (double rate : {0.1, 1.0, 10.0, 16.0}) {
        SCOPED_TRACE(rate);
        auto* raw = new TestBufferSource(8000, 1, std::vector<float>(input_frames, 0.25f));
        LSoundSource input(raw);
        VariableTimeStretchParams p;
        p.callback = ConstantRate;
        p.context = &rate;
        p.output_hop = 32;
        p.stretched = 1;
        LSoundSource out;
        BuildVariableTimeStretch(out, p, input);
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        const int64_t n = 256;
        // The rounded hop decides the length, not the rate: 0.1 x 32 = 3.2 gives 3, so 80000
        // frames become about 853333, not 800000. Rates 10 and 16 both reach the cap of 256 and
        // give about 10000.
        const int64_t hi = std::min<int64_t>(n, std::llround(rate * 32));
        const LSoundTime length = out->GetLength();
        // Output frames per input frame: Ho / Hi.
        EXPECT_NEAR(double(length), double(input_frames) * 32.0 / double(hi), double(n + 32));
        std::vector<float> block(4096);
        for (LSoundTime done = 0; done < length; done += 4096)
            out->Read(block.data(), std::min<LSoundTime>(4096, length - done));
        // The last output frame of N holds the last 8 hops of input.
        EXPECT_NEAR(double(raw->position), double(input_frames), double(8 * hi + n));

        // A seek to the middle of the output lands in the middle of the input.
        out->Seek(length / 2);
        // The tolerance allows for the window's overlap: 280 frames at a hop of 3, 2304 at 256.
        EXPECT_NEAR(double(raw->position), double(input_frames) / 2, double(8 * hi + n));
    }
}

TEST(VariableTimeStretch, RateCurveInterpolatesAndHoldsItsEnds)
{
    // The points form a linked list in order of position, built back to front so that `a` can
    // point to `b`. They are declared before `out` and so outlive the stream that is given their
    // list.
    RatePoint b{nullptr, 10240, 2.0};
    RatePoint a{&b, 0, 1.0};
    RatePoint* head = &a;
    VariableTimeStretchParams p;
    p.curve = &head;
    p.output_hop = 256;
    LSoundSource input(new TestBufferSource(44100, 1, std::vector<float>(44100)));
    LSoundSource out;
    BuildVariableTimeStretch(out, p, input);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    // The stream itself is the context through which RateFromListAtInput gets at the curve and the
    // hop. 5120 is halfway between the points, giving 1.5; 5300 is lowered to 20 x 256 = 5120 and
    // gives the same; 20000 lies past the last point and keeps its rate.
    void* ctx = out.Get();
    EXPECT_DOUBLE_EQ(RateFromListAtInput(0, ctx, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(RateFromListAtInput(0, ctx, 5120.0), 1.5);
    EXPECT_DOUBLE_EQ(RateFromListAtInput(0, ctx, 5300.0), 1.5); // lowered to a multiple of Ho
    EXPECT_DOUBLE_EQ(RateFromListAtInput(0, ctx, 20000.0), 2.0);
}

} // namespace
