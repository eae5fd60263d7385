/*
 * Checks the memory side of LImageBuffer from the layout upwards: LImageFormat works out strides
 * and sizes, Create turns them into a store, and LImagePixelCursor, Fill and the copy functions
 * then work on its bytes. Most expectations are tables of small images whose bytes can be worked
 * out by hand. Images are often prefilled with a marker value, so that a byte which should have
 * been written, or should have been left alone, can be told apart. Refused operations are checked
 * for what they leave behind as well as for their result.
 */
#include "image/processing/image_buffer.h"

#include "core/threads/task_context.h"
#include "platform/media/video_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// Expected strides in bytes for one width. A plane the format doesn't have is given as 0.
struct StrideCase
{
    int32_t format, width;
    uint64_t row, p1, p2;
};

TEST(ImageFormat, StridesPadPackedRowsAndDefaultPlanarOnes)
{
    // Packed rows round up to 4 bytes: one BGR24 pixel takes 3 and gets 4, three RGB565 pixels
    // take 6 and get 8, three Indexed4 pixels take 12 bits and get 4 bytes. Planar rows are not
    // padded, but chroma widths round up, so width 5 gives 3. NV12 keeps both chroma samples in
    // one plane, hence 2 x 3 = 6.
    const StrideCase cases[] = {
        {kPixelFormatBGR24, 1, 4, 0, 0},   {kPixelFormatRGB565, 3, 8, 0, 0},
        {kPixelFormatBGRA32, 5, 20, 0, 0}, {kPixelFormatIndexed4, 3, 4, 0, 0},
        {kPixelFormatYUY2, 3, 8, 0, 0},    {kPixelFormatI420, 5, 5, 3, 3},
        {kPixelFormatJ420, 4, 4, 2, 2},    {kPixelFormatNV12, 5, 5, 6, 0},
    };
    for (const auto& c : cases) {
        LImageFormat f = Fmt(c.format, c.width, 3);
        EXPECT_EQ(f.rowStride, c.row) << c.format;
        EXPECT_EQ(f.plane1Stride, c.p1) << c.format;
        EXPECT_EQ(f.plane2Stride, c.p2) << c.format;
    }
    // A width near INT_MAX times 32 bits is worked out in 64 bits.
    EXPECT_EQ(Fmt(kPixelFormatBGRA32, INT_MAX, 1).rowStride, uint64_t(INT_MAX) * 4);
}

TEST(ImageFormat, ByteSizeCountsPlanesAndEvenNv12LumaRows)
{
    // NV12 rounds its luma rows up to an even count, so height 3 takes 4 rows of 4 bytes plus 2
    // chroma rows of 4, 24 in total. I420 keeps the 3 luma rows and adds two 2 x 2 planes, 20 in
    // total.
    struct Case
    {
        int32_t format, width, height;
        uint64_t bytes;
    } cases[] = {
        {kPixelFormatNV12, 4, 3, 4 * 4 + 2 * 4},
        {kPixelFormatI420, 4, 3, 12 + 2 * 2 + 2 * 2},
        {kPixelFormatBGR24, 1, 2, 8},
    };
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(c.format, c.width, c.height)));
        EXPECT_EQ(image.GetByteSize(), c.bytes) << c.format;
        EXPECT_EQ(image.format.GetByteSize(), c.bytes) << c.format;
    }
    // Plane 2 follows plane 1 at plane 1's row count.
    LImageBuffer i420;
    ASSERT_TRUE(i420.Create(Fmt(kPixelFormatI420, 5, 3)));
    // Luma takes 5 x 3 = 15 bytes. Each chroma plane is 3 bytes wide and 2 rows high, since both
    // halves round up.
    EXPECT_EQ(i420.GetPlane1() - i420.GetPixels(), 15);
    EXPECT_EQ(i420.GetPlane2() - i420.GetPlane1(), 3 * 2);
}

