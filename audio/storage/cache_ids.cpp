/*
 * Hands out cache ids and decides when the files behind an id may go. For the current folder one
 * table holds a use count and a present flag per id; an id is free when both are zero.
 * InitCacheFolder picks the folder at launch, the next search for a free id scans it to fill the
 * flags, and AllocateCacheFileId marks its pick in both arrays. The last release deletes the files
 * unless a source record still matches. Bulk clean-up goes by file name and, in a folder the user
 * chose, also by the header of the side file.
 */
#include "audio/storage/cache_ids.h"

#include "audio/storage/audinfo.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Both arrays span every value of uint16_t, so an id can index them without a range check, the two
// reserved ones included. The mutex is recursive because AllocateCacheFileId holds it while
// calling functions that lock it again.
struct CacheIdTable
{
    std::string folder;
    uint16_t useCount[65536] = {};
    uint8_t present[65536] = {};
    bool scanPending = true;
    // The folder is one the user chose: clean-up then touches only files that
    // are provably ours.
    bool userChosen = false;
    std::recursive_mutex mutex;
};

CacheIdTable& Table()
{
    // Never deleted, so a release that runs during static destruction still finds the table and
    // its mutex.
    static CacheIdTable* table = new CacheIdTable;
    return *table;
}

const char* const kExtensions[] = {".aud", ".grf", ".audinfo", ".orvomp3", ".fft"};

constexpr const char* kSettingsSection = "Settings";

// The application-support folder, whole however deep.
std::string DefaultWorkingFolder()
{
    std::string folder;
    GetAppSupportFolder(folder);
    return folder;
}

