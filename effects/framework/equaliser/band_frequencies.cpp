/*
 * Steps the band edges up from 20 Hz by one constant ratio and stores each pair's mean; ten bands
 * give ratio 2 and 30, 60, 120 Hz onwards.
 */
#include "effects/framework/equaliser/band_frequencies.h"

#include <cmath>

std::vector<int32_t> MakeDefaultBandFrequencies(int32_t n)
{
    std::vector<int32_t> out;
    if (n <= 0)
        return out;
    out.reserve(static_cast<size_t>(n));
    const float ratio = std::pow(2.0f, 10.0f / static_cast<float>(n));
    float edge = 20.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float next = edge * ratio;
        out.push_back(static_cast<int32_t>((edge + next) / 2.0f));
        edge = next;
    }
    return out;
}