TEST(ImageBuffer, StoresAreAlignedAndReusedBetweenHalfAndAllOfTheBytes)
{
    // The second image needs 40000 bytes. Old stores of 60000 and 40000 bytes are kept; 100000 is
    // refused because 40000 is less than half of it, and 39600 is too small.
    struct Case
    {
        int32_t oldHeight;
        bool reused;
    } cases[] = {{150, true}, {100, true}, {250, false}, {99, false}};
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 100, c.oldHeight)));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetPixels()) % 64, 0u);
        image.GetPixels()[0] = 0xAB; // reuse keeps the pixels; a new store starts zeroed
        ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 100, 100)));
        auto* store = static_cast<LImageBufferMemoryStore*>(image.Store());
        // A reused store reports its old capacity, for example 60000 for 150 rows, while
        // GetByteSize gives the 40000 bytes of the new layout. Capacity therefore can't stand in
        // for the image's size.
        EXPECT_EQ(store->capacity, c.reused ? 400u * uint64_t(c.oldHeight) : 40000u) << c.oldHeight;
        EXPECT_EQ(image.GetPixels()[0] == 0xAB, c.reused) << c.oldHeight;
        EXPECT_EQ(image.GetByteSize(), 40000u);
    }
}

TEST(ImageBuffer, RefusesHugeAndInvalidLayoutsAndEmptiesTheImage)
{
    LImageBuffer image;
    // A valid image is created before each refusal, so an empty store afterwards proves that the
    // failed Create dropped the old pixels and did not just find nothing there.
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 4, 4)));
    // 2^32 bytes exactly, and a stride whose product with the height wraps 64 bits.
    EXPECT_FALSE(image.Create(Fmt(kPixelFormatBGRA32, 65536, 16384)));
    EXPECT_EQ(image.Store(), nullptr);
    EXPECT_EQ(image.format.pixelFormat, kPixelFormatNone);
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 4, 4)));
    EXPECT_FALSE(image.Create(Fmt(kPixelFormatBGRA32, 4, 4), uint64_t(1) << 62));
    EXPECT_EQ(image.Store(), nullptr);
    // A zero width, a missing format and a width of INT_MIN, whose negation doesn't fit in 32
    // bits.
    const LImageFormat bad[] = {Fmt(kPixelFormatBGRA32, 0, 4), Fmt(kPixelFormatNone, 4, 4),
                                Fmt(kPixelFormatBGRA32, INT_MIN, 4)};
    for (const auto& f : bad) {
        ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 4, 4)));
        EXPECT_FALSE(image.Create(f));
        EXPECT_EQ(image.Store(), nullptr);
        EXPECT_FALSE(image.IsValid());
    }
}

TEST(ImagePixelCursor, EightOrientationsVisitTheTwoByTwoSquare)
{
    // [a b; c d]
    const uint32_t a = 0xFF000001, b = 0xFF000002, c = 0xFF000003, d = 0xFF000004;
    // Orientations 0 to 3 start at a, b, d and c and turn the square: orientation 1 starts at b
    // and runs down the right column, then down the left. Orientations 4 to 7 are the mirrored
    // walks; 4 swaps rows and columns.
    const std::vector<uint32_t> visits[8] = {
        {a, b, c, d}, {b, d, a, c}, {d, c, b, a}, {c, a, d, b},
        {a, c, b, d}, {c, d, a, b}, {d, b, c, a}, {b, a, d, c},
    };
    LImageBuffer image;
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 2, 2)));
    LImagePixelCursor w;
    // The write cursor fills the square in plain row order, which ties the letters to their places
    // before the oriented cursors read them.
    w.InitForWrite(&image, 0, 0, 2, 2);
    for (uint32_t v : {a, b, c, d}) {
        w.Write(v);
        w.Next();
    }
    for (uint32_t o = 0; o < 8; ++o) {
        LImagePixelCursor cur;
        cur.Init(image.GetPixels(), kPixelFormatBGRA32, uint32_t(image.strides[0]), 2, 2, o);
        std::vector<uint32_t> seen;
        for (; !cur.AtEnd(); cur.Next())
            seen.push_back(cur.Read());
        EXPECT_EQ(seen, visits[o]) << "orientation " << o;
    }
}

