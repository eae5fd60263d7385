#include "crossfade_test_helper.h"

#include "platform/ui/cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace crossfadetest;

namespace {

TEST(CrossfadeTimeMapping, ConversionsTruncateTowardZero)
{
    struct Case
    {
        int64_t value;
        int32_t rate;
        int64_t frames; // value as milliseconds
        int64_t ms;     // value as frames
    } cases[] = {
        {1234, 44100, 54419, 27},      // 1234 frames are 27.98 ms
        {54419, 44100, 2399877, 1233}, // 54419 frames give 1233 ms, not 1234
        {-1234, 44100, -54419, -27},   {999, 48000, 47952, 20}, {1234, 0, 0, 0}, {1234, -5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CrossfadeMsToFrames(c.value, c.rate), c.frames) << c.value << " at " << c.rate;
        EXPECT_EQ(CrossfadeFramesToMs(c.value, c.rate), c.ms) << c.value << " at " << c.rate;
    }
}

// A view over 48000..60000 ms with 3000 ms of padding after the clip: 15000
// ms over the 300 pixels from x 18, 50 ms a pixel.
class Mapping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.sampleRate = 1000; // one frame a millisecond
        view.clipLength = 60000;
        view.waveRect = {kWaveLeft, 12, kWaveRight, 123};
        Range(48000, 60000, 0, 3000);
    }
    void Range(int64_t start, int64_t end, int64_t before, int64_t after)
    {
        view.viewStart = start;
        view.viewEnd = end;
        view.padBefore = before;
        view.padAfter = after;
        view.viewLength = end - start;
        view.viewSpan = view.viewLength + before + after;
    }
    Root root;
    KRFadeOutClipView view{&root, 7, {0, 0, 336, 150}};
};

TEST_F(Mapping, TimeAndPixelsBothWays)
{
    struct XCase
    {
        int64_t ms;
        float x;
    } toX[] = {{48000, 18},  {54000, 138}, {48025, 18.5f}, {60000, 258},
               {63000, 318}, {70000, 318}, {40000, 18}};
    for (const XCase& c : toX)
        EXPECT_FLOAT_EQ(view.TimeToX(c.ms), c.x) << c.ms;

    struct FrameCase
    {
        float x;
        int64_t xToFrame, frameAtX, xToTime, clamped;
    } frames[] = {
        {18, 48000, 48000, 48000, 48000},     {138, 54000, 54000, 54000, 54000},
        {138.4f, 54020, 54020, 54020, 54020}, // a part of a pixel rounds to the nearest frame
        {10, 47601, 48000, 48000, 48000},     // left of the wave: not clamped; -399.5 truncates
        {317, 62950, 62950, 62950, 60000},    // in the padding after the clip
        {318, 63000, 60000, 60000, 60000},
    };
    for (const FrameCase& c : frames) {
        EXPECT_EQ(view.XToFrame(c.x), c.xToFrame) << c.x;
        EXPECT_EQ(view.FrameAtX(c.x), c.frameAtX) << c.x;
        EXPECT_EQ(view.XToTime(c.x), c.xToTime) << c.x;
        EXPECT_EQ(view.ClampedTimeAtX(c.x), c.clamped) << c.x;
    }
}

TEST_F(Mapping, PaddingBeforeTheClipAndTheRateWithTruncation)
{
    // The fade-in view's range: 4000 ms of empty time before the clip.
    Range(0, 11000, 4000, 0);
    EXPECT_FLOAT_EQ(view.TimeToX(2000), 138);
    EXPECT_EQ(view.XToFrame(kWaveLeft), -4000);
    EXPECT_EQ(view.XToFrame(138), 2000);
    EXPECT_EQ(view.XToTime(38), -3000);
    EXPECT_EQ(view.ClampedTimeAtX(38), 0);

    // At 44100 Hz the edges go through the truncating conversions.
    view.sampleRate = 44100;
    Range(1234, 16234, 0, 0);
    EXPECT_EQ(view.XToFrame(kWaveLeft), 54419);
    EXPECT_EQ(view.FrameAtX(kWaveLeft), 54419);
    EXPECT_EQ(view.XToTime(kWaveLeft + 0.0001f), 1233); // frame 54419 back: 1233.99 ms truncated
}

