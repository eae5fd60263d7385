/*
 * Runs ResizeImage and CopyImageRegion on small images whose bytes encode their own position, so a
 * wrong sample names the place it came from. ResizeImage sets up the destination itself and picks
 * a route by format and mode; CopyImageRegion writes into a destination that must already exist,
 * converting the pixel format where the two differ. Destinations are filled with other values
 * beforehand to show what was cleared, kept or overwritten. Cancellation is driven by a task that
 * counts the questions it is asked.
 */
#include "image/processing/image_resize.h"

#include "core/threads/task_context.h"
#include "image/processing/image_scaling.h"
#include "image/processing/software_gl_fixture.h"

#include <vector>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// Cancels from its n-th question on (0: from the first); counts the questions.
class CancelAfter : public LNullTaskContext
{
public:
    explicit CancelAfter(int n) : n_(n) {}
    // The old count is compared, so CancelAfter(1) answers no to the first question and yes to
    // each later one. Once cancelled it stays cancelled.
    bool IsCancelled() override { return asked++ >= n_; }
    int asked = 0;

private:
    int n_;
};

TEST(ResizeImage, SizesBelowOneEmptyTheDestinationButKeepItsAspect)
{
    LImageBuffer source;
    FillPlanes(source, kPixelFormatBGRA32, 4, 4, [](int, int, int) { return uint8_t(5); });
    // One side below 1 is enough to empty the destination.
    for (auto size : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, -1}}) {
        LImageBuffer destination;
        // The destination starts with a real store, a resolution and an aspect, so that what is
        // reset can be told from what survives: only the aspect does.
        ASSERT_TRUE(destination.Create(Fmt(kPixelFormatRGB565, 8, 8)));
        destination.format.aspectNumerator = 16, destination.format.aspectDenominator = 9;
        destination.format.resolutionX = 72;
        ResizeImage(source, destination, size.first, size.second, 0);
        EXPECT_EQ(destination.format.pixelFormat, kPixelFormatNone);
        EXPECT_EQ(destination.format.width, 0);
        EXPECT_EQ(destination.format.height, 0);
        EXPECT_EQ(destination.format.resolutionX, 0u);
        EXPECT_EQ(destination.strides[0], 0u);
        EXPECT_EQ(destination.Store(), nullptr);
        EXPECT_EQ(destination.format.aspectNumerator, 16);
    }
}

TEST(ResizeImage, NearestSamplesTakeTheCentreOfTheAreaTheyCover)
{
    for (int32_t format : {kPixelFormatBGRA32, kPixelFormatBGR24, kPixelFormatRGB565, kPixelFormatXRGB1555, kPixelFormatRGBA32}) {
        SCOPED_TRACE(format);
        const int bytes = LImageFormat::BitsPerPixel(format) / 8;
        LImageBuffer source; // each pixel's bytes name it: 10 x row + column
        // FillPlanes passes the byte's position in the row, not the pixel's, so dividing by the
        // pixel size gives the column and the bytes of one pixel share a value.
        FillPlanes(source, format, 4, 4, [&](int, int x, int y) { return uint8_t(10 * y + x / bytes); });
        LImageBuffer down;
        ResizeImage(source, down, 2, 2, 0);
        // Going from 4 to 2, output i covers source columns 2i and 2i + 1 and takes 2i + 1. Output
        // (1, 0) therefore reads column 3 of row 1, which holds 13.
        const uint8_t expected[2][2] = {{11, 13}, {31, 33}}; // (1, 1), (3, 1), (1, 3), (3, 3)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2 * bytes; ++x)
                EXPECT_EQ(PlaneByte(down, 0, x, y), expected[y][x / bytes]) << x << "," << y;
        LImageBuffer small, up;
        FillPlanes(small, format, 2, 2, [&](int, int x, int y) { return uint8_t(10 * y + x / bytes); });
        ResizeImage(small, up, 4, 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4 * bytes; ++x)
                EXPECT_EQ(PlaneByte(up, 0, x, y), 10 * (y / 2) + x / bytes / 2) << x << "," << y;
    }
}

TEST(ResizeImage, KeepsResolutionAndTheReducedAspect)
{
    // 16/12 is divided by its common factor 4 to give 4/3. A numerator of zero or below gives 1/1.
    // The target size of 3 x 5 has no influence on the aspect.
    struct Case
    {
        int32_t num, den, expectNum, expectDen;
    } cases[] = {{16, 12, 4, 3}, {0, 5, 1, 1}, {-4, 3, 1, 1}, {7, 7, 1, 1}};
    for (const auto& c : cases) {
        LImageBuffer source, destination;
        FillPlanes(source, kPixelFormatBGRA32, 4, 4, [](int, int, int) { return uint8_t(1); });
        source.format.aspectNumerator = c.num, source.format.aspectDenominator = c.den;
        source.format.resolutionX = 300, source.format.resolutionY = 150;
        ResizeImage(source, destination, 3, 5, 0);
        EXPECT_EQ(destination.format.aspectNumerator, c.expectNum) << c.num << "/" << c.den;
        EXPECT_EQ(destination.format.aspectDenominator, c.expectDen) << c.num << "/" << c.den;
        EXPECT_EQ(destination.format.resolutionX, 300u);
        EXPECT_EQ(destination.format.resolutionY, 150u);
    }
}