TEST(ImagePixelCursor, RefusesRectanglesOutsideAndImagesAboveTheLimit)
{
    LImageBuffer image;
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatBGRA32, 4, 3)));
    // A rectangle that leaves the image is refused whole, with a count of 0, and not clipped. In a
    // 4 x 3 image, x 1 with width 4 ends at 5, and y 2 with height 2 ends at 4. The full rectangle
    // gives 4 x 3 = 12.
    struct Rect
    {
        int32_t x, y, w, h;
        uint32_t count;
    } rects[] = {{0, 0, 4, 3, 12}, {1, 1, 4, 1, 0}, {0, 0, 5, 1, 0},
                 {-1, 0, 1, 1, 0}, {0, 2, 2, 2, 0}, {0, 0, 0, 1, 0}};
    for (const auto& r : rects) {
        LImagePixelCursor cur;
        cur.InitForRead(&image, r.x, r.y, r.w, r.h);
        EXPECT_EQ(cur.count, r.count) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    LImagePixelCursor cur;
    cur.Init(image.GetPixels(), kPixelFormatBGRA32, 16, INT_MIN, 1, 0);
    EXPECT_EQ(cur.count, 0u);

    // A borrowed store under a layout of 0x80000000 bytes: the cursor refuses it
    // without anything of that size being allocated.
    auto frame = std::make_shared<platform::media::PixelBuffer>();
    // Only 64 bytes stand behind a layout of 65536 x 32768 = 2^31 bytes. That holds only because
    // nothing in this test reads or writes a pixel of it.
    frame->data.assign(64, 0);
    LImageBuffer big;
    big.InitWithStore(Fmt(kPixelFormatIndexed8, 65536, 32768), new LImagePixelBufferStore(frame), 65536, 0,
                      0);
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big.GetByteSize(), 0x80000000u);
    cur.InitForRead(&big, 0, 0, 1, 1);
    EXPECT_EQ(cur.count, 0u);
    // The pixels belong to the frame, so the store must not report them as its own.
    EXPECT_FALSE(big.Store()->ownsPixels);
}

// Each reader gets one word; the expected colour is the rounded widening.
TEST(ImagePixelCursor, ReadersRoundNarrowFieldsToNearest)
{
    // Bit 15 is alpha in ARGB1555: 0x7FFF reads as transparent white and 0x8000 as opaque black.
    // XRGB1555 ignores the bit and reads 0x7FFF as opaque white.
    struct Case
    {
        int32_t format;
        uint16_t word;
        uint32_t colour;
    } cases[] = {
        {kPixelFormatRGB565, 0xF800, 0xFFFF0000},
        {kPixelFormatARGB1555, 0x7FFF, 0x00FFFFFF},
        {kPixelFormatXRGB1555, 0x7FFF, 0xFFFFFFFF},
        {kPixelFormatARGB1555, 0x8000, 0xFF000000},
    };
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(c.format, 1, 1)));
        // The word is stored low byte first, whatever the byte order of the machine.
        image.GetPixels()[0] = uint8_t(c.word), image.GetPixels()[1] = uint8_t(c.word >> 8);
        LImagePixelCursor cur;
        cur.InitForRead(&image, 0, 0, 1, 1);
        EXPECT_EQ(cur.Read(), c.colour) << c.format;
    }
    // Every 5-bit blue and 6-bit green value against round(n x 255 / max).
    LImageBuffer image;
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatRGB565, 64, 1)));
    for (int n = 0; n < 64; ++n) {
        // Green sits in bits 5 to 10 and blue in bits 0 to 4, so 64 pixels visit each green value
        // once and each blue value twice, with red at 0.
        uint16_t w = uint16_t(n << 5 | (n & 31));
        image.GetPixels()[2 * n] = uint8_t(w), image.GetPixels()[2 * n + 1] = uint8_t(w >> 8);
    }
    LImagePixelCursor cur;
    cur.InitForRead(&image, 0, 0, 64, 1);
    for (int n = 0; !cur.AtEnd(); cur.Next(), ++n) {
        // Rounding differs from repeating the high bits: blue 3 is 3 x 255 / 31 = 24.7 and must
        // read as 25, where bit repetition would give 24.
        const uint32_t c = cur.Read();
        EXPECT_EQ((c >> 8) & 255, uint32_t(std::lround(n * 255.0 / 63))) << n;
        EXPECT_EQ(c & 255, uint32_t(std::lround((n & 31) * 255.0 / 31))) << n;
    }
}

