// The window-free pieces of the main window's transport: the offset stream,
// the scrub window, the play-speed table, the follower's timer figures and
// the audible shuttle of rewind and fast forward over a ramp whose samples
// are their own frame numbers.

#include "audio/stream/speed_source.h"
#include "playback/transport/offset_source.h"
#include "playback/transport/scrub_source.h"
#include "playback/transport/transport_figures.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> FrameNumbers(LSoundTime frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (LSoundTime f = 0; f < frames; ++f)
        s[size_t(f)] = float(f);
    return s;
}

} // namespace

TEST(OffsetSoundSource, PositionsAreInDocumentTerms)
{
    auto* inner = new TestBufferSource(44100, 1, FrameNumbers(1000));
    LOffsetSoundSource s(LSoundSource(inner), 500);
    EXPECT_EQ(s.GetStatus(), kStreamOk);
    EXPECT_EQ(s.GetPosition(), 500);
    EXPECT_EQ(s.GetLength(), 1500);
    s.Seek(700);
    EXPECT_EQ(inner->position, 200);
    float buf[4];
    s.Read(buf, 4);
    EXPECT_EQ(buf[0], 200.0f);
    EXPECT_EQ(buf[3], 203.0f);
    EXPECT_EQ(s.GetPosition(), 704);

    // A failed inner stream: status 2 and silence.
    auto* bad = new TestBufferSource(44100, 2, FrameNumbers(100));
    bad->FailWith(kStreamCannotOpen);
    LOffsetSoundSource broken(LSoundSource(bad), 10);
    EXPECT_EQ(broken.GetStatus(), 2);
    float z[4] = {1, 1, 1, 1};
    broken.Read(z, 2);
    EXPECT_EQ(z[0] + z[1] + z[2] + z[3], 0.0f);
}

TEST(ScrubSource, WindowAroundThePositionWithItsFades)
{
    struct Case
    {
        LSoundTime position, minimum;
        LSoundTime window, start;
    };
    // w = max(rate / 10, minimum), s = max(position - w / 2, 0).
    const Case cases[] = {{10000, 0, 4410, 7795}, {10000, 10000, 10000, 5000}, {1000, 0, 4410, 0}};
    for (const Case& c : cases) {
        auto* inner = new TestBufferSource(44100, 1, FrameNumbers(100000));
        LScrubSource s(LSoundSource(inner), c.position, c.minimum);
        EXPECT_EQ(s.WindowLength(), c.window) << c.position << " " << c.minimum;
        EXPECT_EQ(s.WindowStart(), c.start);
        EXPECT_EQ(s.FadeLength(), 2205);
        EXPECT_EQ(s.WindowEnd(), c.window - 2205 + c.start);
        EXPECT_EQ(inner->position, c.start);
        EXPECT_TRUE(s.AtStart());
    }
}

TEST(ScrubSource, LoopsTheWindowWithoutLeavingIt)
{
    auto* inner = new TestBufferSource(44100, 1, std::vector<float>(100000, 0.5f));
    LScrubSource s(LSoundSource(inner), 50000, 0);
    std::vector<float> out(3 * 4410);
    s.Read(out.data(), LSoundTime(out.size()));
    // Fades in from 0, then holds the level; the crossfades of a constant
    // signal keep it.
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[2205], 0.5f, 1e-3);
    float low = 1, high = 0;
    for (size_t i = 2205; i < out.size(); ++i) {
        low = std::min(low, out[i]);
        high = std::max(high, out[i]);
    }
    EXPECT_NEAR(low, 0.5f, 1e-3);
    EXPECT_NEAR(high, 0.5f, 1e-3);
    EXPECT_GE(inner->position, s.WindowStart());
    EXPECT_LE(inner->position, s.WindowEnd() + s.FadeLength());
}

TEST(TransportFigures, PlaySpeedTable)
{
    struct Row
    {
        int32_t index;
        double factor;
        bool wraps;
    };
    const Row rows[] = {{0, 0.1, true},  {1, 0.2, true},  {2, 0.5, true},   {3, 1.0, false},
                        {4, 1.25, true}, {5, 1.5, true},  {6, 2.0, true},   {7, 3.0, true},
                        {8, 5.0, true},  {9, 1.0, false}, {-1, 1.0, false}, {12, 1.0, false}};
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(PlaySpeedFactor(r.index), r.factor) << r.index;
        EXPECT_EQ(PlaySpeedWraps(r.index), r.wraps) << r.index;
        LSoundSource source(new TestBufferSource(44100, 1, FrameNumbers(100)));
        LSoundSourceBase* before = source.Get();
        WrapAtPlaySpeed(source, r.index);
        EXPECT_EQ(source.Get() != before, r.wraps) << r.index;
    }
}

