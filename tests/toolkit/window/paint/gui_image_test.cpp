/*
 * Checks how LGuiImage gets its pixels and draws them: from resource files, from image buffers,
 * from drawing surfaces and from rasters of several sizes. The resource tests write small pictures
 * into a temporary folder and load them by name or number. The surface tests paint through a
 * context bound to a buffer or image and look at the target after a flush or after the context is
 * destroyed, because that is when the result is handed over. The colour tests compare the blend
 * functions with values worked by hand. Pixels are read back as red, green, blue, alpha, while
 * buffers and packed colours hold blue first.
 */
#include "toolkit/window/paint/gui_image.h"

#include "pinned_fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Pixel = std::array<int, 4>;

// Builds a raster of one colour with straight, not premultiplied, alpha. The raster has to own its
// pixels, since px is gone on return.
std::shared_ptr<platform::Raster> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    return platform::Raster::Copy(w, h, platform::PixelLayout::StraightRGBA(), size_t(w) * 4, px.data());
}

// Reads from the first representation, with row 0 at the top. The image must not be empty, so
// tests check that first where a load could have failed.
Pixel PixelOf(const LGuiImage& image, int x, int y)
{
    uint8_t p[4];
    image.Image()->Representations()[0].raster->ReadPixel(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

// Lays out a resource folder with one subfolder per file type, so that resource "5" of type png is
// png/5.png.
class ResourceImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("klangor-res-" + std::to_string(getpid()));
        fs::remove_all(folder);
        for (const char* t : {"png", "tiff", "cur", "jpg", "icns"})
            fs::create_directories(folder / t);
        LGuiImage::SetResourceFolder(folder.string());
    }
    void TearDown() override
    {
        // The folder is set through a static call and would outlast the test, so it is reset
        // before the files are removed.
        LGuiImage::SetResourceFolder("");
        fs::remove_all(folder);
    }
    // The type picks both the subfolder and the extension, and the codec picks the encoding. A
    // failed assertion here ends this helper but not the test that called it.
    void Put(const char* type, const char* name, const platform::Raster& r, const char* codec)
    {
        ASSERT_TRUE(
            platform::SaveRaster(r, (folder / type / (std::string(name) + "." + type)).string(), codec));
    }
    fs::path folder;
};

TEST_F(ResourceImages, TiffComesBeforePngInBothLookups)
{
    Put("png", "5", *Solid(4, 4, 255, 0, 0), "png");
    Put("tiff", "5", *Solid(4, 4, 0, 0, 255), "tiff");
    LGuiImage a, b;
    ASSERT_TRUE(a.LoadResource("5"));
    EXPECT_EQ(PixelOf(a, 1, 1), (Pixel{0, 0, 255, 255}));
    b.LoadResourceBitmap("5");
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_EQ(PixelOf(b, 1, 1), (Pixel{0, 0, 255, 255}));
    // With the TIFF gone, the same name now finds the red PNG, so the blue result above came from
    // the order of the lookup.
    fs::remove(folder / "tiff" / "5.tiff");
    ASSERT_TRUE(a.LoadResource("5"));
    EXPECT_EQ(PixelOf(a, 1, 1), (Pixel{255, 0, 0, 255}));
}

