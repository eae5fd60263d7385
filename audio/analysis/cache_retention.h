#pragma once

// How long unused caches are kept at shut-down: "Cache"/"RetentionDays",
// shortened when the cache volume runs low on space.

#include <cstdint>

// A free-space query that failed: no reason to delete anything.
constexpr uint64_t kFreeSpaceUnknown = UINT64_MAX;

// The free bytes of the volume holding path; kFreeSpaceUnknown when the
// query fails. Tests replace the probe through SetFreeDiskSpaceProbe.
uint64_t GetFreeDiskSpace(const char* path);
using LFreeDiskSpaceProbe = uint64_t (*)(const char* path);
// Null restores the real probe.
void SetFreeDiskSpaceProbe(LFreeDiskSpaceProbe probe);

// Age limit answer that means: delete every cache without a user.
constexpr int64_t kDeleteAllUnusedCaches = -1;
// Age limit answer that means: delete none (the free space is unknown).
constexpr int64_t kKeepAllCaches = -2;

// The age in seconds past which an unused cache is deleted, or
// kDeleteAllUnusedCaches when the setting is below 1 day or space is short,
// or kKeepAllCaches when the free space is unknown.
int64_t CacheAgeLimit(uint64_t freeBytes, int32_t retentionDays);
// The same with the setting (default 28) and the free space of folder.
int64_t CacheAgeLimitForFolder(const char* folder);

// The modification time (seconds since 1970, 0 when stat fails) and size
// (0 when the file does not exist) of path; whether it exists.
bool GetFileTimeAndSize(const char* path, uint64_t* modificationTime, uint64_t* size);
