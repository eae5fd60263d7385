/*
 * Checks panning along a list of timed points by feeding in stereo sound made only of ones, so
 * that each output sample is itself the gain applied. Every test goes through one helper that
 * builds a fresh stream, seeks and reads a single block, so no state carries over between checks.
 */
#include "audio/stream/stereo_pan.h"

#include "test_sources.h"

#include <gtest/gtest.h>

namespace {

std::vector<float> Ones(LSoundTime frames)
{
    return std::vector<float>(static_cast<size_t>(frames) * 2, 1.0f);
}

PositionValue Point(int64_t position, int pan)
{
    // The value keeps the pan as an unsigned byte, so -100 is stored as 156 and the stream has to
    // read it back as signed. Pans outside -128 to 127 would wrap here.
    return PositionValue{position, static_cast<int64_t>(static_cast<uint8_t>(static_cast<int8_t>(pan)))};
}

std::vector<float> PanRead(const std::vector<PositionValue>& points, LSoundTime at, LSoundTime frames,
                           LSoundTime length = 4000)
{
    StereoPanProcess p;
    p.points = points;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 2, Ones(length))));
    out->Seek(at);
    std::vector<float> y(static_cast<size_t>(frames) * 2);
    out->Read(y.data(), frames);
    return y;
}

TEST(StereoPanStream, SweepFromLeftToRight)
{
    const std::vector<PositionValue> pts = {Point(0, -100), Point(1000, 100)};
    std::vector<float> y = PanRead(pts, 0, 1);
    EXPECT_FLOAT_EQ(y[0], 1.0f);
    EXPECT_NEAR(y[1], 0.0f, 1e-7);
    // Halfway the pan is 0, and both gains are the cosine and sine of 45 degrees, which keeps the
    // summed power at 1.
    y = PanRead(pts, 500, 1);
    EXPECT_NEAR(y[0], 0.7071f, 1e-4);
    EXPECT_NEAR(y[1], 0.7071f, 1e-4);
    y = PanRead(pts, 999, 1);
    EXPECT_LT(y[0], 0.002f);
    EXPECT_GT(y[1], 0.9999f);
}

TEST(StereoPanStream, OneSegmentPerCallFromTheBlockStart)
{
    // Read from 0 in one block: the angle advances per frame along one line.
    const std::vector<float> y = PanRead({Point(0, -100), Point(1000, 100)}, 0, 1000);
    // Same gains as when seeking straight to frame 500, so the block size does not affect the
    // curve.
    EXPECT_NEAR(y[500 * 2], 0.7071f, 1e-4);
    EXPECT_NEAR(y[500 * 2 + 1], 0.7071f, 1e-4);
}

TEST(StereoPanStream, EmptyListAndSinglePointAtZeroPassUnchanged)
{
    // A pan of -100 would silence the right channel if it were applied, so the unchanged ones show
    // that a lone point at 0 is ignored.
    for (const auto& pts : {std::vector<PositionValue>{}, std::vector<PositionValue>{Point(0, -100)}}) {
        const std::vector<float> y = PanRead(pts, 123, 500);
        EXPECT_EQ(y, std::vector<float>(1000, 1.0f));
    }
}

TEST(StereoPanStream, PansBeyondRangeActAsLimits)
{
    // A quarter of the way along, limits applied to the points give a pan of 50. Interpolating
    // from 120 to -128 first would give 58, and the two results would differ.
    const std::vector<float> wide = PanRead({Point(0, 120), Point(1000, -128)}, 250, 1);
    const std::vector<float> edge = PanRead({Point(0, 100), Point(1000, -100)}, 250, 1);
    EXPECT_EQ(wide, edge);
}

TEST(StereoPanStream, LastPanHoldsBeyondTheLastPoint)
{
    const std::vector<float> y = PanRead({Point(0, -100), Point(1000, 100)}, 2500, 100);
    for (size_t i = 0; i < y.size(); i += 2) {
        EXPECT_NEAR(y[i], 0.0f, 1e-6);
        EXPECT_NEAR(y[i + 1], 1.0f, 1e-6);
    }
    // A block that overruns the right point never flips a gain's sign.
    const std::vector<float> over = PanRead({Point(0, -100), Point(1000, 100)}, 900, 1000);
    for (float v : over)
        EXPECT_GE(v, -1e-7f);
}

} // namespace