TEST(ImagePixelCursor, WritersNarrowByKeepingHighBits)
{
    // Writing truncates. For 0x80FF8040 in ARGB1555, alpha 0x80 sets bit 15, red 0xFF gives 31,
    // green 0x80 gives 16 and blue 0x40 gives 8, which makes 0xFE08, stored as 08 FE. Alpha 0x7F
    // leaves the top bit clear. Indexed8 keeps just the low byte of the colour.
    struct Case
    {
        int32_t format;
        uint32_t colour;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {kPixelFormatARGB1555, 0x80FF8040, {0x08, 0xFE}},
        {kPixelFormatARGB1555, 0x7FFF8040, {0x08, 0x7E}},
        {kPixelFormatXRGB1555, 0x80FF8040, {0x08, 0xFE}},
        {kPixelFormatRGB565, 0xFFFF8040, {0x08, 0xFC}},
        {kPixelFormatBGR24, 0x11223344, {0x44, 0x33, 0x22}},
        {kPixelFormatRGBA32, 0x11223344, {0x22, 0x33, 0x44, 0x11}},
        {kPixelFormatRGB24, 0x11223344, {0x22, 0x33, 0x44}},
        {kPixelFormatIndexed8, 0x11223344, {0x44}},
    };
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(c.format, 1, 1)));
        LImagePixelCursor cur;
        cur.InitForWrite(&image, 0, 0, 1, 1);
        cur.Write(c.colour);
        EXPECT_EQ(std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + c.bytes.size()), c.bytes)
            << c.format;
    }
}

// Counts the questions and answers yes to exactly one of them, the one numbered cancelAt. The
// count is raised before the comparison, so the first question is number 1 and a cancelAt of 0
// can't match.
struct CountingTask : LNullTaskContext
{
    int calls = 0;
    int cancelAt = 0; // 0: never
    bool IsCancelled() override { return ++calls == cancelAt; }
};

TEST(ImageBufferFill, PackedFillsWriteRowZeroAndCopyIt)
{
    struct Case
    {
        int32_t format;
        uint32_t colour;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {kPixelFormatBGR24, 0xFF000000, {0, 0, 0}},
        {kPixelFormatBGRA32, 0xFF000000, {0, 0, 0, 0xFF}},
        {kPixelFormatBGRA32, 0x80102030, {0x30, 0x20, 0x10, 0x80}},
        {kPixelFormatRGB565, 0xFFFFFFFF, {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(c.format, 3, 4)));
        // The marker makes a pixel that the fill missed visible in any row, including those copied
        // from row 0. Row padding is not compared.
        std::memset(image.GetPixels(), 0x5A, image.GetByteSize());
        image.Fill(nullptr, &c.colour);
        const size_t b = c.pixel.size();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = image.GetPixels() + y * image.strides[0] + x * b;
                EXPECT_EQ(std::vector<uint8_t>(p, p + b), c.pixel) << c.format << " " << x << "," << y;
            }
    }
}

TEST(ImageBufferFill, CancellationIsAskedEveryIntervalRows)
{
    // A fill of 499 rows ends before the first question and one of 600 rows asks once. For 100000
    // rows there are 100 questions, one per 1000 rows, so the interval grows with the height.
    struct Case
    {
        int32_t height;
        int calls;
    } cases[] = {{600, 1}, {100000, 100}, {499, 0}};
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(kPixelFormatIndexed8, 1, c.height)));
        CountingTask task;
        const uint32_t colour = 7;
        image.Fill(&task, &colour);
        EXPECT_EQ(task.calls, c.calls) << c.height;
    }
    // Cancelled at its one question, a 600-row fill stops before row 499.
    LImageBuffer image;
    ASSERT_TRUE(image.Create(Fmt(kPixelFormatIndexed8, 1, 600)));
    CountingTask task;
    task.cancelAt = 1;
    const uint32_t colour = 7;
    image.Fill(&task, &colour);
    // An Indexed8 row of width 1 is padded to 4 bytes, hence the factor. Row 499 still holds the
    // zero that a new store starts with.
    EXPECT_EQ(image.GetPixels()[498 * 4], 7);
    EXPECT_EQ(image.GetPixels()[499 * 4], 0);
}

