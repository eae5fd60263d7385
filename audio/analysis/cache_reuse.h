#pragma once

// Finding the cache of a file opened again, the last-use stamp, and the
// clean-up of old caches at shut-down.

#include <cstdint>

// The id whose side file records path (compared exactly: Linux paths are
// case-sensitive) with this modification time and size, when that file is
// still unchanged on disk and the id's cache set is complete; kNoCacheId
// otherwise. A found id is stamped and the analyzers it still needs are woken.
uint16_t FindCacheForSourceFile(const char* path, uint64_t modificationTime, uint64_t size);

// Chunk 87 of the id's side file: now, in seconds since 1970.
bool StampCacheLastUse(uint16_t id);
bool StampCacheLastUseAt(uint16_t id, uint64_t seconds);

// Deletes the files of unused ids whose last use is at or before cutoff;
// caches without a time are never deleted by age.
void DeleteCacheFilesOlderThan(int64_t cutoff);

// Shut-down: incomplete sets go, then old caches by "Cache"/"RetentionDays"
// and the free space of the cache volume (every unused cache when short).
void CleanCacheFolder();
