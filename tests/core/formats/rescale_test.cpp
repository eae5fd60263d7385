// The rounding rescale: the small-operand path, its split for a large a, and
// the 128-bit long division, each in every rounding mode, with negatives.
// Expected figures are exact rational arithmetic (Python integers).

#include "core/formats/rescale.h"

#include <gtest/gtest.h>

namespace {

TEST(RescaleRounded, EveryModeOnEveryPath)
{
    const struct
    {
        int64_t a, b, c;
        int64_t modes[5]; // 0, 1, 2, 3, 5
    } rows[] = {
        // Small operands.
        {3, 1, 2, {1, 2, 1, 2, 2}},
        {-3, 1, 2, {-1, -2, -2, -1, -2}},
        {7, 1000, 3000, {2, 3, 2, 3, 2}},
        {6, 1, 3, {2, 2, 2, 2, 2}},
        // a at or above 2^31 with small b and c: the split.
        {1000000000000007,
         48000,
         1001,
         {47952047952048287, 47952047952048288, 47952047952048287, 47952047952048288, 47952047952048288}},
        {-1000000000000007,
         48000,
         1001,
         {-47952047952048287, -47952047952048288, -47952047952048288, -47952047952048287,
          -47952047952048288}},
        {3000000000001, 1000, 90000, {33333333333, 33333333334, 33333333333, 33333333334, 33333333333}},
        // b or c at or above 2^31: the long division, products above 2^63.
        {int64_t(1) << 40,
         int64_t(1) << 33,
         int64_t(1) << 13,
         {int64_t(1) << 60, int64_t(1) << 60, int64_t(1) << 60, int64_t(1) << 60, int64_t(1) << 60}},
        {1000000000000000000,
         3000000000,
         7000000000,
         {428571428571428571, 428571428571428572, 428571428571428571, 428571428571428572,
          428571428571428571}},
        {-1000000000000000000,
         3000000000,
         7000000000,
         {-428571428571428571, -428571428571428572, -428571428571428572, -428571428571428571,
          -428571428571428571}},
        {123456789012345,
         4294967303,
         1000003,
         {530241281417547185, 530241281417547186, 530241281417547185, 530241281417547186,
          530241281417547186}},
        {5000000000000, 90000, 2147483649, {209547579, 209547580, 209547579, 209547580, 209547579}},
        {7, 1000000000000, 3000000000000, {2, 3, 2, 3, 2}},
    };
    const uint32_t modes[5] = {kRoundTowardZero, kRoundAwayFromZero, kRoundDown, kRoundUp, kRoundNearest};
    for (const auto& r : rows)
        for (int m = 0; m < 5; m++)
            EXPECT_EQ(RescaleRounded(r.a, r.b, r.c, modes[m]), r.modes[m])
                << r.a << " x " << r.b << " / " << r.c << " mode " << modes[m];
}

TEST(RescaleRounded, HalvesAndTheZeroDivisor)
{
    // (-3, 1, 2): -1.5 toward minus infinity is -2, toward plus infinity -1.
    EXPECT_EQ(RescaleRounded(-3, 1, 2, kRoundDown), -2);
    EXPECT_EQ(RescaleRounded(-3, 1, 2, kRoundUp), -1);
    EXPECT_EQ(RescaleRounded(-5, 1, 2, kRoundNearest), -3);
    EXPECT_EQ(RescaleRounded(5, 1, 2, kRoundNearest), 3);
    EXPECT_EQ(RescaleRounded(123, 456, 0, kRoundNearest), 0);
}

} // namespace
