// The preview loop: region and seam figures, seeks that map into one pass,
// every pass after the first blended from the audio after its end into its
// start whatever the read size, and the sink that only counts.

#include "audio/stream/frame_counting_sink.h"
#include "audio/stream/loop_crossfade.h"

#include "test_sources.h"

#include <gtest/gtest.h>

namespace {

constexpr double kScale = 1.0 / 1048576.0;

std::vector<float> Ramp(LSoundTime frames, int channels)
{
    std::vector<float> v(size_t(frames * channels));
    for (LSoundTime i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = float(double(i) * kScale * (c + 1));
    return v;
}

TEST(LoopCrossfadeStream, RegionFigures)
{
    struct Case
    {
        int32_t rate;
        LSoundTime centre, shortest;
        LSoundTime length, start, crossfade, end;
    } cases[] = {
        {44100, 100000, 0, 4410, 97795, 2205, 100000},
        {44100, 1000, 0, 4410, 0, 2205, 2205}, // near the start: S is 0
        {48000, 100000, 10000, 10000, 95000, 2400, 102600},
        {8000, 50, 0, 800, 0, 400, 400},
    };
    for (const Case& c : cases) {
        auto* in = new TestBufferSource(c.rate, 1, std::vector<float>(10, 0.0f));
        LoopCrossfadeStream s(LSoundSource(in), c.centre, c.shortest);
        EXPECT_EQ(s.RegionLength(), c.length) << c.centre;
        EXPECT_EQ(s.Start(), c.start) << c.centre;
        EXPECT_EQ(s.Crossfade(), c.crossfade) << c.centre;
        EXPECT_EQ(s.End(), c.end) << c.centre;
        EXPECT_EQ(in->position, c.start) << c.centre; // sought to S when built
    }
}

TEST(LoopCrossfadeStream, SeeksMapIntoOnePass)
{
    auto* in = new TestBufferSource(44100, 1, std::vector<float>(10, 0.0f));
    LoopCrossfadeStream s(LSoundSource(in), 100000, 0);
    const LSoundTime S = 97795, E = 100000, Q = E - S;
    struct Case
    {
        LSoundTime to, lands;
    } cases[] = {
        {S - 1, E - 1}, {E + 1, S + 1}, {S - Q - 1, E - 1}, {E + Q + 1, S + 1}, {S, S}, {S + 7, S + 7}, {0, E - 97795 % Q},
    };
    for (const Case& c : cases) {
        s.Seek(c.to);
        EXPECT_EQ(in->position, c.lands) << c.to;
    }
}

// What three passes sound like: the first plain from S to E, each later one
// with its first X frames blended from the frames after E into those after S.
std::vector<double> ThreePasses(LSoundTime S, LSoundTime E, LSoundTime X, int channels)
{
    std::vector<double> v;
    for (int pass = 0; pass < 3; ++pass)
        for (LSoundTime d = 0; d < E - S; ++d)
            for (int c = 0; c < channels; ++c) {
                const double start = double(S + d) * kScale * (c + 1);
                if (pass == 0 || d >= X) {
                    v.push_back(start);
                } else {
                    const double w = double(d) / double(X);
                    v.push_back(double(E + d) * kScale * (c + 1) * (1 - w) + start * w);
                }
            }
    return v;
}

TEST(LoopCrossfadeStream, LaterPassesBlendTheSeamWhateverTheReadSize)
{
    // L 8820 frames around 100000: S 95590, X 2205, E 102205.
    const LSoundTime S = 95590, X = 2205, E = 102205;
    const std::vector<double> expect = ThreePasses(S, E, X, 2);
    for (LSoundTime piece : {LSoundTime(100), LSoundTime(8192), LSoundTime(1)}) {
        LoopCrossfadeStream s(LSoundSource(new TestBufferSource(44100, 2, Ramp(120000, 2))), 100000, 8820);
        ASSERT_EQ(s.End(), E);
        const LSoundTime frames = 3 * (E - S);
        std::vector<float> y(size_t(2 * frames));
        for (LSoundTime at = 0; at < frames; at += piece)
            s.Read(y.data() + 2 * at, std::min(piece, frames - at));
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], expect[i], 1e-5) << "piece " << piece << " sample " << i;
    }
}

TEST(FrameCountingSink, CountsAndKeepsNothing)
{
    FrameCountingSink sink(44100, 2);
    const std::vector<float> frames(2000, 0.5f);
    sink.Write(frames.data(), 1000);
    EXPECT_EQ(sink.GetFramesWritten(), 1000);
    sink.Write(frames.data(), 250);
    EXPECT_EQ(sink.GetFramesWritten(), 1250);
    sink.Truncate(10); // nothing was kept to cut
    EXPECT_EQ(sink.GetFramesWritten(), 1250);
    EXPECT_FALSE(sink.HasFailed());
    EXPECT_EQ(sink.GetChannels(), 2);
}

} // namespace
