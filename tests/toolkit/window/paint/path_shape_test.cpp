/*
 * Paints shapes and text into small bitmaps and checks element lists, ink bounds and single
 * pixels. ShapePaint adds the measuring: a test builds an LPathShape, fills it through the
 * bitmap's ctx with a brush, then asks for the ink box or a pixel. Round rectangles are also
 * compared element by element, without painting. Text tests that expect exact positions derive
 * them from a platform font opened at the requested size divided by GetFontHeightScale(), so they
 * follow that font's metrics. Pixels read as red, green, blue, alpha.
 */
#include "toolkit/window/paint/path_shape.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/raster.h"
#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// The bitmap with the measures of what a shape painted.
struct ShapePaint : BitmapPaint
{
    using BitmapPaint::BitmapPaint;
    // Ink bounds (alpha > 128) of rows [y0, y1): left, right (exclusive), top, bottom (exclusive).
    std::array<int, 4> Ink(int y0 = 0, int y1 = -1) const
    {
        if (y1 < 0)
            y1 = height;
        // Starts inverted so that the first ink pixel sets all four bounds. With no ink the result
        // stays {width, -1, height, -1}, which a check for right > left detects.
        std::array<int, 4> b = {width, -1, height, -1};
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x)
                if (AlphaAt(x, y) > 128) {
                    // A single ink pixel at x = 5 gives left 5 and right 6, so right - left is the
                    // width. Rows stay bitmap rows, not offsets from y0.
                    b[0] = std::min(b[0], x), b[1] = std::max(b[1], x + 1);
                    b[2] = std::min(b[2], y), b[3] = std::max(b[3], y + 1);
                }
        return b;
    }
    // Uses the same threshold as Ink, so an edge pixel with alpha 128 or less is not counted.
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += AlphaAt(x, y) > 128;
        return n;
    }
};

const LGuiColorAlpha kBlack{LRGBColor::FromBytes(0, 0, 0), 255};

TEST(PathShape, RoundRectCornerByCorner)
{
    struct Element
    {
        int kind;
        // A line holds x1, y1, x2, y2. An arc holds the x, y, width and height of its full
        // circle's box, then the start angle in degrees.
        std::array<float, 5> v;
    };
    struct Case
    {
        const char* name;
        bool tl, tr, bl, br;
        // The rectangle spans x 10 to 40 and y 20 to 40. Clockwise from the top edge, a rounded
        // corner shortens both its lines by r and puts an arc between them. With r = 5 at the top
        // right, the top line ends at 40 - 5 = 35, the arc's box starts at 40 - 10 = 30, and the
        // right line starts at 20 + 5 = 25. With r = 20 on all corners nothing is clamped: the top
        // line runs backwards from 30 to 20.
        float r;
        std::vector<Element> want;
    } cases[] = {
        {"no flags: four lines",
         false,
         false,
         false,
         false,
         4,
         {{kShapeLine, {10, 20, 40, 20}},
          {kShapeLine, {40, 20, 40, 40}},
          {kShapeLine, {40, 40, 10, 40}},
          {kShapeLine, {10, 40, 10, 20}}}},
        {"top right only",
         false,
         true,
         false,
         false,
         5,
         {{kShapeLine, {10, 20, 35, 20}},
          {kShapeArc, {30, 20, 10, 10, -90}},
          {kShapeLine, {40, 25, 40, 40}},
          {kShapeLine, {40, 40, 10, 40}},
          {kShapeLine, {10, 40, 10, 20}}}},
        {"a radius past half the side is kept",
         true,
         true,
         true,
         true,
         20,
         {{kShapeLine, {30, 20, 20, 20}},
          {kShapeArc, {0, 20, 40, 40, -90}},
          {kShapeLine, {40, 40, 40, 20}},
          {kShapeArc, {0, 0, 40, 40, 0}},
          {kShapeLine, {20, 40, 30, 40}},
          {kShapeArc, {10, 0, 40, 40, 90}},
          {kShapeLine, {10, 20, 10, 40}},
          {kShapeArc, {10, 20, 40, 40, 180}}}},
    };
    for (const Case& c : cases) {
        LPathShape shape;
        shape.AddRoundRect(c.tl, c.tr, c.bl, c.br, 10, 20, 30, 20, c.r);
        const auto& got = shape.Elements();
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind) << c.name << " element " << i;
            int n = got[i].kind == kShapeArc ? 5 : 4;
            for (int k = 0; k < n; ++k)
                EXPECT_FLOAT_EQ(got[i].v[k], c.want[i].v[k]) << c.name << " element " << i << " value " << k;
        }
    }
}

