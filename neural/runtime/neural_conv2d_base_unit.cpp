#include "neural/runtime/neural_conv2d_base_unit.h"

#include <algorithm>

uint64_t NeuralConv2DBaseUnit::OutHeight() const
{
    if (stride == 0 || height + 2 * pad < kernel)
        return 0;
    return (height - kernel + 2 * pad) / stride + 1;
}

uint64_t NeuralConv2DBaseUnit::OutWidth() const
{
    if (stride == 0 || width + 2 * pad < kernel)
        return 0;
    return (width - kernel + 2 * pad) / stride + 1;
}

void NeuralConv2DBaseUnit::Convolve()
{
    const float* w = weights.Get();
    const uint64_t oh = OutHeight(), ow = OutWidth();
    if (!input || !w || !output || oh == 0 || ow == 0 || groups == 0)
        return;
    uint64_t first = 0, count = channels;
    if (groups >= 2) {
        count = channels / groups;
        first = groupIndex * count;
    }
    // The weights hold count × kernel × kernel values; a unit built smaller reads none past them.
    if (count * kernel * kernel > weightCount)
        return;
    const uint64_t plane = height * width;
    // Outputs whose taps all lie inside the image, in blocks computed side by
    // side: each sum still runs over channels, rows and columns in order.
    constexpr uint64_t kBlock = 8;
    const bool allInside = (first + count) * plane <= inputSize;
    const uint64_t oxLo = (pad + stride - 1) / stride;
    const uint64_t oxHi = std::min(ow, width + pad >= kernel ? (width + pad - kernel) / stride + 1 : 0);
    for (uint64_t oy = 0; oy < oh; ++oy) {
        // Kernel rows whose input row lies inside the image.
        const int64_t top = int64_t(oy * stride) - int64_t(pad);
        const uint64_t kyFirst = uint64_t(std::max<int64_t>(0, -top));
        const uint64_t kyEnd = uint64_t(std::clamp<int64_t>(int64_t(height) - top, 0, int64_t(kernel)));
        for (uint64_t ox = 0; ox < ow;) {
            const int64_t left = int64_t(ox * stride) - int64_t(pad);
            if (allInside && ox >= oxLo && ox + kBlock <= oxHi) {
                float sums[kBlock] = {};
                for (uint64_t c = 0; c < count; ++c) {
                    const float* wc = w + c * kernel * kernel;
                    const float* channel = input + (first + c) * plane + left;
                    for (uint64_t ky = kyFirst; ky < kyEnd; ++ky) {
                        const float* row = channel + uint64_t(top + int64_t(ky)) * width;
                        for (uint64_t kx = 0; kx < kernel; ++kx) {
                            const float wv = wc[ky * kernel + kx];
                            const float* p = row + kx;
                            for (uint64_t j = 0; j < kBlock; ++j)
                                sums[j] += wv * p[j * stride];
                        }
                    }
                }
                for (uint64_t j = 0; j < kBlock; ++j)
                    output[oy * ow + ox + j] = sums[j] + bias;
                ox += kBlock;
                continue;
            }
            const uint64_t kxFirst = uint64_t(std::max<int64_t>(0, -left));
            const uint64_t kxEnd = uint64_t(std::clamp<int64_t>(int64_t(width) - left, 0, int64_t(kernel)));
            float sum = 0.0f;
            for (uint64_t c = 0; c < count; ++c) {
                const uint64_t channelStart = (first + c) * plane;
                // Taps at or past inputSize count as zero; whole planes inside skip the test.
                const bool inside = channelStart + plane <= inputSize;
                const float* wc = w + c * kernel * kernel;
                for (uint64_t ky = kyFirst; ky < kyEnd; ++ky) {
                    const uint64_t rowStart = channelStart + uint64_t(top + int64_t(ky)) * width;
                    for (uint64_t kx = kxFirst; kx < kxEnd; ++kx) {
                        const uint64_t at = rowStart + uint64_t(left + int64_t(kx));
                        if (!inside && at >= inputSize)
                            continue;
                        sum += wc[ky * kernel + kx] * input[at];
                    }
                }
            }
            output[oy * ow + ox] = sum + bias;
            ++ox;
        }
    }
}
