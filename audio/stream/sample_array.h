#pragma once

// Float sample buffers whose size follows from the sound go through a
// guarded allocation, so an absurd request fails cleanly instead of paging
// the machine to a halt.

#include "audio/stream/sound_source.h"

#include <cstdint>

// A new float array or null. Requests of 1,000,001 bytes or more are refused
// when they exceed half of the memory available to the process (core's
// GetAvailableMemory and IsAllocationAllowed). Free with FreeSampleArray.
float* AllocateSampleArray(uint64_t count);
void FreeSampleArray(float* samples);

// Owns one float array.
class LSampleArray
{
public:
    LSampleArray() = default;
    LSampleArray(const LSampleArray&) = delete;
    LSampleArray& operator=(const LSampleArray&) = delete;
    ~LSampleArray() { Free(); }

    // Frees the held array and allocates a new one of count floats through
    // AllocateSampleArray; null when refused. The content is undefined.
    float* TryAllocate(uint64_t count);
    void Free();

    float* Get() const { return samples_; }
    float& operator[](uint64_t i) const { return samples_[i]; }

private:
    float* samples_ = nullptr;
};

// Mean of the squares of frames x channels samples; 0 for null or no frames.
float MeanSquare(const float* samples, LSoundTime frames, uint8_t channels);