TEST_F(Mapping, OnePixelPerFrameOnceTheWaveIsWiderThanItsFrames)
{
    Range(1000, 1100, 0, 0); // 100 frames over 300 pixels
    EXPECT_FLOAT_EQ(view.TimeToX(1050), 68);
    EXPECT_FLOAT_EQ(view.TimeToX(1100), 118);
    EXPECT_EQ(view.XToFrame(68), 1050);
    EXPECT_EQ(view.XToFrame(117), 1099);
    EXPECT_EQ(view.FrameAtX(200), 1182); // past the frames, still one per pixel

    Range(1000, 1000, 0, 0); // nothing to show
    EXPECT_EQ(view.TimeToX(1000), 0);
    EXPECT_EQ(view.XToFrame(100), 1000);
    view.sampleRate = 0;
    Range(1000, 2000, 0, 0);
    EXPECT_EQ(view.XToFrame(100), 0);
}

// ---- view ranges ----

class Crossfade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        outClip.Clear();
        inClip.Clear();
        MakeSilentClip(&outClip, 44100, 60000);
        MakeSilentClip(&inClip, 44100, 32000);
        out.ComputeLayout();
        in.ComputeLayout();
        SetUpWorkedCrossfade(&out, &outClip, &in, &inClip);
    }
    LCutListAudio outClip, inClip;
    Root root;
    KRFadeOutClipView out{&root, 11, {0, 0, 336, 150}};
    KRFadeInClipView in{&root, 12, {0, 0, 336, 150}};
};

struct RangeRow
{
    const char* what;
    int64_t clipLength, fadeStart, fadeLength, gap, otherRemaining, otherLength;
    int64_t viewStart, viewEnd, padAfter, viewSpan;
};

TEST_F(Crossfade, ViewRangesOfTheWorkedCrossfade)
{
    EXPECT_EQ(out.clipLength, 60000);
    EXPECT_EQ(out.mixPoint, 54000);
    EXPECT_EQ(out.otherFadeEnd, 58000);
    EXPECT_EQ(out.otherClipEnd, 84000);
    EXPECT_EQ(out.viewStart, 48000);
    EXPECT_EQ(out.viewEnd, 60000);
    EXPECT_EQ(out.padBefore, 0);
    EXPECT_EQ(out.padAfter, 3000);
    EXPECT_EQ(out.viewSpan, 15000);

    EXPECT_EQ(in.clipLength, 32000);
    EXPECT_EQ(in.mixLeft, -52000);
    EXPECT_EQ(in.otherClipEnd, 5000);
    EXPECT_EQ(in.mixRight, 1000);
    EXPECT_EQ(in.viewStart, 0);
    EXPECT_EQ(in.viewEnd, 11000);
    EXPECT_EQ(in.padBefore, 4000);
    EXPECT_EQ(in.padAfter, 0);
    EXPECT_EQ(in.viewSpan, 15000);

    // The fade-in's start sits under the mix point, 0.4 of the width in.
    const float x = kWaveLeft + 0.4f * (kWaveRight - kWaveLeft);
    EXPECT_FLOAT_EQ(out.TimeToX(out.mixPoint), x);
    EXPECT_FLOAT_EQ(in.TimeToX(in.fadeStart), x);
    EXPECT_EQ(out.GetMixOffset(), 1000);
    EXPECT_EQ(in.GetMixOffset(), 0);
}

