/*
 * Converts small images between RGB layouts and YCbCr layouts and checks the bytes against fixed
 * values, against equations evaluated here, or against the source samples. Each test creates and
 * fills its own images, gets a converter from LookUpImageConversion or calls a conversion function
 * directly, and reads the planes afterwards; no state is shared between tests. Image size matters
 * as much as format: odd sizes keep a conversion on the integer path, where results are compared
 * exactly, while the large frames of the last test allow a difference of one. Several tests put a
 * known byte into a destination first, to show that a refused conversion wrote nothing.
 */
#include "image/processing/pixel_conversion.h"
#include "image/processing/ycbcr_functions.h"

#include "platform/media/video_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// The samples are ints because a stream would write uint8_t members as characters.
struct Ycc
{
    int y, cb, cr;
    bool operator==(const Ycc&) const = default;
};

// The test framework finds this through the argument's namespace and prints the three samples when
// a comparison fails.
std::ostream& operator<<(std::ostream& o, const Ycc& v)
{
    return o << "(" << v.y << ", " << v.cb << ", " << v.cr << ")";
}

// Reads planes 1 and 2 separately, so the image must be I420 or J420 and not NV12.
Ycc First(LImageBuffer& image)
{
    return {image.GetPixels()[0], image.GetPlane1()[0], image.GetPlane2()[0]};
}

// Limited and full BT.601 chroma of n summed pixels, as the equations give them.
Ycc Expected(int rs, int gs, int bs, int n, bool full, int r, int g, int b)
{
    // The coefficients are scaled by 1024, and s adds the log2 of n, so one shift both removes the
    // scale and averages: 12 for four pixels, 11 for two, 10 for one. The bias is one less than
    // half the divisor, 511 for a single pixel, so exact halves round down.
    const int s = n == 4 ? 12 : n == 2 ? 11 : 10, bias = (1 << s) / 2 - 1;
    if (full)
        return {(306 * r + 601 * g + 117 * b + 512) >> 10,
                ((-173 * rs - 339 * gs + 512 * bs + bias) >> s) + 128,
                ((512 * rs - 429 * gs - 83 * bs + bias) >> s) + 128};
    // In the limited range 16896 is 16 x 1024 for the black offset plus 512 for rounding; white
    // gives (879 x 255 + 16896) >> 10 = 235. Chroma sums may be negative and the shift rounds
    // downwards: for one red pixel, (-38760 + 511) >> 10 is -38, so Cb is 90.
    return {(263 * r + 516 * g + 100 * b + 16896) >> 10,
            ((-152 * rs - 298 * gs + 450 * bs + bias) >> s) + 128,
            ((450 * rs - 377 * gs - 73 * bs + bias) >> s) + 128};
}

TEST(YCbCrConversion, PrimariesGiveTheTableValuesOnTheIntegerPath)
{
    struct Case
    {
        // Written as alpha, red, green, blue from the top byte down, so 0xFFFF0000 is red.
        uint32_t colour;
        Ycc i420, j420;
    } cases[] = {
        {0xFF000000, {16, 128, 128}, {0, 128, 128}},  {0xFFFFFFFF, {235, 128, 128}, {255, 128, 128}},
        {0xFFFF0000, {81, 90, 240}, {76, 85, 255}},   {0xFF00FF00, {144, 54, 34}, {150, 44, 21}},
        {0xFF0000FF, {41, 240, 110}, {29, 255, 107}},
    };
    // A single row (odd height) keeps BGRA32 on the integer path; RGB24 has no other.
    for (int32_t from : {kPixelFormatBGRA32, kPixelFormatRGB24}) {
        for (const auto& c : cases) {
            LImageBuffer src, i420, j420;
            // Both pixels get the same colour, so the chroma averaged over the pair equals that of
            // one pixel and the table value applies directly.
            ASSERT_TRUE(src.Create(Fmt(from, 2, 1)));
            src.Fill(nullptr, &c.colour);
            ASSERT_TRUE(i420.Create(Fmt(kPixelFormatI420, 2, 1)));
            ASSERT_TRUE(j420.Create(Fmt(kPixelFormatJ420, 2, 1)));
            ASSERT_TRUE(LookUpImageConversion(from, kPixelFormatI420)(&i420, &src));
            ASSERT_TRUE(LookUpImageConversion(from, kPixelFormatJ420)(&j420, &src));
            EXPECT_EQ(First(i420), c.i420) << std::hex << c.colour;
            EXPECT_EQ(First(j420), c.j420) << std::hex << c.colour;
        }
    }
}

