/*
 * Fills a transform's real and imaginary arrays with windowed samples and builds the window tables
 * that those loaders multiply by.
 */
#include "audio/stream/fft_buffer.h"

#include <algorithm>
#include <cmath>

void LFFTBuffer::LoadWindowedChannel(float* re, float* im, const float* frames, uint64_t n,
                                     const float* window, int stride, int channel)
{
    if (!re || !im)
        return;
    for (uint64_t i = 0; i < n; ++i)
        re[i] = frames[i * stride + channel] * window[i];
    std::fill(im, im + n, 0.0f);
}

void LFFTBuffer::LoadWindowed(float* re, float* im, const float* samples, uint64_t n, const float* window)
{
    if (!re || !im)
        return;
    for (uint64_t i = 0; i < n; ++i)
        re[i] = samples[i] * window[i];
    std::fill(im, im + n, 0.0f);
}

std::vector<float> MakeHammingWindow(uint64_t n)
{
    std::vector<float> w(n);
    // Dividing by n rather than n - 1 makes the window periodic: n = 4 gives 0.08, 0.54, 1.0,
    // 0.54, and the next 0.08 would open the following period. An n of 0 yields an empty table.
    for (uint64_t i = 0; i < n; ++i)
        w[i] = static_cast<float>(
            0.54 - 0.46 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
    return w;
}

std::vector<float> CreateHannWindow(uint64_t n)
{
    std::vector<float> w(n);
    for (uint64_t i = 0; i < n; ++i)
        w[i] = static_cast<float>(
            (1.0 - std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n))) / 2.0);
    return w;
}
