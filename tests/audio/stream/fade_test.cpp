/*
 * Feeds constant ones through FadeEffect, so that each output sample is the gain itself and can be
 * compared with the curve formula directly. Faded sets the curve and points, creates the stream
 * and reads it in blocks. The tests cover the points, the four curve shapes, seeking, and inputs
 * that bypass the fade or fail.
 */
#include "audio/stream/fade.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

LSoundSource Ones(LSoundTime frames, uint8_t channels = 1)
{
    return LSoundSource(new TestBufferSource(44100, channels, std::vector<float>(frames * channels, 1.0f)));
}

// The default block of 37 frames doesn't divide 100, so reads cross the points (frames 74 to 110
// are one block) and a gain that restarted with each block would show.
std::vector<float> Faded(uint32_t curve, const LFadePointList& points, LSoundTime frames,
                         LSoundTime block = 37)
{
    FadeEffect fade;
    fade.curve = curve;
    fade.points = points;
    LSoundSource out;
    fade.CreateStream(out, Ones(frames));
    return ReadAll(*out, frames, block);
}

TEST(FadeCurves, LinearSegmentsSplitAtEveryPoint)
{
    // Two points at 100: the later one starts the next segment.
    auto g = Faded(kFadeLinear, {{0, 0.0f}, {100, 1.0f}, {100, 0.5f}, {200, 1.0f}}, 300);
    EXPECT_FLOAT_EQ(g[0], 0.0f);
    EXPECT_NEAR(g[99], 0.99f, 1e-5);
    EXPECT_FLOAT_EQ(g[100], 0.5f);
    // Halfway through the second segment: 0.5 + 0.5 x (1.0 - 0.5) = 0.75.
    EXPECT_NEAR(g[150], 0.75f, 1e-5);
    EXPECT_FLOAT_EQ(g[250], 1.0f);
}

TEST(FadeCurves, ImplicitStartAndUnityAfterLastPoint)
{
    // Before the first point the curve starts from (0, 1.0); after the last
    // point frames pass at 1.0, not at the last gain.
    auto g = Faded(kFadeLinear, {{100, 0.0f}, {200, 0.25f}}, 300);
    EXPECT_FLOAT_EQ(g[0], 1.0f);
    EXPECT_NEAR(g[50], 0.5f, 1e-5);
    EXPECT_NEAR(g[150], 0.125f, 1e-5);
    // The frame of the last point is already past the fade, so it gets 1.0 and not the point's
    // 0.25.
    EXPECT_FLOAT_EQ(g[200], 1.0f);
    EXPECT_FLOAT_EQ(g[299], 1.0f);
}

TEST(FadeCurves, CurveShapesOfAFadeInAndOut)
{
    const double e4 = std::exp(-4.0);
    struct Case
    {
        // With s running from 0 to 1, the exponential fade in is e^(-4(1-s)) and its fade out
        // e^(-4s); the logarithmic ones are 1 - e^(-4s) and 1 - e^(-4(1-s)). At frame 99 s is
        // 0.99, which gives e^-3.96 and 1 - e^-0.04.
        uint32_t curve;
        float in_start, in_mid, out_mid, out_end_minus;
    };
    // Fade in (0,0)->(100,1) and fade out (0,1)->(100,0); s = 0.5 in the middle.
    const Case cases[] = {
        {kFadeLinear, 0.0f, 0.5f, 0.5f, 0.01f},
        {kFadeExponential, float(e4), float(std::exp(-2.0)), float(std::exp(-2.0)), float(std::exp(-3.96))},
        {kFadeLogarithmic, 0.0f, float(1 - std::exp(-2.0)), float(1 - std::exp(-2.0)),
         float(1 - std::exp(-0.04))},
        {kFadeSinusoidal, 0.0f, float(std::sin(M_PI / 4)), float(std::sin(M_PI / 4)),
         float(std::sin(M_PI / 200))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        auto in = Faded(c.curve, {{0, 0.0f}, {100, 1.0f}}, 120);
        auto out = Faded(c.curve, {{0, 1.0f}, {100, 0.0f}}, 120);
        EXPECT_NEAR(in[0], c.in_start, 1e-5);
        EXPECT_NEAR(in[50], c.in_mid, 1e-5);
        EXPECT_NEAR(out[50], c.out_mid, 1e-5);
        EXPECT_NEAR(out[99], c.out_end_minus, 1e-5);
        EXPECT_FLOAT_EQ(in[100], 1.0f);
    }
    // The exponential pair misses one end by delta x e^-4.
    auto exp_in = Faded(kFadeExponential, {{0, 0.0f}, {100, 1.0f}}, 100);
    // The first frame is about 0.018 instead of 0, and the logarithmic fade out below starts at
    // about 0.982 instead of 1.
    EXPECT_NEAR(exp_in[0], e4, 1e-6);
    auto log_out = Faded(kFadeLogarithmic, {{0, 1.0f}, {100, 0.0f}}, 100);
    EXPECT_NEAR(log_out[0], 1.0 - e4, 1e-6);
}

TEST(FadeCurves, AllChannelsShareTheGainAndSeekNeedsNoState)
{
    FadeEffect fade;
    fade.points = {{0, 0.0f}, {100, 1.0f}};
    LSoundSource out;
    fade.CreateStream(out, Ones(200, 2));
    out->Seek(40);
    // Two frames of two interleaved channels.
    float frame[4];
    out->Read(frame, 2);
    EXPECT_NEAR(frame[0], 0.4f, 1e-5);
    EXPECT_FLOAT_EQ(frame[0], frame[1]);
    EXPECT_NEAR(frame[2], 0.41f, 1e-5);
    EXPECT_FLOAT_EQ(frame[2], frame[3]);
}

TEST(FadeCurves, EmptyListAndUnknownCurvePassTheInput)
{
    auto g = Faded(kFadeSinusoidal, {}, 50);
    for (float v : g)
        EXPECT_FLOAT_EQ(v, 1.0f);
    FadeEffect fade;
    // With this curve value CreateStream hands back the input object itself, although there are
    // points to apply.
    fade.curve = 4;
    fade.points = {{0, 0.0f}, {10, 1.0f}};
    LSoundSource in = Ones(10);
    LSoundSource out;
    fade.CreateStream(out, in);
    EXPECT_EQ(out.Get(), in.Get());
}

TEST(FadeCurves, MissingInputGivesStatus)
{
    FadeEffect fade;
    LSoundSource out;
    // An empty input still yields an output object, which carries the failure in its status.
    fade.CreateStream(out, LSoundSource());
    EXPECT_NE(out->GetStatus(), kStreamOk);
}

} // namespace