// Names of the entries of folder that match pattern.
std::vector<std::string> ListFolder(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        // With FNM_PERIOD a leading wildcard does not match a hidden name: "*.aud" passes over
        // ".old.aud".
        if (fnmatch(pattern, entry->d_name, FNM_PERIOD) == 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// True when name is exactly the canonical name of an ordinary id with one of
// our extensions, so that clean-up never takes a stranger's "notes.aud".
bool IsCanonicalCacheName(const char* name, uint16_t* id)
{
    // strtoul would accept leading blanks or a sign, so the first character has to be a digit.
    if (!name[0] || name[0] < '0' || name[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = strtoul(name, &end, 10);
    // The two ids above 65533 are reserved and name no files.
    if (errno != 0 || value > 65533)
        return false;
    char canonical[64];
    for (const char* ext : kExtensions) {
        // Printing the number back settles the rest: "12.aud" gives id 12, while "012.aud" differs
        // from the printed "12.aud" and is refused.
        FormatToBuffer(canonical, sizeof canonical, "%u%s", static_cast<unsigned>(value), ext);
        if (strcmp(canonical, name) == 0) {
            *id = static_cast<uint16_t>(value);
            return true;
        }
    }
    return false;
}

// In a user-chosen folder an id counts as ours only when its side file is one
// of our SDF files; elsewhere the folder is ours alone.
bool IsOwnCacheId(uint16_t id)
{
    if (!Table().userChosen)
        return true;
    const std::string path = GetCacheFilePath(id, ".audinfo");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t header[10];
    // A file of fewer than ten bytes does not count as ours.
    bool ours = read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
                memcmp(header, "lsdf", 4) == 0 && header[6] == 43 && header[7] == 0 && header[8] == 0 &&
                header[9] == 0;
    close(fd);
    return ours;
}

void UnlinkFile(const char* path)
{
    unlink(path);
}

} // namespace

std::string GetWorkingFolder()
{
    char use[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSettingsSection, "UseDefaultWorkingDir", "", use);
    const std::string def = DefaultWorkingFolder();
    // Only a stored "0" leads to the user's folder; an unset value arrives empty and means the
    // default.
    if (use[0] != '0')
        return def;
    LStringLongTemplate<char> stored;
    ReadSettingLongString(kSettingsCurrentUser, kSettingsSection, "WorkingFolder", def.c_str(), &stored);
    const std::string out = stored.Text();
    const bool readOnly = FileExists(out.c_str()) && access(out.c_str(), W_OK) != 0;
    // An existing folder must be writable. A missing one is created, but only its last level,
    // since mkdir makes no parents.
    if (!readOnly && !out.empty() && (access(out.c_str(), F_OK) == 0 || mkdir(out.c_str(), kCacheFolderMode) == 0))
        return out;
    // The fallback is stored, so later calls go straight to the default folder.
    SetUseDefaultWorkingDir(true);
    return def;
}

void SetUseDefaultWorkingDir(bool useDefault)
{
    WriteSettingString(kSettingsCurrentUser, kSettingsSection, "UseDefaultWorkingDir",
                       useDefault ? "1" : "0");
    if (useDefault)
        WriteSettingString(kSettingsCurrentUser, kSettingsSection, "WorkingFolder", DefaultWorkingFolder().c_str());
}

namespace {

// The unattended run's own cache folder; empty otherwise.
std::string gRunCacheFolder;

// The folders of unattended runs that were killed before their end:
// "run-<pid>-" and six characters, whose process is gone.
void RemoveDeadRunFolders(const std::string& working)
{
    for (const std::string& name : ListFolder(working, "run-*-??????")) {
        char* end = nullptr;
        errno = 0;
        // In "run-812-aB3xYz" the number starts after the four characters "run-": pid becomes 812
        // and end points at "-aB3xYz", seven characters. A name that parses otherwise is left
        // alone.
        const long pid = strtol(name.c_str() + 4, &end, 10);
        if (errno != 0 || pid <= 0 || end == name.c_str() + 4 || *end != '-' || strlen(end) != 7)
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; EPERM means it runs under another user, so its folder stays.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = working + "/" + name;
        struct stat st;
        // lstat does not follow links, so a symbolic link with a fitting name is not taken for a
        // run folder.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            DeleteDirectoryTree(path.c_str());
    }
}

} // namespace

void InitCacheFolder()
{
    CacheIdTable& t = Table();
    const std::string working = GetWorkingFolder();
    std::string folder = working;
    if (IsUnattendedRun() && gRunCacheFolder.empty()) {
        // mkdtemp needs an existing parent, so the working folder is made first. It fills in the
        // six X in place; if it fails, gRunCacheFolder stays empty and the working folder itself
        // serves as cache folder.
        mkdir(working.c_str(), kCacheFolderMode);
        std::string pattern = working + "/run-" + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            gRunCacheFolder = pattern;
    }
    if (!gRunCacheFolder.empty())
        folder = gRunCacheFolder;
    else if (!IsUnattendedRun())
        RemoveDeadRunFolders(working);
    SetCacheFolder(folder.c_str());
    const std::string def = DefaultWorkingFolder();
    const bool chosen = working != def;
    // Our own folder is made private even when an older version left it
    // open; a folder the user chose keeps the modes the user gave it.
    if (!chosen)
        chmod(def.c_str(), kCacheFolderMode);
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    // Has to follow SetCacheFolder, which resets userChosen when the folder changes. The
    // comparison was made on the working folder, so a run folder inside a chosen folder counts as
    // chosen too.
    t.userChosen = chosen;
}

void RemoveRunCacheFolder()
{
    if (gRunCacheFolder.empty())
        return;
    CacheIdTable& t = Table();
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        // The table forgets the folder before it is deleted: with an empty name GetCacheFilePath
        // gives no paths and late releases return at once. If another folder has been set since,
        // its counts are left alone.
        if (t.folder == gRunCacheFolder) {
            t.folder.clear();
            memset(t.useCount, 0, sizeof t.useCount);
            memset(t.present, 0, sizeof t.present);
            t.scanPending = true;
        }
    }
    DeleteDirectoryTree(gRunCacheFolder.c_str());
    gRunCacheFolder.clear();
}

void SetCacheFolder(const char* folder)
{
    CacheIdTable& t = Table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    // Setting the same folder again must not clear the counts that open streams hold.
    if (t.folder == folder)
        return;
    t.folder = folder;
    mkdir(t.folder.c_str(), kCacheFolderMode);
    memset(t.useCount, 0, sizeof t.useCount);
    memset(t.present, 0, sizeof t.present);
    t.scanPending = true;
    t.userChosen = false;
}

std::string GetCacheFolder()
{
    CacheIdTable& t = Table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    return t.folder;
}

std::string GetCacheFilePath(uint16_t id, const char* extension)
{
    if (id == kSilenceCacheId)
        return {};
    const std::string folder = GetCacheFolder();
    // Without a cache folder a bare name would land in the current folder
    // (an analyzer finishing after the folder was cleared wrote "0.audinfo"
    // there): no path, so every opener refuses.
    if (folder.empty())
        return {};
    return JoinPath(folder.c_str(), (std::to_string(id) + extension).c_str(), nullptr);
}

void AddCacheFileRef(uint16_t id)
{
    if (id >= kNoCacheId)
        return;
    CacheIdTable& t = Table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    // At the ceiling the true number of users is no longer known. Counting stops there and a
    // release does not lower it, so releases no longer delete that id's files.
    if (t.useCount[id] < kCacheUseCeiling)
        ++t.useCount[id];
}

void ReleaseCacheFileRef(uint16_t id)
{
    CacheIdTable& t = Table();
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        if (id == kNoCacheId || !t.folder[0])
            return;
        // With two or more users one is taken off; a count of 1, or already 0, goes on as the last
        // release.
        if (t.useCount[id] >= 2) {
            if (t.useCount[id] != kCacheUseCeiling)
                --t.useCount[id];
            return;
        }
        t.useCount[id] = 0;
    }
    // The file work below runs after this function has given up its lock. The present flag is
    // still set for an id with files, so it is not handed out meanwhile.
    if (id == kSilenceCacheId)
        return;
    // Kept while some source record still matches its file, so reopening
    // that file finds the cache again.
    if (SourceRecordStillMatches(id))
        return;
    DeleteCacheFiles(id);
}

uint16_t GetCacheUseCount(uint16_t id)
{
    CacheIdTable& t = Table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    return t.useCount[id];
}

bool IsCacheIdPresent(uint16_t id)
{
    CacheIdTable& t = Table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    return t.present[id] != 0;
}

// The id found is not reserved: unless the caller holds the mutex, as AllocateCacheFileId does,
// another thread may get the same one.
uint16_t FindFreeCacheFileId()
{
    CacheIdTable& t = Table();
    bool scan;
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        scan = t.scanPending;
    }
    if (scan)
        ScanCacheFolder(nullptr);
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    for (uint32_t id = 0; id < kNoCacheId; ++id) {
        // Both tests are needed: an id in use may have no file yet, and files on disk may have no
        // user.
        if (t.useCount[id] == 0 && !t.present[id])
            return static_cast<uint16_t>(id);
    }
    return kNoCacheId;
}