TEST(ResizeImage, ARouteThatFillsNothingClearsTheReusedPixels)
{
    // These pairs of format and mode have no route that writes pixels. The result must then be
    // black, which is 0 in the packed formats and luma 16 in I420, and neither the source's 99 nor
    // the stale 0xAB.
    struct Case
    {
        int32_t format;
        uint32_t mode;
        uint8_t cleared; // first byte of a cleared plane 0
    } cases[] = {{kPixelFormatRGB24, 0, 0}, {kPixelFormatI420, 0, 16}, {kPixelFormatBGRA32, 7, 0},
                 {kPixelFormatIndexed8, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        LImageBuffer source, destination;
        FillPlanes(source, c.format, 8, 8, [](int, int, int) { return uint8_t(99); });
        // Same format and size: the destination's store, stale bytes and all, is reused.
        FillPlanes(destination, c.format, 8, 8, [](int, int, int) { return uint8_t(0xAB); });
        ResizeImage(source, destination, 8, 8, c.mode);
        ASSERT_TRUE(destination.IsValid());
        EXPECT_EQ(PlaneByte(destination, 0, 0, 0), c.cleared);
        EXPECT_EQ(PlaneByte(destination, 0, 5, 7), c.cleared);
    }
}

TEST(ResizeImage, SmoothModeScales)
{
    LImageBuffer source, destination;
    FillPlanes(source, kPixelFormatBGRA32, 8, 8, [](int, int x, int y) { return uint8_t(x * 7 + y * 13); });
    ResizeImage(source, destination, 4, 4, 1);
    // 4 x 4 pixels of 4 bytes. The expected pixels come from calling the scaler directly, so this
    // checks that mode 1 hands it the right sizes and strides, not the scaler's own arithmetic.
    std::vector<uint8_t> expected(64);
    ASSERT_TRUE(ScaleSamples8(expected.data(), 4, 4, 16, source.GetPixels(), 8, 8, source.strides[0], 4));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(destination.GetPixels() + y * destination.strides[0], &expected[size_t(16 * y)], 16), 0);
}

TEST(CopyImageRegion, ClipsAgainstBothImagesWithoutAVerticalOffset)
{
    // With x at -10, source column 10 lands on destination column 0, and the 20 - 10 = 10 columns
    // left fill 0 to 9. With x at 3, the 13-column destination leaves room for 3 to 12. Rows stop
    // at the destination's 4, although the source has 6.
    struct Case
    {
        int32_t x, width, height;
        int firstDest, lastDest, firstSource, rows; // -1: nothing copied
    } cases[] = {
        {-10, 40, 40, 0, 9, 10, 4},  // source columns from 10 on
        {3, 40, 2, 3, 12, 0, 2},     // the destination's right edge cuts it
        {0, 5, 40, 0, 4, 0, 4},
        {14, 40, 40, -1, -1, 0, 0},  // beyond the destination
        {0, 0, 40, -1, -1, 0, 0},
        {0, 40, 0, -1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        LImageBuffer source, destination;
        // Each pixel holds 1 + column + 20 x row, at most 120, so values don't repeat and none
        // equals the 0 of the destination.
        FillPlanes(source, kPixelFormatBGR24, 20, 6, [](int, int x, int y) { return uint8_t(1 + x / 3 + 20 * y); });
        FillPlanes(destination, kPixelFormatBGR24, 13, 4, [](int, int, int) { return uint8_t(0); });
        CopyImageRegion(nullptr, source, destination, c.x, c.width, c.height);
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < 13; ++i) {
                const bool copied = c.firstDest >= 0 && i >= c.firstDest && i <= c.lastDest && y < c.rows;
                const int expected = copied ? 1 + c.firstSource + (i - c.firstDest) + 20 * y : 0;
                ASSERT_EQ(PlaneByte(destination, 0, 3 * i + 1, y), expected) << i << "," << y;
            }
    }
}