// An install folder deeper than 260 bytes still finds its pictures, by both lookups.
TEST_F(ResourceImages, DeepResourceFolderLoadsWholePaths)
{
    fs::path deep = folder;
    // Each level adds 25 characters and a separator, so twelve levels add 312 bytes, beyond the
    // 300 asserted below whatever the temporary path is.
    for (int i = 0; i < 12; ++i)
        deep /= "a-rather-long-folder-name";
    ASSERT_GT(deep.string().size(), 300u);
    fs::create_directories(deep / "png");
    ASSERT_TRUE(platform::SaveRaster(*Solid(3, 3, 0, 0, 255), (deep / "png" / "8.png").string(), "png"));
    // The deep folder lies inside the fixture's own, so TearDown removes it as well.
    LGuiImage::SetResourceFolder(deep.string());
    LGuiImage a, b;
    ASSERT_TRUE(a.LoadResource("8"));
    EXPECT_EQ(PixelOf(a, 1, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(b.LoadResourceBitmap("8"));
    EXPECT_FALSE(a.LoadResource("9"));
}

TEST_F(ResourceImages, MissingFileKeepsTheImage)
{
    Put("png", "6", *Solid(3, 2, 0, 255, 0), "png");
    LGuiImage img;
    ASSERT_TRUE(img.LoadResource("6"));
    // A name found in no subfolder fails before the old image is given up, so the picture 3 pixels
    // wide stays.
    EXPECT_FALSE(img.LoadResource("nope"));
    ASSERT_FALSE(img.IsEmpty());
    EXPECT_EQ(img.GetSize().width, 3);
    // A file that exists but does not decode releases the old image and fails.
    std::FILE* f = std::fopen((folder / "jpg" / "bad.jpg").c_str(), "wb");
    std::fputs("not a jpeg", f);
    std::fclose(f);
    EXPECT_FALSE(img.LoadResource("bad"));
    EXPECT_TRUE(img.IsEmpty());
}

TEST_F(ResourceImages, LoadByIdScalesAndScaleRejectsEmptySizes)
{
    Put("png", "7", *Solid(4, 4, 10, 20, 30), "png");
    LGuiImage img;
    // The number is turned into the file name "7". The 4 x 4 picture is stretched to exactly 16 x
    // 12, without keeping its proportions. Being of one colour, it has the same value in its far
    // corner however the scaling smooths it.
    ASSERT_TRUE(img.LoadResourceById(7, 16, 12));
    EXPECT_EQ(img.GetSize().width, 16);
    EXPECT_EQ(img.GetSize().height, 12);
    EXPECT_EQ(PixelOf(img, 15, 11), (Pixel{10, 20, 30, 255}));
    // A size with a zero side is refused and the image keeps its 16 x 12 pixels.
    EXPECT_FALSE(img.ScaleTo(0, 10));
    EXPECT_EQ(img.GetSize().width, 16);
    EXPECT_FALSE(img.LoadResourceById(8, 16, 16));
    LGuiImage empty;
    EXPECT_FALSE(empty.ScaleTo(4, 4));
}

TEST_F(ResourceImages, TintGivesThePixelsOfTheBlendFormulas)
{
    // An opaque icon of seven colours (RGB) and what the 0xFF4D505A tint
    // makes of each, worked outside this code from the blend formulas.
    const std::array<std::array<uint8_t, 3>, 7> icon = {{
        {128, 128, 128}, {255, 0, 0}, {0, 200, 50}, {20, 40, 250}, {250, 250, 250}, {0, 0, 0}, {200, 100, 180}}};
    // Each result keeps about the luminance of its icon colour, 0.3 red + 0.59 green + 0.11 blue,
    // and takes the hue of the tint. Red has 76.5, and its result (73, 75, 85) has about 75.5.
    // Black has no room for any colour and stays black.
    const std::array<Pixel, 7> tinted = {{{125, 128, 137, 255},
                                          {73, 75, 85, 255},
                                          {119, 123, 132, 255},
                                          {53, 56, 67, 255},
                                          {248, 250, 254, 255},
                                          {0, 0, 0, 255},
                                          {136, 138, 149, 255}}};
    std::vector<uint8_t> px;
    for (const auto& c : icon)
        px.insert(px.end(), {c[0], c[1], c[2], 255});
    Put("png", "11", *platform::Raster::Copy(7, 1, platform::PixelLayout::StraightRGBA(), 28, px.data()), "png");
    LGuiImage img;
    // Asked for at its own size of 7 x 1, so that no scaling mixes neighbouring colours.
    ASSERT_TRUE(img.LoadTintedResource(11, 7, 1));
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(PixelOf(img, x, 0), tinted[x]) << x;
}

TEST_F(ResourceImages, TintKeepsLuminanceAndAlpha)
{
    // Left half grey, right half transparent.
    std::vector<uint8_t> px(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &px[(y * 8 + x) * 4];
            p[0] = p[1] = p[2] = 128;
            p[3] = x < 4 ? 255 : 0;
        }
    Put("png", "9", *platform::Raster::Copy(8, 4, platform::PixelLayout::StraightRGBA(), 32, px.data()),
        "png");
    LGuiImage img;
    ASSERT_TRUE(img.LoadTintedResource(9, 8, 4));
    Pixel grey = PixelOf(img, 1, 1);
    EXPECT_EQ(grey[3], 255);
    // Grey 128 has luminance 128 under these weights. The tolerance covers the rounding of three
    // channels to bytes.
    EXPECT_NEAR(0.3 * grey[0] + 0.59 * grey[1] + 0.11 * grey[2], 128, 1.5);
    EXPECT_GT(grey[2], grey[0]); // the tint (77, 80, 90) is bluish
    EXPECT_EQ(PixelOf(img, 6, 1)[3], 0);
}

// Hue is in degrees, chroma is the largest minus the smallest channel over 255, and luma is the
// weighted sum over 255. For (255, 0, 128) red is largest and blue exceeds green, so the hue is
// 360 - 60 x 128 / 255 = 329.88 rather than a negative angle, and the luma is 0.3 + 0.11 x 128 /
// 255 = 0.3552.
TEST(ColorBlending, HueChromaAndLumaOfBytes)
{
    struct Case {
        uint8_t r, g, b;
        float hue, chroma, luma;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 1, 0.3f},
        {0, 255, 0, 120, 1, 0.59f},
        {128, 255, 0, 89.88235f, 1, 0.7405882f},
        {0, 0, 255, 240, 1, 0.11f},
        {255, 0, 255, 300, 1, 0.41f},
        {255, 0, 128, 329.88235f, 1, 0.3552157f}, // r >= b > g
        {7, 7, 7, 0, 0, 0.02745098f},             // grays have no hue or chroma
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected value is -1, so an output left unwritten fails the comparison.
        float h = -1, ch = -1, l = -1;
        RgbToHsl(c.r, c.g, c.b, &h, &ch, &l);
        EXPECT_NEAR(h, c.hue, 1e-3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(ch, c.chroma, 1e-6) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(l, c.luma, 1e-6) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Splits a packed colour from its lowest byte up, which gives blue, green, red, alpha.
std::array<int, 4> BytesOf(uint32_t v)
{
    return {int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)};
}

TEST(ColorBlending, BlendAndMixAsWorkedFromTheFormulas)
{
    // Expected values worked outside this code from the hue, chroma-limit and
    // sector formulas in double precision. All as blue, green, red, alpha.
    struct Case {
        std::array<uint8_t, 4> base, blend;
        std::array<int, 4> expected;
    };
    // The result has the hue of the blend colour at the luminance of the base. In the first row
    // the base red 200 has luminance 60. Moving pure blue there gives a blue of about 287, so the
    // colour is pulled toward grey 60 until blue fits in a byte, leaving about 36 in the other two
    // channels. The blend alpha then sets how much of this replaces the base.
    const Case cases[] = {
        {{0, 0, 200, 77}, {255, 0, 0, 255}, {254, 35, 36, 77}},       // base keeps its alpha
        {{10, 20, 30, 255}, {40, 200, 100, 0}, {10, 20, 30, 255}},    // blend alpha 0: the base
        {{60, 60, 60, 255}, {128, 128, 128, 255}, {60, 60, 60, 255}}, // gray on gray
        {{200, 100, 50, 255}, {0, 255, 255, 255}, {0, 107, 107, 255}},
        {{60, 60, 60, 255}, {255, 0, 255, 128}, {102, 30, 102, 255}}, // half mixed
        {{255, 255, 255, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}},
        {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},             // black on black: no division fault
        {{208, 234, 34, 255}, {255, 189, 106, 255}, {254, 189, 105, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesOf(BlendColorHue(c.base.data(), c.blend.data())), c.expected)
            << int(c.base[2]) << "," << int(c.base[1]) << "," << int(c.base[0]);

    const uint8_t base[4] = {10, 20, 30, 40};
    EXPECT_EQ(BytesOf(MixColors(base, 1, 2, 3, 0)), (std::array<int, 4>{10, 20, 30, 40}));
    EXPECT_EQ(BytesOf(MixColors(base, 10, 20, 30, 255)), (std::array<int, 4>{10, 20, 30, 40}));
    // The weight is 128 / 255 and the colour arguments follow the byte order of the base. The
    // first channel is 10 + 190 x 0.502 = 105.4, the third 30 - 30 x 0.502 = 14.9, and both are
    // cut down to 105 and 14. The base alpha 40 is kept.
    EXPECT_EQ(BytesOf(MixColors(base, 200, 100, 0, 128)), (std::array<int, 4>{105, 60, 14, 40}));
}

// The result of Create is not passed on, so a test that depends on the buffer asks IsUsable
// itself.
void MakeBuffer(LImageBuffer& b, int format, int w, int h)
{
    LImageFormat f;
    f.pixelFormat = format;
    f.width = w;
    f.height = h;
    b.Create(f);
}

TEST(ImageBufferRaster, OpaqueIgnoresAlphaAnd24BitIsOpaque)
{
    LImageBuffer b;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 2;
    f.height = 2;
    ASSERT_TRUE(b.Create(f));
    uint8_t* p = b.PrepareAndGetPixels();
    // Alpha is 0 everywhere, so an opaque pixel in the image can come from the opaque flag alone.
    // The plain index counts on rows of 2 x 4 bytes without padding.
    for (int i = 0; i < 4; ++i)
        p[i * 4] = 200, p[i * 4 + 1] = 100, p[i * 4 + 2] = 50, p[i * 4 + 3] = 0;
    LGuiImage img;
    img.SetFromImageBuffer(b, true);
    ASSERT_FALSE(img.IsEmpty());
    EXPECT_EQ(PixelOf(img, 1, 1), (Pixel{50, 100, 200, 255}));
    img.SetFromImageBuffer(b, false);
    EXPECT_EQ(PixelOf(img, 1, 1)[3], 0);

    LImageBuffer rgb;
    // The format is reused with its height of 2, so the last pixel of the 3 x 2 image is (2, 1).
    f.pixelFormat = kPixelFormatBGR24;
    f.width = 3;
    ASSERT_TRUE(rgb.Create(f));
    uint8_t* q = rgb.PrepareAndGetPixels();
    q[0] = 1, q[1] = 2, q[2] = 3;
    img.SetFromImageBuffer(rgb, false);
    ASSERT_FALSE(img.IsEmpty());
    // The bytes 1, 2, 3 are blue, green and red, hence the reversed order here. A 24-bit buffer
    // has no alpha and comes out opaque even without the flag.
    EXPECT_EQ(PixelOf(img, 0, 0), (Pixel{3, 2, 1, 255}));
    EXPECT_EQ(PixelOf(img, 2, 1)[3], 255);

    LImageBuffer empty;
    EXPECT_EQ(CreateCGImageFromImageBuffer(empty, false), nullptr);
    // An empty buffer also clears the image that was there before.
    img.SetFromImageBuffer(empty, false);
    EXPECT_TRUE(img.IsEmpty());
}

// The buffer holds straight alpha while the canvas paints premultiplied, so the pixels are
// converted on the way in and again on the way out.
TEST(ImageBufferSurface, StraightAlphaRoundTripsAndDrawingLands)
{
    LImageBuffer b;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 8;
    f.height = 8;
    ASSERT_TRUE(b.Create(f));
    uint8_t* p = b.PrepareAndGetPixels();
    for (int i = 0; i < 64; ++i)
        p[i * 4] = 50, p[i * 4 + 1] = 100, p[i * 4 + 2] = 200, p[i * 4 + 3] = 128;
    {
        LImageBufferPaintContext s(&b);
        ASSERT_NE(s.paint.canvas, nullptr);
        s.paint.FillRectRGBA(0xff00, 0, 0, 255, 0, 0, 4, 2); // top left, top-down units
        // The flush makes the drawing visible in the buffer while the surface is still alive, and
        // p still points at the same pixels.
        s.Flush();
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], 255);
    }
    // Untouched pixels keep their straight colour through premultiply and back.
    const uint8_t* q = p + (7 * 8 + 7) * 4;
    // Tolerances of 1 allow for the rounding: at alpha 128, red 200 is stored as 100 and comes
    // back as 199.2.
    EXPECT_NEAR(q[0], 50, 1);
    EXPECT_NEAR(q[1], 100, 1);
    EXPECT_NEAR(q[2], 200, 1);
    EXPECT_EQ(q[3], 128);
    // Row 0 in memory is the top.
    EXPECT_EQ(p[(1 * 8 + 3) * 4 + 2], 255);
    // The rectangle is 4 x 2, so column 3 of row 1 is its last pixel and the same column of row 2
    // still has the old colour.
    EXPECT_NEAR(p[(2 * 8 + 3) * 4 + 2], 200, 1);
}

TEST(ImageBufferSurface, TwentyFourBitTargetIsWrittenBackAs24Bit)
{
    LImageBuffer b;
    MakeBuffer(b, kPixelFormatBGR24, 5, 3);
    ASSERT_TRUE(b.IsUsable());
    {
        // A 24-bit target is painted in a 32-bit work buffer and converted back when the surface
        // goes, so the checks on b come after this block.
        LImageBufferPaintContext s(&b);
        EXPECT_EQ(s.work.format.pixelFormat, kPixelFormatBGRA32);
        s.paint.FillRectRGBA(0, 0xff00, 0, 255, 0, 0, 5, 3);
    }
    EXPECT_EQ(b.format.pixelFormat, kPixelFormatBGR24);
    // The last pixel of the last row. The row stride is used because 5 x 3 = 15 bytes of pixels
    // need not be the whole length of a row.
    const uint8_t* p = b.Pixels() + 2 * b.format.rowStride + 4 * 3;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
}

TEST(ImageBufferSurface, EmptyOrInvalidatedTargetsAreNeverWritten)
{
    LImageBuffer zero;
    // A target without pixels gives a context without a canvas, and painting on that context must
    // do nothing.
    LImageBufferPaintContext s(&zero);
    EXPECT_EQ(s.paint.canvas, nullptr);
    s.paint.FillRectRGBA(0, 0, 0, 255, 0, 0, 5, 5); // ignored
    s.Flush();
    EXPECT_FALSE(zero.IsUsable());

    LImageBuffer b;
    MakeBuffer(b, kPixelFormatBGRA32, 4, 4);
    // Created with new so that the buffer can be released while the surface still holds drawing
    // that has not been written back. The destructor has to notice that its target is gone.
    auto* surface = new LImageBufferPaintContext(&b);
    surface->paint.FillRectRGBA(0, 0, 0, 255, 0, 0, 4, 4);
    b.Release(); // the target became invalid
    delete surface;
    EXPECT_FALSE(b.IsUsable());
}

TEST(GuiImageSurface, ResultReplacesTheImageOnDestruction)
{
    LGuiImage img;
    img.SetFromRaster(Solid(2, 2, 1, 2, 3));
    {
        LGuiImagePaintContext s(&img);
        // With a width of 0 there is nothing to paint on, yet the destruction still replaces the
        // old 2 x 2 image, with an empty one.
        s.Create(0, 10);
        s.paint.FillRectRGBA(0, 0, 0, 255, 0, 0, 5, 5);
    }
    EXPECT_TRUE(img.IsEmpty());
    {
        LGuiImagePaintContext s(&img);
        s.Create(6, 4);
        EXPECT_FALSE(s.paint.antialias);
        s.paint.FillRectRGBA(0xff00, 0, 0, 255, 0, 0, 6, 1);
        // The translation sits in elements 12 and 13, here 0 across and 2 down.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
        s.paint.SetTransform(m); // stays top-down: row 2 from the top
        s.paint.FillRectRGBA(0, 0, 0xff00, 255, 0, 0, 6, 1);
        EXPECT_TRUE(img.IsEmpty()); // unchanged until destruction
    }
    ASSERT_FALSE(img.IsEmpty());
    EXPECT_EQ(img.GetSize().width, 6);
    EXPECT_EQ(PixelOf(img, 3, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(img, 3, 2), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(img, 3, 3)[3], 0);
}

// Up to 250000 pixels, 1000000 bytes, are granted whatever memory is available. Above that, twice
// the byte count must be available: 250001 pixels take 1000004 bytes and need 2000008. The caller
// frees the result with delete[].
TEST(PixelAllocation, MemoryRule)
{
    uint32_t* a = AllocatePixelsWithAvailable(250000, 0);
    EXPECT_NE(a, nullptr);
    delete[] a;
    EXPECT_EQ(AllocatePixelsWithAvailable(250001, 2000007), nullptr);
    uint32_t* b = AllocatePixelsWithAvailable(250001, 2000008);
    EXPECT_NE(b, nullptr);
    delete[] b;
    // Eight times this count wraps round to 2^64 - 8, just below the available 2^64 - 1, so a
    // comparison of the wrapped product would accept it.
    EXPECT_EQ(AllocatePixelsWithAvailable(~uint64_t(0) / 2, ~uint64_t(0)), nullptr);
}

TEST(GuiImageDraw, UprightPartsAndSnapshot)
{
    // Top half red, bottom half blue.
    std::vector<uint8_t> px(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &px[(y * 16 + x) * 4];
            p[0] = y < 8 ? 255 : 0, p[2] = y < 8 ? 0 : 255, p[3] = 255;
        }
    LGuiImage img;
    img.SetFromRaster(platform::Raster::Copy(16, 16, platform::PixelLayout::StraightRGBA(), 64, px.data()));
    LGuiImage result;
    {
        LGuiImagePaintContext s(&result);
        s.Create(64, 32);
        s.paint.FillRectRGBA(0xff00, 0xff00, 0xff00, 255, 0, 0, 64, 32);
        s.paint.DrawImage(img, 0, 0);
        // Covers columns 16 to 47 and rows 0 to 31. At half opacity over white, red stays 255
        // while green and blue fall to about 128.
        img.DrawStretched(s.paint, 16, 0, 32, 32, 0.5f);
        img.DrawPart(s.paint, {0, 8, 16, 8}, {48, 0, 16, 8}, 1.0f); // the blue half at the top
    }
    EXPECT_EQ(PixelOf(result, 4, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(result, 4, 12), (Pixel{0, 0, 255, 255}));
    Pixel faded = PixelOf(result, 30, 4);
    EXPECT_NEAR(faded[0], 255, 1);
    EXPECT_NEAR(faded[1], 128, 2);
    EXPECT_EQ(PixelOf(result, 56, 4), (Pixel{0, 0, 255, 255}));
    // The part drawn last is 8 rows high, so the white ground shows below it.
    EXPECT_EQ(PixelOf(result, 56, 12), (Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(platform::WritePng(*result.Image()->Representations()[0].raster,
                                   testfonts::SnapshotPath("paint_images.png")));
}

} // namespace

namespace {

// An image may hold several rasters for one natural size, here 2 x 2 and 4 x 4 pixels, both for 2
// x 2 units. The view's backing scale decides which is used and how large it is drawn.
TEST(GuiImageDraw, HighDensityViewsStretchImagesWithSeveralSizes)
{
    auto small = platform::Raster::Copy(2, 2, platform::PixelLayout::StraightRGBA(), 8,
                                        std::vector<uint8_t>(16, 255).data());
    std::vector<uint8_t> red(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    auto big = platform::Raster::Copy(4, 4, platform::PixelLayout::StraightRGBA(), 16, red.data());
    LGuiImage img;
    img.SetImage(platform::Image::FromRasters({{small, {2, 2}}, {big, {2, 2}}}));
    std::vector<uint8_t> mem(8 * 8 * 4);
    auto canvas =
        platform::Canvas::ForPixels(mem.data(), 8, 8, 32, platform::PixelLayout::PremultipliedBGRA());
    canvas->Translate(0, 8);
    canvas->Scale(1, -1);
    LPaintContext ctx;
    ctx.canvas = canvas.get();
    ctx.baseTransform = canvas->GetCTM();
    // The address of a plain int stands in for the view, so drawing has to work from the size and
    // scale given beside it.
    int view = 0;
    ctx.view = {&view, 4, 4, 2.0, {}};
    ctx.DrawImage(img, 0, 0);
    uint8_t p[4];
    canvas->ReadPixel(3, 3, p); // drawn 4 x 4 from the larger representation
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    canvas->ReadPixel(4, 4, p);
    EXPECT_EQ(p[3], 0);
    ctx.view.backingScale = 1.0;
    // Cleared because the earlier 4 x 4 drawing would still show at (2, 2), where nothing is
    // expected at scale 1.
    canvas->ClearRect({0, 0, 8, 8});
    ctx.DrawImage(img, 0, 0);
    canvas->ReadPixel(2, 2, p);
    EXPECT_EQ(p[3], 0); // natural size only
    canvas->ReadPixel(1, 1, p);
    EXPECT_EQ(p[1], 255); // the small white representation covers 2 x 2
}

} // namespace
