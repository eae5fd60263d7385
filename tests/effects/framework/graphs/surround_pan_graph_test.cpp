// The surround pan envelope graph without a display: its sizes from the
// character width, the segment hit test, which curve a gesture takes, the
// cursor line and the messages the owner hears, and the picture painted into
// a cairo image surface.

#include "effects/framework/graphs/surround_pan_graph.h"

#include "core/threads/task_context.h"
#include "platform/graphics/canvas.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/framework/graphs/curve_points_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Exercises SurroundPanEnvelopeGraph, which edits two curves and a vertical cursor line over a
// sound's preview. The hit test and the resizing are checked directly, without a window. The
// fixture's Open builds window, host, graph and view in that order and then empties the listener,
// so a test can compare the whole list of messages its gestures cause. A press picks the active
// curve by the hit test, the first curve before the second, and that choice outlasts the release
// and decides which curve later moves and secondary presses work on.
constexpr int kId = 4200;

using curvetest::Curve;
using curvetest::kH;
using curvetest::kW;
using curvetest::Listener;
using curvetest::Message;
using curvetest::PointsOf;
using curvetest::Pt;
using fwtest::Surface;
using Rgb = std::array<int, 3>;

// These differ from one another and from the handle colour set in the painting test, so a matching
// pixel tells which part was drawn.
const Rgb kFirst{255, 255, 128}, kSecond{128, 255, 128}, kCursor{128, 0, 0}, kBlack{0, 0, 0};

class SurroundPanGraph : public ToolkitUi
{
protected:
    // The character width is set first because the graph derives its sizes from it. The fixture
    // keeps ownership of the graph, and the returned pointer is good until Close. Both curves must
    // live until then too, as the graph works on them in place.
    SurroundPanEnvelopeGraph* Open(KRCurvePoints* first, KRCurvePoints* second, float charWidth = 8)
    {
        win.charWidthPixels = charWidth;
        win.Open({100, 100, 400, 300});
        RegisterWindowEventHandler(&win, &listener);
        AddPaintControlHost(&win, kId);
        graph = std::make_unique<SurroundPanEnvelopeGraph>(first, second);
        graph->Create(&win, kId);
        // An ASSERT cannot be used in a function that returns a value, so a missing view is
        // reported here without stopping the test.
        EXPECT_TRUE(graph->view);
        win.PlaceSubview(graph->view.get(), 10, 10, kW, kH);
        graph->UpdateSizeFromView();
        graph->OnSize();
        listener.messages.clear();
        return graph.get();
    }
    // Kept apart from TearDown so that one test can open several graphs in turn. A second call
    // finds no graph and no living window and does nothing.
    void Close()
    {
        if (graph)
            graph->Detach();
        graph.reset();
        if (win.IsAlive()) {
            UnregisterWindowEventHandler(&win);
            win.DestroyWindow();
        }
    }
    void TearDown() override
    {
        Close();
        ToolkitUi::TearDown();
    }
    bool Captured()
    {
        // The capture is shared by the whole process, so the test is whether its holder is this
        // graph's own handler. A graph must be open.
        return LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture() == &graph->mouseHandler;
    }
    void Paint(Surface& s)
    {
        LPaintContext c;
        c.canvas = s.canvas.get();
        c.baseTransform = s.canvas->GetCTM();
        c.area = {0, 0, double(s.w), double(s.h)};
        graph->Paint(c);
    }

    RecordingWindow win;
    Listener listener;
    std::unique_ptr<SurroundPanEnvelopeGraph> graph;
};

// The reach is the hit size halved in integers, 11 / 2 = 5, and a distance equal to it still hits.
// It also extends the segment past both of its ends.
TEST(SurroundPanSegments, HitWithinHalfTheHitSize)
{
    struct Case
    {
        const char* what;
        int x, y;
        bool hit;
    } flat[] = {
        {"on", 50, 50, true},
        {"5 below", 50, 55, true},
        {"6 below", 50, 56, false},
        {"5 above", 50, 45, true},
        {"left end +5", -5, 50, true},
        {"left end +6", -6, 50, false},
        {"right end +5", 105, 52, true},
        {"right end +6", 106, 50, false},
    };
    for (const Case& c : flat)
        EXPECT_EQ(SurroundPanEnvelopeGraph::HitsSegment(c.x, c.y, 0, 50, 100, 50, 11), c.hit) << c.what;
    // A slope of 1: the distance counts vertically.
    Case slanted[] = {{"5 below", 50, 55, true}, {"6 below", 50, 56, false}, {"4 right", 54, 50, true}};
    // The point (50, 56) is 6 below the line but only about 4.2 from it at a right angle, so its
    // miss shows that the distance is not the perpendicular one.
    for (const Case& c : slanted)
        EXPECT_EQ(SurroundPanEnvelopeGraph::HitsSegment(c.x, c.y, 0, 0, 100, 100, 11), c.hit) << c.what;
    // A vertical segment hits anywhere in its widened box, corners too.
    Case vertical[] = {{"corner", 35, 5, true},
                       {"corner out", 36, 5, false},
                       {"below", 25, 95, true},
                       {"below out", 25, 96, false},
                       {"middle", 26, 50, true}};
    // The box around x = 30, y = 10 to 90 widens to x = 25 to 35 and y = 5 to 95, edges included.
    for (const Case& c : vertical)
        EXPECT_EQ(SurroundPanEnvelopeGraph::HitsSegment(c.x, c.y, 30, 10, 30, 90, 11), c.hit) << c.what;
    // k = 10 gives t = 5 as well; k = 9 gives 4.
    EXPECT_TRUE(SurroundPanEnvelopeGraph::HitsSegment(50, 55, 0, 50, 100, 50, 10));
    EXPECT_FALSE(SurroundPanEnvelopeGraph::HitsSegment(50, 55, 0, 50, 100, 50, 9));
}

