#pragma once

// The two rounding rules of the program's figures; no other copy may exist,
// under any name (scripts/check-calls.py fails on one).

#include <cmath>
#include <cstdint>

// Adds a half and drops the fraction: halves go up from zero upwards, and a
// negative value moves toward zero (-2.5 gives -2, -0.7 gives 0). The rule
// dialog and window sizes are written in.
inline int32_t RoundAddHalfTruncate(double v)
{
    return int32_t(std::trunc(v + 0.5));
}

// The nearest whole number, halves away from zero (-2.5 gives -3), for a value
// that may be negative.
inline int32_t RoundHalfAwayFromZero(double v)
{
    return int32_t(std::lround(v));
}

// The same for a frame count or another figure that may pass 32 bits.
inline int64_t RoundHalfAwayFromZero64(double v)
{
    return int64_t(std::llround(v));
}
