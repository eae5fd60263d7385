/*
 * Checks the conversions between pixel formats, both the single cells found by
 * LookUpImageConversion and ConvertImage, which can chain two of them. Hand-worked single pixels
 * pin down the bit and alpha rules, then every pair of packed formats is run over whole rows
 * against ReadPackedPixel and WritePackedPixel. The last test fixes which cells exist and how
 * ConvertImage behaves where one is absent.
 */
#include "image/processing/pixel_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A one-row image of the format holding the given pixel bytes.
void MakeRow(LImageBuffer& image, int32_t format, int width, const Bytes& bytes)
{
    ASSERT_TRUE(image.Create(LImageFormat::Make(format, width, 1)));
    // An empty list leaves the row as Create made it. A longer one must fit the row, since its
    // size is not checked against the image.
    if (!bytes.empty())
        std::memcpy(image.GetPixels(), bytes.data(), bytes.size());
}

Bytes Row(LImageBuffer& image, size_t n)
{
    return Bytes(image.GetPixels(), image.GetPixels() + n);
}

struct PackedCase
{
    int32_t from;
    Bytes in;
    int32_t to;
    // Old destination bytes matter for XRGB1555: converting from BGRA32 keeps the top bit already
    // there, so 0x8000 stays 0x8000, while ARGB1555 copies the whole word and clears it.
    Bytes prefill; // destination bytes before the conversion (empty: zeroes)
    Bytes out;
};

TEST(PackedConversion, CellsReplicateBitsAndKeepTheAlphaRules)
{
    // Words are stored low byte first. The RGB565 bytes 0x21, 0x08 form 0x0821, with 1 in each
    // channel: five bits widen to 1 << 3 | 1 >> 2 = 8 and six bits to 1 << 2 | 1 >> 4 = 4. Towards
    // ARGB1555, alpha 127 gives a clear top bit and 128 a set one.
    const PackedCase cases[] = {
        {kPixelFormatBGRA32, {10, 20, 30, 40}, kPixelFormatRGBA32, {}, {30, 20, 10, 40}},
        {kPixelFormatBGRA32, {10, 20, 30, 40}, kPixelFormatBGR24, {}, {10, 20, 30}},
        {kPixelFormatBGRA32, {10, 20, 30, 40}, kPixelFormatRGB24, {}, {30, 20, 10}},
        {kPixelFormatRGB24, {30, 20, 10}, kPixelFormatBGRA32, {}, {10, 20, 30, 255}},
        {kPixelFormatRGB565, {0x00, 0xF8}, kPixelFormatBGRA32, {}, {0, 0, 255, 255}},
        {kPixelFormatRGB565, {0xE0, 0x07}, kPixelFormatBGRA32, {}, {0, 255, 0, 255}},
        {kPixelFormatRGB565, {0x1F, 0x00}, kPixelFormatBGRA32, {}, {255, 0, 0, 255}},
        {kPixelFormatRGB565, {0x21, 0x08}, kPixelFormatBGRA32, {}, {8, 4, 8, 255}},
        {kPixelFormatARGB1555, {0xFF, 0x7F}, kPixelFormatBGRA32, {}, {255, 255, 255, 0}},
        {kPixelFormatARGB1555, {0x00, 0x80}, kPixelFormatBGRA32, {}, {0, 0, 0, 255}},
        {kPixelFormatXRGB1555, {0xFF, 0x7F}, kPixelFormatBGRA32, {}, {255, 255, 255, 255}},
        {kPixelFormatBGRA32, {0, 0, 0, 127}, kPixelFormatARGB1555, {}, {0x00, 0x00}},
        {kPixelFormatBGRA32, {0, 0, 0, 128}, kPixelFormatARGB1555, {}, {0x00, 0x80}},
        {kPixelFormatXRGB1555, {0x00, 0x80}, kPixelFormatARGB1555, {}, {0x00, 0x80}},
        {kPixelFormatARGB1555, {0x00, 0x00}, kPixelFormatXRGB1555, {0x00, 0x80}, {0x00, 0x00}},
        {kPixelFormatBGRA32, {0, 0, 0, 0}, kPixelFormatXRGB1555, {0x00, 0x80}, {0x00, 0x80}},
        {kPixelFormatRGB565, {0x00, 0x00}, kPixelFormatARGB1555, {}, {0x00, 0x80}},
        {kPixelFormatRGB565, {0xFF, 0xFF}, kPixelFormatARGB1555, {}, {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        LImageBuffer src, dst;
        MakeRow(src, c.from, 1, c.in);
        MakeRow(dst, c.to, 1, c.prefill);
        LImageConvertFunction cell = LookUpImageConversion(c.from, c.to);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell(&dst, &src));
        EXPECT_EQ(Row(dst, c.out.size()), c.out) << c.from << " -> " << c.to;
    }
}

TEST(PackedConversion, EveryCellConvertsWholeRowsAndRefusesOtherSizes)
{
    // A 9-pixel row crosses the 8-pixel step: each cell against the channel model.
    for (int32_t from = 0; from < 7; ++from)
        for (int32_t to = 0; to < 7; ++to) {
            LImageBuffer src, dst;
            ASSERT_TRUE(src.Create(LImageFormat::Make(from, 9, 2)));
            // Because 37 is odd, the pattern passes through all 256 byte values before it repeats,
            // so neighbouring pixels and channels differ.
            for (uint64_t i = 0; i < src.GetByteSize(); ++i)
                src.GetPixels()[i] = uint8_t(i * 37 + 11);
            ASSERT_TRUE(dst.Create(LImageFormat::Make(to, 9, 2)));
            ASSERT_TRUE(LookUpImageConversion(from, to)(&dst, &src));
            const int sb = LImageFormat::CursorBytesPerPixel(from),
                      db = LImageFormat::CursorBytesPerPixel(to);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 9; ++x) {
                    const uint8_t* s = src.GetPixels() + y * src.strides[0] + x * sb;
                    const uint8_t* d = dst.GetPixels() + y * dst.strides[0] + x * db;
                    // The model starts from zero like the fresh destination, which matters for
                    // XRGB1555, where a conversion can leave the old top bit in place.
                    uint8_t expect[4] = {};
                    // The diagonal copies, and the two 1555 formats copy words both ways.
                    const bool copies = from == to || (from == 3 && to == 4) || (from == 4 && to == 3);
                    // The channel model would be wrong for the 1555 pair: XRGB1555 reads as
                    // opaque, so 0x0000 would become 0x8000 in ARGB1555, whereas the cell copies
                    // 0x0000 unchanged.
                    if (copies)
                        std::memcpy(expect, s, size_t(sb));
                    else
                        WritePackedPixel(to, expect, ReadPackedPixel(from, s));
                    EXPECT_EQ(std::memcmp(d, expect, size_t(db)), 0) << from << "->" << to << " x " << x;
                }
            LImageBuffer other;
            ASSERT_TRUE(other.Create(LImageFormat::Make(to, 8, 2)));
            std::memset(other.GetPixels(), 0x33, other.GetByteSize());
            // With 9 pixels against 8 the cell must return false before it writes, so the first
            // 0x33 survives.
            EXPECT_FALSE(LookUpImageConversion(from, to)(&other, &src));
            EXPECT_EQ(other.GetPixels()[0], 0x33);
        }
}

