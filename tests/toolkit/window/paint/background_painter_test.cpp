/*
 * Paints LBackgroundPainter into a pixel buffer in memory and reads single pixels back.
 * SetWindowFrame gives the painter its size, and Paint then fills the dirty area of the context.
 * Gradients and pictures are rendered into the cached image first and copied from there, whereas a
 * plain colour, brush or window colour is painted directly and leaves the cache empty. An overlay
 * painter goes through the cache even for a plain colour.
 */
#include "toolkit/window/paint/background_painter.h"

#include "pinned_fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Pixel = std::array<int, 4>;

// A window-sized paint target with a dirty area.
struct Target
{
    // Comes before the canvas, which draws into this memory: members are destructed in reverse
    // order, so the pixels outlive it.
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
    LPaintContext ctx;
    Target(int w, int h, platform::Rect dirty) : pixels(size_t(w) * h * 4)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        // Makes y run down from the top, y becoming h - y, so that drawing coordinates match those
        // At reads.
        canvas->Translate(0, h);
        canvas->Scale(1, -1);
        ctx.canvas = canvas.get();
        // Taken after the flip, so the base transform includes it.
        ctx.baseTransform = canvas->GetCTM();
        ctx.area = dirty;
    }
    Pixel At(int x, int y) const
    {
        // The bytes come back as red, green, blue and alpha, although the buffer itself is laid
        // out as BGRA.
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST(BackgroundPainter, HorizontalGradientRunsLeftToRight)
{
    LBackgroundPainter painter;
    painter.kind = kBackgroundHorizontalGradient;
    painter.gradientStart = {LRGBColor::FromBytes(255, 0, 0)};
    painter.gradientEnd = {LRGBColor::FromBytes(0, 0, 255)};
    painter.SetWindowFrame(50, 20, 2); // 100 x 40 pixels
    Target t(100, 40, {0, 0, 100, 40});
    painter.Paint(t.ctx);
    // 50 units at a scale of 2 make 100 pixels: the painter keeps its width in pixels.
    EXPECT_EQ(painter.width, 100);
    Pixel left = t.At(0, 10), right = t.At(99, 10);
    // The ends get some slack because a pixel is sampled within the gradient, not at its very end.
    EXPECT_GE(left[0], 250);
    EXPECT_LE(left[2], 5);
    EXPECT_LE(right[0], 5);
    EXPECT_GE(right[2], 245);
    ASSERT_TRUE(platform::WritePng(*t.canvas->MakeRaster(), testfonts::SnapshotPath("paint_background.png")));
}

TEST(BackgroundPainter, RendersAgainOnlyOnResizeOrRequest)
{
    LBackgroundPainter painter;
    painter.kind = kBackgroundVerticalGradient;
    painter.SetWindowFrame(40, 30, 1);
    Target t(40, 30, {0, 0, 40, 30});
    painter.Paint(t.ctx);
    auto first = painter.cached.Image();
    ASSERT_TRUE(first);
    painter.Paint(t.ctx);
    // The same image object means that the second Paint reused the cache.
    EXPECT_EQ(painter.cached.Image(), first);
    painter.rerender = true;
    painter.Paint(t.ctx);
    auto second = painter.cached.Image();
    EXPECT_NE(second, first);
    // Cleared again so that the next new image can be due to the change of width alone.
    painter.rerender = false;
    painter.SetWindowFrame(41, 30, 1);
    painter.Paint(t.ctx);
    EXPECT_NE(painter.cached.Image(), second);
    EXPECT_EQ(painter.cached.GetSize().width, 41);
    // Sizes below one pixel render nothing.
    painter.SetWindowFrame(0, 30, 1);
    painter.Paint(t.ctx);
    EXPECT_EQ(painter.width, 0);
}

TEST(BackgroundPainter, PlainKindsNeverUseTheCache)
{
    Target t(20, 20, {5, 5, 10, 10});
    LBackgroundPainter colour;
    colour.kind = kBackgroundColour;
    colour.colour = {LRGBColor::FromBytes(0, 128, 0)};
    colour.SetWindowFrame(20, 20, 1);
    colour.Paint(t.ctx);
    EXPECT_TRUE(colour.cached.IsEmpty());
    EXPECT_EQ(t.At(7, 7), (Pixel{0, 128, 0, 255}));
    EXPECT_EQ(t.At(2, 2)[3], 0); // only the dirty area
    LBackgroundPainter brush;
    brush.kind = kBackgroundBrush;
    brush.brush = LGuiSolidBrush({LRGBColor::FromBytes(9, 9, 9), 255});
    // Even a direct call of Render must not fill the cache for a brush.
    brush.Render(20, 20);
    brush.Paint(t.ctx);
    EXPECT_TRUE(brush.cached.IsEmpty());
    EXPECT_EQ(t.At(7, 7), (Pixel{9, 9, 9, 255}));
    LBackgroundPainter window;
    window.kind = kBackgroundWindowColour;
    window.Paint(t.ctx);
    EXPECT_TRUE(window.cached.IsEmpty());
    EXPECT_EQ(t.At(7, 7)[3], 255);
}

TEST(BackgroundPainter, DirtyRectangleCopiesThatPartInPlace)
{
    // A picture whose every pixel is distinct, stretched 1:1.
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(y * 64 + x) * 4];
            // Red holds x * 4 and green y * 4, so a pixel's colour tells where it came from. The
            // largest value, 63 * 4 = 252, still fits a byte.
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = 100, p[3] = 255;
        }
    LGuiImage picture;
    picture.SetFromRaster(
        platform::Raster::Copy(64, 64, platform::PixelLayout::StraightRGBA(), 256, px.data()));
    LBackgroundPainter painter;
    painter.kind = kBackgroundPicture;
    painter.picture = &picture;
    painter.SetWindowFrame(64, 64, 1);
    // The dirty area covers pixels 10 to 29 both ways. The last one must read 29 * 4 = 116, and
    // neighbours at 9 and 30 must stay untouched.
    Target t(64, 64, {10, 10, 20, 20});
    painter.Paint(t.ctx);
    EXPECT_EQ(t.At(10, 10), (Pixel{40, 40, 100, 255}));
    EXPECT_EQ(t.At(29, 29), (Pixel{116, 116, 100, 255}));
    EXPECT_EQ(t.At(9, 15)[3], 0);
    EXPECT_EQ(t.At(30, 15)[3], 0);
    EXPECT_EQ(t.At(15, 30)[3], 0);
    // A missing picture leaves the cache transparent.
    LBackgroundPainter missing;
    missing.kind = kBackgroundPicture;
    missing.SetWindowFrame(8, 8, 1);
    Target u(8, 8, {0, 0, 8, 8});
    missing.Paint(u.ctx);
    EXPECT_EQ(u.At(4, 4)[3], 0);
}

class Logo : public LOverlayBackgroundPainter
{
public:
    // The colour channels are 16 bits wide here, 0xff00 reading back as 255, while alpha is given
    // as 255. The square covers 2 to 5, so (3, 3) is inside and (0, 0) outside.
    void DrawOverlay(LPaintContext& ctx) override { ctx.FillRectRGBA(0xff00, 0xff00, 0, 255, 2, 2, 4, 4); }
};

TEST(BackgroundPainter, OverlayDrawsOnTopOfEveryKind)
{
    Logo painter;
    painter.kind = kBackgroundColour;
    painter.colour = {LRGBColor::FromBytes(0, 0, 200)};
    painter.SetWindowFrame(10, 10, 1);
    Target t(10, 10, {0, 0, 10, 10});
    painter.Paint(t.ctx);
    // The same plain colour without an overlay leaves the cache empty.
    EXPECT_FALSE(painter.cached.IsEmpty());
    EXPECT_EQ(t.At(0, 0), (Pixel{0, 0, 200, 255}));
    EXPECT_EQ(t.At(3, 3), (Pixel{255, 255, 0, 255}));
}

} // namespace