// One colour and the samples expected for it.
struct YuvCase
{
    int32_t format;
    uint32_t colour;
    uint8_t y, cb, cr;
};

// Samples the first luma byte and the first chroma pair of a planar or YUY2 image.
void ExpectYuv(LImageBuffer& image, const YuvCase& c, const char* what)
{
    const int32_t f = image.format.pixelFormat;
    // YUY2 packs two pixels as Y, Cb, Y, Cr, so the chroma pair is at bytes 1 and 3 and there is
    // no second plane to look at.
    if (f == kPixelFormatYUY2) {
        const uint8_t* p = image.GetPixels();
        EXPECT_EQ(p[0], c.y) << what;
        EXPECT_EQ(p[1], c.cb) << what;
        EXPECT_EQ(p[3], c.cr) << what;
        return;
    }
    const uint64_t lumaBytes = image.strides[0] * uint64_t(image.format.height);
    // Walking whole strides works here because the callers use default planar strides, which have
    // no padding. A failed assertion leaves only this helper, and the caller's loop goes on with
    // its next case.
    for (uint64_t i = 0; i < lumaBytes; ++i)
        ASSERT_EQ(image.GetPixels()[i], c.y) << what << " luma " << i;
    const uint8_t* p1 = image.GetPlane1();
    if (f == kPixelFormatNV12) {
        EXPECT_EQ(p1[0], c.cb) << what;
        EXPECT_EQ(p1[1], c.cr) << what;
    } else {
        EXPECT_EQ(p1[0], c.cb) << what;
        EXPECT_EQ(image.GetPlane2()[0], c.cr) << what;
    }
}

TEST(ImageBufferFill, YuvFillsUseTheFixedPointEquations)
{
    // White is 235 in the video-range formats and 255 in J420. The colours carry alpha 0, which
    // must not affect the result.
    const YuvCase cases[] = {
        {kPixelFormatI420, 0x00FFFFFF, 235, 128, 128}, {kPixelFormatI420, 0x00000000, 16, 128, 128},
        {kPixelFormatJ420, 0x00FFFFFF, 255, 128, 128}, {kPixelFormatNV12, 0x00FFFFFF, 235, 128, 128},
        {kPixelFormatYUY2, 0x00000000, 16, 128, 128},
    };
    for (const auto& c : cases) {
        LImageBuffer image;
        ASSERT_TRUE(image.Create(Fmt(c.format, 5, 3)));
        image.Fill(nullptr, &c.colour);
        ExpectYuv(image, c, "fill");
    }
    // YUY2 of width 3: one word a row, the third pixel keeps its bytes.
    LImageBuffer yuy2;
    ASSERT_TRUE(yuy2.Create(Fmt(kPixelFormatYUY2, 3, 2)));
    std::memset(yuy2.GetPixels(), 0x5A, yuy2.GetByteSize());
    const uint32_t white = 0xFFFFFFFF;
    yuy2.Fill(nullptr, &white);
    // A row of three pixels is 6 bytes in a stride of 8. The one full pair is written and bytes 4
    // and 5 keep the marker.
    for (int y = 0; y < 2; ++y) {
        const uint8_t* row = yuy2.GetPixels() + y * yuy2.strides[0];
        EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{235, 128, 235, 128, 0x5A, 0x5A}));
    }
}

TEST(ImageBuffer, NeverWrittenPixelsAreOpaqueMagenta)
{
    // ExpectYuv compares only the three samples, so the colour column is left at 0. Magenta gives
    // different samples in J420 because its range is full.
    const YuvCase cases[] = {
        {kPixelFormatI420, 0, 106, 202, 222},
        {kPixelFormatNV12, 0, 106, 202, 222},
        {kPixelFormatJ420, 0, 105, 212, 235},
    };
    for (const auto& c : cases) {
        LImageBuffer image;
        // SetFormat records a layout without allocating. The first GetPixels call has to create
        // the store and paint it, so the order of the two checks below matters.
        image.SetFormat(Fmt(c.format, 4, 4));
        ASSERT_EQ(image.Store(), nullptr);
        ASSERT_NE(image.GetPixels(), nullptr);
        ExpectYuv(image, c, "magenta");
    }
    LImageBuffer bgra;
    bgra.SetFormat(Fmt(kPixelFormatBGRA32, 2, 2));
    const uint8_t* p = bgra.PrepareAndGetPixels();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<uint8_t>(p + 4 * i, p + 4 * i + 4),
                  (std::vector<uint8_t>{0xFF, 0, 0xFF, 0xFF}));
}

