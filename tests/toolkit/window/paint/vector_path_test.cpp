/*
 * Checks which elements the path builders append, where their points lie and what the finished
 * path covers when filled or used as a clip. Structure tests reduce a path to operation codes and
 * point counts, while geometry tests compare stored points with values worked out by hand or with
 * the equation of an ellipse. Further tests cover appending, deep copying and the cached platform
 * path, which an append discards. The drawing tests fill a bitmap and probe the alpha of chosen
 * pixels.
 */
#include "toolkit/window/paint/vector_path.h"

#include "pinned_fonts.h"
#include "platform/graphics/geometry.h"
#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "toolkit/window/paint/brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An element without its coordinates. In the expected lists 0 is a move, 1 a line, 3 a curve of
// three points, 17 a poly-line, 20 a text run with its anchor, and 128 a close, which has no
// points.
struct Shape
{
    int32_t op;
    size_t points;
};

std::vector<Shape> ShapeOf(const LVectorPath& path)
{
    std::vector<Shape> out;
    for (const LPathElement& e : path.Elements())
        out.push_back({e.op, e.PointCount()});
    return out;
}

// Lets EXPECT_EQ compare whole vectors of shapes. It has to stay in the namespace of Shape, where
// argument-dependent lookup finds it from inside the library templates.
bool operator==(const Shape& a, const Shape& b)
{
    return a.op == b.op && a.points == b.points;
}

// Makes a failed comparison print readable pairs such as {17, 2}.
std::ostream& operator<<(std::ostream& out, const Shape& s)
{
    return out << "{" << s.op << ", " << s.points << "}";
}

// The point of a cubic at t, to compare with the curve it stands for.
void CubicAt(const float* p0, const float* c, double t, double& x, double& y)
{
    // p0 is the start, and c holds the two control points and the end as six floats. The start is
    // passed separately because a curve element does not store it: it is the end of the element
    // before. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
    const double u = 1 - t;
    x = u * u * u * p0[0] + 3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t * c[4];
    y = u * u * u * p0[1] + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t * t * t * c[5];
}

TEST(VectorPath, BuildersAppendTheElementsOfTheirFigure)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough as the lambdas capture nothing; a case that needs a
        // local of the test would not convert to it.
        void (*build)(LVectorPath&);
        std::vector<Shape> expected;
    };
    // Arcs are cut into pieces of at most 45 degrees. A sweep beyond a full turn is limited to
    // one: -400 becomes -360, which makes eight pieces, and the 90 degrees of a corner make two.
    const Case cases[] = {
        {"a line on an empty path", [](LVectorPath& p) { p.AddLine(0, 0, 5, 5); }, {{0, 1}, {1, 1}}},
        {"a second line continues as one poly-line",
         [](LVectorPath& p) {
             p.AddLine(0, 0, 5, 5);
             // The new line starts at (6, 6), not at the last point (5, 5), so both of its ends
             // are appended and the poly-line holds two points.
             p.AddLine(6, 6, 9, 9);
         },
         {{0, 1}, {1, 1}, {17, 2}}},
        {"lines of one point add nothing",
         [](LVectorPath& p) {
             const float one[] = {1, 1};
             p.AddLines(one, 1);
             p.AddLines(nullptr, 4);
         },
         {}},
        {"lines start a figure with a move",
         [](LVectorPath& p) {
             const float xy[] = {1, 1, 2, 2, 3, 3};
             // With no figure open, the first of the three points becomes the move and two are
             // left for the poly-line.
             p.AddLines(xy, 3);
         },
         {{0, 1}, {17, 2}}},
        {"lines continue an open figure whole",
         [](LVectorPath& p) {
             const float xy[] = {1, 1, 2, 2, 3, 3};
             p.MoveTo(0, 0);
             // Here a figure is open, so all three points go into the poly-line and the first is
             // joined to (0, 0).
             p.AddLines(xy, 3);
         },
         {{0, 1}, {17, 3}}},
        {"a rectangle is its own closed figure",
         [](LVectorPath& p) {
             p.AddLine(0, 0, 1, 1);
             // The open line is left as it is. The rectangle brings its own move, three more
             // corners and a close.
             p.AddRectangle(2, 2, 4, 4);
         },
         {{0, 1}, {1, 1}, {0, 1}, {17, 3}, {128, 0}}},
        {"closing twice appends one close",
         [](LVectorPath& p) {
             p.AddLine(0, 0, 1, 1);
             p.Close();
             // The first close ended the figure, so this one has nothing to close.
             p.Close();
         },
         {{0, 1}, {1, 1}, {128, 0}}},
        {"a quadratic from nothing adds nothing", [](LVectorPath& p) { p.AddQuadraticFromCurrent(3, 0, 1, 1); }, {}},
        {"a quadratic from the last point joins with a line",
         [](LVectorPath& p) {
             p.MoveTo(0, 0);
             // The curve begins where the path already stands, yet a line element still comes
             // before it.
             p.AddQuadraticFromCurrent(3, 0, 1.5f, 3);
         },
         {{0, 1}, {1, 1}, {3, 3}}},
        {"a zero sweep adds nothing", [](LVectorPath& p) { p.AddArc(0, 0, 20, 20, 0, 0, 0); }, {}},
        {"a 100-degree arc in 45, 45 and 10",
         [](LVectorPath& p) { p.AddArc(0, 0, 20, 20, 0, 100, 0); },
         {{0, 1}, {3, 3}, {3, 3}, {3, 3}}},
        {"an arc continues an open figure with a line",
         [](LVectorPath& p) {
             p.MoveTo(0, 0);
             // The arc begins at (20, 10), the right-hand end of its circle, and the line leads
             // there from (0, 0).
             p.AddArc(0, 0, 20, 20, 0, 45, 0);
         },
         {{0, 1}, {1, 1}, {3, 3}}},
        {"a sweep of -400 is eight pieces of -45",
         [](LVectorPath& p) { p.AddArc(0, 0, 20, 20, 30, -400, 0); },
         {{0, 1}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}},
        {"a corner arc is two pieces", [](LVectorPath& p) { p.AddCornerArc(0, 0, 8, 8, 180); },
         {{0, 1}, {3, 3}, {3, 3}}},
        {"text is a move, the run and a close",
         [](LVectorPath& p) { p.AddText("A", LFontSpec{}, LDrawTextFormat{}, 4, 5); },
         {{0, 1}, {20, 1}, {128, 0}}},
        {"a poly-curve needs an open figure", [](LVectorPath& p) { p.AddPolyCurve(nullptr, 3); }, {}},
    };
    for (const Case& c : cases) {
        // A fresh path for each case, as what a builder appends depends on whether a figure is
        // already open.
        LVectorPath path;
        c.build(path);
        EXPECT_EQ(ShapeOf(path), c.expected) << c.name;
    }
}

