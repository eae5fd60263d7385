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

TEST_F(Crossfade, LayoutFromTheUnits)
{
    // 5 pixels a unit across, 10 down: strip 0.8 + 1.25 units high, frame
    // 1.5 units in at the sides and 0.6 down, the wave 0.6 units inside it.
    EXPECT_EQ(out.stripRect, (LViewBox{0, 129, 336, 150}));
    EXPECT_EQ(out.frameRect, (LViewBox{15, 6, 321, 129}));
    EXPECT_EQ(out.waveRect, (LViewBox{18, 12, 318, 123}));
    EXPECT_FALSE(out.layoutDirty);

    // New bounds are laid out again at the next paint, not drawn in the old rectangles.
    viewtest::SetBoundsOf(&out, 0, 0, 236, 150);
    viewtest::Bitmap bitmap(336, 150);
    out.Paint(bitmap.ctx);
    EXPECT_EQ(out.waveRect, (LViewBox{18, 12, 218, 123}));
}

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

// ---- mouse and hints ----

// The worked crossfade painted once so the handles have their places: on the
// fade-out view the fade start at x 118 (rows 12 and 123), its end at (198,
// 67.5), the gap handle at (138, 98.25); x = 18 + (t - 48000) / 50.
class CrossfadeMouse : public Crossfade
{
protected:
    void SetUp() override
    {
        Crossfade::SetUp();
        out.Paint(bitmap.ctx);
        in.Paint(bitmap.ctx);
        root.commands.clear();
    }
    void Send(KRFadeOutClipView& v, uint32_t code, int32_t x, int32_t y)
    {
        LTypedValue m = LTypedValue::Point(code, x, y);
        EXPECT_EQ(v.OnInput(m), viewmsg::kHandled);
    }
    std::vector<uint64_t> Codes() const
    {
        std::vector<uint64_t> codes;
        for (const auto& c : root.commands)
            codes.push_back(c.second);
        return codes;
    }
    viewtest::Bitmap bitmap{336, 150};
};

TEST_F(CrossfadeMouse, HoverFindsThePartsInOrderWithTheirHints)
{
    struct
    {
        int32_t x, y;
        uint32_t part;
        const char* hint;
    } rows[] = {
        {118, 12, kPartStartPoint, "Fade-Out Start (drag to adjust position)"},
        {125, 120, kPartStartPoint, "Fade-Out Start (drag to adjust position)"}, // grown by 2 units
        {198, 67, kPartEndPoint, "Fade-Out End (drag to adjust position)"},
        {138, 98, kPartGapPoint, "Gap (adjust where Fade-In clip starts to mix)"},
        {160, 60, kPartOverlap, "Fade-In clip is mixed on this area"},
        {160, 45, kPartRamp, "Audio is Fading-Out"},
        {250, 60, kPartWave, "Move the points to adjust settings"},
        {5, 5, kPartNothing, "Move the points to adjust settings"},
    };
    for (const auto& r : rows) {
        Send(out, viewmsg::kMouseMove, r.x, r.y);
        EXPECT_EQ(out.hoverPart, r.part) << r.x << "," << r.y;
        EXPECT_STREQ(out.hintText, r.hint) << r.x << "," << r.y;
    }
    EXPECT_TRUE(root.commands.empty());
    // Over the wave the strip tells the time under the pointer.
    Send(out, viewmsg::kMouseMove, 138, 40);
    EXPECT_STREQ(out.cursorText, "0:00:54.000");
    Send(out, viewmsg::kMouseMove, 5, 5);
    EXPECT_STREQ(out.cursorText, "");

    // The fade-in view: its start point is on the centre line at 138, its
    // end points at x 218.
    struct
    {
        int32_t x, y;
        uint32_t part;
        const char* hint;
    } inRows[] = {
        {138, 67, kPartStartPoint, "Fade-In Start (drag to adjust position)"},
        {218, 12, kPartEndPoint, "Fade-In End (drag to adjust position)"},
        {138, 98, kPartRamp, "Audio is Fading-In"}, // no gap point here
        {150, 30, kPartRamp, "Audio is Fading-In"}, // the ramp whatever the height
        {250, 30, kPartWave, "Move the points to adjust settings"},
    };
    for (const auto& r : inRows) {
        Send(in, viewmsg::kMouseMove, r.x, r.y);
        EXPECT_EQ(in.hoverPart, r.part) << r.x << "," << r.y;
        EXPECT_STREQ(in.hintText, r.hint) << r.x << "," << r.y;
    }
}