uint16_t AllocateCacheFileId()
{
    CacheIdTable& t = Table();
    // Held from the search to the marking, so two threads cannot take the same id.
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    uint16_t id = FindFreeCacheFileId();
    if (id == kNoCacheId) {
        // Reached when each id from 0 to 65533 is in use or on disk. Clean-up is tried once, then
        // the search is repeated; the caller gets kNoCacheId if that frees nothing.
        RemoveIncompleteCacheSets();
        DeleteAllCacheFiles();
        id = FindFreeCacheFileId();
        if (id == kNoCacheId)
            return kNoCacheId;
    }
    t.useCount[id] = 1;
    t.present[id] = 1;
    return id;
}

// Does not look at the use count, which is the caller's concern. An id seldom needs all five
// files, so a missing one is no error.
void DeleteCacheFiles(uint16_t id)
{
    if (id >= kNoCacheId)
        return;
    for (const char* ext : kExtensions) {
        const std::string path = GetCacheFilePath(id, ext);
        if (!path.empty())
            UnlinkFile(path.c_str());
    }
    CacheIdTable& t = Table();
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        // Cleared after the unlinks, so the id does not become free while its old files are still
        // being removed.
        t.present[id] = 0;
    }
    SetAnalysisStatus(id, 0);
}

namespace {

// The ids of the folder whose side file is ours (only needed in a user-chosen
// folder; taken before any pass deletes side files).
std::vector<uint8_t> OwnedIds(const std::string& folder)
{
    std::vector<uint8_t> owned(65536, 0);
    for (const std::string& name : ListFolder(folder, "*.audinfo")) {
        uint16_t id;
        if (IsCanonicalCacheName(name.c_str(), &id) && IsOwnCacheId(id))
            owned[id] = 1;
    }
    return owned;
}

void DeleteUnusedMatching(const std::string& folder, const char* pattern, const std::vector<uint8_t>* owned)
{
    CacheIdTable& t = Table();
    for (const std::string& name : ListFolder(folder, pattern)) {
        uint16_t id;
        // The pattern only picks candidates: "*.aud" also matches "notes.aud", which is passed
        // over here.
        if (!IsCanonicalCacheName(name.c_str(), &id))
            continue;
        if (owned && !(*owned)[id])
            continue;
        const std::string whole = JoinPath(folder.c_str(), name.c_str(), nullptr);
        const char* path = whole.c_str();
        if (!FileExists(path))
            continue;
        {
            std::lock_guard<std::recursive_mutex> lock(t.mutex);
            if (t.useCount[id] != 0)
                continue;
        }
        UnlinkFile(path);
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        t.present[id] = 0;
    }
}

} // namespace