TEST_F(Crossfade, MarginsOfShortAndLongClips)
{
    const RangeRow rows[] = {
        // 60 s: a twelfth of the length (5 s) before the fade, at least 3 s after.
        {"long clip", 60000, 53000, 4000, 1000, 30000, 4000, 48000, 60000, 3000, 15000},
        // Under 36 s the margin is 3 s, here cut to the fade's 2 s from the start.
        {"fade near the start", 20000, 2000, 3000, 500, 10000, 3000, 0, 8500, 0, 8500},
        {"short clip", 20000, 10000, 2000, 1000, 20000, 3000, 7000, 17000, 0, 10000},
        // The other clip ends before this fade does: the end is cut to the clip.
        {"other clip ends first", 20000, 15000, 4000, 0, 2000, 1000, 12000, 20000, 0, 8000},
    };
    for (const RangeRow& r : rows) {
        LCutListAudio clip;
        MakeSilentClip(&clip, 44100, r.clipLength);
        KRFadeOutClipView v(&root, 20, {0, 0, 336, 150});
        v.SetClip(&clip);
        v.SetFade(r.fadeStart, r.fadeLength, r.fadeStart + std::min(r.gap, r.fadeLength), r.otherRemaining,
                  r.otherLength);
        v.SetViewRange(0, 0);
        EXPECT_EQ(v.viewStart, r.viewStart) << r.what;
        EXPECT_EQ(v.viewEnd, r.viewEnd) << r.what;
        EXPECT_EQ(v.padAfter, r.padAfter) << r.what;
        EXPECT_EQ(v.viewSpan, r.viewSpan) << r.what;
    }

    // Without a clip the range stays.
    KRFadeOutClipView empty(&root, 21, {0, 0, 336, 150});
    empty.viewStart = 5;
    empty.SetViewRange(0, 0);
    EXPECT_EQ(empty.viewStart, 5);
    KRFadeInClipView emptyIn(&root, 22, {0, 0, 336, 150});
    emptyIn.SetViewRange(1000, 2000);
    EXPECT_EQ(emptyIn.viewSpan, 0);
}

TEST_F(Crossfade, FadeInRangeFollowsTheFadeOutRangeToTheClipEnd)
{
    // The fade-out view scrolled to 60000..75000 in mixed time: past the fading-in clip's end.
    in.SetViewRange(75000, 15000);
    EXPECT_EQ(in.viewStart, 23000);
    EXPECT_EQ(in.padBefore, 0);
    EXPECT_EQ(in.viewEnd, 32000);
    EXPECT_EQ(in.padAfter, 6000);
    EXPECT_EQ(in.viewSpan, 15000);
}

// ---- editing ----

struct EditRow
{
    const char* what;
    int op; // 0 start, 1 end, 2 gap
    float x;
    int64_t fadeStart, fadeEnd, mixPoint;
    size_t notifications;
};

TEST_F(Crossfade, DraggingThePointsOfTheFadeOutView)
{
    // x = 18 + (t - 48000) / 50 over the fade-out view.
    const EditRow rows[] = {
        {"start past the end takes the end along", 0, 218, 58000, 58000, 54000, 1},
        {"start left of the wave goes before the shown range", 0, 10, 47600, 57000, 54000,
         1}, // frame 2099161
        {"start onto itself changes nothing", 0, 118, 53000, 57000, 54000, 0},
        {"end before the mix point moves the gap, then the start", 1, 78, 51000, 51000, 51000, 1},
        {"end after the mix point", 1, 178, 53000, 56000, 54000, 1},
        {"end past the clip end stops there", 1, 318, 53000, 60000, 54000, 1},
        {"gap stops at the fade end", 2, 300, 53000, 57000, 57000, 1},
        {"gap left of the wave takes the range start", 2, 5, 53000, 57000, 48000, 1},
    };
    for (const EditRow& r : rows) {
        SetUp();
        root.commands.clear();
        if (r.op == 0)
            out.DragFadeStart(r.x, true);
        else if (r.op == 1)
            out.DragFadeEnd(r.x, true);
        else
            out.DragGap(r.x, true);
        EXPECT_EQ(out.fadeStart, r.fadeStart) << r.what;
        EXPECT_EQ(out.fadeEnd, r.fadeEnd) << r.what;
        EXPECT_EQ(out.fadeLength, r.fadeEnd - r.fadeStart) << r.what;
        EXPECT_EQ(out.mixPoint, r.mixPoint) << r.what;
        EXPECT_EQ(out.otherFadeEnd, r.mixPoint + 4000) << r.what;
        EXPECT_EQ(out.otherClipEnd, r.mixPoint + 30000) << r.what;
        ASSERT_EQ(root.commands.size(), r.notifications) << r.what;
        if (r.notifications) {
            EXPECT_EQ(root.commands[0], (std::pair<int32_t, uint64_t>{11, 0})) << r.what;
            EXPECT_TRUE(out.edited);
        }
    }
}