TEST_F(SurroundPanGraph, SizesComeFromTheCharacterWidth)
{
    struct Case
    {
        float charWidth;
        int k, inset;
    } cases[] = {{8, 11, 3}, {16, 21, 5}, {6, 8, 2}, {7.5f, 10, 2}};
    // The expected sizes fit four thirds and one third of the character width, rounded: a width of
    // 8 gives 10.67, so 11, and 2.67, so 3. For 7.5 the inset would be 2.5 and comes out as 2.
    for (const Case& c : cases) {
        KRCurvePoints a = Curve({{0, 50}, {200, 50}}), b = Curve({{0, 80}, {200, 80}});
        SurroundPanEnvelopeGraph* g = Open(&a, &b, c.charWidth);
        EXPECT_EQ(g->HitSize(), c.k) << c.charWidth;
        EXPECT_EQ(g->CursorInset(), c.inset) << c.charWidth;
        EXPECT_EQ(g->cursorX, c.inset) << c.charWidth;
        EXPECT_EQ(g->activeCurve, nullptr);
        // The curves end with this pass of the loop, so the graph pointing at them has to go
        // first.
        Close();
    }
}

TEST(SurroundPanResize, BothCurvesScaleInFloatAndEndAtTheNewWidth)
{
    struct Case
    {
        const char* what;
        uint16_t fromW, fromH; // the curves' box before
        int w, h;
        std::vector<KRCurvePoint> before, after;
    } cases[] = {
        // trunc(x / 300 x 450), trunc(y / 100 x 70); the last x becomes 450.
        {"scaled", 300, 100, 450, 70, {{0, 50}, {100, 33}, {299, 99}}, {{0, 35}, {150, 23}, {450, 69}}},
        {"shrunk", 400, 200, 100, 50, {{0, 0}, {399, 200}}, {{0, 0}, {100, 50}}},
        // A box of 0 counts as 1.
        {"no box yet", 0, 0, 10, 10, {{0, 1}, {1, 0}}, {{0, 10}, {10, 0}}},
    };
    // In the first case x = 299 scales to 448.5, yet the last point is put at 450 so that the
    // curve still spans the full width. For its middle point, 100 x 1.5 = 150 and 33 x 0.7 = 23.1,
    // cut to 23.
    for (const Case& c : cases) {
        KRCurvePoints first, second;
        for (KRCurvePoints* curve : {&first, &second}) {
            curve->count = c.before.size();
            std::copy(c.before.begin(), c.before.end(), curve->points);
            curve->width = c.fromW;
            curve->height = c.fromH;
        }
        // The points copied above stay in the array, but with a count of 0 they are not part of
        // the curve.
        second.count = 0; // an empty curve takes the box and keeps no points
        KRSurroundEnvelopeEditor editor(&first, &second);
        editor.ResizeCurves(c.w, c.h);
        ASSERT_EQ(first.count, c.after.size()) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(first.points[i].x, c.after[i].x) << c.what << " " << i;
            EXPECT_EQ(first.points[i].y, c.after[i].y) << c.what << " " << i;
        }
        EXPECT_EQ(first.width, c.w) << c.what;
        EXPECT_EQ(first.height, c.h) << c.what;
        EXPECT_EQ(second.count, 0u) << c.what;
        EXPECT_EQ(second.width, c.w) << c.what;
        EXPECT_EQ(second.height, c.h) << c.what;
    }
}

