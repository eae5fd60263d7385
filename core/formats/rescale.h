#pragma once

// a x b / c with one rounding, exact for every 64-bit operand: time stamps
// of the media writers and readers go through it.

#include <cstdint>

enum : uint32_t
{
    kRoundTowardZero = 0,
    kRoundAwayFromZero = 1,
    kRoundDown = 2,    // toward minus infinity
    kRoundUp = 3,      // toward plus infinity
    kRoundNearest = 5, // halves away from zero
};

// b and c are expected non-negative; c = 0 answers 0 instead of dividing.
// A negative a is rounded as its magnitude with modes 2 and 3 exchanged.
int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, uint32_t rounding);
