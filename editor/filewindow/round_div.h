#pragma once

// The one pixel <-> sample rounding of every view of a sound (waveform
// views, their paint and gestures, the time axis): integer division with
// halves away from zero.

#include <cstdint>

inline int64_t RoundDiv(int64_t n, int64_t d)
{
    if (d == 0)
        return 0;
    const int64_t half = (d < 0 ? -d : d) / 2;
    return (n + (n < 0 ? -half : half)) / d;
}
