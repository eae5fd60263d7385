/*
 * Checks cropping a window out of a turned picture, along with the fitting of an aspect ratio into
 * a box. Window coordinates refer to the picture after the turn and may reach outside it, where
 * border values are expected. Rotated is an independent model of the turn that judges the packed
 * images in memory; the memory result then serves as the reference for textures turned on the GPU.
 * Planar images add chroma windows and fill values, which the call writes back into the spec.
 */
#include "image/processing/crop_rotate.h"

#include "image/processing/software_gl_fixture.h"

#include <vector>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// The rotation table: the source pixel at R(x, y), or false outside R.
bool Rotated(int angle, int sw, int sh, int x, int y, int& c, int& r)
{
    // R is the whole source after the turn. A quarter turn swaps its sides, so a 5 x 2 source
    // gives an R of 2 x 5.
    const int rw = angle % 180 ? sh : sw, rh = angle % 180 ? sw : sh;
    if (x < 0 || y < 0 || x >= rw || y >= rh)
        return false;
    // The mapping runs backwards, from a place in R to the source pixel that lands there. For 90
    // degrees and a 5 x 2 source, (1, 3) comes from column 3, row 2 - 1 - 1 = 0.
    c = angle == 0 ? x : angle == 90 ? y : angle == 180 ? sw - 1 - x : sw - 1 - y;
    r = angle == 0 ? y : angle == 90 ? sh - 1 - x : angle == 180 ? sh - 1 - y : x;
    return true;
}

TEST(FitImageAspect, FitsTheLargestSizeOfTheAspectIntoTheBox)
{
    struct Case
    {
        // The tighter side of the box decides: 16:9 in 640 x 480 keeps the width and gives 640 x 9
        // / 16 = 360, while 4:3 in 1920 x 1080 keeps the height and gives 1440. An extreme ratio
        // such as 1:1000 still yields at least one pixel, and a zero in the ratio or the box
        // yields 0 x 0.
        int32_t a, b, w, h, ew, eh;
    } cases[] = {
        {16, 9, 640, 480, 640, 360}, {4, 3, 1920, 1080, 1440, 1080}, {1, 1000, 100, 100, 1, 100},
        {1000, 1, 100, 100, 100, 1}, {0, 9, 640, 480, 0, 0},         {16, 0, 640, 480, 0, 0},
        {16, 9, 0, 480, 0, 0},       {16, 9, 640, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that the zero results are written and not merely left over.
        int32_t w = -1, h = -1;
        FitImageAspect(c.a, c.b, c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.ew) << c.a << ":" << c.b << " in " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.a << ":" << c.b << " in " << c.w << "x" << c.h;
    }
}

TEST(CropRotate, PackedWindowsFollowTheRotationTableWithZeroBorders)
{
    struct Format
    {
        int32_t format;
        int bytes;
    } formats[] = {{kPixelFormatBGRA32, 4}, {kPixelFormatBGR24, 3}, {kPixelFormatRGB565, 2},
                   {kPixelFormatARGB1555, 2}, {kPixelFormatRGBA32, 4}};
    struct Window
    {
        // Some windows lie inside R, some cover it exactly and some overhang it, including on the
        // left and top, where coordinates are negative.
        int angle, left, top, right, bottom;
    } windows[] = {{90, 0, 0, 2, 4},  {0, -2, 0, 6, 2},  {180, 0, 0, 5, 2}, {270, -1, -1, 3, 6},
                   {90, 1, 2, 3, 7},  {0, 0, 0, 5, 2},   {180, -3, 1, 2, 4}};
    for (const auto& f : formats)
        for (const auto& w : windows) {
            SCOPED_TRACE(testing::Message() << "format " << f.format << " angle " << w.angle << " window " << w.left
                                            << "," << w.top << "," << w.right << "," << w.bottom);
            const int sw = 5, sh = 2;
            LImageBuffer source; // every byte names its pixel: 1 + column + 8 x row
            // The callback receives a byte column, so dividing by the pixel size gives the pixel
            // column. Values run from 1 to 13: a row step of 8 exceeds the 5 columns, so no two
            // pixels share a value, and none equals the zero of the border.
            FillPlanes(source, f.format, sw, sh, [&](int, int x, int y) { return uint8_t(1 + x / f.bytes + 8 * y); });
            LImageBuffer destination;
            // Only the format is set; its size must match the window's width and height.
            destination.format = Fmt(f.format, w.right - w.left, w.bottom - w.top);
            const LImageRotateSpec spec{w.angle, w.left, w.top, w.right, w.bottom};
            ASSERT_EQ(CropRotateImage(&spec, &destination, &source), 0);
            for (int j = 0; j < w.bottom - w.top; ++j)
                for (int i = 0; i < w.right - w.left; ++i) {
                    int c, r;
                    // With angle 90 and the window at (0, 0), i = 1 and j = 3 lead to column 3,
                    // row 0, so each byte of that pixel must be 4.
                    const uint8_t expected = Rotated(w.angle, sw, sh, w.left + i, w.top + j, c, r) ? uint8_t(1 + c + 8 * r) : 0;
                    for (int b = 0; b < f.bytes; ++b)
                        ASSERT_EQ(PlaneByte(destination, 0, i * f.bytes + b, j), expected) << i << "," << j;
                }
        }
}

TEST(CropRotate, QuarterTurnOfFourByTwoStartsWithColumnZeroRowOne)
{
    LImageBuffer source;
    // A case worked out by hand, which does not depend on Rotated: a pixel holds 10 x column +
    // row.
    FillPlanes(source, kPixelFormatBGRA32, 4, 2, [](int, int x, int y) { return uint8_t(10 * (x / 4) + y); });
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatBGRA32, 2, 4);
    const LImageRotateSpec spec{90, 0, 0, 2, 4};
    ASSERT_EQ(CropRotateImage(&spec, &destination, &source), 0);
    EXPECT_EQ(PlaneByte(destination, 0, 0, 0), 1); // column 0, row 1
    EXPECT_EQ(PlaneByte(destination, 0, 4, 0), 0); // column 0, row 0
}

