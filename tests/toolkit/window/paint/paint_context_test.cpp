/*
 * Checks LPaintContext by painting into small bitmaps and reading the pixels or the canvas state
 * back. The tests cover line placement, dash patterns, clips that share one saved state, fills
 * with solid, gradient and pattern brushes, and the choice of fonts. Calls build on state held in
 * the context: stroke colour and style are set before a line is drawn, and a clip stays until
 * PopClip or BeginPath drops it. Coordinates run top-down, and colour channels of 16 bits count by
 * their high byte. Expected values come mostly from geometry at pixel centres, with small
 * tolerances for rounding.
 */
#include "toolkit/window/paint/paint_context.h"

#include "pinned_fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/raster.h"
#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/vector_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// A brush from byte channels, opaque unless an alpha is given. Some tests change its kind
// afterwards.
LGuiSolidBrush Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return LGuiSolidBrush({LRGBColor::FromBytes(r, g, b), a});
}

// Lines are moved by half a unit both ways unless exactCoordinates is set. Without the move, a
// line of width 1 at y 0 would reach from -0.5 to 0.5 and cover half of row 0.
TEST(PaintContextLines, HalfPixelRuleMakesOnePixelLinesCrisp)
{
    BitmapPaint p(16, 4);
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(0, 0, 0));
    p.ctx.ApplyStrokeStyle(nullptr, 1);
    p.ctx.DrawLine(0, 0, 10, 0);
    // Stroked from (0.5, 0.5) to (10.5, 0.5): row 0 only, end pixels half covered.
    for (int x = 1; x < 10; ++x)
        EXPECT_EQ(p.AlphaAt(x, 0), 255) << x;
    EXPECT_NEAR(p.AlphaAt(0, 0), 128, 2);
    EXPECT_NEAR(p.AlphaAt(10, 0), 128, 2);
    EXPECT_EQ(p.AlphaAt(5, 1), 0);
    EXPECT_EQ(p.AlphaAt(11, 0), 0);
}

TEST(PaintContextLines, ExactCoordinatesStraddleTwoRows)
{
    BitmapPaint p(16, 4);
    // Turns the half-unit move off, so the line at y 1 reaches from 0.5 to 1.5.
    p.ctx.exactCoordinates = true;
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(0, 0, 0));
    p.ctx.ApplyStrokeStyle(nullptr, 1);
    p.ctx.DrawLine(0, 1, 10, 1);
    // A 1-unit line on the boundary between rows 0 and 1 half-covers both.
    EXPECT_NEAR(p.AlphaAt(5, 0), 128, 2);
    EXPECT_NEAR(p.AlphaAt(5, 1), 128, 2);
}

TEST(PaintContextLines, ZeroWidthIsOneDevicePixelUnderScale)
{
    BitmapPaint p(16, 16);
    // A plain scale by 2 in both directions. The width that follows must be divided by it, giving
    // 0.5 units for one device pixel, so the transform has to be set before the stroke style.
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    p.ctx.SetTransform(m);
    p.ctx.ApplyStrokeStyle(nullptr, 0);
    EXPECT_DOUBLE_EQ(p.canvas->LineWidth(), 0.5);
    // And it draws: half a unit at scale 2 is one device row.
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(0, 0, 0));
    p.ctx.DrawLine(0, 2, 5, 2); // y = 2.5 units -> device 5.0, one full row 4.5..5.5 -> rows 4 and 5 half
    // The two half-covered rows add up to about 255, so the sum is tested rather than either row.
    EXPECT_GT(p.AlphaAt(4, 4) + p.AlphaAt(4, 5), 200);
    EXPECT_EQ(p.AlphaAt(4, 7), 0);
}

