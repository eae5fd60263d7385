#include "audio/stream/sample_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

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

} // namespace
