#include "core/text/vector.h"

#include "core/settings/system_info.h"

#include <cstdlib>

void* AllocateVectorStorage(uint64_t bytes)
{
    return AllocateLimited(bytes);
}

void FreeVectorStorage(void* p)
{
    std::free(p);
}
