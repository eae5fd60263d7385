#include "audio/stream/sample_array.h"

#include "core/settings/system_info.h"

#include <cstdlib>

float* AllocateSampleArray(uint64_t count)
{
    // Core's rule for the memory still available (data limit, machine and
    // cgroup), so a limited process gets the refusal its callers handle.
    return AllocateFloatsLimited(count);
}

void FreeSampleArray(float* samples)
{
    std::free(samples);
}

float* LSampleArray::TryAllocate(uint64_t count)
{
    Free();
    samples_ = AllocateSampleArray(count);
    return samples_;
}

void LSampleArray::Free()
{
    FreeSampleArray(samples_);
    samples_ = nullptr;
}

float MeanSquare(const float* samples, LSoundTime frames, uint8_t channels)
{
    if (!samples || frames < 1)
        return 0.0f;
    const int64_t n = frames * channels;
    if (n == 0)
        return 0.0f;
    // Four partial sums let the compiler vectorise the loop.
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += samples[i] * samples[i];
        s1 += samples[i + 1] * samples[i + 1];
        s2 += samples[i + 2] * samples[i + 2];
        s3 += samples[i + 3] * samples[i + 3];
    }
    float sum = (s0 + s1) + (s2 + s3);
    for (; i < n; ++i)
        sum += samples[i] * samples[i];
    return sum / static_cast<float>(n);
}