TEST(PaintContextLines, PolylineAndRgbLine)
{
    BitmapPaint p(20, 20);
    // A null point list is ignored.
    p.ctx.DrawPolyline(nullptr, 3);
    LPoint pts[3] = {{2, 2}, {15, 2}, {15, 15}};
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(255, 0, 0));
    p.ctx.ApplyStrokeStyle(nullptr, 1);
    p.ctx.DrawPolyline(pts, 3);
    // The polyline gets the half-unit move too: y 2 becomes 2.5, so row 2 is fully covered.
    EXPECT_EQ(p.At(8, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.At(15, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.AlphaAt(8, 10), 0);
    // The RGB line uses the exact coordinates and an opaque colour of the high bytes.
    p.ctx.DrawLineRGB(0x00ff, 0x8000, 0x0000, 0, 18.5f, 20, 18.5f);
    EXPECT_EQ(p.At(10, 18), (Pixel{0, 128, 0, 255}));
}

// A stroke style and the dash the canvas should end up with, its lengths and phase already
// multiplied by the line width.
struct DashCase
{
    uint32_t style;
    uint32_t cap;
    uint32_t dashCap;
    float width;
    std::vector<double> lengths;
    double phase;
};

// A cap adds half a width to both ends of a dash, so with caps each dash is shortened by one
// width, each gap is lengthened by one, and the pattern starts half a width earlier. The flat dash
// at width 2 is 3 and 1 widths, {6, 2}; with a cap it becomes {4, 4} with phase -1. A dot shrinks
// to 0. The unknown style 9 is drawn solid.
TEST(PaintContextStrokeStyle, DashTables)
{
    const DashCase cases[] = {
        {kDashSolid, 0, 0, 2, {}, 0},
        {kDashDash, 0, 0, 2, {6, 2}, 0},
        {kDashDash, 1, 0, 2, {4, 4}, -1},
        {kDashDot, 0, 0, 3, {3, 3}, 0},
        {kDashDot, 0, 1, 3, {0, 6}, -1.5}, // round dash cap wins over the flat cap
        {kDashDashDot, 0, 0, 1, {3, 1, 1, 1}, 0},
        {kDashDashDot, 2, 0, 1, {2, 2, 0, 2}, -0.5},
        {kDashDashDotDot, 0, 0, 1, {3, 1, 1, 1, 1, 1}, 0},
        {kDashDashDotDot, 2, 0, 2, {4, 4, 0, 4, 0, 4}, -1},
        {9, 2, 0, 2, {}, 0},
    };
    for (const auto& c : cases) {
        BitmapPaint p(4, 4);
        LStrokeStyle s;
        s.cap = c.cap;
        s.dashCap = c.dashCap;
        s.dashStyle = c.style;
        p.ctx.ApplyStrokeStyle(&s, c.width);
        std::vector<double> got(p.canvas->DashCount());
        // 99 is no expected phase, so a value left unwritten would show. The phase matters only
        // where there is a dash.
        double phase = 99;
        p.canvas->GetLineDash(&phase, got.data());
        EXPECT_EQ(got, c.lengths) << "style " << c.style << " cap " << c.cap;
        if (!c.lengths.empty()) {
            EXPECT_DOUBLE_EQ(phase, c.phase) << "style " << c.style;
        }
    }
}

TEST(PaintContextStrokeStyle, CustomDashUsesTwentyEntriesAndWalksCaps)
{
    // Five more entries than are used: the count must stop at 20.
    std::vector<float> lengths(25, 2.0f);
    lengths[0] = 0.5f; // an on-length below one width becomes a dot
    LStrokeStyle s;
    s.dashStyle = kDashCustom;
    s.customDash = lengths.data();
    s.customDashCount = lengths.size();
    s.dashOffset = 1.0f;
    {
        BitmapPaint p(4, 4);
        p.ctx.ApplyStrokeStyle(&s, 2);
        ASSERT_EQ(p.canvas->DashCount(), 20u);
        std::vector<double> got(20);
        double phase;
        p.canvas->GetLineDash(&phase, got.data());
        // Lengths are multiplied by the width of 2, so 0.5 becomes 1 and 2 becomes 4. The offset
        // of 1 is not multiplied.
        EXPECT_DOUBLE_EQ(got[0], 1.0);
        EXPECT_DOUBLE_EQ(got[1], 4.0);
        EXPECT_DOUBLE_EQ(phase, 1.0);
    }
    {
        BitmapPaint p(4, 4);
        s.cap = 2;
        p.ctx.ApplyStrokeStyle(&s, 2);
        std::vector<double> got(p.canvas->DashCount());
        double phase;
        p.canvas->GetLineDash(&phase, got.data());
        ASSERT_EQ(got.size(), 20u);
        EXPECT_DOUBLE_EQ(got[0], 0);  // 0.5 x 2 < 2
        EXPECT_DOUBLE_EQ(got[1], 6);  // off: 4 + 2
        EXPECT_DOUBLE_EQ(got[2], 2);  // on: 4 - 2
        EXPECT_DOUBLE_EQ(phase, 1.0); // custom dashes keep the offset
    }
}

TEST(PaintContextStrokeStyle, DashedLinePixels)
{
    BitmapPaint p(24, 3);
    LStrokeStyle s;
    s.dashStyle = kDashDash;
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(0, 0, 0));
    p.ctx.ApplyStrokeStyle(&s, 1);
    // With y at 1.5 and exact coordinates the line fills row 1. The RGB call brings its own colour
    // but still uses the dash set above.
    p.ctx.DrawLineRGB(0, 0, 0, 0, 1.5f, 24, 1.5f);
    // Flat dash at width 1: three pixels on, one off.
    std::string row;
    for (int x = 0; x < 12; ++x)
        row += p.AlphaAt(x, 1) > 128 ? '#' : '.';
    EXPECT_EQ(row, "###.###.###.");
    // All-zero custom dashes are drawn solid rather than breaking the canvas.
    float zeros[2] = {0, 0};
    s.dashStyle = kDashCustom;
    s.customDash = zeros;
    s.customDashCount = 2;
    p.ctx.ApplyStrokeStyle(&s, 1);
    p.ctx.DrawLine(0, 0, 24, 0);
    // Full cover at this pixel shows that the earlier gaps were dropped along with the zero
    // lengths.
    EXPECT_EQ(p.AlphaAt(3, 0), 255);
}

