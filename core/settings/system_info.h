#pragma once

// The operating-system version the code branches on, the memory left to the
// process, and allocation that refuses requests the machine cannot satisfy.

#include <cstddef>
#include <cstdint>

// The version the code behaves as: a fixed 14.0.0, so the modern branches run
// and workarounds for other releases never do. Texts for the user name the
// real system (GetSystemDescription).
constexpr uint8_t kBehavesAsMajor = 14;
constexpr uint8_t kBehavesAsMinor = 0;
constexpr uint8_t kBehavesAsPatch = 0;
void GetSystemVersion(uint8_t* major, uint8_t* minor, uint8_t* patch);
// The running kernel's version as dotted numbers ("6.1.0" of
// "6.1.0-18-amd64"), for web links that describe the system; "0" when the
// kernel does not say.
void GetRunningKernelVersion(char out[64]);
// The leading dotted numbers of a kernel release text; "0" when there are none.
void KernelVersionNumbers(const char* release, char out[64]);

// The running system for about boxes and reports, e.g.
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64" (cut to 259 bytes).
void GetSystemDescription(char out[260]);

// Bytes the process may still allocate (all bits set: no known limit).
uint64_t GetAvailableMemory();

// Requests above this size are compared with the available memory.
constexpr uint64_t kLimitedAllocationThreshold = 1000000;
// True when a request of n bytes may be made with `available` bytes left:
// up to the threshold always, above it only within half of what is left.
bool IsAllocationAllowed(uint64_t n, uint64_t available);

// Non-throwing allocations, null when refused or out of memory; freed with free().
void* AllocateLimited(uint64_t n);
int16_t* AllocateShortsLimited(uint64_t count);
float* AllocateFloatsLimited(uint64_t count);