TEST(CopyImageRegion, ConvertsThroughRGBAWithReplicatedBitsAndBit15InFormat4)
{
    // Narrow fields widen by repeating their high bits: 0x4210 has 16 in each field, and 16 x 8 +
    // 16 / 4 = 132, or 0x84. In the other direction alpha 127 clears bit 15 of ARGB1555 and 128
    // sets it, while XRGB1555 is written with the bit set even from a transparent source.
    struct Case
    {
        int32_t from;
        std::vector<uint8_t> pixel;
        int32_t to;
        std::vector<uint8_t> expected;
    } cases[] = {
        {kPixelFormatRGB565, {0xFF, 0xFF}, kPixelFormatBGRA32, {0xFF, 0xFF, 0xFF, 0xFF}},
        {kPixelFormatRGB565, {0x1F, 0x00}, kPixelFormatBGRA32, {255, 0, 0, 255}},
        {kPixelFormatBGRA32, {0, 0, 0, 127}, kPixelFormatARGB1555, {0x00, 0x00}},
        {kPixelFormatBGRA32, {0, 0, 0, 128}, kPixelFormatARGB1555, {0x00, 0x80}},
        {kPixelFormatARGB1555, {0xFF, 0x7F}, kPixelFormatXRGB1555, {0xFF, 0xFF}},
        {kPixelFormatXRGB1555, {0xFF, 0x7F}, kPixelFormatBGRA32, {255, 255, 255, 255}},
        {kPixelFormatARGB1555, {0x10, 0x42}, kPixelFormatRGB24, {0x84, 0x84, 0x84}}, // 16 widens to 132
        {kPixelFormatRGBA32, {10, 20, 30, 40}, kPixelFormatBGR24, {30, 20, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        LImageBuffer source, destination;
        FillPlanes(source, c.from, 2, 1, [&](int, int x, int) { return c.pixel[size_t(x) % c.pixel.size()]; });
        FillPlanes(destination, c.to, 2, 1, [](int, int, int) { return uint8_t(0x5A); });
        CopyImageRegion(nullptr, source, destination, 0, 2, 1);
        for (size_t b = 0; b < 2 * c.expected.size(); ++b)
            EXPECT_EQ(PlaneByte(destination, 0, int(b), 0), c.expected[b % c.expected.size()]) << b;
    }
}

TEST(CopyImageRegion, CancellationIsAskedBeforeAnyPixelAndAfterTheFirstRow)
{
    LImageBuffer source;
    FillPlanes(source, kPixelFormatBGRA32, 8, 6, [](int, int, int) { return uint8_t(200); });
    // One destination shares the source's format and the other needs conversion. Both paths must
    // ask once before touching a pixel and stop at that answer.
    for (int32_t to : {kPixelFormatBGRA32, kPixelFormatBGR24}) {
        LImageBuffer untouched;
        FillPlanes(untouched, to, 8, 6, [](int, int, int) { return uint8_t(7); });
        CancelAfter cancelled(0);
        CopyImageRegion(&cancelled, source, untouched, 0, 8, 6);
        EXPECT_EQ(cancelled.asked, 1);
        EXPECT_EQ(PlaneByte(untouched, 0, 0, 0), 7) << to;
    }
    // A one-row region converts whole even when the task cancels during it.
    LImageBuffer oneRow;
    FillPlanes(oneRow, kPixelFormatBGR24, 8, 1, [](int, int, int) { return uint8_t(7); });
    // The first question is answered no, so the copy starts. With a single row there is nothing
    // left to give up when the answer changes.
    CancelAfter duringRow(1);
    CopyImageRegion(&duringRow, source, oneRow, 0, 8, 1);
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(PlaneByte(oneRow, 0, i, 0), 200) << i;
    // Several rows: cancelled after the first, the rest stay as they were.
    LImageBuffer rows;
    FillPlanes(rows, kPixelFormatBGR24, 8, 6, [](int, int, int) { return uint8_t(7); });
    CancelAfter afterFirst(1);
    CopyImageRegion(&afterFirst, source, rows, 0, 8, 6);
    // Byte 23 is the last of row 0, so the first row is complete, and row 1 still holds its old
    // value from the first byte on.
    EXPECT_EQ(PlaneByte(rows, 0, 23, 0), 200);
    EXPECT_EQ(PlaneByte(rows, 0, 0, 1), 7);
}

TEST(CopyImageRegion, RowsBetweenTestsAimAtAHundredMilliseconds)
{
    // The argument is the time one row takes in microseconds, and 100 ms is 100000 of them: 1000 a
    // row gives 100 rows and 30000 gives 3, rounded down. A time of 0 counts as 1, and slow rows
    // still get a test after each one.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 100000}, {1, 100000}, {1000, 100}, {30000, 3}, {100000, 1}, {5000000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(RegionCopyRowsPerTest(c.first), c.second) << c.first;
}

} // namespace