// The first clip saves the canvas state and later ones narrow it further, so the depth stays 1 and
// one pop removes them all. Restoring the state would also bring back the old transform, so the
// context must put the current one back.
TEST(PaintContextClip, TwoClipsSaveOnceAndPopKeepsTransform)
{
    BitmapPaint p(20, 20);
    LVectorPath a, b;
    a.AddRoundedRect(false, false, false, false, 0, 0, 10, 10, 0);
    b.AddRoundedRect(false, false, false, false, 0, 0, 20, 5, 0);
    p.ctx.ClipToShape(a);
    EXPECT_EQ(p.ctx.clipDepth, 1u);
    p.ctx.ClipToShape(b);
    EXPECT_EQ(p.ctx.clipDepth, 1u);
    p.ctx.FillRectRGBA(0, 0, 0xff00, 255, 0, 0, 20, 20);
    EXPECT_EQ(p.At(2, 2), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(p.AlphaAt(2, 7), 0);  // outside the second clip
    EXPECT_EQ(p.AlphaAt(15, 2), 0); // outside the first

    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    p.ctx.SetTransform(m);
    // Starting a path drops the clip as PopClip does.
    p.ctx.BeginPath();
    EXPECT_EQ(p.ctx.clipDepth, 0u);
    float got[16] = {};
    p.ctx.GetCurrentTransform(got);
    EXPECT_FLOAT_EQ(got[12], 5);
    EXPECT_FLOAT_EQ(got[13], 6);
    // The clip is gone and the translation still applies.
    p.ctx.FillRectRGBA(0xff00, 0, 0, 255, 10, 10, 2, 2);
    // The fill at (10, 10) is moved by (5, 6) to (15, 16), a pixel both clips would have hidden.
    // The next check shows that nothing landed at the unmoved place.
    EXPECT_EQ(p.At(15, 16), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.AlphaAt(11, 11), 0);
}

// The hole covers 5 to 15 both ways. After the pop the same fill reaches its middle.
TEST(PaintContextClip, ExcludeClipPaintsOnlyOutside)
{
    BitmapPaint p(20, 20);
    LVectorPath hole;
    hole.AddRoundedRect(false, false, false, false, 5, 5, 10, 10, 0);
    p.ctx.ExcludeClipShape(hole);
    p.ctx.FillRectRGBA(0, 0, 0, 255, 0, 0, 20, 20);
    EXPECT_EQ(p.AlphaAt(2, 2), 255);
    EXPECT_EQ(p.AlphaAt(10, 10), 0);
    p.ctx.PopClip();
    p.ctx.PopClip(); // nothing at depth 0
    p.ctx.FillRectRGBA(0, 0, 0, 255, 0, 0, 20, 20);
    EXPECT_EQ(p.AlphaAt(10, 10), 255);
}

TEST(PaintContextFills, ColoursUseTheHighByteAndAlpha)
{
    BitmapPaint p(10, 10);
    p.ctx.FillRectRGBA(0x80ff, 0x40ff, 0x20ff, 255, 0, 0, 5, 5);
    EXPECT_EQ(p.At(1, 1), (Pixel{128, 64, 32, 255}));
    p.ctx.FillRectRGBA(0xff00, 0, 0, 128, 5, 5, 5, 5);
    Pixel half = p.At(7, 7);
    // Read back as straight colour: red is 255 and not the stored, premultiplied 128.
    EXPECT_EQ(half[0], 255);
    EXPECT_EQ(half[3], 128);
}

TEST(PaintContextFills, BrushKindsAndUnknownKinds)
{
    BitmapPaint p(40, 20);
    LGuiSolidBrush solid = Solid(0, 0, 255);
    p.ctx.FillEllipse(solid, 0, 0, 20, 20);
    EXPECT_EQ(p.At(10, 10), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(p.AlphaAt(1, 1), 0); // corner outside the ellipse

    LGuiSolidBrush gradient = Solid(0, 0, 0);
    gradient.kind = kBrushLinearGradient;
    gradient.AddStop(0, {LRGBColor::FromBytes(0, 0, 0), 255});
    gradient.AddStop(1, {LRGBColor::FromBytes(255, 255, 255), 255});
    // The axis spans exactly the filled square, so columns 21 and 38 lie near its two ends.
    gradient.startX = 20, gradient.startY = 0, gradient.endX = 40, gradient.endY = 0;
    p.ctx.FillRect(gradient, 20, 0, 20, 20);
    EXPECT_LT(p.At(21, 5)[0], 30);
    EXPECT_GT(p.At(38, 5)[0], 225);

    // A kind that is none of the known ones must paint nothing, whether it strokes or fills. Red
    // would be plain to see if it fell back to the solid colour.
    LGuiSolidBrush bogus = Solid(255, 0, 0);
    bogus.kind = 4;
    LVectorPath shape;
    shape.AddRoundedRect(true, true, true, true, 2, 2, 16, 16, 4);
    auto before = p.pixels;
    p.ctx.StrokeShape(bogus, shape, nullptr, 3);
    p.ctx.FillRect(bogus, 0, 0, 40, 20);
    p.ctx.FillEllipse(bogus, 0, 0, 40, 20);
    // Brings any drawing still pending into the pixels, so the comparison cannot miss it.
    p.canvas->Flush();
    EXPECT_EQ(p.pixels, before);
}

const LGuiColorAlpha kRed{LRGBColor::FromBytes(255, 0, 0), 255};
const LGuiColorAlpha kBlue{LRGBColor::FromBytes(0, 0, 255), 255};

// Red at 0 to blue at 1: what the fills should show at position t (padded ends).
Pixel RedToBlue(double t)
{
    // Outside 0 to 1 the end colours continue. At t 0.25 the result is red 191 and blue 64.
    t = std::clamp(t, 0.0, 1.0);
    return {int(std::lround(255 * (1 - t))), 0, int(std::lround(255 * t)), 255};
}

// Compares alpha as well as the three colours, within the same tolerance.
void ExpectNear(const Pixel& got, const Pixel& want, int tolerance, const std::string& what)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance) << what << " channel " << k;
}

