#pragma once

// Centre frequencies of evenly spaced equaliser bands: n bands share 20 Hz to
// about 20480 Hz in equal ratios, each on the mean of its two edges. The
// products are taken in 32-bit float, as the stored band frequencies were
// always made that way.

#include <cstdint>
#include <vector>

constexpr int32_t kMaxEQBands = 20;

// n centre frequencies in Hz (none for n of 0 or less).
std::vector<int32_t> MakeDefaultBandFrequencies(int32_t n);