TEST(ImageBufferCopy, CopyPixelsByBlockByRowsOrNotAtAll)
{
    // Two images without a format have nothing to copy, which counts as success. The pairs after
    // it are refused because CopyPixels neither converts between formats nor copies NV12 between
    // different strides.
    LImageBuffer none1, none2;
    EXPECT_TRUE(LImageBuffer::CopyPixels(&none1, &none2));

    LImageBuffer bgra, bgr;
    ASSERT_TRUE(bgra.Create(Fmt(kPixelFormatBGRA32, 2, 2)));
    ASSERT_TRUE(bgr.Create(Fmt(kPixelFormatBGR24, 2, 2)));
    EXPECT_FALSE(LImageBuffer::CopyPixels(&bgra, &bgr));

    LImageBuffer nvA, nvB;
    ASSERT_TRUE(nvA.Create(Fmt(kPixelFormatNV12, 4, 4)));
    ASSERT_TRUE(nvB.Create(Fmt(kPixelFormatNV12, 4, 4), 16, 16));
    EXPECT_FALSE(LImageBuffer::CopyPixels(&nvB, &nvA));

    // I420 with wider strides on one side copies row by row, plane by plane.
    LImageBuffer src, dst;
    ASSERT_TRUE(src.Create(Fmt(kPixelFormatI420, 5, 3)));
    ASSERT_TRUE(dst.Create(Fmt(kPixelFormatI420, 5, 3), 16, 8, 8));
    // The source has 15 + 6 + 6 = 27 bytes, so the values run from 1 to 27 without repeats. None
    // is 0, which is what an uncopied byte of the new destination would hold.
    for (uint64_t i = 0; i < src.GetByteSize(); ++i)
        src.GetPixels()[i] = uint8_t(i + 1);
    ASSERT_TRUE(LImageBuffer::CopyPixels(&dst, &src));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dst.GetPixels()[y * 16 + x], src.GetPixels()[y * 5 + x]);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(dst.GetPlane1()[y * 8 + x], src.GetPlane1()[y * 3 + x]);
            EXPECT_EQ(dst.GetPlane2()[y * 8 + x], src.GetPlane2()[y * 3 + x]);
        }
    // Strides below the plane width are refused.
    LImageBuffer narrow;
    // A chroma row is 3 bytes wide, so a plane 1 stride of 2 would make rows overlap.
    ASSERT_TRUE(narrow.Create(Fmt(kPixelFormatI420, 5, 3), 16, 2, 8));
    EXPECT_FALSE(LImageBuffer::CopyPixels(&narrow, &src));
}

TEST(ImageBufferCopy, CopyFromKeepsTheSourceFormatWithDefaultStrides)
{
    LImageBuffer src;
    // A row has 9 bytes of pixels in a stride of 64. The copy drops that stride for the default
    // one, 9 rounded up to 12, so the comparison steps through the two images differently.
    ASSERT_TRUE(src.Create(Fmt(kPixelFormatBGR24, 3, 2), 64));
    for (uint64_t i = 0; i < src.GetByteSize(); ++i)
        src.GetPixels()[i] = uint8_t(i * 7);
    // Copying an image onto itself succeeds, whereas a source without pixels, tried at the end, is
    // a failure.
    EXPECT_TRUE(LImageBuffer::CopyFrom(&src, &src));
    LImageBuffer dst;
    ASSERT_TRUE(LImageBuffer::CopyFrom(&dst, &src));
    EXPECT_EQ(dst.format.pixelFormat, kPixelFormatBGR24);
    EXPECT_EQ(dst.strides[0], 12u);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(dst.GetPixels() + y * 12, src.GetPixels() + y * 64, 9), 0);
    LImageBuffer empty;
    EXPECT_FALSE(LImageBuffer::CopyFrom(&dst, &empty));
}

} // namespace
