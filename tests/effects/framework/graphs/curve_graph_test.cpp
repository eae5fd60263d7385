// The curve graph without a display: hit tests, insertion, removal and the
// clamps of dragging on a point record, the messages the owner hears through
// its window event handler, and the graphs painted into cairo image surfaces
// and read back at pixels computed from the points.

#include "effects/framework/graphs/curve_graph.h"

#include "core/threads/task_context.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/framework/graphs/curve_points_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The tests call a graph's mouse handlers and paint routine directly, so no event queue or paint
// pass of the window takes part. Open ties four things together: a point record owned by the test,
// the graph that edits it through a pointer, the window that hosts the graph, and a listener
// registered on that window. Results are then read from three places: the record, the listener's
// messages and the pixels of a surface. Because the graph keeps only a pointer, a test can swap in
// another record between two paints. Graph, registration and window have to go in that order
// before the next Open.
constexpr int kId = 4100;

using curvetest::Curve;
using curvetest::kH;
using curvetest::kW;
using curvetest::Listener;
using curvetest::PointsOf;
using curvetest::Pt;

using fwtest::Surface;
using Rgb = std::array<int, 3>;

class CurveGraph : public ToolkitUi
{
protected:
    // G picks the graph class. The fixture owns the graph through the base type, and the typed
    // pointer returned is for members that only the derived class has, such as SetSound. The
    // default size equals that of the records Curve makes, so record, view and surface share one
    // coordinate range.
    template <class G = KRCurveGraph> G* Open(KRCurvePoints* points, int w = kW, int h = kH)
    {
        auto* g = new G(points);
        graph.reset(g);
        win.Open({100, 100, 400, 300});
        RegisterWindowEventHandler(&win, &listener);
        AddPaintControlHost(&win, kId);
        graph->Create(&win, kId);
        EXPECT_TRUE(graph->view);
        // The offset of 10, 10 never enters the tests' coordinates: the handlers are given
        // positions relative to the graph, so a press at (100, 50) meets the point stored as (100,
        // 50).
        win.PlaceSubview(graph->view.get(), 10, 10, w, h);
        graph->UpdateSizeFromView();
        graph->OnSize();
        return g;
    }
    // Both guards are needed: tests that open a graph per case close graph and window themselves,
    // so either may already be gone here.
    void TearDown() override
    {
        // The variant is set through a free function and not on the graph, so a value left by one
        // test would reach the next one in the process.
        SetCurveShapeVariantForTesting(-1);
        if (graph)
            graph->Detach();
        graph.reset();
        if (win.IsAlive()) {
            UnregisterWindowEventHandler(&win);
            win.DestroyWindow();
        }
        ToolkitUi::TearDown();
    }
    // Stands in for the view's paint pass. The surface's canvas is already flipped to top-down,
    // and handing its matrix over as the base transform makes graph row y the row that At(x, y)
    // reads.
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
    std::unique_ptr<KRCurveGraph> graph;
};

// A hit needs a squared distance below 36. The lowest index wins even over a nearer point: (105,
// 50) is 5 pixels from point 1 and 1 pixel from point 2, and still gives 1.
TEST_F(CurveGraph, HitTestIsWithinSixPixelsAndTheLowestIndexWins)
{
    KRCurvePoints c = Curve({{0, 50}, {100, 50}, {104, 50}, {200, 50}});
    Open(&c);
    struct Case
    {
        int x, y;
        int64_t hit;
    } cases[] = {
        {100, 50, 1},  {105, 50, 1}, // 5 px: both 1 and 2 are near, 1 is lower
        {106, 50, 2},                // 6 px from 1 is no hit; 2 px from 2
        {110, 50, -1},               // exactly 6 from 104: 36 is not below 36
        {100, 44, -1}, {103, 54, 1}, // 9 + 16 = 25
        {5, 54, -1},   {4, 54, 0},   // 25 + 16 = 41; 16 + 16 = 32
        {196, 50, 3},
    };
    for (const Case& k : cases)
        EXPECT_EQ(graph->HitTest(k.x, k.y), k.hit) << k.x << "," << k.y;
}