// Looks colours up in the table directly, without a canvas. A position that is not a number or
// lies before the first stop takes the first one, and a position past the end takes the last.
// Where two stops share position 0.5, exactly 0.5 still gives the earlier stop and anything above
// gives the later. Colour and alpha are mixed separately: from transparent to opaque red at 0.25,
// red stays 1 and alpha is 0.25.
TEST(PaintContextBrushes, StopTableLookupRules)
{
    struct Stop
    {
        float position;
        LGuiColorAlpha colour;
    };
    struct Case
    {
        const char* name;
        std::vector<Stop> stops;
        double t;
        std::array<double, 4> want;
    } cases[] = {
        {"NaN takes stop 0", {{0.25f, kRed}, {1, kBlue}}, std::nan(""), {1, 0, 0, 1}},
        {"before stop 0", {{0.25f, kRed}, {1, kBlue}}, -3, {1, 0, 0, 1}},
        {"half-way", {{0, kRed}, {1, kBlue}}, 0.5, {0.5, 0, 0.5, 1}},
        {"past the end", {{0, kRed}, {1, kBlue}}, 7, {0, 0, 1, 1}},
        {"past the last of fewer stops", {{0, kRed}, {0.5f, kBlue}}, 0.75, {0, 0, 1, 1}},
        {"one stop", {{0.5f, kBlue}}, 0.9, {0, 0, 1, 1}},
        {"equal positions, below", {{0, kRed}, {0.5f, kRed}, {0.5f, kBlue}, {1, kBlue}}, 0.499, {1, 0, 0, 1}},
        {"equal positions, on", {{0, kRed}, {0.5f, kRed}, {0.5f, kBlue}, {1, kBlue}}, 0.5, {1, 0, 0, 1}},
        {"equal positions, above", {{0, kRed}, {0.5f, kRed}, {0.5f, kBlue}, {1, kBlue}}, 0.501, {0, 0, 1, 1}},
        {"high byte only", {{0, {{0xFF80, 0x0000, 0x8000}, 255}}}, 0, {1, 0, 128 / 255.0, 1}},
        {"alpha mixes too", {{0, {LRGBColor::FromBytes(255, 0, 0), 0}}, {1, kRed}}, 0.25, {1, 0, 0, 0.25}},
    };
    for (const Case& c : cases) {
        LGuiSolidBrush brush(kRed, kBrushLinearGradient);
        for (const Stop& s : c.stops)
            brush.AddStop(s.position, s.colour);
        LGradientStopTable table(brush);
        double got[4] = {-1, -1, -1, -1};
        table.Evaluate(c.t, got);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.want[k], 1e-6) << c.name << " channel " << k;
        // Every entry past the count repeats the last stop.
        for (size_t i = c.stops.size(); i < kGradientStops; ++i)
            EXPECT_EQ(
                std::memcmp(table.entries[i], table.entries[c.stops.size() - 1], sizeof table.entries[i]), 0)
                << c.name << " entry " << i;
    }
}

TEST(PaintContextBrushes, LinearRedToBluePadsBothEnds)
{
    LGuiSolidBrush linear(kRed, kBrushLinearGradient);
    linear.AddStop(0, kRed);
    linear.AddStop(1, kBlue);
    // Only the x ends are set, so the axis is horizontal from 20 to 80 and the fill reaches 20
    // pixels beyond it on both sides.
    linear.startX = 20;
    linear.endX = 80;
    BitmapPaint p(100, 10);
    p.ctx.FillRect(linear, 0, 0, 100, 10);
    // The colour of a pixel is taken at its centre: column 50 is at (50.5 - 20) / 60 = 0.508, red
    // 125 and blue 130.
    for (int x : {0, 5, 19, 35, 50, 65, 80, 95, 99})
        ExpectNear(p.At(x, 5), RedToBlue((x + 0.5 - 20) / 60), 2, "x " + std::to_string(x));
    // Columns 49 and 50 lie equally far from the middle of the axis, so the red of one must equal
    // the blue of the other.
    EXPECT_EQ(p.At(50, 5)[0], p.At(49, 5)[2]) << "an even mix half-way";

    // The brush transform moves the axis.
    linear.transform = platform::Affine::Translation(10, 0);
    BitmapPaint moved(100, 10);
    moved.ctx.FillRect(linear, 0, 0, 100, 10);
    for (int x : {25, 45, 60, 89})
        ExpectNear(moved.At(x, 5), RedToBlue((x + 0.5 - 30) / 60), 2, "moved x " + std::to_string(x));
}