TEST(PathShape, FillRoundRectCoversTheOutline)
{
    ShapePaint plain(30, 30);
    plain.ctx.FillRoundRect(LRGBColor::FromBytes(0, 0, 255), false, false, false, false, 5, 5, 20, 10, 6);
    EXPECT_EQ(plain.Ink(), (std::array<int, 4>{5, 25, 5, 15})) << "no flags: the plain rectangle";
    EXPECT_EQ(plain.At(5, 5), (Pixel{0, 0, 255, 255}));

    ShapePaint round(30, 30);
    round.ctx.FillRoundRect(LRGBColor::FromBytes(0, 0, 255), true, false, false, true, 0, 0, 20, 20, 8);
    EXPECT_EQ(round.AlphaAt(0, 0), 0) << "rounded top left";
    EXPECT_EQ(round.AlphaAt(19, 0), 255) << "square top right";
    EXPECT_EQ(round.AlphaAt(0, 19), 255) << "square bottom left";
    EXPECT_EQ(round.AlphaAt(19, 19), 0) << "rounded bottom right";
    // On the arc: the point at 45 degrees of the corner circle, just inside and outside.
    double d = 8 - 8 / std::sqrt(2.0);
    // d is 8 - 5.66 = 2.34, so the arc crosses pixel (2, 2) and covers it partly. The checks take
    // (3, 3), wholly inside, and (0, 0), wholly outside.
    EXPECT_EQ(round.AlphaAt(int(d) + 1, int(d) + 1), 255);
    EXPECT_EQ(round.AlphaAt(int(d) - 2, int(d) - 2), 0);
}