TEST(CropRotate, WindowsOffThePictureGiveZerosOrOpaqueBlack)
{
    LImageBuffer packed;
    FillPlanes(packed, kPixelFormatBGRA32, 4, 2, [](int, int, int) { return uint8_t(77); });
    LImageBuffer out;
    out.format = Fmt(kPixelFormatBGRA32, 3, 2);
    // The picture is 4 wide and the window starts at column 5, so no source pixel is touched.
    const LImageRotateSpec right{0, 5, 0, 8, 2};
    ASSERT_EQ(CropRotateImage(&right, &out, &packed), 0);
    // Three pixels of four bytes make 12 byte columns; i % 2 alternates between the two rows.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(PlaneByte(out, 0, i, i % 2), 0);
    // Black differs between the two formats: luma is 16 in the studio range of I420 and 0 in the
    // full range of J420. Neutral chroma is 128 in both.
    for (int32_t format : {kPixelFormatI420, kPixelFormatJ420}) {
        LImageBuffer planar, frame;
        FillPlanes(planar, format, 4, 4, [](int, int, int) { return uint8_t(77); });
        frame.format = Fmt(format, 4, 4);
        // This spec is not const, because the planar call stores the chosen fill values in it.
        LImageRotateSpec spec{90, 10, 0, 14, 4};
        ASSERT_EQ(CropRotatePlanarImage(&spec, &frame, &planar), 0);
        EXPECT_EQ(spec.fill0, format == kPixelFormatJ420 ? 0u : 16u);
        EXPECT_EQ(spec.fill1, 128u);
        EXPECT_EQ(PlaneByte(frame, 0, 3, 3), format == kPixelFormatJ420 ? 0 : 16);
        EXPECT_EQ(PlaneByte(frame, 1, 1, 1), 128);
        EXPECT_EQ(PlaneByte(frame, 2, 0, 1), 128);
    }
}