TEST(YCbCrConversion, YCbCrReadsBackToRgb)
{
    struct Case
    {
        int32_t format;
        Ycc in;
        // Bytes in memory order, blue first. The third case feeds in the triple that red converts
        // to, and red returns as 254: 1.164 x 65 + 1.596 x 112 is about 254.4, the loss from
        // rounding to eight bits on the way there.
        uint8_t bgra[4];
    } cases[] = {
        {kPixelFormatI420, {16, 128, 128}, {0, 0, 0, 255}},
        {kPixelFormatI420, {235, 128, 128}, {255, 255, 255, 255}},
        {kPixelFormatI420, {81, 90, 240}, {0, 0, 254, 255}},
        {kPixelFormatJ420, {255, 128, 128}, {255, 255, 255, 255}},
        {kPixelFormatJ420, {0, 128, 128}, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        LImageBuffer src, dst;
        ASSERT_TRUE(src.Create(Fmt(c.format, 1, 1))); // odd: the integer path
        src.GetPixels()[0] = uint8_t(c.in.y), src.GetPlane1()[0] = uint8_t(c.in.cb),
        src.GetPlane2()[0] = uint8_t(c.in.cr);
        ASSERT_TRUE(dst.Create(Fmt(kPixelFormatBGRA32, 1, 1)));
        ASSERT_TRUE(LookUpImageConversion(c.format, kPixelFormatBGRA32)(&dst, &src));
        EXPECT_EQ(std::vector<uint8_t>(dst.GetPixels(), dst.GetPixels() + 4),
                  std::vector<uint8_t>(c.bgra, c.bgra + 4))
            << c.in;
    }
}

TEST(YCbCrConversion, OddSizesTakeChromaFromFourTwoTwoAndOnePixels)
{
    LImageBuffer src;
    ASSERT_TRUE(src.Create(Fmt(kPixelFormatBGR24, 3, 3)));
    // Indexed by row, column and channel, with red first, while the BGR24 image stores blue first.
    // The copy in ints lets the expected sums be built without reading the image back.
    int rgb[3][3][3];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = src.GetPixels() + y * src.strides[0] + x * 3;
            // The values stay within a byte, so the casts below lose nothing: red reaches 130,
            // green runs from 200 down to 100 and blue reaches 125.
            rgb[y][x][0] = 40 * x + 20 * y + 10, rgb[y][x][1] = 200 - 50 * y, rgb[y][x][2] = 30 * x * y + 5;
            p[2] = uint8_t(rgb[y][x][0]), p[1] = uint8_t(rgb[y][x][1]), p[0] = uint8_t(rgb[y][x][2]);
        }
    for (bool full : {false, true}) {
        LImageBuffer dst;
        ASSERT_TRUE(dst.Create(Fmt(full ? kPixelFormatJ420 : kPixelFormatI420, 3, 3)));
        ASSERT_TRUE(LookUpImageConversion(kPixelFormatBGR24, dst.format.pixelFormat)(&dst, &src));
        struct Block
        {
            // Pixel bounds are inclusive and cx, cy name the chroma sample. In a 3 x 3 image the
            // last column and row have no partner, so the blocks hold 4, 2, 2 and 1 pixels.
            int x0, x1, y0, y1, cx, cy;
        } blocks[] = {{0, 1, 0, 1, 0, 0}, {2, 2, 0, 1, 1, 0}, {0, 1, 2, 2, 0, 1}, {2, 2, 2, 2, 1, 1}};
        for (const auto& b : blocks) {
            int rs = 0, gs = 0, bs = 0, n = 0;
            for (int y = b.y0; y <= b.y1; ++y)
                for (int x = b.x0; x <= b.x1; ++x, ++n)
                    rs += rgb[y][x][0], gs += rgb[y][x][1], bs += rgb[y][x][2];
            // The luma arguments are zero because just cb and cr are read from e. The corner block
            // is the single pixel (130, 100, 125); its limited Cb is ((-19760 - 29800 + 56250 +
            // 511) >> 10) + 128 = 135.
            Ycc e = Expected(rs, gs, bs, n, full, 0, 0, 0);
            EXPECT_EQ(dst.GetPlane1()[b.cy * dst.strides[1] + b.cx], e.cb)
                << full << " block " << b.cx << b.cy;
            EXPECT_EQ(dst.GetPlane2()[b.cy * dst.strides[2] + b.cx], e.cr)
                << full << " block " << b.cx << b.cy;
        }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(dst.GetPixels()[y * dst.strides[0] + x],
                          Expected(0, 0, 0, 1, full, rgb[y][x][0], rgb[y][x][1], rgb[y][x][2]).y);
    }
}