TEST(PaintContextBrushes, LinearStopsAtOnePlaceChangeAbruptly)
{
    LGuiSolidBrush brush(kRed, kBrushLinearGradient);
    brush.AddStop(0, kRed);
    brush.AddStop(0.5f, kRed);
    brush.AddStop(0.5f, kBlue);
    brush.AddStop(1, kBlue);
    brush.endX = 100;
    BitmapPaint p(100, 4);
    p.ctx.FillRect(brush, 0, 0, 100, 4);
    // The change is at x 50. The columns tested keep a little away from it, so smoothing at the
    // edge cannot matter.
    EXPECT_EQ(p.At(48, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.At(51, 1), (Pixel{0, 0, 255, 255}));

    // Stops inside the axis: before the first and after the last the end colours.
    LGuiSolidBrush inner(kRed, kBrushLinearGradient);
    inner.AddStop(0.25f, kRed);
    inner.AddStop(0.75f, kBlue);
    inner.endX = 100;
    BitmapPaint q(100, 4);
    q.ctx.FillRect(inner, 0, 0, 100, 4);
    // On the axis from 0 to 100 the stops fall at 25 and 75, so columns 10 and 24 are plain red
    // and 76 and 90 plain blue.
    for (int x : {10, 24, 40, 50, 60, 76, 90})
        ExpectNear(q.At(x, 1), RedToBlue((x + 0.5 - 25) / 50), 2, "inner x " + std::to_string(x));

    // One stop fills everything with it.
    LGuiSolidBrush one(kRed, kBrushLinearGradient);
    one.AddStop(0.3f, kBlue);
    one.endX = 100;
    BitmapPaint r(100, 4);
    r.ctx.FillRect(one, 0, 0, 100, 4);
    EXPECT_EQ(r.At(0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(r.At(99, 3), (Pixel{0, 0, 255, 255}));
}

// The position runs inward: stop 0 is on the rim and the last stop in the centre, so the centre is
// blue and everything outside the ellipse is red.
TEST(PaintContextBrushes, RadialIsAnEllipseWithItsRimAtStopZero)
{
    LGuiSolidBrush radial(kRed, kBrushRadialGradient);
    radial.AddStop(0, kRed);
    radial.AddStop(1, kBlue);
    radial.centreX = 60;
    radial.centreY = 40;
    radial.radiusX = 50;
    radial.radiusY = 25;
    BitmapPaint p(120, 80);
    p.ctx.FillRect(radial, 0, 0, 120, 80);
    // Position 1 - the elliptic distance from the centre; outside the rim stop 0.
    struct
    {
        int x, y;
    } points[] = {{60, 40}, {84, 39}, {35, 40},  {60, 52}, {60, 28},
                  {75, 50}, {60, 66}, {115, 40}, {3, 3},   {60, 75}};
    for (auto pt : points) {
        // For (84, 39) the distances are 24.5 / 50 = 0.49 and -0.5 / 25 = -0.02, together 0.4904,
        // so the position is 0.5096 and the colour is red 125, blue 130.
        double dx = (pt.x + 0.5 - 60) / 50, dy = (pt.y + 0.5 - 40) / 25;
        ExpectNear(p.At(pt.x, pt.y), RedToBlue(1 - std::hypot(dx, dy)), 3,
                   std::to_string(pt.x) + "," + std::to_string(pt.y));
    }

    // A radius x of 0 shows nothing.
    radial.radiusX = 0;
    BitmapPaint flat(120, 80);
    flat.ctx.FillRect(radial, 0, 0, 120, 80);
    flat.canvas->Flush();
    EXPECT_EQ(flat.pixels, std::vector<uint8_t>(flat.pixels.size(), 0));
}

// Tiles are laid out from the bitmap's origin, moved by the brush's own matrix and not by the
// transform of the context.
TEST(PaintContextBrushes, PatternTilesFollowTheBrushMatrixNotTheTransform)
{
    // A 2 x 2 tile: red, green / blue, white.
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto tile = platform::Raster::Copy(2, 2, platform::PixelLayout::StraightRGBA(), 8, rgba);
    ASSERT_TRUE(tile);
    // The expected tile pixel, taking the lowest bit of each coordinate because the tile is 2 x 2.
    auto tileAt = [&](int tx, int ty) {
        const uint8_t* q = rgba + ((ty & 1) * 2 + (tx & 1)) * 4;
        return Pixel{q[0], q[1], q[2], q[3]};
    };
    struct Case
    {
        const char* name;
        platform::Affine brushMatrix;
        bool translateContext;
        int ox; // tile pixel = x - ox
    } cases[] = {
        {"identity", {}, false, 0},
        {"moved by the brush", platform::Affine::Translation(1, 0), false, 1},
        {"the context's transform does not move tiles", {}, true, 0},
    };
    auto fill = [&](const platform::Affine& matrix, bool translateContext) {
        LGuiSolidBrush brush(kRed, kBrushPattern);
        brush.pattern = tile;
        brush.transform = matrix;
        auto p = std::make_unique<BitmapPaint>(8, 8);
        if (translateContext) {
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
            p->ctx.SetTransform(m);
            // The rectangle starts at -3 to undo the translation by 3 and cover the whole bitmap.
            // As 3 is odd, tiles that moved with the transform would have their columns swapped.
            p->ctx.FillRect(brush, -3, 0, 8, 8);
        } else {
            p->ctx.FillRect(brush, 0, 0, 8, 8);
        }
        return p;
    };
    for (const Case& c : cases) {
        auto p = fill(c.brushMatrix, c.translateContext);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(p->At(x, y), tileAt(x - c.ox + 2, y)) << c.name << " at " << x << "," << y;
    }
    // Scaled by 2 the tiles repeat every 4 pixels instead of every 2 (the picture is smoothed).
    auto scaled = fill(platform::Affine::Scaling(2, 2), false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(scaled->At(x, y), scaled->At(x + 4, y + 4)) << x << "," << y;
            // Half a scaled tile further on the pixel must differ, which rules out a pattern still
            // repeating every 2 pixels, or a flat fill.
            EXPECT_NE(scaled->At(x, y), scaled->At(x + 2, y)) << x << "," << y;
        }
    // A singular brush matrix shows nothing.
    auto flat = fill(platform::Affine::Scaling(0, 1), false);
    flat->canvas->Flush();
    EXPECT_EQ(flat->pixels, std::vector<uint8_t>(flat->pixels.size(), 0));
}

// Besides the pixels, the fill colour of the canvas must survive a brush of unknown kind, so a
// colour set earlier still serves later fills.
TEST(PaintContextBrushes, OtherKindsChangeNothing)
{
    for (int kind : {4, 7, -1}) {
        BitmapPaint p(20, 20);
        // Puts something on the bitmap first, so that clearing it would also be noticed.
        p.ctx.FillRectRGBA(0, 0xff00, 0, 255, 0, 0, 5, 5);
        p.ctx.SetFillColour(LRGBColor::FromBytes(1, 2, 3));
        auto before = p.pixels;
        LGuiSolidBrush brush(kRed, kind);
        brush.AddStop(0, kRed);
        p.ctx.FillRect(brush, 0, 0, 20, 20);
        p.ctx.FillEllipse(brush, 0, 0, 20, 20);
        p.canvas->Flush();
        EXPECT_EQ(p.pixels, before) << kind;
        platform::Colour fill = p.canvas->FillColour();
        EXPECT_NEAR(fill.r * 255, 1, 1e-6) << kind;
        EXPECT_NEAR(fill.b * 255, 3, 1e-6) << kind;
    }
}

TEST(PaintContextClip, TwoClipPathsOnePopClipKeepsTheTransform)
{
    BitmapPaint p(20, 20);
    LVectorPath left, top;
    left.AddRoundedRect(false, false, false, false, 0, 0, 10, 20, 0);
    top.AddRoundedRect(false, false, false, false, 0, 0, 20, 10, 0);
    // The two overloads, one for a vector path and one for a platform path, share one saved state,
    // so the depth is 1 after both.
    p.ctx.ClipPath(left);
    p.ctx.ClipPath(top.CreatePlatformPath());
    EXPECT_EQ(p.ctx.clipDepth, 1u);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 0, 1};
    p.ctx.SetTransform(m);
    float before[16] = {}, after[16] = {};
    p.ctx.GetCurrentTransform(before);
    // One pop removes both clips. The transform was set after the save, and has to come back bit
    // for bit.
    p.ctx.PopClip();
    EXPECT_EQ(p.ctx.clipDepth, 0u);
    p.ctx.GetCurrentTransform(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    // Both clips are gone: a fill in the bottom right corner lands, moved by (2, 3).
    p.ctx.FillRectRGBA(0xff00, 0, 0, 255, 12, 12, 4, 4);
    EXPECT_EQ(p.At(15, 16), (Pixel{255, 0, 0, 255}));
    // The fill from 12 to 16 would cover this pixel if the translation had been lost with the
    // clip.
    EXPECT_EQ(p.AlphaAt(13, 13), 0);
}

TEST(PaintContextFills, GradientEndsAndEmptyWidth)
{
    BitmapPaint p(100, 10);
    LGuiColorAlpha red{LRGBColor::FromBytes(255, 0, 0), 255}, blue{LRGBColor::FromBytes(0, 0, 255), 255};
    // The third argument picks the direction, false for left to right and true for top to bottom.
    // The first column is at 0.005 of the width, so its red is about 254 and its blue about 1.
    p.ctx.FillGradient(red, blue, false, 0, 0, 100, 5);
    Pixel left = p.At(0, 2), right = p.At(99, 2);
    EXPECT_GE(left[0], 252);
    EXPECT_LE(left[2], 3);
    EXPECT_LE(right[0], 5);
    EXPECT_GE(right[2], 250);
    // Vertical: top row start colour, bottom row near the end.
    BitmapPaint v(10, 50);
    v.ctx.FillGradient(red, blue, true, 0, 0, 10, 50);
    EXPECT_GE(v.At(5, 0)[0], 250);
    // The last row is at 49.5 / 50 = 0.99, which makes blue about 252, not quite 255.
    EXPECT_GE(v.At(5, 49)[2], 245);
    // Zero width draws nothing.
    p.ctx.FillGradient(red, blue, false, 0, 6, 0, 4);
    EXPECT_EQ(p.AlphaAt(0, 7), 0);
    // The anti-aliasing state returns with the restore.
    EXPECT_TRUE(p.canvas->Antialias());
}

TEST(PaintContextFills, TriangleRunsThroughPixelCentresWithTheBrushColour)
{
    // Corners (0, 0), (10, 0), (0, 10): covered area of a pixel from the geometry of
    // the triangle x >= o, y >= o, x + y <= 10 + 2o, with o = 0.5 or 0 (exact).
    struct Case
    {
        bool exact;
        int x, y;
        double coverage;
    } cases[] = {
        {false, 0, 0, 0.25}, {false, 9, 0, 0.5}, {false, 10, 0, 0.125}, {false, 3, 3, 1.0},
        {true, 0, 0, 1.0},   {true, 9, 0, 0.5},  {true, 10, 0, 0.0},
    };
    for (const Case& c : cases) {
        BitmapPaint p(20, 20);
        p.ctx.exactCoordinates = c.exact;
        LGuiSolidBrush brush = Solid(255, 0, 0);
        brush.kind = kBrushLinearGradient; // only the colour counts
        p.ctx.FillTriangle(brush, 0, 0, 10, 0, 0, 10);
        EXPECT_NEAR(p.AlphaAt(c.x, c.y), c.coverage * 255, 10) << c.exact << " " << c.x << "," << c.y;
        if (c.coverage == 1.0) {
            EXPECT_EQ(p.At(c.x, c.y), (Pixel{255, 0, 0, 255}));
        }
    }
}

TEST(PaintContextFills, RoundedRectOutlineAndPolygon)
{
    BitmapPaint p(40, 40);
    // The first flag rounds the top left corner; the other three are off. The position of 0.5 is
    // used as given, so the top edge fills row 0 from column 0 to 30.
    p.ctx.StrokeRoundedRect({LRGBColor::FromBytes(0, 0, 0)}, true, false, false, false, 0.5f, 0.5f, 30, 30,
                            10);
    // Square corner at the top right is painted, the rounded top left corner is not.
    EXPECT_GT(p.AlphaAt(30, 0), 200);
    EXPECT_EQ(p.AlphaAt(0, 0), 0);
    EXPECT_GT(p.AlphaAt(15, 0), 200);
    // Six points are what FillPolygon6 takes. The tested pixel is well inside, away from the
    // smoothed edges.
    LPoint hex[6] = {{32, 32}, {38, 32}, {38, 38}, {35, 39}, {32, 38}, {32, 35}};
    LGuiSolidBrush green = Solid(0, 255, 0);
    p.ctx.FillPolygon6(green, hex);
    EXPECT_EQ(p.At(35, 35), (Pixel{0, 255, 0, 255}));
}

TEST(PaintContextFonts, SizeUnits)
{
    const double h = SystemFontHeightRatio();
    struct Case
    {
        int unit;
        float size;
        double points;
    } cases[] = {
        {kFontSizeMillimetres, 25.4f, 72}, {kFontSizePixels, 13.9f, 13 / h}, {kFontSizePoints, 9, 9},
        {kFontSizePoints2, 11, 11},        {kFontSizeSystemMultiple, 2, 26}, {77, 40, 13},
    };
    for (const auto& c : cases) {
        LPaintContext ctx;
        LFontSpec spec;
        spec.size = c.size;
        spec.sizeUnit = c.unit;
        ctx.SelectFont(spec);
        ASSERT_TRUE(ctx.font.font);
        EXPECT_NEAR(ctx.font.font->PointSize(), c.points, 1e-4) << "unit " << c.unit;
    }
}

TEST(PaintContextFonts, SelectKeepsPreviousAsSavedAndReadsStyleBits)
{
    LPaintContext ctx;
    EXPECT_TRUE(ctx.font.systemFont);
    double h = SystemFontHeightRatio();
    // A new context already has a system font, whose 13 points are rounded to whole pixels and
    // turned back into points.
    EXPECT_NEAR(ctx.font.font->PointSize(), std::trunc(13 * h + 0.5) / h, 1e-9);
    LFontSpec spec;
    std::snprintf(spec.face, sizeof spec.face, "DejaVu Serif");
    spec.size = 20;
    spec.style = kFontStyleBold | kFontStyleUnderline | kFontStyleStrikeThrough;
    // Kept to show that selecting a font moves the previous one into savedFont.
    auto before = ctx.font.font;
    ctx.SelectFont(spec);
    EXPECT_EQ(ctx.savedFont.font, before);
    EXPECT_EQ(ctx.font.font->Family(), "DejaVu Serif");
    EXPECT_TRUE(ctx.font.font->Bold());
    EXPECT_FALSE(ctx.font.systemFont);
    EXPECT_TRUE(ctx.font.underline);
    EXPECT_TRUE(ctx.font.strikeThrough);
    // An unknown face falls back to the system font.
    std::snprintf(spec.face, sizeof spec.face, "No Such Face 123");
    ctx.SelectFont(spec);
    EXPECT_TRUE(ctx.font.systemFont);
    ctx.SelectRelativeFont(true);
    // Without a view the relative font starts from the system size of 13, not from the 20 selected
    // before.
    EXPECT_DOUBLE_EQ(ctx.font.font->PointSize(), 13 * 1.25);
}

// The factors are 1.25 and 0.85, applied to the font of the view: 20 gives 25 or 17. Without a
// view font the system size of 13 is used. The font selected in the context has no influence on
// the result.
TEST(PaintContextFonts, RelativeFontScalesTheViewsFontOnce)
{
    int dummy;
    auto viewFont = platform::Font::FromFamily("DejaVu Serif", true, false, 0, 20);
    struct Case
    {
        platform::FontRef viewFont; // null: the view answers no font
        bool bigger;
        const char* family;
        double size;
    } cases[] = {
        {viewFont, true, "DejaVu Serif", 25},
        {viewFont, false, "DejaVu Serif", 17},
        {nullptr, true, nullptr, 13 * 1.25},
        {nullptr, false, nullptr, 13 * 0.85},
    };
    for (const Case& c : cases) {
        LPaintContext ctx;
        ctx.view = {&dummy, 100, 50, 1.0, c.viewFont};
        LFontSpec spec;
        std::snprintf(spec.face, sizeof spec.face, "DejaVu Sans Mono");
        spec.size = 30;
        // A different face and size are selected first, so that a result built on the current font
        // would show.
        ctx.SelectFont(spec);
        // Asked again and again, the size stays that of the view's font scaled once.
        for (int i = 0; i < 3; ++i) {
            auto before = ctx.font.font;
            ctx.SelectRelativeFont(c.bigger);
            EXPECT_EQ(ctx.savedFont.font, before);
            EXPECT_DOUBLE_EQ(ctx.font.font->PointSize(), c.size) << c.bigger << " call " << i;
        }
        if (c.family) {
            EXPECT_EQ(ctx.font.font->Family(), c.family);
            EXPECT_TRUE(ctx.font.font->Bold());
        }
    }
}

// Without a view the size comes from the area with its fractions cut off. A view takes precedence
// over the area.
TEST(PaintContextSize, PixelSizeFromAreaOrView)
{
    LPaintContext ctx;
    ctx.area = {0, 0, 120.7, 33.2};
    int w, h;
    ctx.GetPixelSize(&w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 33);
    int dummy;
    ctx.view = {&dummy, 100.6, 50.2, 2.0, {}};
    ctx.GetPixelSize(&w, &h);
    // The fraction is cut before scaling: 100.6 becomes 100 and then 200, where scaling first
    // would give 201.
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // A backing scale below 1 counts as 1, so the size is not halved.
    ctx.view.backingScale = 0.5;
    ctx.GetPixelSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
}

// Paints a picture with most features together and writes it out for viewing. Only two pixels of
// it are checked here.
TEST(PaintContextSnapshot, LinesDashesClipsGradient)
{
    BitmapPaint p(200, 120);
    p.ctx.FillRectRGBA(0xff00, 0xff00, 0xff00, 255, 0, 0, 200, 120);
    LGuiColorAlpha top{LRGBColor::FromBytes(40, 90, 200), 255},
        bottom{LRGBColor::FromBytes(250, 250, 255), 255};
    p.ctx.FillGradient(top, bottom, true, 0, 0, 200, 40);
    const uint32_t styles[] = {kDashSolid, kDashDash, kDashDot, kDashDashDot, kDashDashDotDot};
    // One row per dash style, 8 units apart from y 50 to 82, with the cap switching between 0 and
    // 2 from row to row.
    for (int i = 0; i < 5; ++i) {
        LStrokeStyle s;
        s.dashStyle = styles[i];
        s.cap = i % 2 ? 2 : 0;
        LGuiSolidBrush b = Solid(0, 0, 0);
        // Drawn before the red line at the same coordinates, so the dashes land on top of it.
        p.ctx.DrawLineWithBrush(b, 10, 50 + i * 8, 190, 50 + i * 8, 3);
        p.ctx.ApplyStrokeStyle(&s, 3);
        p.ctx.SetStrokeColour(LRGBColor::FromBytes(200, 0, 0));
        p.ctx.DrawLine(10, 50 + i * 8, 190, 50 + i * 8);
    }
    LVectorPath clip;
    clip.AddEllipse(155, 102, 35, 14); // the box (120, 88, 70, 28)
    p.ctx.ClipToShape(clip);
    p.ctx.FillGradient({LRGBColor::FromBytes(0, 160, 0), 255}, {LRGBColor::FromBytes(255, 200, 0), 255},
                       false, 100, 85, 100, 35);
    // Drops the ellipse clip. The outline spans x 10 to 100 and the ellipse starts at 120, so none
    // of it would show otherwise.
    p.ctx.BeginPath();
    p.ctx.StrokeRoundedRect({LRGBColor::FromBytes(0, 0, 0)}, true, true, false, true, 10, 90, 90, 25, 8);
    auto raster = p.canvas->MakeRaster();
    ASSERT_TRUE(raster);
    EXPECT_TRUE(platform::WritePng(*raster, testfonts::SnapshotPath("paint_lines.png")));
    EXPECT_EQ(p.At(150, 100)[1] > 100, true);               // inside the clipped gradient
    // This pixel lies inside the rectangle of the gradient fill, 100 to 200 by 85 to 120, so the
    // clip alone keeps it white.
    EXPECT_EQ(p.At(105, 118), (Pixel{255, 255, 255, 255})); // outside the ellipse clip
}

} // namespace
