/*
 * Runs the sample converters over small tables of floats with known results: 16-bit integers,
 * big-endian 16- and 24-bit bytes, unsigned 8-bit bytes, and raw 32-bit words copied or split into
 * planes. The two 16-bit converters get the same input and must both match one table, so neither
 * can drift from the other. Out-of-range input must be limited, and NaN must give the silent
 * value. Several output buffers start with marker values, so a missing or surplus write shows.
 */
#include "audio/stream/sample_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The scale is 32767 with halves rounded away from zero: 0.5 gives 16383.5 and so 16384, while
// -1.0 gives -32767. It takes input below -1.0, such as -2.0, to reach -32768.
TEST(ConvertFloatToInt16Paths, BlockAndSingleSamplesAgreeOnEveryEdge)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 32767},   {-1.0f, -32767}, {0.00001f, 0},  {2.0f, 32767},
        {-2.0f, -32768}, {nan, 0},        {1e30f, 32767}, {-1e30f, -32768},
        {0.5f, 16384},   {-0.5f, -16384}, {-0.0f, 0},     {std::numeric_limits<float>::infinity(), 32767},
    };
    const int n = sizeof(cases) / sizeof(cases[0]);
    // Placed at every lane of a block and in the single-sample tail.
    for (int offset = 0; offset < 11; ++offset) {
        // All 32 slots are converted, so those no case lands on must be defined too.
        float in[32] = {};
        int16_t block[32], scalar[32];
        for (int i = 0; i < n; ++i)
            in[(offset + i) % 32] = cases[i].in;
        EXPECT_EQ(ConvertFloatToInt16(block, in, 32), 32);
        ConvertFloatToInt16Scalar(scalar, in, 32);
        for (int i = 0; i < n; ++i) {
            int at = (offset + i) % 32;
            EXPECT_EQ(block[at], cases[i].out) << cases[i].in << " at " << at;
            EXPECT_EQ(scalar[at], cases[i].out) << cases[i].in;
        }
    }
    int16_t untouched[3] = {7, 7, 7};
    float three[3] = {1, 1, 1};
    EXPECT_EQ(ConvertFloatToInt16(untouched, three, 0), 0);
    EXPECT_EQ(untouched[0], 7);
}

// Products just under k + 0.5 next to a power of two: adding 0.5 in float
// rounds them up to k + 1; half away from zero keeps k.
TEST(ConvertFloatToInt16Paths, ProductsJustBelowAHalfRoundDown)
{
    std::vector<float> in;
    std::vector<int16_t> expected;
    for (int k : {0, 1, 3, 7, 255, 16383}) {
        for (int sign : {1, -1}) {
            // Rounded to float, this quotient may multiply back to k + 0.5 or more, so it is only
            // the starting point for the loop.
            float x = float((k + 0.5) / 32767.0) * float(sign);
            // Step toward zero until the single-precision product is below the half.
            while (std::fabs(double(x * 32767.0f)) >= k + 0.5)
                x = std::nextafter(x, 0.0f);
            // Widened to double so that adding 0.5 below loses nothing. For k = 0, a product of
            // 0.5 - 2^-25 plus 0.5 needs 25 significant bits; float would round that to 1, double
            // keeps it below 1 and floor gives 0.
            const double p = double(x * 32767.0f);
            ASSERT_LT(std::fabs(p), k + 0.5);
            in.push_back(x);
            // The oracle: the exact product's nearest integer, halves away from zero.
            expected.push_back(int16_t(sign * int(std::floor(std::fabs(p) + 0.5))));
            // Checks the oracle itself before the converters are measured against it.
            EXPECT_EQ(expected.back(), sign * k);
        }
    }
    std::vector<int16_t> block(in.size()), scalar(in.size());
    ConvertFloatToInt16(block.data(), in.data(), int64_t(in.size()));
    ConvertFloatToInt16Scalar(scalar.data(), in.data(), int64_t(in.size()));
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(block[i], expected[i]) << in[i];
        EXPECT_EQ(scalar[i], expected[i]) << in[i];
    }
}