TEST(YCbCrConversion, Yuy2OddWidthRepeatsTheLastLumaAndI420HeightFiveUsesChromaRowTwo)
{
    LImageBuffer bgra, yuy2, back;
    ASSERT_TRUE(bgra.Create(Fmt(kPixelFormatBGRA32, 3, 1)));
    // Black, white and red, blue byte first.
    const uint8_t px[12] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255};
    std::memcpy(bgra.GetPixels(), px, 12);
    ASSERT_TRUE(yuy2.Create(Fmt(kPixelFormatYUY2, 3, 1)));
    ASSERT_TRUE(LookUpImageConversion(kPixelFormatBGRA32, kPixelFormatYUY2)(&yuy2, &bgra));
    const uint8_t* g = yuy2.GetPixels();
    // A group is four bytes: luma, Cb, luma, Cr. Three pixels need two groups, and the second has
    // a luma place with no pixel of its own.
    EXPECT_EQ(g[0], 16);
    EXPECT_EQ(g[2], 235);
    EXPECT_EQ(g[4], 81); // red, in both luma places of the second group
    EXPECT_EQ(g[6], 81);
    EXPECT_EQ(g[5], 90);
    EXPECT_EQ(g[7], 240);
    g = nullptr;
    yuy2.GetPixels()[6] = 200; // the way back reads the first luma of the group
    ASSERT_TRUE(back.Create(Fmt(kPixelFormatBGRA32, 3, 1)));
    ASSERT_TRUE(LookUpImageConversion(kPixelFormatYUY2, kPixelFormatBGRA32)(&back, &yuy2));
    // Byte 9 is the green of the third pixel, 2 x 4 + 1.
    EXPECT_LE(back.GetPixels()[9], 4); // green of red from luma 81; luma 200 would give 138

    LImageBuffer i420, out;
    ASSERT_TRUE(i420.Create(Fmt(kPixelFormatI420, 2, 5)));
    // Five luma rows share three chroma rows. Each gets its own mark, 10 to 12 for Cb and 20 to 22
    // for Cr, so the output tells which row was read.
    for (int r = 0; r < 3; ++r)
        i420.GetPlane1()[r * i420.strides[1]] = uint8_t(10 + r),
                             i420.GetPlane2()[r * i420.strides[2]] = uint8_t(20 + r);
    ASSERT_TRUE(out.Create(Fmt(kPixelFormatYUY2, 2, 5)));
    ASSERT_TRUE(ConvertI420ToYUY2(&out, &i420));
    // Luma row r uses chroma row r / 2, so the unpaired row 4 has to reach row 2 rather than
    // repeat row 1.
    const int chromaRowOf[5] = {0, 0, 1, 1, 2};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(out.GetPixels()[r * out.strides[0] + 1], 10 + chromaRowOf[r]) << r;
        EXPECT_EQ(out.GetPixels()[r * out.strides[0] + 3], 20 + chromaRowOf[r]) << r;
    }
}

