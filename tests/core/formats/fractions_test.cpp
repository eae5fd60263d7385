/*
 * Checks turning ratios and doubles into fractions with bounded terms, and a buffer that allocates
 * more than it is asked for. The fractions are convergents of the continued fraction, and the last
 * one whose terms stay within the bound is taken. A double that is too large gives 1/0 and NaN
 * gives 0/0.
 */
#include "core/formats/fractions.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(ReduceRational, LowestTermsOrTheLastConvergentWithinTheBound)
{
    constexpr uint64_t kBound = 2147483647; // 2^31 - 1
    // For 355/113 within 100: 355 = 3*113 + 16 gives 3/1, 113 = 7*16 + 1 gives 22/7, and the next,
    // 355/113 itself, is over the bound, so 22/7 stands. A zero denominator gives 0/1, not 1/0.
    const struct
    {
        uint64_t a, b, max;
        uint32_t num, den;
    } rows[] = {
        {16, 9, kBound, 16, 9},
        {1920, 1080, kBound, 16, 9},
        {0, 5, 100, 0, 1},
        {5, 0, 100, 0, 1},
        {101, 1, 100, 1, 0},     // the first convergent is already too big
        {355, 113, 100, 22, 7},  // 3, 22/7, 355/113: convergents only
        {30000, 1001, kBound, 30000, 1001},
        {60000, 2002, 1000, 989, 33}, // 30000/1001 = [29; 1, 32, 2, ...]: 29/1, 30/1, 989/33, then 2008/67
        {UINT64_MAX, 1, kBound, 1, 0},
        {UINT64_MAX - 1, UINT64_MAX, 1000, 1, 1}, // no wrap in the products
    };
    for (const auto& r : rows) {
        // Preset to a value no row expects, so an output left unwritten shows up.
        uint32_t num = 99, den = 99;
        ReduceRational(r.a, r.b, r.max, &num, &den);
        EXPECT_EQ(r.num, num) << r.a << "/" << r.b << " within " << r.max;
        EXPECT_EQ(r.den, den) << r.a << "/" << r.b << " within " << r.max;
    }
}

TEST(DoubleToRational, FrameDurationsAndSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The sign goes to the numerator. After 833719/265381 the next convergent of pi is
    // 1146408/364913, whose numerator is over 1,001,000.
    const struct
    {
        double x;
        int32_t num, den;
    } rows[] = {
        {std::nan(""), 0, 0},
        {inf, 1, 0},
        {-inf, -1, 0},
        {0.0, 0, 1},
        {1.0 / 30, 1, 30},
        {1.0 / 25, 1, 25},
        {1.0 / 29.97, 100, 2997},
        {1001.0 / 30000, 1001, 30000},
        {-0.25, -1, 4},
        // pi's convergents: 833719/265381 is the last with terms up to 1,001,000
        {M_PI, 833719, 265381},
        {1e7, 1, 0},
        {1e300, 1, 0},
    };
    for (const auto& row : rows) {
        LRational r;
        DoubleToRational(&r, row.x);
        EXPECT_EQ(r.num, row.num) << row.x;
        EXPECT_EQ(r.den, row.den) << row.x;
    }
}

TEST(LRationalSetFromDouble, RatesAndDurationsComeOutAsTheirOwnFractions)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Decimal rates come out reduced: 23.976 = 23976/1000 = 2997/125. Near the limit the value is
    // cut, not rounded: for 1001000.9 the next convergent after 1001000/1 is 1001001/1, already
    // too large.
    const struct
    {
        double x;
        int32_t num, den;
    } rows[] = {
        {30.0, 30, 1},
        {25.0, 25, 1},
        {29.97, 2997, 100}, // a decimal rate keeps its decimal fraction
        {30000.0 / 1001, 30000, 1001},
        {24000.0 / 1001, 24000, 1001},
        {60000.0 / 1001, 60000, 1001},
        {23.976, 2997, 125},
        {59.94, 2997, 50},
        {119.88, 2997, 25},
        {1 / 29.97, 100, 2997},
        {1001.0 / 30000, 1001, 30000},
        {1.0 / 30, 1, 30},
        {0.04, 1, 25},
        {12.5, 25, 2},
        {0.5, 1, 2},
        {0.0, 0, 1},
        {1e-9, 0, 1}, // below 1/1001000
        {3.141592653589793, 833719, 265381},
        {1001000.0, 1001000, 1},
        {1001000.5, 1001000, 1},
        {1001000.9, 1001000, 1},
        {1001001.0, 1, 0},
        {5e6, 1, 0},
        {std::nan(""), 0, 0},
        {inf, 1, 0},
        {-inf, -1, 0},
        // Powers of two sit on the edge of the exponent's truncation.
        {8.0, 8, 1},
        {0.125, 1, 8},
        {524288.0, 524288, 1},
    };
    for (const auto& row : rows) {
        LRational r;
        r.num = 77;
        r.den = 77;
        r.SetFromDouble(row.x);
        EXPECT_EQ(r.num, row.num) << row.x;
        EXPECT_EQ(r.den, row.den) << row.x;
    }
}

TEST(ReallocPlainBuffer, AllocatesSixteenBytesMoreAndStoresTheSizeAskedFor)
{
    LPlainBuffer buffer;
    for (uint64_t size : {uint64_t(0), uint64_t(1), uint64_t(1000)}) {
        void* p = ReallocPlainBuffer(&buffer, size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(p, buffer.data);
        EXPECT_EQ(size, buffer.size);
        // The allocator may round a block up, so the usable size is only a lower bound.
        EXPECT_GE(malloc_usable_size(p), size + 16);
        memset(p, 0xab, size + 16); // all of it is ours (the sanitizer build checks)
    }
    // No memory: null, and the size is still stored.
    EXPECT_EQ(nullptr, ReallocPlainBuffer(&buffer, UINT64_MAX - 8));
    // UINT64_MAX - 8 plus the 16 extra bytes wraps to 7, so a plain sum would have got a tiny
    // block instead of null.
    EXPECT_EQ(nullptr, buffer.data);
    EXPECT_EQ(UINT64_MAX - 8, buffer.size);
    // No block is held here, only the stored size, and freeing must still reset that to 0.
    FreePlainBuffer(&buffer);
    EXPECT_EQ(0u, buffer.size);
}

} // namespace