TEST(CropRotate, PlanarChromaWindowsComeFromArithmeticShifts)
{
    LImageBuffer source; // 6 x 4: chroma 3 x 2; chroma bytes name their column
    // Luma runs from 40 to 69, the first chroma plane from 100 to 102 and the second from 200 to
    // 202, so a sample taken from the wrong plane shows.
    FillPlanes(source, kPixelFormatI420, 6, 4, [](int k, int x, int y) { return uint8_t(k == 0 ? 40 + x + 8 * y : 100 * k + x); });
    struct Case
    {
        int left, top;
        // The shift must round downwards. Dividing -1 by 2 would give 0, and the border sample at
        // the left would be lost. With left = 3 the window starts at chroma column 1, so its third
        // sample is column 3, just past the plane.
        std::vector<int> chromaRow; // -1: border
    } cases[] = {
        {1, 0, {0, 1, 2}},   // 5 wide: 3 chroma samples from column 1 >> 1 = 0
        {-1, 0, {-1, 0, 1}}, // -1 >> 1 = -1: one border sample first
        {3, 0, {1, 2, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        LImageBuffer destination;
        destination.format = Fmt(kPixelFormatI420, 5, 4);
        LImageRotateSpec spec{0, c.left, c.top, c.left + 5, c.top + 4};
        ASSERT_EQ(CropRotatePlanarImage(&spec, &destination, &source), 0);
        for (int k = 1; k <= 2; ++k)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(PlaneByte(destination, k, i, 1), c.chromaRow[size_t(i)] < 0 ? 128 : 100 * k + c.chromaRow[size_t(i)])
                    << "plane " << k << " sample " << i;
        for (int i = 0; i < 5; ++i) {
            const int x = c.left + i;
            // Row 2 adds 8 x 2 = 16 to the luma value; columns outside 0 to 5 hold the fill value,
            // which is 16 as well.
            EXPECT_EQ(PlaneByte(destination, 0, i, 2), x < 0 || x >= 6 ? 16 : 40 + x + 16) << i;
        }
    }
}

TEST(CropRotate, HalfTurnMirrorsEveryRowOfAnOddOrTenWidePlaneExactly)
{
    // None of these widths is a multiple of 8, so code that handles a row in blocks has a
    // remainder to deal with.
    for (int width : {10, 7, 17, 33}) {
        // The largest plane has 99 bytes, and i x 7 + 1 modulo 256 neither repeats nor reaches
        // 0xEE within that many steps. A byte that was not written or came from the wrong place is
        // therefore noticed.
        std::vector<uint8_t> src(size_t(width) * 3), dst(size_t(width) * 3, 0xEE);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 7 + 1);
        const LImageRotateSpec spec{180, 0, 0, width, 3};
        CropRotatePlane8(&spec, dst.data(), width, width, 3, src.data(), width, width, 3, 0, 0, width, 3, 16);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(dst[size_t(y * width + x)], src[size_t((2 - y) * width + (width - 1 - x))]) << width;
    }
}

TEST(CropRotate, UnsupportedOrMixedFormatsFail)
{
    LImageBuffer rgb24, bgra;
    FillPlanes(rgb24, kPixelFormatRGB24, 4, 4, [](int, int, int) { return uint8_t(1); });
    FillPlanes(bgra, kPixelFormatBGRA32, 4, 4, [](int, int, int) { return uint8_t(1); });
    LImageBuffer out;
    out.format = Fmt(kPixelFormatRGB24, 4, 4);
    const LImageRotateSpec spec{0, 0, 0, 4, 4};
    // RGB24 is refused even when both sides agree on it, unlike BGR24 and RGBA32 above.
    EXPECT_EQ(CropRotateImage(&spec, &out, &rgb24), 2);
    EXPECT_EQ(CropRotateImage(&spec, &out, &bgra), 2); // formats differ
    LImageBuffer i420, j420;
    FillPlanes(i420, kPixelFormatI420, 4, 4, [](int, int, int) { return uint8_t(1); });
    j420.format = Fmt(kPixelFormatJ420, 4, 4);
    LImageRotateSpec planar{0, 0, 0, 4, 4};
    // I420 and J420 have the same plane layout but different value ranges, so a plain copy between
    // them would change the colours.
    EXPECT_EQ(CropRotatePlanarImage(&planar, &j420, &i420), 2);
}

TEST(CropRotate, NV12TurnsOnlyOnTheGPU)
{
    // With either a software renderer or an accelerator available the turn could succeed, and the
    // refusal expected below would not occur.
    if (!WithoutSoftwareOptIn() || LGLContext::DetectAccelerator())
        GTEST_SKIP() << "runs only with the software renderer refused";
    LImageBuffer source, destination;
    FillPlanes(source, kPixelFormatNV12, 4, 4, [](int, int, int) { return uint8_t(50); });
    destination.format = Fmt(kPixelFormatNV12, 4, 4);
    LImageRotateSpec spec{90, 0, 0, 4, 4};
    EXPECT_EQ(CropRotateImage(&spec, &destination, &source), 2);
    EXPECT_EQ(CropRotatePlanarImage(&spec, &destination, &source), 2);
}

class CropRotateGPU : public SoftwareGL
{
};

TEST_F(CropRotateGPU, TexturesTurnLikeTheProcessorKernels)
{
    const int sw = 6, sh = 4;
    LImageBuffer memory;
    // Alpha is 255 throughout and colours are 20 + 9 x column + 50 x row, at most 215. Any two
    // pixels differ by at least 5, so the tolerance of 1 cannot hide a wrong pixel.
    FillPlanes(memory, kPixelFormatBGRA32, sw, sh, [](int, int x, int y) { return uint8_t(x % 4 == 3 ? 255 : 20 + 9 * (x / 4) + 50 * y); });
    struct Window
    {
        int angle, left, top, right, bottom;
    } windows[] = {{0, -1, -1, 7, 5}, {90, -1, 0, 5, 6}, {180, 0, -2, 6, 4}, {270, 1, 1, 4, 6}, {0, 0, 0, 6, 4}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.angle);
        const LImageRotateSpec spec{w.angle, w.left, w.top, w.right, w.bottom};
        LImageBuffer expected;
        expected.format = Fmt(kPixelFormatBGRA32, w.right - w.left, w.bottom - w.top);
        // The source is in memory here, so this result comes from the kernels that the packed test
        // compares with the rotation table.
        ASSERT_EQ(CropRotateImage(&spec, &expected, &memory), 0);
        LImageBuffer texture, turned;
        ASSERT_TRUE(LImageBuffer::UploadToTexture(&texture, nullptr, &memory));
        turned.format = expected.format;
        ASSERT_EQ(CropRotateImage(&spec, &turned, &texture), 0);
        // Without this check a turn made in memory would satisfy the comparison too. It must come
        // before the read-back, which is there to make the pixels readable.
        ASSERT_EQ(turned.StoreKind(), LImageBufferStore::kTexture); // turned on the GPU
        ASSERT_TRUE(turned.ReadBackTexture());
        for (int j = 0; j < expected.format.height; ++j)
            for (int i = 0; i < expected.format.width * 4; ++i)
                ASSERT_NEAR(PlaneByte(turned, 0, i, j), PlaneByte(expected, 0, i, j), 1) << i / 4 << "," << j;
    }
}

TEST_F(CropRotateGPU, NV12FramesTurnOnTheGPU)
{
    LImageBuffer source;
    // The second plane interleaves its two chroma samples, so x / 2 numbers the pair and both
    // bytes of a pair are equal. The 4 x 4 frame has two pairs in each of two chroma rows.
    FillPlanes(source, kPixelFormatNV12, 4, 4, [](int k, int x, int y) { return uint8_t(k == 0 ? 30 + x + 10 * y : 100 + 20 * (x / 2) + 40 * y); });
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatNV12, 4, 4);
    LImageRotateSpec spec{180, 0, 0, 4, 4};
    ASSERT_EQ(CropRotatePlanarImage(&spec, &destination, &source), 0);
    ASSERT_TRUE(destination.ReadBackTexture());
    // A half turn brings the last luma sample first: 30 + 3 + 10 x 3 = 63.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(PlaneByte(destination, 0, x, y), 30 + (3 - x) + 10 * (3 - y), 1) << x << "," << y;
    EXPECT_NEAR(PlaneByte(destination, 1, 0, 0), 100 + 20 + 40, 1); // the last chroma pair comes first
}

} // namespace