TEST(YCbCrConversion, Yuy2ToI420TakesEvenRowsChromaOnly)
{
    LImageBuffer yuy2, a, b;
    ASSERT_TRUE(yuy2.Create(Fmt(kPixelFormatYUY2, 4, 4)));
    for (uint64_t i = 0; i < yuy2.GetByteSize(); ++i)
        yuy2.GetPixels()[i] = uint8_t(i * 13 + 7);
    ASSERT_TRUE(a.Create(Fmt(kPixelFormatI420, 4, 4)));
    ASSERT_TRUE(ConvertYUY2ToI420(&a, &yuy2));
    EXPECT_EQ(a.GetPixels()[0], yuy2.GetPixels()[0]);
    EXPECT_EQ(a.GetPixels()[1], yuy2.GetPixels()[2]);
    EXPECT_EQ(a.GetPlane1()[0], yuy2.GetPixels()[1]);
    // The second Cr sample is in the second group, at 4 + 3 = 7.
    EXPECT_EQ(a.GetPlane2()[1], yuy2.GetPixels()[7]);
    // Alters Cb and Cr of both groups in the odd rows and leaves luma alone. If the conversion
    // averaged row pairs, or took chroma from the odd rows, the second result would differ from
    // the first.
    for (int r : {1, 3})
        for (int k = 0; k < 2; ++k)
            yuy2.GetPixels()[r * yuy2.strides[0] + 4 * k + 1] ^= 0x55,
                yuy2.GetPixels()[r * yuy2.strides[0] + 4 * k + 3] ^= 0x55;
    ASSERT_TRUE(b.Create(Fmt(kPixelFormatI420, 4, 4)));
    ASSERT_TRUE(ConvertYUY2ToI420(&b, &yuy2));
    EXPECT_EQ(std::memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize()), 0);
}

TEST(YCbCrConversion, RangeMapsBetweenI420AndJ420)
{
    struct Case
    {
        // Luma 10 lies below limited black and clamps to 0. Full 128 becomes 16 + 128 x 219 / 255
        // = 125.9, so 126. Chroma scales around 128: limited 16 is 112 below it, 112 x 255 / 224
        // is 127.5, and the resulting 0.5 is expected as 1.
        bool toFull;
        int luma, lumaOut, chroma, chromaOut;
    } cases[] = {
        {true, 16, 0, 16, 1},  {true, 235, 255, 128, 128},  {true, 10, 0, 240, 255},
        {false, 0, 16, 0, 16}, {false, 255, 235, 128, 128}, {false, 128, 126, 255, 240},
    };
    for (const auto& c : cases) {
        LImageBuffer src, dst;
        ASSERT_TRUE(src.Create(Fmt(c.toFull ? kPixelFormatI420 : kPixelFormatJ420, 3, 3)));
        // The lengths take the rows as tightly packed: 3 x 3 luma and 2 x 2 chroma bytes. Indexes
        // 8 and 3 below are then the last samples, in the odd row and column.
        std::memset(src.GetPixels(), c.luma, 9);
        std::memset(src.GetPlane1(), c.chroma, 4);
        std::memset(src.GetPlane2(), c.chroma, 4);
        ASSERT_TRUE(dst.Create(Fmt(c.toFull ? kPixelFormatJ420 : kPixelFormatI420, 3, 3)));
        ASSERT_TRUE(c.toFull ? ConvertI420ToJ420(&dst, &src) : ConvertJ420ToI420(&dst, &src));
        EXPECT_EQ(dst.GetPixels()[8], c.lumaOut) << c.luma;
        EXPECT_EQ(dst.GetPlane1()[3], c.chromaOut) << c.chroma;
        EXPECT_EQ(dst.GetPlane2()[3], c.chromaOut) << c.chroma;
    }
    // Rows narrower than the plane are refused before anything is written.
    LImageBuffer src, narrow;
    ASSERT_TRUE(src.Create(Fmt(kPixelFormatI420, 8, 2)));
    ASSERT_TRUE(narrow.Create(Fmt(kPixelFormatJ420, 4, 2)));
    std::memset(narrow.GetPixels(), 0x77, narrow.GetByteSize());
    EXPECT_FALSE(ConvertI420ToJ420(&narrow, &src));
    EXPECT_EQ(narrow.GetPixels()[0], 0x77);
}

