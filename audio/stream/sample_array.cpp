#include "audio/stream/sample_array.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kGuardedRequestBytes = 1000001;

// Bytes the process occupies in its data segment (resident + swapped is a
// fair stand-in on Linux, where the data limit is usually unlimited).
uint64_t CurrentDataSize()
{
    FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    int n = std::fscanf(f, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text, &lib, &data);
    std::fclose(f);
    if (n != 6)
        return 0;
    return static_cast<uint64_t>(data) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Free plus reclaimable memory of the machine: MemAvailable covers the free
// and inactive pages.
uint64_t MachineAvailable()
{
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return UINT64_MAX;
    char line[256];
    uint64_t result = UINT64_MAX;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            result = static_cast<uint64_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(f);
    return result;
}

} // namespace

uint64_t AvailableMemoryBytes()
{
    uint64_t available = MachineAvailable();
    rlimit limit{};
    if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        uint64_t used = CurrentDataSize();
        uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        if (room < available)
            available = room;
    }
    return available;
}

float* AllocateSampleArray(uint64_t count)
{
    if (count > UINT64_MAX / sizeof(float))
        return nullptr;
    uint64_t bytes = count * sizeof(float);
    if (bytes >= kGuardedRequestBytes && bytes > AvailableMemoryBytes() / 2)
        return nullptr;
    if (bytes == 0)
        bytes = sizeof(float);
    return static_cast<float*>(std::malloc(bytes));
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
