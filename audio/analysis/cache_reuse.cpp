/*
 * Walks the side files of the cache folder to find a finished cache for a source file, and at
 * clean-up to delete caches by their last-use stamp. A lookup compares the source records of one
 * id after another; a hit is stamped and the analyzers with work left are woken. Clean-up removes
 * incomplete sets first and then picks between keeping all, deleting all unused and deleting by
 * age.
 */
#include "audio/analysis/cache_reuse.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/cache_retention.h"
#include "audio/analysis/type_classifier.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_update.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The ids of the side files in the cache folder, named exactly "<id>.audinfo".
std::vector<uint16_t> SideFileIds()
{
    std::vector<uint16_t> ids;
    const std::string folder = GetCacheFolder();
    if (!folder[0])
        return ids;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return ids;
    while (dirent* entry = readdir(dir)) {
        // FNM_PERIOD keeps the star from matching a leading dot, so hidden files are skipped.
        if (fnmatch("*.audinfo", entry->d_name, FNM_PERIOD) != 0)
            continue;
        const uint16_t id = CacheIdFromFileName(entry->d_name);
        char canonical[64];
        // Printing the id back and comparing rejects other spellings of a number: a file
        // "007.audinfo" read as id 7 prints as "7.audinfo" and is skipped, so no id is listed
        // twice.
        FormatToBuffer(canonical, sizeof canonical, "%u.audinfo", static_cast<unsigned>(id));
        if (id < kNoCacheId && strcmp(canonical, entry->d_name) == 0)
            ids.push_back(id);
    }
    closedir(dir);
    return ids;
}

struct SourceMatch
{
    const char* path;
    uint64_t modified;
    uint64_t size;
    uint16_t id;
    bool found;
};

// True asks for the next record and false ends the walk; the outcome is in match->found, not in
// the return value.
bool VisitSourceRecord(const LAudInfoSource& record, void* context)
{
    auto* match = static_cast<SourceMatch*>(context);
    // The plain comparisons come before the checks of the cache set and the source file, so those
    // run only for a record that already matches.
    if (record.path != match->path || static_cast<uint64_t>(record.modified) != match->modified ||
        record.size != match->size || record.zero != 0)
        return true;
    // A matching record over a broken set ends this file's check.
    if (!HasCompleteCacheSet(match->id))
        return false;
    if (SourceFileUnchanged(record)) {
        match->found = true;
        return false;
    }
    return true;
}

// The id's status bit, reloading the word from the side file when unset.
bool HasBit(uint16_t id, uint32_t bit)
{
    if (GetAnalysisStatus(id) & bit)
        return true;
    AddAnalysisStatusBits(id, ReadAnalysisStatusBits(id));
    return (GetAnalysisStatus(id) & bit) != 0;
}

// Wakes the analyzers that still have work on a reused cache.
void WakeForReusedCache(uint16_t id)
{
    if (!HasBit(id, kAnalysisType)) {
        WakeAnalyzers(kAnalysisEventAudioReady); // the class comes first; it wakes the rest
        return;
    }
    const uint32_t typeClass = ReadAudioTypeClass(id);
    bool needTypeKnown = false;
    // All three cases need the same event, so the first hit settles it. A voice class without the
    // beats bit falls through to the reverb test, because beats matter only for music and
    // percussion.
    if (!HasBit(id, kAnalysisBeats) && (typeClass == kAudioTypeMusic || typeClass == kAudioTypePercussion))
        needTypeKnown = true;
    else if (!HasBit(id, kAnalysisReverb) && typeClass == kAudioTypeVoice)
        needTypeKnown = true;
    else if (!HasBit(id, kAnalysisTranscript))
        needTypeKnown = true;
    for (uint32_t bit :
         {kAnalysisTrim, kAnalysisMiddleSilence, kAnalysisInverted, kAnalysisDCOffset, kAnalysisKey}) {
        if (!HasBit(id, bit)) {
            WakeAnalyzers(kAnalysisEventAudioReady);
            break;
        }
    }
    if (needTypeKnown)
        WakeAnalyzers(kAnalysisEventTypeKnown);
}

} // namespace

uint16_t FindCacheForSourceFile(const char* path, uint64_t modificationTime, uint64_t size)
{
    if (!path || !*path)
        return kNoCacheId;
    // The first id with a match wins; readdir gives no fixed order, so with several matches it may
    // be any of them.
    for (uint16_t id : SideFileIds()) {
        const std::string info = GetCacheFilePath(id, ".audinfo");
        SourceMatch match{path, modificationTime, size, id, false};
        ForEachAudInfoSourceRecord(info.c_str(), VisitSourceRecord, &match);
        if (!match.found)
            continue;
        StampCacheLastUse(id);
        WakeForReusedCache(id);
        return id;
    }
    return kNoCacheId;
}

bool StampCacheLastUseAt(uint16_t id, uint64_t seconds)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (!path[0])
        return false;
    uint8_t bytes[8];
    // Stored lowest byte first whatever the byte order of the machine: 258 becomes 2, 1 and six
    // zeros.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(seconds >> (8 * i));
    return SDFPutChunk(path.c_str(), kAudInfoLastUse, kSDFUInt64, bytes, sizeof bytes);
}

bool StampCacheLastUse(uint16_t id)
{
    return StampCacheLastUseAt(id, static_cast<uint64_t>(time(nullptr)));
}

void DeleteCacheFilesOlderThan(int64_t cutoff)
{
    for (uint16_t id : SideFileIds()) {
        const std::string info = GetCacheFilePath(id, ".audinfo");
        int64_t lastUse = 0;
        if (!ReadAudInfoLastUse(info.c_str(), &lastUse) || lastUse > cutoff)
            continue;
        // An old cache that is still in use stays; its age alone is not enough.
        if (GetCacheUseCount(id) == 0)
            DeleteCacheFiles(id);
    }
}

void CleanCacheFolder()
{
    RemoveIncompleteCacheSets();
    const std::string folder = GetCacheFolder();
    if (!folder[0])
        return;
    const int64_t limit = CacheAgeLimitForFolder(folder.c_str());
    // Both sentinels have to be handled before the subtraction below: -1 taken as an age would put
    // the cutoff one second in the future and make every dated cache too old.
    if (limit == kKeepAllCaches)
        return;
    if (limit == kDeleteAllUnusedCaches) {
        DeleteAllCacheFiles();
        return;
    }
    DeleteCacheFilesOlderThan(static_cast<int64_t>(time(nullptr)) - limit);
}