TEST(YCbCrConversion, Nv12AndI420RepackIntoAlignedStrides)
{
    struct Case
    {
        int32_t width;
        // Expected strides are the row widths rounded up to a multiple of 16. Width 33 gives 48,
        // and its 17 chroma samples give 32.
        uint64_t row, chroma;
    } cases[] = {{64, 64, 32}, {60, 64, 32}, {1, 16, 16}, {33, 48, 32}};
    for (const auto& c : cases) {
        LImageBuffer nv12, i420, again;
        ASSERT_TRUE(nv12.Create(Fmt(kPixelFormatNV12, c.width, 3)));
        for (uint64_t i = 0; i < nv12.GetByteSize(); ++i)
            nv12.GetPixels()[i] = uint8_t(i * 29 + 3);
        // The destination is passed in empty; the conversion itself gives it format, size and
        // strides.
        ASSERT_TRUE(ConvertNV12ToI420(&i420, &nv12));
        EXPECT_EQ(i420.strides[0], c.row);
        EXPECT_EQ(i420.strides[1], c.chroma);
        EXPECT_EQ(i420.strides[2], c.chroma);
        // Rounded up, so an odd width keeps a chroma pair for its last column: 17 pairs for width
        // 33.
        const int cw = (c.width + 1) / 2;
        // Compares the width and not the stride, as the bytes that pad a row carry no image
        // content.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(std::memcmp(i420.GetPixels() + r * c.row, nv12.GetPixels() + r * nv12.strides[0],
                                  size_t(c.width)),
                      0);
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < cw; ++j) {
                EXPECT_EQ(i420.GetPlane1()[r * c.chroma + j], nv12.GetPlane1()[r * nv12.strides[1] + 2 * j]);
                EXPECT_EQ(i420.GetPlane2()[r * c.chroma + j],
                          nv12.GetPlane1()[r * nv12.strides[1] + 2 * j + 1]);
            }
        // And back: the NV12 made from it equals the original.
        ASSERT_TRUE(ConvertI420ToNV12(&again, &i420));
        ASSERT_EQ(again.format.pixelFormat, kPixelFormatNV12);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(std::memcmp(again.GetPixels() + r * again.strides[0],
                                  nv12.GetPixels() + r * nv12.strides[0], size_t(c.width)),
                      0);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(std::memcmp(again.GetPlane1() + r * again.strides[1],
                                  nv12.GetPlane1() + r * nv12.strides[1], size_t(2 * cw)),
                      0);
    }
}

TEST(YCbCrConversion, DeinterleaveEqualsTheScalarSplitAtEveryAlignment)
{
    // An odd number of pairs is no multiple of any vector width, so code working in blocks must
    // also get a remainder right.
    const size_t pairs = 203;
    std::vector<uint8_t> src(2 * pairs + 16);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 101 + 17);
    for (int a = 0; a < 8; ++a) {
        // The three bits of a shift source, even output and odd output by one byte independently:
        // a of 5 moves the source and the odd output. The 16 spare bytes in each vector leave room
        // for the shift.
        const size_t so = a & 1, eo = (a >> 1) & 1, oo = (a >> 2) & 1;
        std::vector<uint8_t> even(pairs + 16, 0), odd(pairs + 16, 0);
        DeinterleaveBytes(src.data() + so, even.data() + eo, odd.data() + oo, pairs);
        for (size_t j = 0; j < pairs; ++j) {
            ASSERT_EQ(even[eo + j], src[so + 2 * j]) << a << " " << j;
            ASSERT_EQ(odd[oo + j], src[so + 2 * j + 1]) << a << " " << j;
        }
        EXPECT_EQ(even[eo + pairs], 0) << a; // nothing past the run
        EXPECT_EQ(odd[oo + pairs], 0) << a;
    }
}