TEST(PathShape, FillShapeByBrushKindAndFillRule)
{
    // Two nested squares of the same direction: a hole only under even-odd.
    auto nested = [](bool nonZero) {
        auto s = std::make_unique<LPathShape>();
        // Both outlines run the same way, so the centre has winding number 2: non-zero fills it,
        // while even-odd sees an even count and leaves it empty.
        s->nonZeroFill = nonZero;
        s->AddRoundRect(false, false, false, false, 0, 0, 20, 20, 0);
        s->AddRoundRect(false, false, false, false, 5, 5, 10, 10, 0);
        return s;
    };
    {
        ShapePaint p(20, 20);
        p.ctx.FillShape(LGuiSolidBrush(kBlack), *nested(true));
        EXPECT_EQ(p.AlphaAt(10, 10), 255) << "non-zero fills the middle";
        ShapePaint q(20, 20);
        q.ctx.FillShape(LGuiSolidBrush(kBlack), *nested(false));
        EXPECT_EQ(q.AlphaAt(10, 10), 0) << "even-odd leaves a hole";
        EXPECT_EQ(q.AlphaAt(2, 10), 255);
    }
    {
        // Linear gradient inside the shape only.
        LGuiSolidBrush linear({LRGBColor::FromBytes(255, 0, 0), 255}, kBrushLinearGradient);
        linear.AddStop(0, {LRGBColor::FromBytes(255, 0, 0), 255});
        linear.AddStop(1, {LRGBColor::FromBytes(0, 0, 255), 255});
        // The gradient runs across 20 pixels and is expected at pixel centres: column 1 gives red
        // 255 * (1 - 1.5 / 20), about 236, and column 18 gives blue 255 * 18.5 / 20, also about
        // 236.
        linear.endX = 20;
        ShapePaint p(30, 20);
        p.ctx.FillShape(linear, *nested(false));
        EXPECT_NEAR(p.At(1, 10)[0], 255 * (1 - 1.5 / 20), 2);
        EXPECT_NEAR(p.At(18, 10)[2], 255 * 18.5 / 20, 2);
        EXPECT_EQ(p.AlphaAt(10, 10), 0);
        EXPECT_EQ(p.AlphaAt(25, 10), 0) << "the padded end stays inside the shape";
    }
    {
        // Pattern: one green tile pixel.
        const uint8_t green[4] = {0, 255, 0, 255};
        LGuiSolidBrush pattern({}, kBrushPattern);
        // Pixel (2, 2) lies outside the 1 x 1 tile, so green there shows that the tile repeats.
        pattern.pattern = platform::Raster::Copy(1, 1, platform::PixelLayout::StraightRGBA(), 4, green);
        ShapePaint p(20, 20);
        p.ctx.FillShape(pattern, *nested(false));
        EXPECT_EQ(p.At(2, 2), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(p.AlphaAt(10, 10), 0);
    }
    {
        ShapePaint p(20, 20);
        p.ctx.FillShape(LGuiSolidBrush(kBlack, 7), *nested(true));
        EXPECT_EQ(p.InkCount(), 0) << "kind 7 draws nothing";
    }
}

LShapeTextStyle Style(const char* face, float size, uint32_t flags = 0)
{
    LShapeTextStyle s;
    s.face = face;
    s.size = size;
    s.flags = flags;
    return s;
}

TEST(ShapeText, GlyphOutlinesFillWithTheBrush)
{
    LPathShape shape;
    const LShapeText& text = shape.AddText(10, 5, 0, "HH", Style("DejaVu Sans", 40));
    ShapePaint p(120, 60);
    p.ctx.FillShape(LGuiSolidBrush({LRGBColor::FromBytes(0, 128, 0), 255}), shape);
    auto ink = p.Ink();
    // Opened at the size the text should be drawn with, so that its ascent gives the expected
    // baseline, 5 + ascent.
    auto font = platform::Font::FromFamily("DejaVu Sans", false, false, 0, 40 / GetFontHeightScale());
    ASSERT_TRUE(font);
    double ascent = font->GetMetrics().ascent;
    // "H" stands on the baseline (ascent below the element's top) and reaches its cap height.
    EXPECT_NEAR(ink[3], 5 + ascent, 1.5);
    EXPECT_GT(ink[3] - ink[2], 20);
    EXPECT_NEAR(ink[0], 10 + 3, 3) << "the left side bearing of H is small";
    EXPECT_GT(ink[1] - ink[0], 40);
    Pixel inside = p.At(ink[0] + 1, (ink[2] + ink[3]) / 2);
    EXPECT_EQ(inside, (Pixel{0, 128, 0, 255})) << "the stem of the first H";
    // The outlines are kept and not built again.
    auto cached = text.glyphPath;
    ASSERT_TRUE(cached);
    // The second fill uses another colour, so the kept outlines must not depend on the brush.
    p.ctx.FillShape(LGuiSolidBrush(kBlack), shape);
    EXPECT_EQ(text.glyphPath, cached);
}

TEST(ShapeText, FontsAndTraits)
{
    auto draw = [](const LShapeTextStyle& style, const char* s = "Hamburg") {
        auto p = std::make_unique<ShapePaint>(220, 50);
        LPathShape shape;
        shape.AddText(2, 2, 0, s, style);
        p->ctx.FillShape(LGuiSolidBrush(kBlack), shape);
        // The pixel buffers are compared directly below, so pending drawing has to reach them
        // first.
        p->canvas->Flush();
        return p;
    };
    auto unknown = draw(Style("No Such Face 123", 24));
    auto label = draw(Style("", 24));
    EXPECT_GT(label->InkCount(), 100);
    EXPECT_EQ(unknown->pixels, label->pixels) << "an unknown face is the system label font";
    auto serif = draw(Style("DejaVu Serif", 24));
    EXPECT_NE(serif->pixels, label->pixels);
    auto bold = draw(Style("DejaVu Sans", 24, kShapeTextBold));
    auto regular = draw(Style("DejaVu Sans", 24));
    // In integer arithmetic, bold needs over a quarter more ink than regular: more than 500 pixels
    // against 400.
    EXPECT_GT(bold->InkCount(), regular->InkCount() * 5 / 4) << "bold strokes are heavier";
    auto italic = draw(Style("DejaVu Sans", 24, kShapeTextItalic), "l");
    auto upright = draw(Style("DejaVu Sans", 24), "l");
    // An upright l's top and bottom rows share columns; a slanted one's do not.
    auto top = italic->Ink(0, 12), bottom = italic->Ink(18, 26);
    EXPECT_GT(top[0], bottom[0]) << "italic leans right";
    auto uTop = upright->Ink(0, 12), uBottom = upright->Ink(18, 26);
    EXPECT_EQ(uTop[0], uBottom[0]);
}

TEST(ShapeText, StrikeThroughAndUnderlineBars)
{
    // Spaces carry no ink, so the bars are all there is to see.
    const float size = 40;
    auto font =
        platform::Font::FromFamily("DejaVu Sans", false, false, 0, std::trunc(size) / GetFontHeightScale());
    ASSERT_TRUE(font);
    auto m = font->GetMetrics();
    // A negative position lies below the baseline. Any other value falls back to an eighth of the
    // ascent below it: an ascent of 32 gives -4, and the bar's top is then expected at 3 + 32 + 4
    // = 39.
    double underline = m.underlinePosition < 0 ? m.underlinePosition : -0.125 * m.ascent;
    struct Case
    {
        const char* name;
        uint32_t flags;
        // Expected top row of the bar, counted from the text's y of 3. With an ascent of 32 the
        // strike-through starts at 3 + 24 = 27.
        double top;
    } cases[] = {
        {"strike-through at 0.75 x ascent", kShapeTextStrikeThrough, 3 + 0.75 * m.ascent},
        {"underline below the baseline", kShapeTextUnderline, 3 + m.ascent - underline},
    };
    for (const Case& c : cases) {
        ShapePaint p(200, 80);
        LPathShape shape;
        shape.AddText(10, 3, 0, "    ", Style("DejaVu Sans", size, c.flags));
        p.ctx.FillShape(LGuiSolidBrush(kBlack), shape);
        auto ink = p.Ink();
        ASSERT_GT(ink[1], ink[0]) << c.name;
        EXPECT_NEAR(ink[2], c.top, 1.0) << c.name;
        EXPECT_NEAR(ink[3] - ink[2], std::max(1.0, m.underlineThickness), 1.0) << c.name;
        EXPECT_EQ(ink[0], 10) << c.name;
        EXPECT_GT(ink[1] - ink[0], 4 * size / 4) << c.name << ": four spaces wide";
    }
    // Both bars together, below each other.
    ShapePaint both(200, 80);
    LPathShape shape;
    shape.AddText(10, 3, 0, "    ",
                  Style("DejaVu Sans", size, kShapeTextStrikeThrough | kShapeTextUnderline));
    both.ctx.FillShape(LGuiSolidBrush(kBlack), shape);
    // Column 50 is inside both bars, which start at 10 and are more than 40 wide. Adding 0.5
    // before the cast rounds to the nearest row, and partial coverage is enough.
    EXPECT_GT(both.AlphaAt(50, int(3 + 0.75 * m.ascent + 0.5)), 0);
    EXPECT_GT(both.AlphaAt(50, int(3 + m.ascent - underline + 0.5)), 0);
}

TEST(ShapeText, AlignmentAgainstTheWidestLine)
{
    // Line 1 "W", line 2 "WWW": right-aligned their right ink edges meet, centred their middles.
    struct Case
    {
        int alignment;
        const char* name;
    } cases[] = {{0, "left"}, {1, "centre"}, {2, "right"}};
    auto font = platform::Font::FromFamily("DejaVu Sans", false, false, 0, 20 / GetFontHeightScale());
    auto m = font->GetMetrics();
    // The first line's rows end at 2 + lineStep, which is where the two Ink calls below divide the
    // bitmap.
    int lineStep = int(m.ascent + m.descent + m.leading);
    for (const Case& c : cases) {
        ShapePaint p(200, 80);
        LPathShape shape;
        shape.AddText(20, 2, c.alignment, "W\nWWW", Style("DejaVu Sans", 20));
        p.ctx.FillShape(LGuiSolidBrush(kBlack), shape);
        auto first = p.Ink(0, 2 + lineStep), second = p.Ink(2 + lineStep, 80);
        ASSERT_GT(first[1], first[0]) << c.name;
        ASSERT_GT(second[1], second[0]) << c.name;
        int w1 = first[1] - first[0], w3 = second[1] - second[0];
        EXPECT_GT(w3, 2 * w1) << c.name;
        switch (c.alignment) {
        case 0:
            EXPECT_NEAR(first[0], second[0], 1) << c.name;
            break;
        case 1:
            // Left plus right is twice the middle, so a tolerance of 2 lets the middles differ by
            // one pixel. Ink from 40 to 60 and from 20 to 80 both give 100.
            EXPECT_NEAR(first[0] + first[1], second[0] + second[1], 2) << c.name;
            break;
        case 2:
            EXPECT_NEAR(first[1], second[1], 1) << c.name;
            break;
        }
    }
}

TEST(ShapeText, ShapeTransformAndTheSavedTransform)
{
    auto drawn = [](const float m[16], const float ctm[16]) {
        auto p = std::make_unique<ShapePaint>(120, 60);
        LPathShape shape;
        std::copy(m, m + 16, shape.transform);
        shape.AddText(5, 5, 0, "H", Style("DejaVu Sans", 30));
        // A null ctm leaves the context's own transform in place; the shape's transform m is set
        // separately above.
        if (ctm)
            p->ctx.SetTransform(ctm);
        p->ctx.FillShape(LGuiSolidBrush(kBlack), shape);
        return p;
    };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Elements 12 and 13 hold the translation, here 30 to the right and 7 down.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 7, 0, 1};
    auto a = drawn(identity, nullptr), b = drawn(moved, nullptr);
    auto ia = a->Ink(), ib = b->Ink();
    EXPECT_EQ(ib[0] - ia[0], 30);
    EXPECT_EQ(ib[2] - ia[2], 7);
    // The context's transform is back after the text, with nothing left on its stack.
    float after[16] = {};
    b->ctx.GetCurrentTransform(after);
    EXPECT_FLOAT_EQ(after[12], 0);
    EXPECT_FLOAT_EQ(after[13], 0);
    EXPECT_TRUE(b->ctx.pushedTransforms.empty());

    // A singular current transform is not pushed; nothing shows and nothing is left behind.
    const float flat[16] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With a zero x scale all points fall on one vertical line, so the outline has no area to fill
    // and the matrix has no inverse.
    auto c = drawn(identity, flat);
    EXPECT_TRUE(c->ctx.pushedTransforms.empty());
    EXPECT_EQ(c->InkCount(), 0);
}

} // namespace
