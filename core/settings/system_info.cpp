/*
 * Answers questions about the system and guards large allocations. The kernel version and the
 * description come from the running system, while the version for code branches is constant. The
 * typed allocators turn a count into bytes and pass it to AllocateLimited, which asks for the
 * available memory only above the threshold.
 */
#include "core/settings/system_info.h"

#include "core/text/formatter.h"
#include "platform/system/system_info.h"

#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>

void GetSystemVersion(uint8_t* major, uint8_t* minor, uint8_t* patch)
{
    *major = kBehavesAsMajor;
    *minor = kBehavesAsMinor;
    *patch = kBehavesAsPatch;
}

void KernelVersionNumbers(const char* release, char out[64])
{
    size_t n = 0;
    for (const char* p = release ? release : ""; n < 63 && ((*p >= '0' && *p <= '9') || *p == '.'); ++p)
        out[n++] = *p;
    // "6.1.-rc" stops at '-' as "6.1." and becomes "6.1"; a text that starts with a dot gives "0".
    while (n > 0 && out[n - 1] == '.')
        --n;
    out[n] = 0;
    if (n == 0 || out[0] == '.')
        strcpy(out, "0");
}

void GetRunningKernelVersion(char out[64])
{
    utsname u{};
    KernelVersionNumbers(uname(&u) == 0 ? u.release : "", out);
}

void GetSystemDescription(char out[260])
{
    platform::sysinfo::Description d = platform::sysinfo::Describe();
    FormatToBuffer(out, 260, "%s, %s %s", d.name.c_str(), d.kernel.c_str(), d.machine.c_str());
}

uint64_t GetAvailableMemory()
{
    return platform::sysinfo::AvailableMemory();
}

bool IsAllocationAllowed(uint64_t n, uint64_t available)
{
    // Halving what is available avoids the overflow that doubling n could cause. With 3000000
    // bytes left, 1500000 pass and 1500001 do not.
    return n <= kLimitedAllocationThreshold || n <= available / 2;
}

void* AllocateLimited(uint64_t n)
{
    if (n > kLimitedAllocationThreshold && !IsAllocationAllowed(n, GetAvailableMemory()))
        return nullptr;
    if (n > SIZE_MAX)
        return nullptr;
    // Zero bytes ask for one, so null means failure alone.
    return malloc(n == 0 ? 1 : static_cast<size_t>(n));
}

namespace {

// An element count whose byte count overflows asks for everything and fails.
uint64_t ByteCount(uint64_t count, uint64_t size)
{
    // The result UINT64_MAX exceeds half of any available amount, so IsAllocationAllowed refuses
    // it. size must not be zero.
    return count > UINT64_MAX / size ? UINT64_MAX : count * size;
}

} // namespace

int16_t* AllocateShortsLimited(uint64_t count)
{
    return static_cast<int16_t*>(AllocateLimited(ByteCount(count, sizeof(int16_t))));
}

float* AllocateFloatsLimited(uint64_t count)
{
    return static_cast<float*>(AllocateLimited(ByteCount(count, sizeof(float))));
}