TEST(YCbCrConversion, I420ToNv12MarksAFailureMagenta)
{
    // A frame whose chroma planes cannot be reached: the plane table points past the data.
    auto frame = std::make_shared<platform::media::PixelBuffer>();
    frame->data.assign(64, 50);
    // The data is 64 bytes long, so both chroma offsets lie beyond it while the 16 luma bytes are
    // within reach.
    const uint64_t offsets[3] = {0, 1000, 2000};
    LImageBuffer src, dst;
    LImageFormat f = Fmt(kPixelFormatI420, 4, 4);
    f.planeTable = 1;
    src.InitWithStore(f, new LImagePixelBufferStore(frame, offsets), 4, 2, 2);
    // The image itself counts as valid, so the false below comes from the conversion and not from
    // a rejected source.
    ASSERT_TRUE(src.IsValid());
    EXPECT_FALSE(ConvertI420ToNV12(&dst, &src));
    ASSERT_EQ(dst.format.pixelFormat, kPixelFormatNV12);
    // Full red and blue without green in limited BT.601: luma (363 x 255 + 16896) >> 10 = 106, and
    // chroma 202 and 222 by the equations in Expected. The failed call still leaves an NV12 image,
    // filled with this colour.
    EXPECT_EQ(dst.GetPixels()[0], 106);
    EXPECT_EQ(dst.GetPlane1()[0], 202);
    EXPECT_EQ(dst.GetPlane1()[1], 222);
}

TEST(YCbCrConversion, FourTwoZeroToRgbChecksTheDestinationSize)
{
    LImageBuffer src, small;
    ASSERT_TRUE(src.Create(Fmt(kPixelFormatI420, 4, 4)));
    ASSERT_TRUE(small.Create(Fmt(kPixelFormatBGR24, 2, 2)));
    // The known byte shows that the size is checked before the first write.
    std::memset(small.GetPixels(), 0x44, small.GetByteSize());
    EXPECT_FALSE(LookUpImageConversion(kPixelFormatI420, kPixelFormatBGR24)(&small, &src));
    EXPECT_EQ(small.GetPixels()[0], 0x44);
}

TEST(YCbCrConversion, FastPathTakesBt709FromThe720pSize)
{
    ASSERT_TRUE(HasYpCbCrConversions());
    struct Case
    {
        // 1280 reaches the 720p size, 1278 is even but falls short of it, and 1279 is odd. The
        // last two must both give red the BT.601 luma of 81.
        int32_t width;
        int luma; // red: 16 + 219 x 0.2126 with BT.709, else the BT.601 value
    } cases[] = {{1280, 63}, {1278, 81}, {1279, 81}};
    for (const auto& c : cases) {
        LImageBuffer src, dst;
        ASSERT_TRUE(src.Create(Fmt(kPixelFormatBGRA32, c.width, 720)));
        const uint32_t red = 0xFFFF0000;
        src.Fill(nullptr, &red);
        ASSERT_TRUE(dst.Create(Fmt(kPixelFormatI420, c.width, 720)));
        ASSERT_TRUE(LookUpImageConversion(kPixelFormatBGRA32, kPixelFormatI420)(&dst, &src));
        EXPECT_NEAR(dst.GetPixels()[0], c.luma, 1) << c.width;
        // The last byte of the 720 luma rows, to show that the same matrix served the whole frame.
        EXPECT_NEAR(dst.GetPixels()[720 * dst.strides[0] - 1], c.luma, 1) << c.width;
    }
}

} // namespace