TEST_F(Crossfade, MixPointStaysWithinTheFade)
{
    struct
    {
        int64_t set, expected;
    } rows[] = {{-500, 0}, {0, 0}, {55500, 55500}, {57000, 57000}, {59000, 57000}};
    for (const auto& r : rows) {
        out.SetMixPoint(r.set);
        EXPECT_EQ(out.mixPoint, r.expected) << r.set;
        EXPECT_EQ(out.mixLeft, r.expected);
        EXPECT_EQ(out.mixRight, r.expected);
        EXPECT_EQ(out.otherFadeEnd, r.expected + 4000);
    }
    out.SetOtherFade(20000, 2000);
    EXPECT_EQ(out.otherFadeLength, 2000);
    EXPECT_EQ(out.otherFadeEnd, 59000);
    EXPECT_EQ(out.otherRemaining, 20000);
    EXPECT_EQ(out.otherClipEnd, 77000);

    // A fade start moved so that the fade shrinks pulls the mix point in.
    out.SetMixPoint(56000);
    out.SetFadeStart(50000);
    EXPECT_EQ(out.fadeLength, 7000);
    out.SetFadeLength(2000);
    out.SetMixPoint(out.mixPoint);
    EXPECT_EQ(out.mixPoint, 52000);
    out.SetFadeStart(70000); // past the clip
    EXPECT_EQ(out.fadeStart, 60000);
}

TEST_F(Crossfade, FadeInViewEditsItsFadeAndFollowsTheOtherClip)
{
    // x = 18 + (t + 4000) / 50 over the fade-in view.
    root.commands.clear();
    in.DragFadeStart(218, true); // onto the fade end at 6000: the fade shrinks to nothing
    EXPECT_EQ(in.fadeStart, 6000);
    EXPECT_EQ(in.fadeEnd, 6000);
    EXPECT_EQ(in.fadeLength, 0);
    EXPECT_EQ(in.mixLeft, 6000 - 54000);
    EXPECT_EQ(in.otherClipEnd, 57000 - 48000);
    EXPECT_EQ(in.mixRight, 9000 - 4000);
    EXPECT_EQ(root.commands.size(), 1u);

    in.DragFadeEnd(318, true); // 11000, the range end
    EXPECT_EQ(in.fadeEnd, 11000);
    EXPECT_EQ(in.fadeLength, 5000);
    in.DragFadeStart(58, true); // -2000, in the padding: clamped to 0
    EXPECT_EQ(in.fadeStart, 0);
    EXPECT_EQ(in.fadeLength, 11000);

    in.SetMixPoint(55000);
    EXPECT_EQ(in.mixPoint, 55000);
    EXPECT_EQ(in.mixLeft, -55000);
    EXPECT_EQ(in.otherClipEnd, 2000);
    EXPECT_EQ(in.mixRight, -2000);
    in.SetOtherFade(58000, 3000);
    EXPECT_EQ(in.otherRemaining, 58000);
    EXPECT_EQ(in.otherClipEnd, 3000);
    EXPECT_EQ(in.otherFadeLength, 3000);
    EXPECT_EQ(in.mixRight, 0);

    // The fade-in view has no gap to drag.
    const int64_t mix = in.mixPoint;
    in.DragGap(100, true);
    EXPECT_EQ(in.mixPoint, mix);
}

// ---- curves and shapes ----

TEST(CrossfadeCurves, FourCurvesAndTheirEnds)
{
    KRFadeOutShape shape;
    shape.top = 10;
    shape.centre = 60.7f; // H = 50
    const double e4 = std::exp(-4.0);
    struct
    {
        uint32_t type;
        float d, length;
        double expected;
    } rows[] = {
        {kFadeCurveLinear, 25, 100, 12.5},
        {kFadeCurveLinear, 150, 100, 50}, // beyond the ramp: clamped
        {kFadeCurveLinear, -5, 100, 0},
        {kFadeCurveLinear, 0.3f, 0.5f, 0}, // a ramp shorter than a pixel
        {kFadeCurveLogarithmic, 0, 100, 0},
        {kFadeCurveLogarithmic, 50, 100, (1 - std::exp(-2.0)) * 50},
        {kFadeCurveLogarithmic, 100, 100, (1 - e4) * 50}, // about 0.982, not 1
        {kFadeCurveExponential, 0, 100, e4 * 50},
        {kFadeCurveExponential, 50, 100, std::exp(-2.0) * 50},
        {kFadeCurveExponential, 100, 100, 50},
        {kFadeCurveSinusoidal, 50, 100, std::sin(M_PI / 4) * 50},
        {kFadeCurveSinusoidal, 100, 100, 50},
    };
    for (const auto& r : rows) {
        shape.curveType = r.type;
        EXPECT_NEAR(FadeCurveOffset(shape, r.d, r.length), r.expected, 1e-4) << r.type << " at " << r.d;
    }
    shape.curveType = kFadeCurveLogarithmic;
    shape.centre = 1010;
    EXPECT_NEAR(FadeCurveOffset(shape, 100, 100), 1000 * (1 - e4), 1e-3);
    EXPECT_LT(FadeCurveOffset(shape, 100, 100), 982);
}

