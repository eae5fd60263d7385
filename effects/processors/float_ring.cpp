/*
 * Checks the sign before the unsigned cast, so a negative count cannot become a huge request.
 */
#include "effects/processors/float_ring.h"

#include "core/settings/system_info.h"

#include <cstdlib>
#include <cstring>

LFloatRing AllocateRing(int64_t n)
{
    float* p = n > 0 ? AllocateFloatsLimited(uint64_t(n)) : nullptr;
    if (!p)
        return nullptr;
    std::memset(p, 0, size_t(n) * sizeof(float));
    return LFloatRing(p);
}
