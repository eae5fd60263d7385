#include "toolkit/window/paint/paint_context.h"

#include "pinned_fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/vector_path.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// A top-down paint context over a premultiplied bitmap, set up as the bitmap surfaces do.
struct BitmapPaint
{
    int width, height;
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
    LPaintContext ctx;

    BitmapPaint(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        canvas->Translate(0, h);
        canvas->Scale(1, -1);
        ctx.canvas = canvas.get();
        ctx.area = {0, 0, double(w), double(h)};
        ctx.baseTransform = canvas->GetCTM();
    }
    Pixel At(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2], p[3]};
    }
    int AlphaAt(int x, int y) const { return At(x, y)[3]; }
};

LGuiSolidBrush Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return LGuiSolidBrush({LRGBColor::FromBytes(r, g, b), a});
}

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
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    p.ctx.SetTransform(m);
    p.ctx.ApplyStrokeStyle(nullptr, 0);
    EXPECT_DOUBLE_EQ(p.canvas->LineWidth(), 0.5);
    // And it draws: half a unit at scale 2 is one device row.
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(0, 0, 0));
    p.ctx.DrawLine(0, 2, 5, 2); // y = 2.5 units -> device 5.0, one full row 4.5..5.5 -> rows 4 and 5 half
    EXPECT_GT(p.AlphaAt(4, 4) + p.AlphaAt(4, 5), 200);
    EXPECT_EQ(p.AlphaAt(4, 7), 0);
}

TEST(PaintContextLines, PolylineAndRgbLine)
{
    BitmapPaint p(20, 20);
    p.ctx.DrawPolyline(nullptr, 3);
    LPoint pts[3] = {{2, 2}, {15, 2}, {15, 15}};
    p.ctx.SetStrokeColour(LRGBColor::FromBytes(255, 0, 0));
    p.ctx.ApplyStrokeStyle(nullptr, 1);
    p.ctx.DrawPolyline(pts, 3);
    EXPECT_EQ(p.At(8, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.At(15, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.AlphaAt(8, 10), 0);
    // The RGB line uses the exact coordinates and an opaque colour of the high bytes.
    p.ctx.DrawLineRGB(0x00ff, 0x8000, 0x0000, 0, 18.5f, 20, 18.5f);
    EXPECT_EQ(p.At(10, 18), (Pixel{0, 128, 0, 255}));
}

struct DashCase
{
    uint32_t style;
    uint32_t cap;
    uint32_t dashCap;
    float width;
    std::vector<double> lengths;
    double phase;
};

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
    EXPECT_EQ(p.AlphaAt(3, 0), 255);
}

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
    p.ctx.BeginPath();
    EXPECT_EQ(p.ctx.clipDepth, 0u);
    float got[16] = {};
    p.ctx.GetCurrentTransform(got);
    EXPECT_FLOAT_EQ(got[12], 5);
    EXPECT_FLOAT_EQ(got[13], 6);
    // The clip is gone and the translation still applies.
    p.ctx.FillRectRGBA(0xff00, 0, 0, 255, 10, 10, 2, 2);
    EXPECT_EQ(p.At(15, 16), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(p.AlphaAt(11, 11), 0);
}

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
    gradient.endColour = {LRGBColor::FromBytes(255, 255, 255), 255};
    gradient.x0 = 20, gradient.y0 = 0, gradient.x1 = 40, gradient.y1 = 0;
    p.ctx.FillRect(gradient, 20, 0, 20, 20);
    EXPECT_LT(p.At(21, 5)[0], 30);
    EXPECT_GT(p.At(38, 5)[0], 225);

    LGuiSolidBrush bogus = Solid(255, 0, 0);
    bogus.kind = 4;
    LVectorPath shape;
    shape.AddRoundedRect(true, true, true, true, 2, 2, 16, 16, 4);
    auto before = p.pixels;
    p.ctx.StrokeShape(bogus, shape, nullptr, 3);
    p.ctx.FillRect(bogus, 0, 0, 40, 20);
    p.ctx.FillEllipse(bogus, 0, 0, 40, 20);
    p.canvas->Flush();
    EXPECT_EQ(p.pixels, before);
}

TEST(PaintContextFills, BrushGradientsExtendBothEnds)
{
    LGuiColorAlpha red{LRGBColor::FromBytes(255, 0, 0), 255}, blue{LRGBColor::FromBytes(0, 0, 255), 255};
    LGuiSolidBrush linear(red, kBrushLinearGradient);
    linear.endColour = blue;
    linear.x0 = 20;
    linear.x1 = 80;
    BitmapPaint p(100, 10);
    p.ctx.FillRect(linear, 0, 0, 100, 10);
    EXPECT_EQ(p.At(5, 5), (Pixel{255, 0, 0, 255})) << "red before the start";
    EXPECT_EQ(p.At(95, 5), (Pixel{0, 0, 255, 255})) << "blue past the end";
    Pixel mid = p.At(50, 5); // pixel centre 50.5: (50.5 - 20) / 60 of the way
    EXPECT_NEAR(mid[0], 255 * (1 - 30.5 / 60), 3);
    EXPECT_NEAR(mid[2], 255 * (30.5 / 60), 3);

    // Radial: the colour at the radius fills what lies beyond it.
    LGuiSolidBrush radial(red, kBrushRadialGradient);
    radial.endColour = blue;
    radial.x0 = 50;
    radial.y0 = 5;
    radial.radius = 3;
    BitmapPaint r(100, 10);
    r.ctx.FillRect(radial, 0, 0, 100, 10);
    EXPECT_EQ(r.At(2, 5), (Pixel{0, 0, 255, 255}));
}

