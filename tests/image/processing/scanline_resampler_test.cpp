#include "image/processing/scanline_resampler.h"

#include "image/processing/software_gl_fixture.h"

#include <vector>

namespace {

// blend(a, b, w) = floor((256 a + (b - a) w) / 256), as the resampler defines it.
int Blend(int a, int b, int w)
{
    return (256 * a + (b - a) * w) >> 8;
}

const LResampleContext kContext = DefaultResampleContext();

TEST(ScanlineResampler, StepWeightsAreTwoHundredFiftyFiveOverN)
{
    const uint8_t* t = ResampleStepWeights();
    const int expected[] = {0, 255, 127, 85, 63, 51, 42, 36, 31};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(t[n], expected[n]) << n;
    EXPECT_EQ(t[255], 1);
}

TEST(ScanlineResampler, RowsFollowTheStepperInPackedAndEightBitForms)
{
    const int a = 40, b = 200, c = 90, d = 10, e = 250;
    struct Case
    {
        const char* name;
        std::vector<int> in;
        std::vector<int> packed; // one BGRA32 channel
        std::vector<int> eightBit;
    } cases[] = {
        {"2 to 5", {a, b}, {a, Blend(a, b, 127), b, b, b}, {a, (a + b) >> 1, b, b, b}},
        {"3 to 9",
         {a, b, c},
         {a, Blend(a, b, 127), b, Blend(b, c, 63), Blend(b, c, 126), Blend(b, c, 189), c, c, c},
         {a, (a + b) >> 1, b, Blend(b, c, 63), Blend(b, c, 126), Blend(b, c, 189), c, c, c}},
        {"5 to 2", {a, b, c, d, e}, {a, Blend(d, e, 85)}, {a, Blend(d, e, 85)}},
        {"equal", {a, b, c}, {a, b, c}, {a, b, c}},
        // The error term ends at 0 with a run open: the last sample is still written.
        {"3 to 5", {a, b, c}, {a, b, Blend(b, c, 127), c, c}, {a, b, (b + c) >> 1, c, c}},
        // A run of two in 8 bits: a + c - h and a + c + h with c = floor((b - a) / 2), h = c / 2.
        {"2 to 6 rising", {0, 100}, {0, Blend(0, 100, 85), Blend(0, 100, 170), 100, 100, 100}, {0, 25, 75, 100, 100, 100}},
        {"2 to 6 falling", {100, 0}, {100, Blend(100, 0, 85), Blend(100, 0, 170), 0, 0, 0}, {100, 75, 25, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const int n = int(k.packed.size()) - 1, m = int(k.in.size()) - 1;
        std::vector<uint8_t> in32, out32(4 * k.packed.size(), 0xEE), in8, out8(k.eightBit.size(), 0xEE);
        for (int v : k.in) {
            for (int ch = 0; ch < 4; ++ch)
                in32.push_back(uint8_t(v));
            in8.push_back(uint8_t(v));
        }
        ResampleRow32(&kContext, out32.data(), in32.data(), n, m);
        ResampleRow8(&kContext, out8.data(), in8.data(), n, m);
        std::vector<uint8_t> pairA(out8.size()), pairB(out8.size());
        ResampleRowPair(&kContext, pairA.data(), pairB.data(), in8.data(), in8.data(), n, m);
        for (size_t p = 0; p < k.packed.size(); ++p) {
            EXPECT_EQ(out32[4 * p], k.packed[p]) << p;
            EXPECT_EQ(out8[p], k.eightBit[p]) << p;
            EXPECT_EQ(pairA[p], out8[p]) << p;
            EXPECT_EQ(pairB[p], out8[p]) << p;
        }
    }
}

TEST(ScanlineResampler, BlendRowsHalvesAtWeight127WhereThePackedBlendGives126)
{
    const uint8_t a[5] = {0, 10, 255, 7, 0}, b[5] = {255, 20, 0, 9, 255};
    uint8_t out[5];
    BlendRows(out, a, b, 127, 5);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[4], 127); // past the four-byte steps
    EXPECT_EQ(out[2], 127);
    EXPECT_EQ(BlendSample(0, 255, 127), 126);
    BlendRows(out, a, b, 85, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(out[k], Blend(a[k], b[k], 85)) << k;
}

TEST(ScanlineResampler, SixteenBitPixelsBlendWidenedChannelsAndTheirTopBit)
{
    const uint8_t* t = ResampleStepWeights();
    // ARGB1555: opaque white toward transparent white, blended at 63, 126 and 189.
    const uint16_t fade[3] = {0xFFFF, 0xFFFF, 0x7FFF};
    uint16_t out[9];
    ResampleRow1555(t, out, fade, 8, 2);
    EXPECT_TRUE(out[4] & 0x8000) << "weight 126 stays opaque";
    EXPECT_FALSE(out[5] & 0x8000) << "weight 189 turns transparent";
    EXPECT_EQ(out[4] & 0x7FFF, 0x7FFF);
    // XRGB1555: a blended pixel gets bit 15, a copied one keeps its own.
    const uint16_t plain[2] = {0x0000, 0x001F};
    uint16_t x[5];
    ResampleRow555(t, x, plain, 4, 1);
    EXPECT_EQ(x[0], 0x0000);
    EXPECT_EQ(x[1], 0x8000 | (Blend(0, 255, 127) >> 3));
    EXPECT_EQ(x[2], 0x001F);
    // RGB565: channels widen by replication, blend and keep their top bits.
    const uint16_t colours[2] = {0x0000, 0xFFFF};
    uint16_t y[5];
    ResampleRow565(t, y, colours, 4, 1);
    const int r = Blend(0, 255, 127);
    EXPECT_EQ(y[1], (r >> 3) << 11 | (r >> 2) << 5 | (r >> 3));
    EXPECT_EQ(y[4], 0xFFFF);
}

TEST(ScanlineResampler, EnlargingByMoreThanTwoHundredFiftySixKeepsARamp)
{
    const uint8_t in[2] = {0, 250};
    std::vector<uint8_t> out(600);
    ResampleRow8(&kContext, out.data(), in, 599, 1);
    for (size_t p = 1; p < out.size(); ++p)
        ASSERT_GE(out[p], out[p - 1]) << p;
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[599], 250);
    EXPECT_NEAR(out[150], 125, 4); // halfway up the run before the landing sample
    std::vector<uint8_t> in32 = {0, 0, 0, 0, 250, 250, 250, 250}, out32(4 * 600);
    ResampleRow32(&kContext, out32.data(), in32.data(), 599, 1);
    EXPECT_NEAR(out32[4 * 150], 125, 4);
    EXPECT_GT(out32[4 * 298], out32[4 * 100]);
}

// Frames: a column per channel byte, rows named by value.
void RowsFrame(LImageBuffer& image, int32_t format, int32_t w, const std::vector<int>& rows)
{
    FillPlanes(image, format, w, int32_t(rows.size()), [&](int, int, int y) { return uint8_t(rows[size_t(y)]); });
}

TEST(ScanlineResampler, WholeFramesStepRowsDownTheSameWay)
{
    const int a = 30, b = 220, c = 100, d = 60, e = 240;
    struct Case
    {
        std::vector<int> in, out;
    } cases[] = {
        {{a, b}, {a, Blend(a, b, 127), b, b, b}},
        // The first and last rows serve as scratch and end as the first and last source rows.
        {{a, b, c, d, e}, {a, e}},
        {{a, b, c, d, e, a, b}, {a, b, Blend(c, d, 127), b}},
        {{a, b, c}, {a, b, c}},
    };
    for (const auto& k : cases) {
        LImageBuffer source, destination;
        RowsFrame(source, kPixelFormatBGRA32, 3, k.in);
        ASSERT_TRUE(destination.Create(LImageFormat::Make(kPixelFormatBGRA32, 5, int32_t(k.out.size()))));
        ResampleImage(&destination, &source, &kContext);
        for (size_t r = 0; r < k.out.size(); ++r)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(PlaneByte(destination, 0, x, int(r)), k.out[r]) << x << "," << r;
    }
    // Planes: the same with the row blend's halving at 127.
    std::vector<uint8_t> plane = {uint8_t(a), uint8_t(a), uint8_t(b), uint8_t(b)}, out(2 * 5);
    ResamplePlane(&kContext, out.data(), 2, 2, 5, plane.data(), 2, 2, 2);
    EXPECT_EQ(out[2], (a + b) >> 1);
    EXPECT_EQ(out[9], b);
}

TEST(ScanlineResampler, OnePixelFramesAndMismatchedFormatsAreLeftAlone)
{
    LImageBuffer source, narrow, other;
    RowsFrame(source, kPixelFormatBGRA32, 1, {10, 20, 30});
    RowsFrame(narrow, kPixelFormatBGRA32, 1, {99, 99, 99, 99});
    ResampleImage(&narrow, &source, &kContext);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(PlaneByte(narrow, 0, 0, r), 99);
    LImageBuffer wide;
    RowsFrame(wide, kPixelFormatBGRA32, 4, {1, 2});
    RowsFrame(other, kPixelFormatRGB565, 8, {99, 99, 99});
    ResampleImage(&other, &wide, &kContext);
    EXPECT_EQ(PlaneByte(other, 0, 15, 2), 99);
}

} // namespace