TEST(ConversionTable, CellsExistWhereTheTableSaysAndTwoStepsGoThroughBgra)
{
    const int32_t packed[] = {0, 1, 2, 3, 4, 5, 6};
    for (int32_t f : packed) {
        EXPECT_NE(LookUpImageConversion(f, kPixelFormatYUY2), nullptr);
        EXPECT_NE(LookUpImageConversion(f, kPixelFormatI420), nullptr);
        EXPECT_EQ(LookUpImageConversion(f, kPixelFormatNV12), nullptr);
    }
    // A null cell does not by itself mean that ConvertImage fails: this same pair succeeds below
    // in two steps.
    EXPECT_EQ(LookUpImageConversion(kPixelFormatI420, kPixelFormatRGBA32), nullptr);
    EXPECT_EQ(LookUpImageConversion(kPixelFormatNV12, kPixelFormatBGRA32), nullptr);
    EXPECT_EQ(LookUpImageConversion(kPixelFormatRGB10A2, kPixelFormatBGRA32), nullptr);
    EXPECT_EQ(LookUpImageConversion(14, 0), nullptr);

    // I420 to RGBA32 goes through BGRA32; NV12 to BGRA32 is not tried at all.
    LImageBuffer i420, rgba, nv12;
    ASSERT_TRUE(i420.Create(LImageFormat::Make(kPixelFormatI420, 2, 2)));
    const uint32_t red = 0xFFFF0000;
    i420.Fill(nullptr, &red);
    ASSERT_TRUE(rgba.Create(LImageFormat::Make(kPixelFormatRGBA32, 2, 2)));
    ASSERT_TRUE(ConvertImage(&rgba, &i420));
    // The colour has been through I420 and back, where rounding can shift it a little, so red and
    // green get a margin. Alpha is exact because I420 stores none and the result is made opaque.
    EXPECT_GE(rgba.GetPixels()[0], 250);
    EXPECT_LE(rgba.GetPixels()[1], 4);
    EXPECT_EQ(rgba.GetPixels()[3], 255);
    ASSERT_TRUE(nv12.Create(LImageFormat::Make(kPixelFormatNV12, 2, 2)));
    // The same object is created again, now as BGRA32 despite its name.
    ASSERT_TRUE(rgba.Create(LImageFormat::Make(kPixelFormatBGRA32, 2, 2)));
    EXPECT_FALSE(ConvertImage(&rgba, &nv12));
}

} // namespace