TEST_F(SurroundPanGraph, PressOnEmptySpaceMovesTheCursorHeldInside)
{
    KRCurvePoints a = Curve({{0, 20}, {200, 20}}), b = Curve({{0, 80}, {200, 80}});
    SurroundPanEnvelopeGraph* g = Open(&a, &b);
    struct Case
    {
        int x;
        int cursor;
    } cases[] = {{120, 120}, {1, 3}, {199, 197}, {60, 60}};
    // The cursor stays 3 pixels, its inset at this character width, away from either side: x = 1
    // gives 3 and x = 199 gives 200 - 3 = 197. It starts at 3, so beginning with 120 makes every
    // case a real move. Row 50 is 30 from both curves, far beyond the reach of 5.
    for (const Case& c : cases) {
        listener.messages.clear();
        g->OnLButtonDown(c.x, 50);
        EXPECT_EQ(g->cursorX, c.cursor) << c.x;
        // The mouse is captured even though no curve was hit, because the press also starts a
        // cursor drag.
        EXPECT_TRUE(Captured());
        g->OnLButtonUp(c.x, 50);
        EXPECT_FALSE(Captured()) << "released with no curve hit";
        // The cursor's message only; a release with no curve ever hit sends nothing.
        EXPECT_EQ(listener.messages, (std::vector<Message>{{72, c.cursor, 0}})) << c.x;
    }
    EXPECT_EQ(PointsOf(a), (std::vector<Pt>{{0, 20}, {200, 20}}));
    EXPECT_EQ(PointsOf(b), (std::vector<Pt>{{0, 80}, {200, 80}}));
    EXPECT_EQ(g->activeCurve, nullptr);
}

TEST_F(SurroundPanGraph, PressOnACurveNearTheCursorInsertsAndDragsBoth)
{
    KRCurvePoints a = Curve({{0, 20}, {200, 20}}), b = Curve({{0, 80}, {200, 80}});
    SurroundPanEnvelopeGraph* g = Open(&a, &b);
    g->OnLButtonDown(100, 60); // empty: the cursor goes to 100
    g->OnLButtonUp(100, 60);
    listener.messages.clear();

    // One press starts two drags. Row 84 is within 5 of the curve at 80, and the new point takes
    // the pointer's own position rather than the curve's height there.
    g->OnLButtonDown(103, 84); // second curve, 3 from the cursor line
    EXPECT_EQ(g->activeCurve, &b);
    EXPECT_EQ(PointsOf(b), (std::vector<Pt>{{0, 80}, {103, 84}, {200, 80}}));
    EXPECT_EQ(PointsOf(a), (std::vector<Pt>{{0, 20}, {200, 20}}));
    EXPECT_TRUE(g->cursorDragging);
    EXPECT_EQ(g->cursorX, 100) << "a press on the line does not move it";
    EXPECT_EQ(listener.messages, (std::vector<Message>{{74, 0, 0}}));

    listener.messages.clear();
    g->OnMouseMove(110, 70);
    EXPECT_EQ(PointsOf(b)[1], (Pt{110, 70}));
    // The cursor goes to the pointer's x; the 3 pixels between them at the press are not kept.
    EXPECT_EQ(g->cursorX, 110);
    // The base's 67, then 74 with the cursor's old place, then the cursor's 72.
    EXPECT_EQ(listener.messages, (std::vector<Message>{{67, 110, 70}, {74, 100, 0}, {72, 110, 0}}));

    listener.messages.clear();
    // The release must end both drags and free the capture, and it sends one message with the
    // pointer's position.
    g->OnLButtonUp(110, 70);
    EXPECT_FALSE(g->cursorDragging);
    EXPECT_FALSE(g->dragging);
    EXPECT_FALSE(Captured());
    EXPECT_EQ(listener.messages, (std::vector<Message>{{102, 110, 70}}));

    // Later moves work the active curve's hover: 67, nothing moves.
    listener.messages.clear();
    g->OnMouseMove(150, 30);
    EXPECT_EQ(listener.messages, (std::vector<Message>{{67, 150, 30}}));
    EXPECT_EQ(g->cursorX, 110);
}

TEST_F(SurroundPanGraph, OverlappingCurvesGiveTheFirst)
{
    KRCurvePoints a = Curve({{0, 50}, {200, 50}}), b = Curve({{0, 52}, {200, 52}});
    SurroundPanEnvelopeGraph* g = Open(&a, &b);
    // Row 51 is 1 from either curve, so only their order decides.
    g->OnLButtonDown(150, 51);
    EXPECT_EQ(g->activeCurve, &a);
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(b.count, 2u);
    g->OnLButtonUp(150, 51);
    // Below the first curve's reach only the second is hit.
    g->OnLButtonDown(60, 57);
    EXPECT_EQ(g->activeCurve, &b);
    EXPECT_EQ(b.count, 3u);
    g->OnLButtonUp(60, 57);
}

