#include "audio/stream/fft_buffer.h"

#include <algorithm>

void LFFTBuffer::LoadWindowedChannel(float* re, float* im, const float* frames, uint64_t n,
                                     const float* window, int stride, int channel)
{
    if (!re || !im)
        return;
    for (uint64_t i = 0; i < n; ++i)
        re[i] = frames[i * stride + channel] * window[i];
    std::fill(im, im + n, 0.0f);
}
