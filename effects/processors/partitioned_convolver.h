#pragma once

// Convolution of one channel with a long kernel without block latency: the
// first 128 taps are applied directly for every sample, the rest block by
// block through 256-point transforms of uniformly partitioned spectra.

#include "audio/stream/fft.h"

#include <cstdint>
#include <vector>

class LPartitionedConvolver
{
public:
    static constexpr uint64_t kBlock = 128;
    static constexpr uint64_t kFrame = 2 * kBlock;

    // Sizes the partitions and the ring for last_tap + 1 taps and zeroes them;
    // false when the transform cannot be set up.
    bool Init(uint64_t last_tap);
    // taps holds last_tap + 1 values.
    void SetKernel(const float* taps);
    // Zeroes the ring and starts a fresh block, as before the first sample.
    void Reset();
    // Filters in[i * stride] into out[i * stride] for i below frames. out may
    // be in.
    void Process(float* out, const float* in, uint64_t frames, uint64_t stride);

    uint64_t PartitionCount() const { return partitions_; }
    uint64_t RingFrames() const { return ring_mask_ + 1; }

private:
    float* PartitionRe(uint64_t k) { return store_.data() + 2 * kFrame * k; }
    float* PartitionIm(uint64_t k) { return PartitionRe(k) + kFrame; }
    float* RingRe(uint64_t i) { return store_.data() + 2 * kFrame * (partitions_ + i); }
    float* RingIm(uint64_t i) { return RingRe(i) + kFrame; }
    // The end of a block: its spectrum, the products with every partition
    // but the first, and the part of the next block's output they make.
    void FinishBlock();

    uint64_t last_tap_ = 0;
    uint64_t partitions_ = 0;
    uint64_t ring_mask_ = 0;
    uint64_t ring_index_ = 0;
    uint64_t block_position_ = 0;
    LFFT fft_;
    // The first 128 taps in reverse, so the direct sum runs forward in memory.
    alignas(16) float direct_[kBlock] = {};
    // Partitions, then ring frames; each a real and an imaginary array of 256.
    std::vector<float> store_;
};