TEST_F(CrossfadeMouse, EveryHintTextOfBothViews)
{
    struct
    {
        bool fadeIn;
        uint32_t part;
        bool pressed, edited;
        const char* hint;
    } rows[] = {
        {false, 0, false, false, "Fade-Out Start (drag to adjust position)"},
        {false, 0, true, false, "Adjusting position of Fade-Out Start"},
        {false, 1, false, false, "Fade-Out End (drag to adjust position)"},
        {false, 1, true, false, "Adjusting position of Fade-Out End"},
        {false, 2, false, false, "Gap (adjust where Fade-In clip starts to mix)"},
        {false, 2, true, false, "Adjusting Gap length"},
        {false, 4, false, false, "Fade-In clip is mixed on this area"},
        {false, 5, false, false, "Audio is Fading-Out"},
        {false, 3, false, true, "Move the points to adjust settings"},
        {false, 6, false, false, "Move the points to adjust settings"},
        {false, 6, true, true, "Hover on wave area for more info"},
        {true, 0, false, false, "Fade-In Start (drag to adjust position)"},
        {true, 0, true, false, "Adjusting position of Fade-In Start"},
        {true, 1, false, false, "Fade-In End (drag to adjust position)"},
        {true, 1, true, false, "Adjusting position of Fade-In End"},
        {true, 4, false, false, "Fade-Out clip is mixed on this area"},
        {true, 5, false, false, "Audio is Fading-In"},
        {true, 3, false, false, "Move the points to adjust settings"},
        {true, 6, false, true, "Hover on wave area for more info"},
    };
    for (const auto& r : rows) {
        KRFadeOutClipView& v = r.fadeIn ? static_cast<KRFadeOutClipView&>(in) : out;
        v.hoverPart = r.part;
        v.pressed = r.pressed;
        v.edited = r.edited;
        v.UpdateHint();
        EXPECT_STREQ(v.hintText, r.hint) << r.fadeIn << " part " << r.part << " pressed " << r.pressed;
    }
    // Pressed on a draggable wave the direction shows; locked it does not.
    for (KRFadeOutClipView* v :
         {static_cast<KRFadeOutClipView*>(&out), static_cast<KRFadeOutClipView*>(&in)}) {
        v->pressed = true;
        v->hoverPart = kPartOverlap;
        v->dragDelta = 1;
        v->UpdateHint();
        EXPECT_STREQ(v->hintText, "Dragging wave to the left");
        v->dragDelta = 0;
        v->UpdateHint();
        EXPECT_STREQ(v->hintText, "Dragging wave to the right");
        v->locked = true;
        v->UpdateHint();
        EXPECT_STRNE(v->hintText, "Dragging wave to the right");
        v->locked = false;
        v->pressed = false;
    }
}

TEST_F(CrossfadeMouse, CursorsOnlyWhenAPaintControlHostsTheTree)
{
    using Kind = platform::Cursor::Kind;
    platform::Cursor::Set(Kind::IBeam);
    Send(out, viewmsg::kMouseMove, 118, 12);
    EXPECT_EQ(platform::Cursor::Current(), Kind::OpenHand);
    Send(out, viewmsg::kLButtonDown, 118, 12);
    EXPECT_EQ(platform::Cursor::Current(), Kind::ClosedHand);
    Send(out, viewmsg::kLButtonUp, 118, 12);
    Send(out, viewmsg::kMouseMove, 250, 60);
    EXPECT_EQ(platform::Cursor::Current(), Kind::OpenHand); // the wave can be dragged
    out.SetLocked(true);
    Send(out, viewmsg::kMouseMove, 250, 60);
    EXPECT_EQ(platform::Cursor::Current(), Kind::Arrow);
    out.SetLocked(false);
    Send(out, viewmsg::kMouseMove, 138, 98);
    EXPECT_EQ(platform::Cursor::Current(), Kind::OpenHand);
    Send(out, viewmsg::kMouseMove, 5, 5);
    EXPECT_EQ(platform::Cursor::Current(), Kind::Arrow);

    root.answersHost = false;
    platform::Cursor::Set(Kind::IBeam);
    Send(out, viewmsg::kMouseMove, 118, 12);
    EXPECT_EQ(out.hoverPart, kPartStartPoint);
    EXPECT_EQ(platform::Cursor::Current(), Kind::IBeam);
}