TEST_F(SurroundPanGraph, SecondaryPressDeletesOnTheActiveCurveOnly)
{
    KRCurvePoints a = Curve({{0, 20}, {100, 20}, {200, 20}}), b = Curve({{0, 80}, {100, 80}, {200, 80}});
    SurroundPanEnvelopeGraph* g = Open(&a, &b);
    // Nothing active and nothing hit: nothing happens.
    g->OnRButtonDown(100, 50);
    g->OnRButtonUp(100, 50);
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(b.count, 3u);
    EXPECT_FALSE(Captured());

    // The pointer is one pixel off the middle point in each direction, which is close enough to
    // select the curve and delete the point within the same press.
    g->OnRButtonDown(101, 81);
    EXPECT_EQ(g->activeCurve, &b);
    EXPECT_EQ(PointsOf(b), (std::vector<Pt>{{0, 80}, {200, 80}}));
    EXPECT_EQ(a.count, 3u);
    g->OnRButtonUp(101, 81);
    EXPECT_EQ(listener.messages, (std::vector<Message>{{74, 0, 0}, {102, 101, 81}}));

    // On empty space the active curve stays; the first curve's point near
    // the pointer is not its business. The ends are never deleted.
    listener.messages.clear();
    g->OnRButtonDown(100, 50);
    EXPECT_EQ(g->activeCurve, &b);
    EXPECT_EQ(a.count, 3u);
    // Hits the last point of the active curve, whose count must stay at 2.
    g->OnRButtonDown(200, 80);
    EXPECT_EQ(b.count, 2u);
    // A hit on the other curve makes that one active and deletes its point at once, with no
    // separate press to switch.
    g->OnRButtonDown(100, 21);
    EXPECT_EQ(g->activeCurve, &a);
    EXPECT_EQ(PointsOf(a), (std::vector<Pt>{{0, 20}, {200, 20}}));
}

TEST_F(SurroundPanGraph, PaintsCurvesCentreAndCursorOverTheSound)
{
    KRCurvePoints a = Curve({{0, 30}, {200, 30}}), b = Curve({{0, 70}, {100, 70}, {200, 70}});
    SurroundPanEnvelopeGraph* g = Open(&a, &b);
    g->handleColour = LRGBColor::FromBytes(10, 20, 30);

    // This picture is used twice: it shows that nothing is drawn over the background without a
    // sound, and it supplies the background for the comparisons below.
    Surface none(kW, kH);
    Paint(none);
    for (const Rgb& colour : {kFirst, kSecond, kCursor, Rgb{10, 20, 30}})
        EXPECT_EQ(none.Count(colour), 0) << "only the background without a sound";

    std::vector<float> quiet(2000, 0.0f);
    LSoundSource sound(new TestBufferSource(44100, 1, quiet, 1.0f));
    g->SetSound(sound);
    LNullTaskContext task;
    g->GeneratePreview(sound, &task);
    // Row 50 misses both curves, so the press moves the cursor and adds no point that would bring
    // another marker.
    g->OnLButtonDown(150, 50); // the cursor line to 150
    g->OnLButtonUp(150, 50);
    Surface s(kW, kH);
    Paint(s);
    // Antialiased one-pixel lines on whole rows cover the rows either side
    // by half: background + (colour - background) / 2.
    auto halfOver = [&](int x, int y, Rgb colour) {
        const Rgb bg = none.At(x, y), got = s.At(x, y);
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[size_t(i)] - (bg[size_t(i)] + (colour[size_t(i)] - bg[size_t(i)]) / 2)) > 3)
                return false;
        return true;
    };
    // Column 60 is clear of the markers, which cover columns 0 to 5, 95 to 105 and 195 onward, and
    // of the cursor at 150.
    for (int y : {29, 30})
        EXPECT_TRUE(halfOver(60, y, kFirst)) << y;
    for (int y : {69, 70})
        EXPECT_TRUE(halfOver(60, y, kSecond)) << y;
    EXPECT_EQ(s.At(60, 28), none.At(60, 28));
    EXPECT_EQ(s.At(60, 50), kBlack) << "centre line at H1 / 2";
    // Full colour beside the centre line and at both ends shows that the cursor runs over the
    // whole height.
    for (int y : {0, 10, 49, 51, 99})
        EXPECT_EQ(s.At(150, y), kCursor) << y;
    // Markers of side 11 with their corner 5 up and left of each point.
    EXPECT_EQ(s.At(100 - 5, 70 - 5), (Rgb{10, 20, 30}));
    EXPECT_EQ(s.At(100 + 5, 70 + 5), (Rgb{10, 20, 30}));
    EXPECT_NE(s.At(100 + 6, 70 + 6), (Rgb{10, 20, 30}));
    EXPECT_EQ(s.At(0, 30), (Rgb{10, 20, 30}));
    // The last point is at x = 200, one past the surface, so only the left columns 195 to 199 of
    // its marker can be seen.
    EXPECT_EQ(s.At(195, 65), (Rgb{10, 20, 30})) << "the last point's marker";
}

} // namespace