TEST(PaintContextFills, GradientEndsAndEmptyWidth)
{
    BitmapPaint p(100, 10);
    LGuiColorAlpha red{LRGBColor::FromBytes(255, 0, 0), 255}, blue{LRGBColor::FromBytes(0, 0, 255), 255};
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
        if (c.coverage == 1.0)
            EXPECT_EQ(p.At(c.x, c.y), (Pixel{255, 0, 0, 255}));
    }
}

TEST(PaintContextFills, RoundedRectOutlineAndPolygon)
{
    BitmapPaint p(40, 40);
    p.ctx.StrokeRoundedRect({LRGBColor::FromBytes(0, 0, 0)}, true, false, false, false, 0.5f, 0.5f, 30, 30,
                            10);
    // Square corner at the top right is painted, the rounded top left corner is not.
    EXPECT_GT(p.AlphaAt(30, 0), 200);
    EXPECT_EQ(p.AlphaAt(0, 0), 0);
    EXPECT_GT(p.AlphaAt(15, 0), 200);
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
    EXPECT_NEAR(ctx.font.font->PointSize(), std::trunc(13 * h + 0.5) / h, 1e-9);
    LFontSpec spec;
    std::snprintf(spec.face, sizeof spec.face, "DejaVu Serif");
    spec.size = 20;
    spec.style = kFontStyleBold | kFontStyleUnderline | kFontStyleStrikeThrough;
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
    EXPECT_DOUBLE_EQ(ctx.font.font->PointSize(), 13 * 1.25);
}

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

TEST(PaintContextSize, PixelSizeFromAreaOrView)
{
    LPaintContext ctx;
    ctx.area = {0, 0, 120.7, 33.2};
    int w, h;
    ctx.GetPixelSize(&w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 33);
    int dummy;
    ctx.view = {&dummy, 100.6, 50.2, 2.0};
    ctx.GetPixelSize(&w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    ctx.view.backingScale = 0.5;
    ctx.GetPixelSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
}

TEST(PaintContextSnapshot, LinesDashesClipsGradient)
{
    BitmapPaint p(200, 120);
    p.ctx.FillRectRGBA(0xff00, 0xff00, 0xff00, 255, 0, 0, 200, 120);
    LGuiColorAlpha top{LRGBColor::FromBytes(40, 90, 200), 255},
        bottom{LRGBColor::FromBytes(250, 250, 255), 255};
    p.ctx.FillGradient(top, bottom, true, 0, 0, 200, 40);
    const uint32_t styles[] = {kDashSolid, kDashDash, kDashDot, kDashDashDot, kDashDashDotDot};
    for (int i = 0; i < 5; ++i) {
        LStrokeStyle s;
        s.dashStyle = styles[i];
        s.cap = i % 2 ? 2 : 0;
        LGuiSolidBrush b = Solid(0, 0, 0);
        p.ctx.DrawLineWithBrush(b, 10, 50 + i * 8, 190, 50 + i * 8, 3);
        p.ctx.ApplyStrokeStyle(&s, 3);
        p.ctx.SetStrokeColour(LRGBColor::FromBytes(200, 0, 0));
        p.ctx.DrawLine(10, 50 + i * 8, 190, 50 + i * 8);
    }
    LVectorPath clip;
    clip.AddEllipse(120, 88, 70, 28);
    p.ctx.ClipToShape(clip);
    p.ctx.FillGradient({LRGBColor::FromBytes(0, 160, 0), 255}, {LRGBColor::FromBytes(255, 200, 0), 255},
                       false, 100, 85, 100, 35);
    p.ctx.BeginPath();
    p.ctx.StrokeRoundedRect({LRGBColor::FromBytes(0, 0, 0)}, true, true, false, true, 10, 90, 90, 25, 8);
    auto raster = p.canvas->MakeRaster();
    ASSERT_TRUE(raster);
    EXPECT_TRUE(platform::WritePng(*raster, testfonts::SnapshotPath("paint_lines.png")));
    EXPECT_EQ(p.At(150, 100)[1] > 100, true);               // inside the clipped gradient
    EXPECT_EQ(p.At(105, 118), (Pixel{255, 255, 255, 255})); // outside the ellipse clip
}

} // namespace