TEST_F(CrossfadeMouse, PointDragsReportWhileDraggingAndOnRelease)
{
    Send(out, viewmsg::kLButtonDown, 118, 12);
    Send(out, viewmsg::kMouseMove, 158, 12);
    EXPECT_EQ(out.fadeStart, 55000);
    EXPECT_STREQ(out.hintText, "Adjusting position of Fade-Out Start");
    Send(out, viewmsg::kMouseMove, 158, 13); // same time: nothing to report
    Send(out, viewmsg::kLButtonUp, 158, 13);
    EXPECT_EQ(Codes(), (std::vector<uint64_t>{0, 500}));
    EXPECT_EQ(root.commands[0].first, 11);
    EXPECT_FALSE(out.pressed);

    // The pointer leaves the view during a gap drag: the leave releases.
    root.commands.clear();
    Send(out, viewmsg::kLButtonDown, 138, 98);
    Send(out, viewmsg::kMouseMove, 148, 98);
    EXPECT_EQ(out.mixPoint, 54500);
    EXPECT_STREQ(out.hintText, "Adjusting Gap length");
    Send(out, viewmsg::kMouseLeft, 400, 98);
    EXPECT_EQ(Codes(), (std::vector<uint64_t>{0, 500}));
    EXPECT_FALSE(out.pressed);
    EXPECT_STREQ(out.cursorText, "");

    // A release after hovering the wave reports nothing.
    root.commands.clear();
    Send(out, viewmsg::kLButtonDown, 5, 5);
    Send(out, viewmsg::kLButtonUp, 5, 5);
    EXPECT_TRUE(root.commands.empty());

    LTypedValue key(viewmsg::kKeyDown, 0, 0);
    EXPECT_EQ(out.OnInput(key), viewmsg::kNotHandled);
}

TEST_F(CrossfadeMouse, WaveDragSlidesTheClipUnderTheFadeWithinTheEnds)
{
    Send(out, viewmsg::kLButtonDown, 250, 60);
    EXPECT_EQ(out.hoverPart, kPartWave);
    Send(out, viewmsg::kMouseMove, 245, 60); // under 10 pixels
    EXPECT_EQ(out.viewStart, 48000);
    EXPECT_TRUE(root.commands.empty());

    struct
    {
        int32_t x;
        int64_t viewStart, fadeStart, fadeEnd, padAfter;
        size_t notifications;
    } steps[] = {
        {230, 49000, 54000, 58000, 4000, 1}, // 20 pixels left: 1000 ms later in the clip
        {229, 49000, 54000, 58000, 4000, 1}, // 1 pixel from the last step
        {200, 50500, 55500, 59500, 5500, 2},
        {150, 51000, 56000, 60000, 6000, 3}, // cut where the fade meets the clip end
        {100, 51000, 56000, 60000, 6000, 3}, // refused from there on
    };
    for (const auto& s : steps) {
        Send(out, viewmsg::kMouseMove, s.x, 60);
        EXPECT_EQ(out.viewStart, s.viewStart) << s.x;
        EXPECT_EQ(out.viewEnd, 60000) << s.x;
        EXPECT_EQ(out.padAfter, s.padAfter) << s.x;
        EXPECT_EQ(out.viewSpan, 15000) << s.x;
        EXPECT_EQ(out.fadeStart, s.fadeStart) << s.x;
        EXPECT_EQ(out.fadeEnd, s.fadeEnd) << s.x;
        EXPECT_EQ(out.mixPoint, s.fadeStart + 1000) << s.x;
        EXPECT_EQ(out.otherClipEnd, s.fadeStart + 31000) << s.x;
        EXPECT_EQ(root.commands.size(), s.notifications) << s.x;
        if (s.x == 229) {
            EXPECT_STREQ(out.hintText, "Dragging wave to the left");
            EXPECT_STREQ(out.cursorText, "0:00:49.000 - 0:01:00.000");
        }
    }
    Send(out, viewmsg::kLButtonUp, 100, 60);
    EXPECT_EQ(Codes(), (std::vector<uint64_t>{0, 0, 0}));

    // Pointer moving right: earlier in the clip.
    SetUp();
    Send(out, viewmsg::kLButtonDown, 250, 60);
    Send(out, viewmsg::kMouseMove, 270, 60);
    EXPECT_EQ(out.viewStart, 47000);
    EXPECT_EQ(out.fadeStart, 52000);
    Send(out, viewmsg::kMouseMove, 271, 60);
    EXPECT_STREQ(out.hintText, "Dragging wave to the right");
}

TEST_F(CrossfadeMouse, FadeOutViewCannotMoveBeforeTheClipStart)
{
    LCutListAudio clip;
    MakeSilentClip(&clip, 44100, 20000);
    KRFadeOutClipView v(&root, 30, {0, 0, 336, 150});
    v.ComputeLayout();
    v.SetClip(&clip);
    v.SetFade(2000, 3000, 2500, 10000, 3000); // shows 0..8500
    v.SetViewRange(0, 0);
    Send(v, viewmsg::kLButtonDown, 300, 60);
    ASSERT_EQ(v.hoverPart, kPartWave);
    Send(v, viewmsg::kMouseMove, 320, 60); // right: earlier, but the range starts at 0
    EXPECT_EQ(v.viewStart, 0);
    EXPECT_EQ(v.fadeStart, 2000);
    EXPECT_TRUE(root.commands.empty());
    Send(v, viewmsg::kMouseMove, 280, 60); // 20 pixels left of the press
    EXPECT_EQ(v.viewStart, 566);
    EXPECT_EQ(v.fadeStart, 2566);
    EXPECT_EQ(Codes(), (std::vector<uint64_t>{0}));
}

