#include "core/text/vector.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr uint64_t kUnguardedAllocation = 1000000;

// Memory the system could still hand out: MemAvailable counts reclaimable cache,
// which the free page count alone would miss.
uint64_t AvailableMemoryBytes()
{
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found)
            return uint64_t(kb) * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

} // namespace

void* AllocateVectorStorage(uint64_t bytes)
{
    if (bytes > kUnguardedAllocation && bytes > AvailableMemoryBytes() / 2)
        return nullptr;
    return std::malloc(bytes);
}

void FreeVectorStorage(void* p)
{
    std::free(p);
}