// The two widths scale differently: -1.0 is 0x8001 (-32767) in 16 bits but 0x800000 (-8388608) in
// 24. So 0.25 is 8191.75 rounded to 0x2000 in the first and exactly 0x200000 in the second.
TEST(BigEndianSamples, SixteenAndTwentyFourBitBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float in;
        uint8_t s16[2];
        uint8_t s24[3];
    } rows[] = {
        {1.5f, {0x7F, 0xFF}, {0x7F, 0xFF, 0xFF}},  {1.0f, {0x7F, 0xFF}, {0x7F, 0xFF, 0xFF}},
        {-1.0f, {0x80, 0x01}, {0x80, 0x00, 0x00}}, {-1.5f, {0x80, 0x00}, {0x80, 0x00, 0x00}},
        {0.25f, {0x20, 0x00}, {0x20, 0x00, 0x00}}, {0.5f, {0x40, 0x00}, {0x40, 0x00, 0x00}},
        {-0.5f, {0xC0, 0x00}, {0xC0, 0x00, 0x00}}, {0.0f, {0x00, 0x00}, {0x00, 0x00, 0x00}},
        {nan, {0x00, 0x00}, {0x00, 0x00, 0x00}},
    };
    for (const auto& row : rows) {
        uint8_t s16[2] = {0xEE, 0xEE}, s24[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(FloatToS16BE(s16, &row.in, 1), 1);
        EXPECT_EQ(FloatToS24BE(s24, &row.in, 1), 1);
        EXPECT_EQ(std::vector<uint8_t>(s16, s16 + 2), std::vector<uint8_t>(row.s16, row.s16 + 2)) << row.in;
        EXPECT_EQ(std::vector<uint8_t>(s24, s24 + 3), std::vector<uint8_t>(row.s24, row.s24 + 3)) << row.in;
    }
    // Several samples in order, nothing past them touched.
    const float two[2] = {0.25f, -1.0f};
    // Two samples fill four bytes; the fifth is a guard.
    uint8_t out[5] = {0, 0, 0, 0, 0xEE};
    EXPECT_EQ(FloatToS16BE(out, two, 2), 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0x20, 0x00, 0x80, 0x01, 0xEE}));
}

// Worked values: 0.5 gives 191.5 and so 191, -0.5 gives 64.5 and so 64. 1.01 gives 256.27, which
// would wrap to 0 in a byte if it were not held at 255.
TEST(EightBitSamples, MidpointAndEndsLimitedInsteadOfWrapped)
{
    // x * 127 + 128, truncated toward zero; beyond full scale held at 0 and 255.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float in;
        uint8_t out;
    } rows[] = {
        {-1.0f, 1}, {0.0f, 128}, {1.0f, 255}, {0.5f, 191}, {-0.5f, 64}, {1.01f, 255},
        {-1.02f, 0}, {-1.0079f, 0}, {3.0f, 255}, {-3.0f, 0}, {nan, 128},
    };
    for (const auto& row : rows) {
        uint8_t out[2] = {0xEE, 0xEE};
        EXPECT_EQ(FloatToU8Samples(out, &row.in, 1), 1);
        EXPECT_EQ(out[0], row.out) << row.in;
        EXPECT_EQ(out[1], 0xEE);
    }
}

TEST(ThirtyTwoBitSamples, CopyKeepsTheBitsAndDeinterleaveMakesPlanes)
{
    const float in[3] = {0.5f, -1.0f, std::numeric_limits<float>::infinity()};
    uint32_t copied[4] = {0, 0, 0, 7};
    // The floats are passed as words and compared bytewise, so infinity must survive as a bit
    // pattern.
    EXPECT_EQ(CopySamples32(copied, reinterpret_cast<const uint32_t*>(in), 3), 3);
    EXPECT_EQ(std::memcmp(copied, in, sizeof in), 0);
    EXPECT_EQ(copied[3], 7u);

    const struct
    {
        uint32_t channels;
        uint64_t frames;
        std::vector<uint32_t> interleaved, planar;
    } rows[] = {
        // L0 R0 L1 R1 -> L0 L1 R0 R1
        {2, 2, {10, 20, 11, 21}, {10, 11, 20, 21}},
        {1, 3, {1, 2, 3}, {1, 2, 3}},
        {3, 2, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}},
        {8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& row : rows) {
        // The planes replace the interleaved data in the same buffer, so each row works on a copy,
        // with scratch of equal size.
        std::vector<uint32_t> buffer = row.interleaved, scratch(buffer.size());
        ASSERT_TRUE(DeinterleaveSamples32(buffer.data(), scratch.data(), buffer.size() * 4, row.frames,
                                          row.channels));
        EXPECT_EQ(buffer, row.planar) << row.channels;
    }
    // Nine channels, or more bytes than the frames hold, change nothing.
    std::vector<uint32_t> nine(9, 1), scratch(18);
    nine[1] = 2;
    EXPECT_FALSE(DeinterleaveSamples32(nine.data(), scratch.data(), 36, 1, 9));
    EXPECT_EQ(nine[1], 2u);
    // Two frames of two channels take 2 * 2 * 4 = 16 bytes, fewer than the 36 passed.
    EXPECT_FALSE(DeinterleaveSamples32(nine.data(), scratch.data(), 36, 2, 2));
}

} // namespace