TEST_F(CrossfadeMouse, FadeInWaveDragStopsAtTheClipStartAndEnd)
{
    // The fade-in view shows its clip from 0 after 4000 ms of padding.
    Send(in, viewmsg::kLButtonDown, 250, 30);
    ASSERT_EQ(in.hoverPart, kPartWave);
    EXPECT_EQ(in.dragMargin, 11000 - 2000);
    struct
    {
        int32_t x;
        int64_t fadeStart, viewStart, padBefore, viewEnd;
        size_t notifications;
    } steps[] = {
        {270, 1000, 0, 5000, 10000, 1},    // right: 1000 ms earlier, more padding before
        {300, 0, 0, 6000, 9000, 2},        // 1500 asked, cut at the clip's start
        {330, 0, 0, 6000, 9000, 2},        // refused at the start
        {270, 1500, 1500, 6000, 10500, 3}, // 30 pixels left of the last applied step
    };
    for (const auto& s : steps) {
        Send(in, viewmsg::kMouseMove, s.x, 30);
        EXPECT_EQ(in.fadeStart, s.fadeStart) << s.x;
        EXPECT_EQ(in.viewStart, s.viewStart) << s.x;
        EXPECT_EQ(in.padBefore, s.padBefore) << s.x;
        EXPECT_EQ(in.viewEnd, s.viewEnd) << s.x;
        EXPECT_EQ(root.commands.size(), s.notifications) << s.x;
    }
    // The fade keeps its place on the screen.
    EXPECT_FLOAT_EQ(in.TimeToX(in.fadeStart), 138);
    // Later is refused once the range reaches the clip's end.
    in.viewEnd = in.clipLength;
    in.dragDelta = 500;
    EXPECT_FALSE(in.ScrollByDrag());
}

TEST_F(CrossfadeMouse, LockedViewReportsClicksOnTheWaveAndKeepsItsPointsDraggable)
{
    out.SetLocked(true);
    EXPECT_EQ(out.playCursor, 0);
    in.SetPlayCursor(100);
    in.SetLocked(true);
    EXPECT_EQ(in.playCursor, -1);

    Send(out, viewmsg::kLButtonDown, 250, 60);
    EXPECT_FLOAT_EQ(out.clickX, 250);
    Send(out, viewmsg::kMouseMove, 200, 60);
    Send(out, viewmsg::kLButtonUp, 200, 60);
    EXPECT_EQ(out.viewStart, 48000);
    EXPECT_EQ(Codes(), (std::vector<uint64_t>{501}));

    Send(out, viewmsg::kLButtonDown, 118, 12);
    Send(out, viewmsg::kMouseMove, 158, 12);
    Send(out, viewmsg::kLButtonUp, 158, 12);
    EXPECT_EQ(out.fadeStart, 55000);
    EXPECT_EQ(Codes(), (std::vector<uint64_t>{501, 0, 500}));
}

TEST_F(CrossfadeMouse, PlayCursorInvalidatesBetweenTheOldAndTheNewLine)
{
    auto frames = [](int64_t ms) { return CrossfadeMsToFrames(ms, 44100); };
    struct
    {
        int64_t p;
        bool invalidates;
        LViewBox box;
    } rows[] = {
        {frames(54000), true, {137, 12, 139, 123}}, // the first position: its own line
        {frames(57000), true, {137, 12, 199, 123}},
        {frames(57000), false, {}},
        {-1, true, {197, 12, 199, 123}},          // cleared: the old line's place
        {frames(40000), true, {18, 12, 19, 123}}, // before the range: at the wave's edge
    };
    for (const auto& r : rows) {
        root.invalidated.clear();
        out.SetPlayCursor(r.p);
        EXPECT_EQ(out.playCursor, r.p);
        ASSERT_EQ(root.invalidated.size(), r.invalidates ? 1u : 0u) << r.p;
        if (r.invalidates) {
            EXPECT_EQ(root.invalidated[0], r.box)
                << r.p << ": " << root.invalidated[0].x1 << ".." << root.invalidated[0].x2;
        }
    }
}

} // namespace