TEST(TransportFigures, CursorTimerIntervals)
{
    struct Row
    {
        int64_t samplesPerPixel;
        int32_t rate;
        uint32_t ms;
    };
    const Row rows[] = {
        {44, 44100, 21},     // 1 ms per pixel
        {22050, 44100, 101}, // 500 ms: 100, a multiple of 5
        {88200, 44100, 201}, // 2000 ms: at most 200, then + 1
        {4851, 44100, 22},   // 110 ms: 22
        {5513, 44100, 26},   // 125 ms: 25 -> 26
        {5512, 44100, 24},   // 124.98 ms truncates to 124: 24
        {1000, 0, 21},       // no rate
        {0, 48000, 21},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CursorTimerIntervalMs(r.samplesPerPixel, r.rate), r.ms)
            << r.samplesPerPixel << " " << r.rate;
}

TEST(TransportFigures, FollowerStepsAndIntervals)
{
    EXPECT_EQ(FollowerStepFrames(21, 44100), 926);
    EXPECT_EQ(FollowerStepFrames(1500, 48000), 72000);
    EXPECT_EQ(FollowerStepFrames(1001, 44100), 44144);
    EXPECT_EQ(FollowerStepFrames(21, 0), 0);
    ResetFollowerCounter();
    std::vector<uint32_t> got;
    for (int i = 0; i < 6; ++i)
        got.push_back(NextFollowerIntervalMs(21));
    EXPECT_EQ(got, (std::vector<uint32_t>{22, 23, 24, 25, 21, 22}));
}

TEST(TransportFigures, ShuttleSpeeds)
{
    EXPECT_DOUBLE_EQ(ShuttleSpeed(0.0, true), -0.1);
    EXPECT_DOUBLE_EQ(ShuttleSpeed(2.0, true), -2.1);
    EXPECT_DOUBLE_EQ(ShuttleSpeed(1.0, false), 1.1);
}

TEST(TransportFigures, ShuttleCourse)
{
    struct Row
    {
        double speed, limit;
        int64_t span, elapsed, frames;
    };
    // |s| t + (|L| - |s|) t^2 / 2T up to T, then |L| per second.
    const Row rows[] = {
        {-2.1, -7.0, 8000, 1000, 106115},   // 2.1 + 4.9 / 16 = 2.40625 s
        {-2.1, -7.0, 8000, 10000, 2222640}, // (2.1 + 7) x 4 + 7 x 2 = 50.4 s
        {0.1, 7.0, 8000, 8000, 1252440},    // (0.1 + 7) x 4 = 28.4 s
        {-0.1, -7.0, 0, 2000, 617400},      // no ramp: the limit at once
        {-2.1, -7.0, 8000, 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ShuttleDistanceFrames(r.speed, r.limit, r.span, r.elapsed, 44100), r.frames) << r.elapsed;
}

// Rewind from 5 s at -2.1: the first frames heard are those around 5 s and
// the stream walks back, faster than 2.1 and slower than the limit of 7.
TEST(Shuttle, RewindFromFiveSecondsStartsThereAndMovesBack)
{
    const int32_t rate = 44100;
    LSoundSource input(new TestBufferSource(rate, 1, FrameNumbers(10 * rate)));
    LSoundSource shuttle;
    CreateShuttleSource(shuttle, input, ShuttleSpeed(2.0, true), -kShuttleLimit, kShuttleSpanMs, 5 * rate);
    ASSERT_EQ(shuttle->GetStatus(), kStreamOk);
    EXPECT_NEAR(double(shuttle->GetPosition()), 5.0 * rate, 2000.0);
    std::vector<float> out(static_cast<size_t>(rate));
    for (LSoundTime done = 0; done < rate; done += 4410)
        shuttle->Read(out.data() + done, 4410);
    // A grain of rate / 90 frames: the samples stand within two grains of
    // where the shuttle should be.
    const double grain = 2.0 * rate / 90;
    EXPECT_NEAR(out[2000], 5.0 * rate - 2.1 * 2000, 2 * grain);
    EXPECT_LT(out[40000], out[20000]);
    EXPECT_LT(out[20000], out[2000]);
    const double walked = 5.0 * rate - double(shuttle->GetPosition());
    EXPECT_GT(walked, 2.1 * rate - 2 * grain);
    EXPECT_LT(walked, 7.0 * rate);

    // Fast forward from 1 s goes the other way.
    LSoundSource forward;
    CreateShuttleSource(forward, input, ShuttleSpeed(0.0, false), kShuttleLimit, kShuttleSpanMs, rate);
    forward->Read(out.data(), 4410);
    EXPECT_GT(forward->GetPosition(), rate);
    EXPECT_NEAR(out[2000], rate + 0.1 * 2000, 2 * grain);
}
