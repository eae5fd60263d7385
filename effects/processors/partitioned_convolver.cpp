#include "effects/processors/partitioned_convolver.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KLANGOR_CONVOLVER_VECTOR 1
#else
#define KLANGOR_CONVOLVER_VECTOR 0
#endif

namespace {

constexpr uint64_t kOrder = 8; // 256-point transforms

uint64_t RingSizeFor(uint64_t partitions)
{
    uint64_t r = 1;
    while (r < partitions)
        r <<= 1;
    return r;
}

// Sum of taps[u] * x[u] for u below 128, in four interleaved partial sums.
float DirectSum(const float* taps, const float* x)
{
#if KLANGOR_CONVOLVER_VECTOR
    __m128 acc = _mm_setzero_ps();
    for (uint64_t u = 0; u < LPartitionedConvolver::kBlock; u += 4)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(taps + u), _mm_loadu_ps(x + u)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    float s[4] = {};
    for (uint64_t u = 0; u < LPartitionedConvolver::kBlock; u += 4)
        for (int l = 0; l < 4; ++l)
            s[l] += taps[u + l] * x[u + l];
    return (s[0] + s[1]) + (s[2] + s[3]);
#endif
}

// acc = h x (or acc += h x) over bins 0..128, complex.
void MultiplyBins(const float* hr, const float* hi, const float* xr, const float* xi, float* acc_re,
                  float* acc_im, bool first)
{
    constexpr uint64_t kBins = LPartitionedConvolver::kBlock + 1;
    uint64_t b = 0;
#if KLANGOR_CONVOLVER_VECTOR
    for (; b + 4 <= kBins; b += 4) {
        const __m128 a = _mm_load_ps(hr + b);
        const __m128 c = _mm_load_ps(hi + b);
        const __m128 xre = _mm_load_ps(xr + b);
        const __m128 xim = _mm_load_ps(xi + b);
        __m128 re = _mm_sub_ps(_mm_mul_ps(a, xre), _mm_mul_ps(c, xim));
        __m128 im = _mm_add_ps(_mm_mul_ps(a, xim), _mm_mul_ps(c, xre));
        if (!first) {
            re = _mm_add_ps(_mm_load_ps(acc_re + b), re);
            im = _mm_add_ps(_mm_load_ps(acc_im + b), im);
        }
        _mm_store_ps(acc_re + b, re);
        _mm_store_ps(acc_im + b, im);
    }
#endif
    for (; b < kBins; ++b) {
        const float re = hr[b] * xr[b] - hi[b] * xi[b];
        const float im = hr[b] * xi[b] + hi[b] * xr[b];
        acc_re[b] = first ? re : acc_re[b] + re;
        acc_im[b] = first ? im : acc_im[b] + im;
    }
}

} // namespace

bool LPartitionedConvolver::Init(uint64_t last_tap)
{
    // Without its transform the convolver stays empty and Process does nothing.
    partitions_ = 0;
    store_.clear();
    ring_index_ = 0;
    block_position_ = 0;
    std::memset(direct_, 0, sizeof direct_);
    if (!fft_.Init(kOrder))
        return false;
    last_tap_ = last_tap;
    partitions_ = (last_tap + 1 + kBlock - 1) / kBlock;
    const uint64_t ring = RingSizeFor(partitions_);
    ring_mask_ = ring - 1;
    store_.assign(2 * kFrame * (partitions_ + ring), 0.0f);
    return true;
}

void LPartitionedConvolver::SetKernel(const float* taps)
{
    if (partitions_ == 0 || !taps)
        return;
    const uint64_t count = last_tap_ + 1;
    const uint64_t first = std::min(count, kBlock);
    std::memcpy(PartitionRe(0), taps, first * sizeof(float));
    std::memset(direct_, 0, sizeof direct_);
    for (uint64_t t = 0; t < first; ++t)
        direct_[kBlock - 1 - t] = taps[t];
    for (uint64_t k = 1; k < partitions_ && kBlock * k < count; ++k) {
        float* re = PartitionRe(k);
        float* im = PartitionIm(k);
        std::memset(re, 0, kFrame * sizeof(float));
        std::memset(im, 0, kFrame * sizeof(float));
        const uint64_t end = std::min(kBlock * k + kBlock, count);
        // Scaled up by the size so the scaled forward transform leaves the plain spectrum.
        for (uint64_t t = kBlock * k; t < end; ++t)
            re[t - kBlock * k] = taps[t] * float(kFrame);
        fft_.Forward(re, im);
    }
}

void LPartitionedConvolver::Reset()
{
    ring_index_ = 0;
    block_position_ = 0;
    if (partitions_ > 0)
        std::fill(store_.begin() + 2 * kFrame * partitions_, store_.end(), 0.0f);
}

void LPartitionedConvolver::Process(float* out, const float* in, uint64_t frames, uint64_t stride)
{
    if (partitions_ == 0 || !out || !in)
        return;
    const bool blocks = partitions_ > 1;
    for (uint64_t i = 0; i < frames; ++i) {
        const float x = in[i * stride];
        const uint64_t j = block_position_;
        float* cur_re = RingRe(ring_index_);
        float* cur_im = RingIm(ring_index_);
        const uint64_t next = (ring_index_ + 1) & ring_mask_;
        float* next_re = RingRe(next);
        float* next_im = RingIm(next);
        cur_re[kBlock + j] = x;
        cur_im[kBlock + j] = 0.0f;
        // Each frame holds the previous block and then the current one.
        next_re[j] = x;
        next_im[j] = 0.0f;
        // Taps 0..127 against samples j+128 down to j+1 of the frame.
        float y = DirectSum(direct_, cur_re + j + 1);
        if (blocks)
            y += next_re[kBlock + j];
        out[i * stride] = y;
        if (++block_position_ == kBlock) {
            block_position_ = 0;
            if (blocks)
                FinishBlock();
        }
    }
}

void LPartitionedConvolver::FinishBlock()
{
    fft_.Forward(RingRe(ring_index_), RingIm(ring_index_));
    ring_index_ = (ring_index_ + 1) & ring_mask_;
    const uint64_t i = ring_index_;
    const uint64_t a = (i + 1) & ring_mask_;
    float* acc_re = RingRe(a);
    float* acc_im = RingIm(a);
    // Partition k meets the block that ended k blocks before the next one.
    // The oldest product is taken first: with as many ring frames as
    // partitions it reads the accumulator's own frame, bin by bin.
    for (uint64_t k = partitions_ - 1; k >= 1; --k) {
        const uint64_t f = (i - k) & ring_mask_;
        MultiplyBins(PartitionRe(k), PartitionIm(k), RingRe(f), RingIm(f), acc_re, acc_im,
                     k == partitions_ - 1);
    }
    for (uint64_t b = 1; b < kBlock; ++b) {
        acc_re[kFrame - b] = acc_re[b];
        acc_im[kFrame - b] = -acc_im[b];
    }
    fft_.Inverse(acc_re, acc_im);
}