TEST(CrossfadeShapes, MirrorShapesHitTests)
{
    // Fade-out: full level from 10 to 50, ramp to the centre at 90.
    KRFadeOutShape out;
    out.x0 = 10;
    out.x1 = 50;
    out.top = 0;
    out.bottom = 100;
    out.centre = 50;
    out.SetRampEnd(90);
    // Fade-in: ramp from the centre at 10 up to 50, full level to 90.
    KRFadeInShape in;
    in.x0 = 50;
    in.x1 = 90;
    in.top = 0;
    in.bottom = 100;
    in.centre = 50;
    in.SetRampEnd(10);

    struct
    {
        float x;
        bool outSpan, outRamp, inSpan, inRamp;
        float outUpper, outLower, inUpper, inLower;
    } columns[] = {
        {9, false, false, false, false, 0, 100, 50, 50},  {10, true, false, true, true, 0, 100, 50, 51},
        {30, true, false, true, true, 0, 100, 25, 76},    {50, true, true, true, true, 0, 101, 0, 101},
        {70, true, true, true, false, 25, 76, 0, 100},    {90, true, true, true, false, 50, 50, 0, 100},
        {91, false, false, false, false, 50, 50, 0, 100},
    };
    for (const auto& c : columns) {
        EXPECT_EQ(out.InSpan(c.x), c.outSpan) << c.x;
        EXPECT_EQ(out.InRamp(c.x), c.outRamp) << c.x;
        EXPECT_EQ(in.InSpan(c.x), c.inSpan) << c.x;
        EXPECT_EQ(in.InRamp(c.x), c.inRamp) << c.x;
        EXPECT_FLOAT_EQ(out.UpperEdgeAt(c.x), c.outUpper) << c.x;
        EXPECT_FLOAT_EQ(out.LowerEdgeAt(c.x), c.outLower) << c.x;
        EXPECT_FLOAT_EQ(in.UpperEdgeAt(c.x), c.inUpper) << c.x;
        EXPECT_FLOAT_EQ(in.LowerEdgeAt(c.x), c.inLower) << c.x;
    }

    struct
    {
        float x, y;
        bool out, in;
    } points[] = {
        {30, 5, true, false},  // full level of the fade-out, above the fade-in's ramp
        {30, 30, true, true},  // inside both
        {70, 20, false, true}, // above the fade-out's ramp
        {70, 76, true, true},  // its lower edge
        {70, 77, false, true}, {30, 101, false, false}, {95, 50, false, false}, {5, 50, false, false},
    };
    for (const auto& p : points) {
        EXPECT_EQ(out.HitTest(p.x, p.y), p.out) << p.x << "," << p.y;
        EXPECT_EQ(in.HitTest(p.x, p.y), p.in) << p.x << "," << p.y;
    }

    // The ramp end never crosses the full-level end; the geometry mirrors.
    out.SetRampEnd(40);
    EXPECT_EQ(out.x4, 50);
    in.SetRampEnd(60);
    EXPECT_EQ(in.x4, 50);
    float g[6];
    in.GetGeometry(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
    EXPECT_EQ(g[0], 90);
    EXPECT_EQ(g[1], 50);
    EXPECT_EQ(g[2], 50);
    out.GetGeometry(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
    EXPECT_EQ(g[0], 10);
    EXPECT_EQ(g[1], 50);
}

} // namespace