void DeleteAllCacheFiles()
{
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<uint8_t> owned;
    if (Table().userChosen)
        owned = OwnedIds(folder);
    // The "*.audinfo" pass deletes the very files that prove ownership, so the two passes after it
    // depend on the list taken before the loop.
    for (const char* pattern : {"*.aud", "*.grf", "*.audinfo", "*.fft", "*.orvomp3"})
        DeleteUnusedMatching(folder, pattern, Table().userChosen ? &owned : nullptr);
}

void DeleteUnusedCacheFiles(const char* pattern)
{
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<uint8_t> owned;
    if (Table().userChosen)
        owned = OwnedIds(folder);
    DeleteUnusedMatching(folder, pattern, Table().userChosen ? &owned : nullptr);
}

void RemoveIncompleteCacheSets()
{
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    for (const std::string& name : ListFolder(folder, "*.audinfo")) {
        uint16_t id;
        if (!IsCanonicalCacheName(name.c_str(), &id))
            continue;
        if (!HasCompleteCacheSet(id) && IsOwnCacheId(id))
            DeleteCacheFiles(id);
    }
}

bool HasCompleteCacheSet(uint16_t id)
{
    if (id >= kNoCacheId)
        return false;
    // ".fft" and ".orvomp3" are not required for a set to be complete.
    for (const char* ext : {".aud", ".audinfo", ".grf"}) {
        const std::string path = GetCacheFilePath(id, ext);
        if (!FileExists(path.c_str()))
            return false;
    }
    return true;
}

uint16_t CacheIdFromFileName(const char* name)
{
    char title[260];
    GetFileTitle(title, name);
    long value = strtol(title, nullptr, 10);
    // The unsigned cast lets one comparison catch negative numbers as well: -1 becomes 4294967295
    // and gives kNoCacheId, as 70000 does.
    if (static_cast<uint32_t>(value) >= 65536u)
        return kNoCacheId;
    return static_cast<uint16_t>(value);
}

void ScanCacheFolder(LTaskContext* task)
{
    CacheIdTable& t = Table();
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        // An id in use whose file is not written yet loses its flag here but stays taken through
        // its use count.
        memset(t.present, 0, sizeof t.present);
        folder = t.folder;
    }
    for (const std::string& name : ListFolder(folder, "*.aud")) {
        if (task && task->IsCancelled())
            return;
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        // This reading is looser than IsCanonicalCacheName: "012.aud" marks id 12 and "notes.aud"
        // marks id 0, which keeps those ids from being allocated.
        uint16_t id = CacheIdFromFileName(name.c_str());
        t.present[id] = 1;
        LoadAnalysisStatus(id);
    }
    // The writers create their files with truncation: an id whose other
    // files are on disk without a ".aud" is not free either.
    for (const char* pattern : {"*.grf", "*.audinfo", "*.orvomp3", "*.fft"}) {
        for (const std::string& name : ListFolder(folder, pattern)) {
            if (task && task->IsCancelled())
                return;
            uint16_t id;
            if (!IsCanonicalCacheName(name.c_str(), &id))
                continue;
            std::lock_guard<std::recursive_mutex> lock(t.mutex);
            t.present[id] = 1;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    // A cancelled scan has returned before this point, so a pending rescan stays pending.
    t.scanPending = false;
}