TEST(VectorPath, SetPointsKeepsWhatTheKindHolds)
{
    // Each value is its index plus one, so a point's origin can be read from its coordinates.
    const float xy[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    struct Case {
        int32_t op;
        size_t given;
        size_t kept;
    };
    // Curves keep whole groups of three points: 7 given leaves 6, 5 leaves 3 and 2 leaves none.
    // Moves, lines and text keep one point, a poly-line keeps all it is given, and a close or the
    // kind 2 keeps none.
    const Case cases[] = {
        {kPathCurve, 7, 6},    {kPathCurve, 2, 0},    {kPathCurveRun, 5, 3}, {kPathMove, 5, 1},
        {kPathLine, 3, 1},     {kPathText, 2, 1},     {kPathPolyline, 7, 7}, {2, 4, 0},
        {kPathClose, 4, 0},    {kPathPolyline, 0, 0},
    };
    for (const Case& c : cases) {
        LPathElement e(c.op);
        e.SetPoints(xy, c.given);
        EXPECT_EQ(e.PointCount(), c.kept) << c.op << " with " << c.given;
        if (c.kept > 0) {
            EXPECT_EQ(e.points[0], 1) << c.op;
            // The last coordinate shows that the points were taken from the front: with 6 kept,
            // index 11 must hold 12.
            EXPECT_EQ(e.points[2 * c.kept - 1], float(2 * c.kept)) << c.op;
        }
    }
    // Null points or a zero count leave the old points.
    LPathElement move(kPathMove);
    // This point is (5, 6), so the 5 found at the end can't have come from the later calls, whose
    // data starts with 1.
    move.SetPoints(xy + 4, 1);
    move.SetPoints(nullptr, 3);
    move.SetPoints(xy, 0);
    ASSERT_EQ(move.PointCount(), 1u);
    EXPECT_EQ(move.points[0], 5);
}

TEST(VectorPath, EllipseRunsFromTheTopClockwiseAndCloses)
{
    LVectorPath path;
    // The arguments are the centre and the two radii, which puts the top at (0, -10) since y grows
    // downwards.
    path.AddEllipse(0, 0, 10, 10);
    const auto& e = path.Elements();
    // A move, four quarter curves and a close.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].op, kPathMove);
    EXPECT_FLOAT_EQ(e[0].points[0], 0);
    EXPECT_FLOAT_EQ(e[0].points[1], -10);
    // The usual control distance for a quarter circle, 4/3 times (the square root of 2 minus 1),
    // as a share of the radius. The first curve leaves the top level through (5.52, -10) and
    // reaches the right-hand end through (10, -5.52).
    const float k = 0.5522848f;
    const float first[6] = {k * 10, -10, 10, -k * 10, 10, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(e[1].points[i], first[i]) << i;
    // Right, bottom, left, back to the top.
    const float ends[4][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(e[1 + i].points[4], ends[i][0]) << i;
        EXPECT_FLOAT_EQ(e[1 + i].points[5], ends[i][1]) << i;
    }
    EXPECT_EQ(e[5].op, kPathClose);
    EXPECT_FALSE(path.FigureOpen());
}

TEST(VectorPath, ArcsFollowTheirEllipse)
{
    struct Case {
        float x, y, w, h, start, sweep, rotation;
    };
    const Case cases[] = {
        {0, 0, 20, 20, 0, 100, 0},   // a circle from the right, downwards on screen
        {0, 0, 20, 20, 300, 120, 0}, // through 0 degrees
        {-5, 3, 40, 20, 10, 200, 0}, // an ellipse
        {0, 0, 40, 20, 0, 90, 90},   // rotated about the box centre
        {0, 0, 20, 20, -90, -135, 0},
    };
    for (const Case& c : cases) {
        LVectorPath path;
        path.AddArc(c.x, c.y, c.w, c.h, c.start, c.sweep, c.rotation);
        // Unlike AddEllipse, AddArc takes a corner and a size, so the centre and the radii are
        // derived here.
        const double hx = c.w / 2, hy = c.h / 2, cx = c.x + hx, cy = c.y + hy;
        const double rho = c.rotation * M_PI / 180;
        // Where the ellipse of the box, turned by the rotation, passes at a
        // polar angle (degrees): the oracle for every piece's ends and middle.
        auto on = [&](double px, double py) {
            // Turns the point back by the rotation into the ellipse's own axes. The result is 1 on
            // the curve, less inside and more outside.
            const double dx = px - cx, dy = py - cy;
            const double u = dx * std::cos(rho) + dy * std::sin(rho);
            const double v = -dx * std::sin(rho) + dy * std::cos(rho);
            return u * u / (hx * hx) + v * v / (hy * hy);
        };
        const auto& e = path.Elements();
        ASSERT_GE(e.size(), 2u);
        double x0 = e[0].points[0], y0 = e[0].points[1];
        EXPECT_NEAR(on(x0, y0), 1, 1e-5);
        for (size_t i = 1; i < e.size(); ++i) {
            ASSERT_EQ(e[i].op, kPathCurve);
            const float p0[2] = {float(x0), float(y0)};
            // A cubic only approximates an ellipse, so points within a piece get a wider tolerance
            // than the start.
            for (double t : {0.25, 0.5, 0.75}) {
                double x, y;
                CubicAt(p0, e[i].points.data(), t, x, y);
                EXPECT_NEAR(on(x, y), 1, 2e-3) << "piece " << i << " at " << t;
            }
            // The end of this piece is the start of the next.
            x0 = e[i].points[4];
            y0 = e[i].points[5];
        }
        if (c.rotation == 0) {
            // The first and last points lie at the start and end angles on a circle.
            if (c.w == c.h) {
                // Limited to circles because a stretched ellipse can measure its angles in more
                // than one way. For a start of 300 and a sweep of 120 the end is 420, the same as
                // 60 degrees: x is 15 at both ends, while y goes from about 1.34 to 18.66.
                const double a0 = c.start * M_PI / 180, a1 = (c.start + c.sweep) * M_PI / 180;
                EXPECT_NEAR(e[0].points[0], cx + hx * std::cos(a0), 1e-4);
                EXPECT_NEAR(e[0].points[1], cy + hy * std::sin(a0), 1e-4);
                EXPECT_NEAR(x0, cx + hx * std::cos(a1), 1e-4);
                EXPECT_NEAR(y0, cy + hy * std::sin(a1), 1e-4);
            }
        } else {
            // Turned by 90 degrees, angle 0 of a 40 x 20 box lies below its centre.
            EXPECT_NEAR(e[0].points[0], cx, 1e-4);
            // The centre is (20, 10) and the long radius is 20, so the arc starts at (20, 30).
            EXPECT_NEAR(e[0].points[1], cy + hx, 1e-4);
        }
    }
}

TEST(VectorPath, AFlatCornerArcCollapsesToOnePoint)
{
    LVectorPath path;
    // The box has no width and is 10 high. All points fall on its centre, (3, 9), but the move and
    // both curve pieces are still appended.
    path.AddCornerArc(3, 4, 0, 10, 90);
    ASSERT_EQ(path.Elements().size(), 3u);
    for (const LPathElement& e : path.Elements())
        for (size_t i = 0; i < e.points.size(); i += 2) {
            EXPECT_FLOAT_EQ(e.points[i], 3);
            EXPECT_FLOAT_EQ(e.points[i + 1], 9);
        }
}

TEST(VectorPath, QuadraticBecomesTheCubicThroughTwoThirdsOfItsControl)
{
    LVectorPath path;
    // The order is start, end, control. Two thirds of the way from each end to the control (1.5,
    // 3) lie (1, 2) and (2, 2), the control points of the cubic.
    path.AddQuadraticBezier(0, 0, 3, 0, 1.5f, 3);
    const auto& e = path.Elements();
    ASSERT_EQ(e.size(), 2u);
    const float expected[6] = {1, 2, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(e[1].points[i], expected[i]) << i;
}

TEST(VectorPath, AddPathDropsALeadingMoveOnlyIntoAPathWithElements)
{
    LVectorPath source;
    source.MoveTo(5, 5);
    source.LineTo(6, 6);
    source.AddText("t", LFontSpec{}, LDrawTextFormat{}, 1, 2);

    // The text run is added again as a figure of its own, after the move
    // that began it in the source.
    LVectorPath empty;
    // The leading move is kept because a path without elements has no point for the line to start
    // from.
    empty.AddPath(source);
    EXPECT_EQ(ShapeOf(empty), (std::vector<Shape>{{0, 1}, {1, 1}, {0, 1}, {0, 1}, {20, 1}, {128, 0}}));

    LVectorPath busy;
    busy.AddLine(0, 0, 1, 1);
    busy.AddPath(source);
    // The source's move to (5, 5) is gone, so its line now runs on from (1, 1). That shifts the
    // text run to index 5.
    EXPECT_EQ(ShapeOf(busy), (std::vector<Shape>{{0, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {20, 1}, {128, 0}}));
    EXPECT_EQ(busy.Elements()[5].text, "t");

    // Appending a path to itself doubles it without reading what it appends.
    LVectorPath twice;
    twice.AddLine(0, 0, 1, 1);
    twice.AddPath(twice);
    EXPECT_EQ(ShapeOf(twice), (std::vector<Shape>{{0, 1}, {1, 1}, {1, 1}}));
}

TEST(VectorPath, AssignCopiesDeeplyWithFlagsAndMatrix)
{
    LVectorPath source;
    source.fillRule = 1;
    source.matrix[12] = 7;
    LFontSpec font;
    font.size = 12;
    LDrawTextFormat format;
    format.horizontal = 2;
    format.unused1 = 9;
    format.unused3 = 1.5f;
    source.AddText("run", font, format, 3, 4);
    source.AddLine(0, 0, 1, 1);

    LVectorPath copy;
    // Gives the copy elements of its own, to show that Assign replaces them and does not append.
    copy.AddEllipse(0, 0, 1, 1);
    copy.Assign(source);
    EXPECT_EQ(ShapeOf(copy), ShapeOf(source));
    EXPECT_EQ(copy.fillRule, 1);
    EXPECT_EQ(copy.matrix[12], 7);
    EXPECT_TRUE(copy.FigureOpen());
    // The text was added first as move, run and close, so the run is at index 1. The line added
    // after it leaves the figure open and brings the total to five elements.
    const LPathElement& run = copy.Elements()[1];
    EXPECT_EQ(run.text, "run");
    ASSERT_TRUE(run.format && run.font);
    EXPECT_EQ(run.format->horizontal, 2);
    EXPECT_EQ(run.format->unused1, 0); // the copied format keeps only what lays text out
    EXPECT_EQ(run.format->unused3, 0);
    EXPECT_EQ(run.font->size, 12);

    // Growing the copy must leave the source at five elements, which shows that they share no
    // list.
    copy.AddLine(5, 5, 6, 6);
    EXPECT_EQ(source.Elements().size(), 5u);
}

TEST(VectorPath, PlatformPathIsBuiltOnceAndDroppedOnEveryAppend)
{
    LVectorPath path;
    path.AddLine(0, 0, 10, 0);
    EXPECT_EQ(path.CachedPath(), nullptr);
    const platform::Path first = path.CreatePlatformPath();
    // Kept for comparison: an equal address after the next call shows that the path was not built
    // again.
    const platform::Path* cache = path.CachedPath();
    ASSERT_NE(cache, nullptr);
    path.CreatePlatformPath();
    EXPECT_EQ(path.CachedPath(), cache);
    path.AddText("x", LFontSpec{}, LDrawTextFormat{}, 0, 0);
    EXPECT_EQ(path.CachedPath(), nullptr);

    // Text adds nothing to the outline: move, line, then the text's move and close.
    const platform::Path built = path.CreatePlatformPath();
    ASSERT_EQ(built.Elements().size(), 4u);
    EXPECT_EQ(built.Elements()[2].op, platform::Path::Op::Move);
    EXPECT_EQ(built.Elements()[3].op, platform::Path::Op::Close);
    // The path returned earlier is a separate value and keeps its two elements after the cache it
    // came from was dropped.
    EXPECT_EQ(first.Elements().size(), 2u);
}

TEST(VectorPathDrawing, FilledShapesCoverTheirInsideOnly)
{
    BitmapPaint p(60, 40);
    LVectorPath ellipse;
    // Centre (20, 20) with radii 15 and 10, so it spans 5 to 35 across and 10 to 30 down. The
    // first probes lie just inside its four ends, the others near the corners of that box, which
    // the curve leaves empty.
    ellipse.AddEllipse(20, 20, 15, 10);
    p.ctx.FillShape(LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 0), 255}), ellipse);
    for (auto [x, y] : {std::pair{6, 20}, {33, 20}, {20, 11}, {20, 28}})
        EXPECT_EQ(p.AlphaAt(x, y), 255) << x << "," << y;
    for (auto [x, y] : {std::pair{6, 11}, {33, 11}, {6, 28}, {33, 28}})
        EXPECT_EQ(p.AlphaAt(x, y), 0) << x << "," << y;

    BitmapPaint q(40, 40);
    LVectorPath rounded;
    // The last argument is the corner radius. Pixel (2, 2) comes no nearer to the corner's centre
    // (12, 12) than its own corner (3, 3), about 12.7 away, so it must stay fully clear.
    rounded.AddRoundedRect(true, true, true, true, 0, 0, 40, 40, 12);
    q.ctx.FillShape(LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 0), 255}), rounded);
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}, {2, 2}})
        EXPECT_EQ(q.AlphaAt(x, y), 0) << x << "," << y;
    EXPECT_EQ(q.AlphaAt(20, 20), 255);
    EXPECT_EQ(q.AlphaAt(20, 0), 255);
}