// A press that hits no point inserts one, selects it and starts a drag, so the same press can go
// on to move it. A press on a point leaves the point where it is: (102, 47) is 4 + 9 = 13 from
// (100, 50), and the record stays unchanged.
TEST_F(CurveGraph, ClicksInsertBeforeTheFirstPointToTheRightAndOnlyUpToSixtyThree)
{
    struct Case
    {
        const char* what;
        std::vector<Pt> before;
        Pt click;
        std::vector<Pt> after;
        uint64_t selected;
        bool dragging;
    } cases[] = {
        {"between", {{0, 50}, {200, 50}}, {80, 20}, {{0, 50}, {80, 20}, {200, 50}}, 1, true},
        {"order kept",
         {{0, 50}, {50, 50}, {150, 50}, {200, 50}},
         {120, 90},
         {{0, 50}, {50, 50}, {120, 90}, {150, 50}, {200, 50}},
         2,
         true},
        {"on a point selects it",
         {{0, 50}, {100, 50}, {200, 50}},
         {102, 47},
         {{0, 50}, {100, 50}, {200, 50}},
         1,
         true},
        {"clamped to the graph", {{0, 50}, {200, 50}}, {80, 250}, {{0, 50}, {80, 100}, {200, 50}}, 1, true},
    };
    for (const Case& k : cases) {
        KRCurvePoints c = Curve(k.before);
        Open(&c);
        graph->OnLButtonDown(k.click.x, k.click.y);
        EXPECT_EQ(PointsOf(c), k.after) << k.what;
        EXPECT_EQ(graph->selected, k.selected) << k.what;
        EXPECT_EQ(graph->dragging, k.dragging) << k.what;
        graph->OnLButtonUp(k.click.x, k.click.y);
        EXPECT_FALSE(graph->dragging);
        // The record lives for one pass of the loop and the graph points into it, so the graph
        // goes first, then the window, which the next Open opens again.
        graph->Detach();
        graph.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
    }

    // 62 points take one more; 63 take none and start no drag.
    std::vector<Pt> many;
    // The points lie at x = 0, 3, ... 183, all at y = 10. The clicks at y = 80 and 90 are far from
    // each of them, so they ask for an insertion and never select.
    for (int i = 0; i < 62; ++i)
        many.push_back({i * 3, 10});
    KRCurvePoints c = Curve(many);
    Open(&c);
    graph->OnLButtonDown(190, 80);
    graph->OnLButtonUp(190, 80);
    ASSERT_EQ(c.count, 63u);
    EXPECT_EQ(PointsOf(c).back(), (Pt{190, 80})) << "to the right of the last: appended";
    graph->OnLButtonDown(150, 90);
    EXPECT_EQ(c.count, 63u);
    EXPECT_FALSE(graph->dragging);
    graph->OnLButtonUp(150, 90);
}

TEST_F(CurveGraph, DraggingKeepsPointsBetweenTheirNeighboursAndPinsTheEnds)
{
    KRCurvePoints c = Curve({{10, 50}, {100, 50}, {190, 50}});
    Open(&c);
    // The margin narrows the reachable area to x 10..190 and y 10..90. That is why a drag to y =
    // 95 ends at 90, and why the move to (300, -5) is reported as (190, 10).
    graph->margin = 10;
    struct Case
    {
        const char* what;
        Pt down, move;
        std::vector<Pt> after;
    } cases[] = {
        {"middle free", {100, 50}, {120, 30}, {{10, 50}, {120, 30}, {190, 50}}},
        {"middle stops at the right neighbour", {120, 30}, {199, 60}, {{10, 50}, {190, 60}, {190, 50}}},
        {"middle stops at the left neighbour", {190, 60}, {0, 60}, {{10, 50}, {10, 60}, {190, 50}}},
        {"first only vertically", {10, 52}, {80, 20}, {{10, 20}, {10, 60}, {190, 50}}},
        {"last only vertically, within the margin", {190, 50}, {150, 95}, {{10, 20}, {10, 60}, {190, 90}}},
    };
    for (const Case& k : cases) {
        listener.messages.clear();
        graph->OnLButtonDown(k.down.x, k.down.y);
        ASSERT_TRUE(graph->dragging) << k.what;
        graph->OnMouseMove(k.move.x, k.move.y);
        graph->OnLButtonUp(k.move.x, k.move.y);
        EXPECT_EQ(PointsOf(c), k.after) << k.what;
        // One move and one release; the press itself sends nothing.
        ASSERT_EQ(listener.messages.size(), 2u) << k.what;
        EXPECT_EQ(listener.messages[0].id, kCurveMoveMessage);
        EXPECT_EQ(listener.messages[0].p1, c.points[graph->selected].x) << k.what;
        EXPECT_EQ(listener.messages[0].p2, c.points[graph->selected].y) << k.what;
        EXPECT_EQ(listener.messages[1].id, kCurveReleaseMessage);
        // The release carries the pointer's own x, not the clamped one: in the second case it
        // reports 199 while the point rests at 190. The move message above carries the stored
        // position.
        EXPECT_EQ(listener.messages[1].p1, k.move.x);
    }
    // Moving without a drag reports the clamped position and the hover.
    listener.messages.clear();
    graph->OnMouseMove(300, -5);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].p1, 190);
    EXPECT_EQ(listener.messages[0].p2, 10);
    EXPECT_FALSE(graph->hovering);
    graph->OnMouseMove(11, 61);
    EXPECT_TRUE(graph->hovering);
}

