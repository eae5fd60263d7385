#pragma once

// The cache folder and the 16-bit cache ids that name every decoded sound's
// files ("<id>.aud", ".grf", ".audinfo", ".orvomp3", ".fft"). One process-wide
// table of use counts and present flags under one recursive mutex.

#include <cstdint>
#include <string>

class LTaskContext;

constexpr uint16_t kNoCacheId = 65534;       // a failed allocation
constexpr uint16_t kSilenceCacheId = 65535;  // silence: no files, never counted
constexpr uint16_t kCacheUseCeiling = 65534; // a count that reaches it stays there

// Decoded audio and its analyses are the user's alone, whatever the umask.
constexpr unsigned kCacheFileMode = 0600;
constexpr unsigned kCacheFolderMode = 0700;

// The folder for caches and work files: "Settings"/"WorkingFolder" when
// "UseDefaultWorkingDir" is "0" and that folder is usable, else the
// application-support folder (and the settings are reset to say so).
// Whole however deep.
std::string GetWorkingFolder();
void SetUseDefaultWorkingDir(bool useDefault);

// The launch step that fixes the cache folder for the run: the working
// folder itself (the caches are referenced by open documents and reused, so
// they live beside the user's other work files, not in a throw-away folder).
// An unattended run shares the working folder with a person's instance and
// other runs, whose caches it cannot judge: its own go into a folder of its
// own made inside it, which RemoveRunCacheFolder deletes at the run's end.
// Any other run removes the folders of unattended runs whose process is gone.
void InitCacheFolder();
void RemoveRunCacheFolder();
// Makes folder the cache folder (creating it); when it differs from the
// current one every use count is cleared and the next allocation rescans.
void SetCacheFolder(const char* folder);
std::string GetCacheFolder();

// "<folder>/<id><extension>", whole; empty for the silence id and while no
// cache folder is set.
std::string GetCacheFilePath(uint16_t id, const char* extension);

void AddCacheFileRef(uint16_t id);
// The last release deletes the id's files unless its side file names a
// source file that still exists with the recorded size and time.
void ReleaseCacheFileRef(uint16_t id);
uint16_t GetCacheUseCount(uint16_t id);
bool IsCacheIdPresent(uint16_t id);

// A new id with use count 1 (owned by the caller), or kNoCacheId.
uint16_t AllocateCacheFileId();
uint16_t FindFreeCacheFileId();

void DeleteCacheFiles(uint16_t id);
void DeleteAllCacheFiles();
// Deletes the files matching pattern (a shell pattern such as "*.aud") of
// ids without users.
void DeleteUnusedCacheFiles(const char* pattern);
void RemoveIncompleteCacheSets();
// ".aud", ".audinfo" and ".grf" all present.
bool HasCompleteCacheSet(uint16_t id);
// Marks the ids with a ".aud" on disk present and rebuilds their analysis
// status; an id with only other files of ours ("<id>.grf" left alone) is
// marked too, so no new cache truncates them. A cancelled scan leaves the
// rescan pending.
void ScanCacheFolder(LTaskContext* task);

// The id a cache file name stands for: its title as a decimal number; 0 when
// it does not start with one, kNoCacheId when it is out of range.
uint16_t CacheIdFromFileName(const char* name);
