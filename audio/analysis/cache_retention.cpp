/*
 * Turns the free space of a volume and a retention setting in days into an age limit in seconds,
 * or into one of two negative sentinels that callers must test before doing arithmetic. The free
 * space comes through a replaceable probe held in an atomic pointer, with statvfs as the fallback.
 */
#include "audio/analysis/cache_retention.h"

#include "core/settings/settings_store.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr int32_t kDefaultRetentionDays = 28;
constexpr int64_t kDaySeconds = 86400;
constexpr int64_t kShortSpaceCapDays = 14;
constexpr uint64_t kDeleteAllBelowBytes = 2097152000;      // ~2 GB
constexpr uint64_t kOneDayBelowBytes = 10485760000;        // ~10 GB
constexpr uint64_t kCapRetentionBelowBytes = 104857600000; // ~100 GB

uint64_t StatvfsFreeSpace(const char* path)
{
    struct statvfs info
    {
    };
    if (!path || statvfs(path, &info) != 0)
        return kFreeSpaceUnknown;
    // Widening f_bavail first makes the product with the fragment size 64 bits wide.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

std::atomic<LFreeDiskSpaceProbe> gProbe{nullptr};

} // namespace

uint64_t GetFreeDiskSpace(const char* path)
{
    LFreeDiskSpaceProbe probe = gProbe.load();
    return probe ? probe(path) : StatvfsFreeSpace(path);
}

void SetFreeDiskSpaceProbe(LFreeDiskSpaceProbe probe)
{
    gProbe.store(probe);
}

int64_t CacheAgeLimit(uint64_t freeBytes, int32_t retentionDays)
{
    // Must come first: the unknown value is UINT64_MAX and would otherwise pass as plenty of
    // space.
    if (freeBytes == kFreeSpaceUnknown)
        return kKeepAllCaches;
    if (retentionDays < 1 || freeBytes < kDeleteAllBelowBytes)
        return kDeleteAllUnusedCaches;
    if (freeBytes < kOneDayBelowBytes)
        return kDaySeconds;
    // With 50 GB free, a setting of 28 days becomes 14 while 5 stays 5. The 64-bit days keep the
    // product with 86400 from overflowing.
    int64_t days = retentionDays;
    if (freeBytes < kCapRetentionBelowBytes)
        days = std::min(days, kShortSpaceCapDays);
    return days * kDaySeconds;
}

int64_t CacheAgeLimitForFolder(const char* folder)
{
    return CacheAgeLimit(GetFreeDiskSpace(folder),
                         ReadSettingInt("Cache", "RetentionDays", kDefaultRetentionDays));
}

bool GetFileTimeAndSize(const char* path, uint64_t* modificationTime, uint64_t* size)
{
    struct stat info
    {
    };
    const bool exists = path && stat(path, &info) == 0;
    *modificationTime = exists ? static_cast<uint64_t>(info.st_mtim.tv_sec) : 0;
    *size = exists ? static_cast<uint64_t>(info.st_size) : 0;
    return exists;
}