TEST_F(CurveGraph, RightClickRemovesOnlyInnerPoints)
{
    struct Case
    {
        const char* what;
        Pt click;
        std::vector<Pt> after;
    } cases[] = {
        {"inner point", {100, 50}, {{0, 50}, {150, 20}, {200, 50}}},
        {"first point stays", {0, 50}, {{0, 50}, {100, 50}, {150, 20}, {200, 50}}},
        {"last point stays", {198, 52}, {{0, 50}, {100, 50}, {150, 20}, {200, 50}}},
        {"away from every point", {50, 90}, {{0, 50}, {100, 50}, {150, 20}, {200, 50}}},
    };
    for (const Case& k : cases) {
        KRCurvePoints c = Curve({{0, 50}, {100, 50}, {150, 20}, {200, 50}});
        Open(&c);
        graph->OnRButtonDown(k.click.x, k.click.y);
        graph->OnRButtonUp(k.click.x, k.click.y);
        EXPECT_EQ(PointsOf(c), k.after) << k.what;
        // The release message comes once per click, whether or not a point was removed. The
        // listener outlives each case's window, so its messages are cleared at the end of the pass
        // to keep this count at 1.
        EXPECT_EQ(listener.Count(kCurveReleaseMessage), 1) << k.what;
        graph->Detach();
        graph.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
        listener.messages.clear();
    }
}

TEST_F(CurveGraph, ShapeFunctionsRunFromPointToPoint)
{
    for (int32_t shape : {kCurveLogarithmic, kCurveExponential, kCurveSinusoidal}) {
        for (auto [y1, y2] : {std::pair{10.0, 90.0}, std::pair{90.0, 10.0}}) {
            // The ends are only approached, hence the tolerance of 2% of the height, 1.6 for a
            // span of 80. With 1/e of the span left after a quarter, as below, about e^-4 is left
            // at the end: 1.47 of 80.
            EXPECT_NEAR(CurveShapeY(shape, 0, 0, y1, 100, y2), y1, std::abs(y2 - y1) * 0.02) << shape;
            EXPECT_NEAR(CurveShapeY(shape, 100, 0, y1, 100, y2), y2, std::abs(y2 - y1) * 0.02) << shape;
        }
    }
    // Figures from the formulas: exponential rising at a quarter, sine at a half.
    EXPECT_NEAR(CurveShapeY(kCurveExponential, 25, 0, 10, 100, 90), 90 - 80 * std::exp(-1.0), 1e-9);
    EXPECT_NEAR(CurveShapeY(kCurveSinusoidal, 50, 0, 10, 100, 90), 90 - 80 * std::sin(M_PI / 4), 1e-9);
    // The logarithmic curve is the exponential one turned about (50, 50): its value at 75 is 100
    // less the exponential value at 25, so 100 - 60.57 = 39.43.
    EXPECT_NEAR(CurveShapeY(kCurveLogarithmic, 75, 0, 10, 100, 90), 100 - (90 - 80 * std::exp(-1.0)), 1e-9);
}

