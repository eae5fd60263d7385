#pragma once

// Delay lines and work buffers of the time effects, sized by a stream's rate,
// channels and settings: they come from the limited allocator, so a stored
// entry asking for an absurd size gets a refusal instead of exhausting memory.

#include <cstdint>
#include <cstdlib>
#include <memory>

struct LFreeFloats
{
    void operator()(float* p) const { std::free(p); }
};
using LFloatRing = std::unique_ptr<float[], LFreeFloats>;

// n zeroed floats; null when refused or n is not positive.
LFloatRing AllocateRing(int64_t n);
