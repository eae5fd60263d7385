#include "neural/runtime/neural_bilinear_unit.h"

#include <algorithm>
#include <cmath>

namespace {

// Align-corners source position of output index i: the two neighbours and
// their weights; equal neighbours take the whole weight on the first.
struct BilinearTap
{
    uint64_t i0, i1;
    float w0, w1;
};

BilinearTap Tap(uint64_t i, float scale, uint64_t inSize)
{
    const float f = float(i) * scale;
    BilinearTap t;
    // Rounding can put the last position a hair past the last input.
    t.i0 = std::min<uint64_t>(uint64_t(std::floor(f)), inSize - 1);
    t.i1 = std::min<uint64_t>(uint64_t(std::ceil(f)), inSize - 1);
    if (t.i0 == t.i1) {
        t.w0 = 1.0f;
        t.w1 = 0.0f;
    } else {
        t.w1 = f - float(t.i0);
        t.w0 = float(t.i1) - f;
    }
    return t;
}

} // namespace

void NeuralBilinearUnit::Forward()
{
    if (!input || !output || outHeight < inHeight || outWidth < inWidth || inHeight == 0 || inWidth == 0)
        return;
    const float sy = outHeight >= 2 ? float(inHeight - 1) / float(outHeight - 1) : 0.0f;
    const float sx = outWidth >= 2 ? float(inWidth - 1) / float(outWidth - 1) : 0.0f;
    for (uint64_t c = 0; c < channels; ++c) {
        const float* in = input + c * inHeight * inWidth;
        float* out = output + c * outHeight * outWidth;
        for (uint64_t y = 0; y < outHeight; ++y) {
            const BilinearTap ty = Tap(y, sy, inHeight);
            const float* r0 = in + ty.i0 * inWidth;
            const float* r1 = in + ty.i1 * inWidth;
            for (uint64_t x = 0; x < outWidth; ++x) {
                const BilinearTap tx = Tap(x, sx, inWidth);
                out[y * outWidth + x] = ty.w0 * tx.w0 * r0[tx.i0] + ty.w1 * tx.w0 * r1[tx.i0] +
                                        ty.w0 * tx.w1 * r0[tx.i1] + ty.w1 * tx.w1 * r1[tx.i1];
            }
        }
    }
}