TEST(VectorPathDrawing, ClipAndFillFollowTheWindingFlag)
{
    for (uint8_t rule : {0, 1}) {
        LVectorPath nested;
        nested.fillRule = rule;
        nested.AddRectangle(0, 0, 30, 30);
        // The last two numbers are width and height, so this one covers 10 to 20. A point at its
        // middle lies inside two outlines: even-odd counts that as outside, while winding adds
        // them to 2 and fills it.
        nested.AddRectangle(10, 10, 10, 10); // the same direction: only even-odd makes a hole
        BitmapPaint clipped(30, 30);
        clipped.ctx.ClipToShape(nested);
        clipped.ctx.FillRectRGBA(0, 0, 0, 255, 0, 0, 30, 30);
        // The rule is cast to int because a uint8_t would be printed as a character.
        EXPECT_EQ(clipped.AlphaAt(5, 5), 255) << int(rule);
        EXPECT_EQ(clipped.AlphaAt(15, 15), rule == 0 ? 0 : 255) << int(rule);

        BitmapPaint filled(30, 30);
        filled.ctx.FillShape(LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 0), 255}), nested);
        EXPECT_EQ(filled.AlphaAt(15, 15), rule == 0 ? 0 : 255) << int(rule);
    }
}

TEST(VectorPathDrawing, TextRunsAreFilledAfterTheOutline)
{
    // Comes before any text is drawn, since the ink count and the margin left of the letters
    // depend on the font.
    testfonts::PinDejaVu();
    LVectorPath path;
    LFontSpec font;
    font.size = 20;
    font.sizeUnit = kFontSizePixels;
    // Apart from the run this adds a move and a close, which enclose no area, so the ink found
    // below comes from the letters.
    path.AddText("HH", font, LDrawTextFormat{}, 2, 2);
    BitmapPaint p(60, 30);
    p.ctx.FillShape(LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 0), 255}), path);
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            inked += p.AlphaAt(x, y) > 128;
    // A low floor for two letters 20 pixels high: it shows that glyphs were drawn without fixing
    // their exact shape.
    EXPECT_GT(inked, 40);
    // Nothing left of the anchor: the run starts there.
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(p.AlphaAt(0, y), 0) << y;
}

} // namespace