TEST_F(CurveGraph, PaintsTheGradientTheCurveAndTheHandles)
{
    KRCurvePoints c = Curve({{0, 80}, {100, 20}, {150, 20}, {190, 80}});
    Open(&c);
    Surface s(kW, kH);
    Paint(s);
    const Rgb line{156, 156, 255}, white{255, 255, 255};
    // The flat stretch from (100, 20) to (150, 20), two pixels wide.
    EXPECT_EQ(s.At(125, 19), line);
    // A line two pixels wide centred on y = 20 covers rows 19 and 20.
    EXPECT_EQ(s.At(125, 20), line);
    // The handles: 6 x 6 squares centred on the points; the last is at the edge.
    EXPECT_EQ(s.At(100, 20), white);
    // The first row and column of the square around (100, 20), which starts 3 pixels before the
    // centre.
    EXPECT_EQ(s.At(97, 17), white);
    EXPECT_EQ(s.At(149, 22), white);
    // Painting writes to the record: the last point was given x = 190 and is stored at 200
    // afterwards. Its handle therefore starts at (197, 77).
    EXPECT_EQ(c.points[3].x, kW) << "the last point is painted at the right margin";
    EXPECT_EQ(s.At(197, 77), white);
    // The gradient: the top colour at the top, the bottom colour at the bottom.
    const Rgb top = s.At(30, 0), bottom = s.At(30, kH - 1);
    EXPECT_NEAR(top[0], 40, 1);
    EXPECT_NEAR(top[2], 47, 1);
    EXPECT_NEAR(bottom[0], 45, 1);
    EXPECT_NEAR(bottom[2], 55, 1);
    // A y near the top is held 2 pixels inside.
    KRCurvePoints high = Curve({{0, 0}, {200, 0}});
    graph->points = &high;
    Surface t(kW, kH);
    Paint(t);
    EXPECT_EQ(t.At(60, 2), line);
    EXPECT_EQ(t.At(60, 1), line);
    EXPECT_NE(t.At(60, 4), line);
}

TEST_F(CurveGraph, DisabledGraphsAreGreyAndOddCountsPaintOnlyTheBackground)
{
    KRCurvePoints c = Curve({{0, 50}, {200, 50}});
    Open(&c);
    graph->view->SetEnabled(false);
    Surface s(kW, kH);
    Paint(s);
    EXPECT_EQ(s.At(30, 10), (Rgb{100, 100, 100}));
    EXPECT_EQ(s.At(30, 50), (Rgb{156, 156, 255})) << "the curve still shows";
    // The disabled background has a blue of 100, which would fail the limit of 60 used below.
    graph->view->SetEnabled(true);

    for (uint64_t count : {1u, 65u}) {
        KRCurvePoints odd = Curve({{0, 50}, {200, 50}});
        odd.count = count;
        for (uint64_t i = 0; i < count; ++i)
            odd.points[i] = {uint16_t(i * 3), 50};
        graph->points = &odd;
        Surface t(kW, kH);
        Paint(t);
        // Blue separates the two: about 47 to 55 in the gradient, 255 in the line. Column 1 would
        // lie under the handle of a lone point at x = 0.
        for (int x : {1, 30, 100})
            EXPECT_LT(t.At(x, 50)[2], 60) << "count " << count << " at " << x;
    }
}

TEST_F(CurveGraph, ShapesNeedTheVariantAndDashesLeaveGaps)
{
    KRCurvePoints c = Curve({{0, 90}, {200, 10}});
    Open(&c);
    // The row of column 100 nearest the line colour.
    auto lineRow = [](Surface& s) {
        int best = -1, bestBlue = 0;
        for (int y = 0; y < kH; ++y)
            if (int blue = s.At(100, y)[2]; blue > bestBlue) {
                bestBlue = blue;
                best = y;
            }
        return best;
    };
    // The sinusoidal segment at x = 100: y = y1 + dy sin(pi/4) (a falling curve).
    const double sineY = 90 - 80 * std::sin(M_PI / 4), straightY = 50;
    graph->shape = kCurveSinusoidal;
    SetCurveShapeVariantForTesting(1);
    Surface on(kW, kH);
    Paint(on);
    EXPECT_NEAR(lineRow(on), sineY, 1.5);
    // The shape is still sinusoidal here; with the variant at 0 the graph draws a straight segment
    // all the same.
    SetCurveShapeVariantForTesting(0);
    Surface off(kW, kH);
    Paint(off);
    EXPECT_NEAR(lineRow(off), straightY, 1.5);
    const Rgb line{156, 156, 255};
    KRCurvePoints flat = Curve({{0, 50}, {200, 50}});
    graph->points = &flat;
    graph->shape = kCurveStraight;
    graph->dashed = true;
    Surface dashed(kW, kH);
    Paint(dashed);
    int on3 = 0, gaps = 0;
    // Columns 10 to 189 avoid the handles and hold 36 whole periods of 5 pixels: 108 on and 72
    // off.
    for (int x = 10; x < 190; ++x)
        (dashed.At(x, 50) == line ? on3 : gaps)++;
    // 3 on, 2 off: three fifths of the run.
    EXPECT_NEAR(double(on3) / (on3 + gaps), 0.6, 0.05);
}

