#include "core/formats/rounding.h"

#include <gtest/gtest.h>

namespace {

// The two rules agree from zero up and part below it.
TEST(Rounding, AddHalfTruncateAndHalfAwayFromZero)
{
    const struct
    {
        double v;
        int32_t addHalfTruncate, halfAway;
    } rows[] = {
        {-2.5, -2, -3}, {-0.5, 0, -1}, {0.49, 0, 0}, {0.5, 1, 1}, {2.5, 3, 3},
        {-2.7, -2, -3}, {-0.7, 0, -1}, {1e9 + 0.5, 1000000001, 1000000001},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(RoundAddHalfTruncate(r.v), r.addHalfTruncate) << r.v;
        EXPECT_EQ(RoundHalfAwayFromZero(r.v), r.halfAway) << r.v;
        EXPECT_EQ(RoundHalfAwayFromZero64(r.v), r.halfAway) << r.v;
    }
}

// Frame counts past 32 bits keep every digit, halves away from zero.
TEST(Rounding, HalfAwayFromZeroPastThirtyTwoBits)
{
    EXPECT_EQ(RoundHalfAwayFromZero64(6e9 + 0.5), int64_t(6000000001));
    EXPECT_EQ(RoundHalfAwayFromZero64(-6e9 - 0.5), int64_t(-6000000001));
    EXPECT_EQ(RoundHalfAwayFromZero64(-6e9 - 0.49), int64_t(-6000000000));
}

} // namespace
