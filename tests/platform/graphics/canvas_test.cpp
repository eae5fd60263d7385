/*
 * Draws on small canvases, mostly laid over zeroed byte buffers, and checks single pixels through
 * ReadPixel or in the buffer itself. Drawing coordinates have y pointing up, while ReadPixel and
 * memory count rows from the top, so y 0 on a canvas 10 high is row 9. Premultiplied BGRA is drawn
 * in place; the other layouts tested reach the caller's memory at Flush. The later tests cover the
 * rasters and images a canvas draws: how their bytes decode, who releases them and which
 * representation suits a size.
 */
#include "platform/graphics/canvas.h"

#include "pinned_fonts.h"
#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using platform::Canvas;
using platform::PixelLayout;
using Pixel = std::array<int, 4>;

// Gives straight R, G, B, A whatever the canvas layout. Widening to int lets the expected values
// be plain literals.
Pixel Read(const Canvas& c, int x, int row)
{
    uint8_t p[4];
    c.ReadPixel(x, row, p);
    return {p[0], p[1], p[2], p[3]};
}

TEST(GraphicsCanvas, DeviceSpaceHasItsOriginBottomLeft)
{
    std::vector<uint8_t> mem(4 * 4 * 4);
    auto c = Canvas::ForPixels(mem.data(), 4, 4, 16, PixelLayout::PremultipliedBGRA());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->GetCTM().IsIdentity());
    c->SetFillColour({1, 0, 0, 1});
    c->FillRect({0, 0, 1, 1});
    // The bottom-left device pixel is the last row in memory.
    EXPECT_EQ(Read(*c, 0, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(Read(*c, 0, 0)[3], 0);
    // Row 3 starts at byte 48 and red is the third byte of a BGRA pixel. No Flush comes before
    // this check.
    EXPECT_EQ(mem[3 * 16 + 2], 255); // drawn in place: B, G, R, A
}

TEST(GraphicsCanvas, RefusesBadSizesAndLayouts)
{
    std::vector<uint8_t> mem(64);
    EXPECT_FALSE(Canvas::ForPixels(mem.data(), 0, 4, 16, PixelLayout::PremultipliedBGRA()));
    // The stride matches the width (40000 * 4), so the size itself is what gets refused.
    EXPECT_FALSE(Canvas::ForPixels(mem.data(), 40000, 1, 160000, PixelLayout::PremultipliedBGRA()));
    // Four pixels need 16 bytes a row; 8 would make rows overlap.
    EXPECT_FALSE(Canvas::ForPixels(mem.data(), 4, 4, 8, PixelLayout::PremultipliedBGRA()));
    // A canvas refuses 8-bit grey, though a Raster accepts the same layout.
    PixelLayout grey{PixelLayout::Model::Grey, 8, 8, 0};
    EXPECT_FALSE(Canvas::ForPixels(mem.data(), 4, 4, 16, grey));
    // The switch fails one creation and then clears itself, so the second call succeeds.
    Canvas::FailNextCreationForTesting();
    EXPECT_FALSE(Canvas::ForMeasuring());
    EXPECT_TRUE(Canvas::ForMeasuring());
}

TEST(GraphicsCanvas, PrivateLayoutsAreWrittenBackConverted)
{
    struct Case
    {
        PixelLayout layout;
        std::array<int, 4> expect; // memory bytes of a half-transparent red pixel
    } cases[] = {
        {PixelLayout::StraightBGRA(), {0, 0, 255, 128}},
        {PixelLayout::PremultipliedRGBA(), {128, 0, 0, 128}},
        {PixelLayout::StraightRGBA(), {255, 0, 0, 128}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> mem(2 * 2 * 4, 0);
        {
            auto canvas = Canvas::ForPixels(mem.data(), 2, 2, 8, c.layout);
            ASSERT_TRUE(canvas);
            // 128 / 255 gives an alpha byte of exactly 128. Full red is then stored as 128 when
            // premultiplied and as 255 when straight.
            canvas->SetFillColour({1, 0, 0, 128 / 255.0});
            canvas->FillRect({0, 0, 2, 2});
            EXPECT_EQ(mem[3], 0); // not before Flush
            canvas->Flush();
            // Colour bytes may be off by one, since conversion between straight and premultiplied
            // rounds; alpha is not scaled and must match exactly.
            EXPECT_NEAR(mem[0], c.expect[0], 1) << c.layout.bitmapInfo;
            EXPECT_NEAR(mem[1], c.expect[1], 1);
            EXPECT_NEAR(mem[2], c.expect[2], 1);
            EXPECT_EQ(mem[3], c.expect[3]);
        }
    }
    // Existing straight pixels are loaded, so untouched ones come back unchanged.
    std::vector<uint8_t> mem = {10, 20, 30, 255, 40, 50, 60, 0};
    {
        // The canvas is gone before the bytes are checked, so whatever its destruction writes is
        // covered too. For the second pixel just the alpha is checked: premultiplying by zero
        // loses its colour.
        auto canvas = Canvas::ForPixels(mem.data(), 2, 1, 8, PixelLayout::StraightBGRA());
        ASSERT_TRUE(canvas);
    }
    EXPECT_EQ(mem[0], 10);
    EXPECT_EQ(mem[2], 30);
    EXPECT_EQ(mem[7], 0);
}

TEST(GraphicsCanvas, StateKeepsFillAndStrokeApartAndRestoresTransform)
{
    auto c = Canvas::ForMeasuring();
    c->SetFillColour({1, 0, 0, 1});
    c->SetStrokeColour({0, 1, 0, 1});
    // Line width and dash have not been touched yet, so the values expected after the restore, 1
    // and 0, are the canvas's defaults.
    c->SaveState();
    c->SetFillColour({0, 0, 1, 1});
    c->Translate(5, 5);
    c->SetLineWidth(4);
    double dash[2] = {1, 2};
    c->SetLineDash(0, dash, 2);
    c->RestoreState();
    EXPECT_EQ(c->FillColour().r, 1);
    EXPECT_EQ(c->StrokeColour().g, 1);
    EXPECT_TRUE(c->GetCTM().IsIdentity());
    EXPECT_EQ(c->LineWidth(), 1);
    EXPECT_EQ(c->DashCount(), 0u);
    c->RestoreState(); // unbalanced: ignored
    EXPECT_TRUE(c->GetCTM().IsIdentity());
}

TEST(GraphicsCanvas, PathSurvivesTransformChangesAndClipRestores)
{
    std::vector<uint8_t> mem(10 * 10 * 4);
    auto c = Canvas::ForPixels(mem.data(), 10, 10, 40, PixelLayout::PremultipliedBGRA());
    c->SaveState();
    c->ClipToRect({0, 0, 5, 10});
    c->AddRect({0, 0, 2, 2});
    c->Translate(6, 0); // the rectangle already added stays where it is
    // Lands on device x 6 to 8, beyond the clip that ends at x 5.
    c->AddRect({0, 0, 2, 2});
    c->SetFillColour({0, 0, 0, 1});
    c->Fill();
    EXPECT_EQ(Read(*c, 1, 9)[3], 255);
    EXPECT_EQ(Read(*c, 7, 9)[3], 0); // clipped
    c->RestoreState();
    // Needs both the clip and the transform restored: with the translation still on, this would
    // fall at x 12 to 14, off the canvas, and pixel 7 would stay empty.
    c->FillRect({6, 0, 2, 2});
    EXPECT_EQ(Read(*c, 7, 9)[3], 255);
}

TEST(GraphicsCanvas, RastersDrawRowZeroAtTheTop)
{
    // Row 0 red, row 1 blue.
    uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};
    auto r = platform::Raster::Copy(1, 2, PixelLayout::StraightRGBA(), 4, px);
    ASSERT_TRUE(r);
    // Without smoothing the two source rows become two flat halves, so exact colours can be
    // compared.
    r->SetInterpolate(false);
    std::vector<uint8_t> mem(4 * 4 * 4);
    auto c = Canvas::ForPixels(mem.data(), 4, 4, 16, PixelLayout::PremultipliedBGRA());
    c->DrawRaster(*r, {0, 0, 4, 4}); // y-up: the top is row 0 in memory
    EXPECT_EQ(Read(*c, 1, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(Read(*c, 1, 3), (Pixel{0, 0, 255, 255}));
    // Upright images in a flipped space come out the same way up.
    auto image = platform::Image::FromRaster(r);
    std::vector<uint8_t> mem2(4 * 4 * 4);
    auto d = Canvas::ForPixels(mem2.data(), 4, 4, 16, PixelLayout::PremultipliedBGRA());
    // Together with the scale this maps y to 4 - y, putting y 0 at the top edge.
    d->Translate(0, 4);
    d->Scale(1, -1);
    d->DrawImage(*image, {0, 0, 4, 4}, {}, 1.0, platform::CompositeOp::SourceOver, true);
    EXPECT_EQ(Read(*d, 1, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(Read(*d, 1, 3), (Pixel{0, 0, 255, 255}));
    // Copy replaces, transparency included; clear empties.
    uint8_t clear[] = {0, 0, 0, 0, 0, 0, 0, 0};
    auto transparent = platform::Raster::Copy(1, 2, PixelLayout::StraightRGBA(), 4, clear);
    // Covers columns 0 and 1. SourceOver would leave the red there untouched, while Copy must
    // bring the alpha to 0; column 3 lies outside and stays opaque.
    d->DrawImage(*platform::Image::FromRaster(transparent), {0, 0, 2, 4}, {}, 1.0,
                 platform::CompositeOp::Copy, true);
    EXPECT_EQ(Read(*d, 1, 0)[3], 0);
    EXPECT_EQ(Read(*d, 3, 0)[3], 255);
}

TEST(GraphicsCanvas, AlphaAppliesToEveryPrimitive)
{
    std::vector<uint8_t> mem(4 * 4 * 4);
    auto c = Canvas::ForPixels(mem.data(), 4, 4, 16, PixelLayout::PremultipliedBGRA());
    // 0.5 * 255 is 127.5, hence the tolerance of one below.
    c->SetAlpha(0.5);
    c->SetFillColour({0, 0, 0, 1});
    c->FillRect({0, 0, 2, 4});
    EXPECT_NEAR(Read(*c, 0, 0)[3], 128, 1);
    // Equal end colours make the shading flat, so the sampled pixel does not depend on its place
    // along the axis.
    platform::Shading s = platform::Shading::Axial({2, 0}, {4, 0}, {1, 0, 0, 1}, {1, 0, 0, 1});
    c->SaveState();
    c->ClipToRect({2, 0, 2, 4});
    c->DrawShading(s);
    c->RestoreState();
    EXPECT_NEAR(Read(*c, 3, 0)[3], 128, 1);
    // Alpha halves the stored premultiplied red, but ReadPixel divides it out again and gives 255.
    EXPECT_EQ(Read(*c, 3, 0)[0], 255);
}

TEST(GraphicsRaster, LayoutsReadAsStraightRGBA)
{
    struct Case
    {
        PixelLayout layout;
        std::vector<uint8_t> bytes;
        // Premultiplied colour is divided by alpha: 100 * 255 / 128 gives 199. Layouts without
        // alpha read as 255, even where a spare fourth byte holds 0, and grey is repeated in all
        // three colours.
        std::array<int, 4> rgba;
    } cases[] = {
        {PixelLayout::PremultipliedBGRA(), {25, 50, 100, 128}, {199, 100, 50, 128}},
        {PixelLayout::StraightBGRA(), {30, 20, 10, 128}, {10, 20, 30, 128}},
        {{PixelLayout::Model::RGB, 8, 32, 0x2006}, {30, 20, 10, 0}, {10, 20, 30, 255}},
        {{PixelLayout::Model::RGB, 8, 32, 0x2005}, {0, 30, 20, 10}, {10, 20, 30, 255}},
        {PixelLayout::PremultipliedRGBA(), {64, 32, 16, 128}, {128, 64, 32, 128}},
        {PixelLayout::StraightRGBA(), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{PixelLayout::Model::RGB, 8, 32, 0x0004}, {9, 1, 2, 3}, {1, 2, 3, 9}},
        {{PixelLayout::Model::RGB, 8, 24, 0}, {7, 8, 9}, {7, 8, 9, 255}},
        {{PixelLayout::Model::Grey, 8, 8, 0}, {77}, {77, 77, 77, 255}},
    };
    for (const auto& c : cases) {
        auto r = platform::Raster::Copy(1, 1, c.layout, c.bytes.size(), c.bytes.data());
        ASSERT_TRUE(r) << c.layout.bitmapInfo;
        uint8_t out[4];
        r->ReadPixel(0, 0, out);
        EXPECT_EQ((std::array<int, 4>{out[0], out[1], out[2], out[3]}), c.rgba) << c.layout.bitmapInfo;
    }
    uint8_t px[4] = {};
    // Refused in turn: 16 bits cannot hold three 8-bit components, 32 bits leave a byte the layout
    // does not account for, and a stride of 4 is short of two pixels.
    EXPECT_FALSE(platform::Raster::Copy(1, 1, {PixelLayout::Model::RGB, 8, 16, 0}, 2, px));
    EXPECT_FALSE(platform::Raster::Copy(1, 1, {PixelLayout::Model::RGB, 8, 32, 0}, 4, px));
    EXPECT_FALSE(platform::Raster::Copy(2, 1, PixelLayout::StraightRGBA(), 4, px));
}

TEST(GraphicsRaster, HandedOverBlockIsReleasedByTheLastHolder)
{
    int released = 0;
    auto* block = new uint8_t[4]{1, 2, 3, 4};
    auto r = platform::Raster::Take(1, 1, PixelLayout::StraightRGBA(), 4, block, [&](uint8_t* p) {
        ++released;
        delete[] p;
    });
    // Copying the handle shares the block, so the release callback waits for the second reset and
    // runs once.
    auto copy = r;
    r.reset();
    EXPECT_EQ(released, 0);
    copy.reset();
    EXPECT_EQ(released, 1);
}

TEST(GraphicsImage, FilesAndRepresentations)
{
    EXPECT_FALSE(platform::Image::FromFile("/nonexistent/file.png"));
    uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    auto r = platform::Raster::Copy(2, 2, PixelLayout::StraightRGBA(), 8, px);
    char folder[] = "/tmp/klangor-canvas-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/graphics_roundtrip.png";
    ASSERT_TRUE(platform::SaveRaster(*r, path, "png"));
    auto image = platform::Image::FromFile(path);
    // Runs before the folder is removed, while the file still exists. The image is asserted after
    // the removal, because a failing ASSERT leaves the test at once.
    testfonts::KeepCopy(path, "graphics_roundtrip.png");
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(image);
    uint8_t out[4];
    image->Representations()[0].raster->ReadPixel(0, 1, out);
    EXPECT_EQ(out[2], 255);
    image->Representations()[0].raster->ReadPixel(1, 1, out);
    EXPECT_EQ(out[3], 0);

    std::vector<uint8_t> big(8 * 8 * 4, 255);
    auto r8 = platform::Raster::Copy(8, 8, PixelLayout::StraightRGBA(), 32, big.data());
    // Both rasters stand for a 2 by 2 image, at 1 and 4 pixels a unit. A 4 by 4 target is too big
    // for the small one, and at 20 by 20 neither is enough, so the larger wins.
    auto both = platform::Image::FromRasters({{r, {2, 2}}, {r8, {2, 2}}});
    EXPECT_EQ(both->BestFor(2, 2), r.get());
    EXPECT_EQ(both->BestFor(4, 4), r8.get());
    EXPECT_EQ(both->BestFor(20, 20), r8.get());
    EXPECT_EQ(both->GetSize().width, 2);
}

} // namespace