TEST_F(CurveGraph, SoundGraphsDrawTheWaveformAndTheirOverlays)
{
    // At y = 90 the curve stays clear of the grid rows and of the waveform pixel read below.
    KRCurvePoints c = Curve({{0, 90}, {200, 90}});
    auto* g = Open<KREnvelopeGraph>(&c);
    // The null sound: no waveform, no grid.
    Surface none(kW, kH);
    Paint(none);
    EXPECT_NE(none.At(100, 25), (Rgb{125, 160, 170}));

    // A full-scale square wave: every column's peak is half the height.
    std::vector<float> loud(2000);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = i % 2 ? -1.0f : 1.0f;
    LSoundSource sound(new TestBufferSource(44100, 1, loud, 1.0f));
    g->SetSound(sound);
    LNullTaskContext task;
    g->GeneratePreview(sound, &task);
    ASSERT_EQ(g->ColumnsDone(), kW);
    Surface s(kW, kH);
    Paint(s);
    // The grid lines at 25, 50, 75 in the grid colour; the waveform elsewhere.
    EXPECT_EQ(s.At(150, 25), (Rgb{125, 160, 170}));
    EXPECT_EQ(s.At(150, 75), (Rgb{125, 160, 170}));
    EXPECT_EQ(s.At(150, 40), (Rgb{g->waveColour.Red8(), g->waveColour.Green8(), g->waveColour.Blue8()}));
    // The curve is drawn over the waveform, as the grid lines are.
    EXPECT_EQ(s.At(150, 89), (Rgb{156, 156, 255}));
}

// GridLabel is reached through a derived class. No window is needed to ask for a label.
struct Labels : KRRatioGraph
{
    using KRRatioGraph::KRRatioGraph;
    const char* Label(int i) const { return GridLabel(i); }
};
struct EnvelopeLabels : KREnvelopeGraph
{
    using KREnvelopeGraph::KREnvelopeGraph;
    const char* Label(int i) const { return GridLabel(i); }
};

TEST_F(CurveGraph, PanLabelsShowOverTheWaveformAndRatioLinesHaveTheirOwnLabels)
{
    KRCurvePoints none;
    EXPECT_STREQ(Labels(&none).Label(2), "75%");
    EXPECT_STREQ(EnvelopeLabels(&none).Label(2), "50%");
    EXPECT_STREQ(Labels(&none).Label(0), "150%");

    KRCurvePoints c = Curve({{0, 90}, {200, 90}});
    auto* g = Open<KRPanGraph>(&c);
    ASSERT_TRUE(g->labelFont.font) << "made when bound";
    // Silence still completes a preview, but has no peaks that could count as bright pixels.
    std::vector<float> quiet(2000, 0.0f);
    LSoundSource sound(new TestBufferSource(44100, 1, quiet, 1.0f));
    g->SetSound(sound);
    LNullTaskContext task;
    g->GeneratePreview(sound, &task);
    Surface s(kW, kH);
    Paint(s);
    // Counts pixels with all three channels above 120, with x1 and y1 excluded. The gradient stays
    // far below that, while the grid colour 125, 160, 170 would count, so the zero for rows 30 to
    // 59 also rules out a grid line at 50.
    auto brightIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb p = s.At(x, y);
                n += p[0] > 120 && p[1] > 120 && p[2] > 120;
            }
        return n;
    };
    EXPECT_GT(brightIn(kW / 2 - 50, 5, kW / 2 + 50, 20), 5) << "Full Left at the top";
    EXPECT_GT(brightIn(kW / 2 - 50, kH - 20, kW / 2 + 50, kH - 5), 5) << "Full Right at the bottom";
    EXPECT_EQ(brightIn(0, 30, kW, 60), 0) << "nothing between";
    EXPECT_EQ(brightIn(0, 5, kW / 2 - 55, 20), 0) << "the labels are centred";
}

} // namespace
