/*
 * Holds state that lasts as long as the process and takes it down at exit. InitialiseProcessState
 * registers the exit handlers; atexit reaches them through AtExit and RunExitHandlers, which takes
 * them from the back of a vector. Notices, temporary files and plug-in libraries sit in linked
 * lists that grow and are emptied at the head, each list under its own mutex. The run marker is a
 * file kept open under an exclusive lock, which tells a run still going on from one that ended
 * without removing its marker.
 */
#include "app/startup/process_state.h"

#include "app/crash/crash_signal_handler.h"
#include "app/components/components_folder.h"
#include "app/startup/open_stages.h"
#include "app/startup/save_writers.h"
#include "app/startup/startup_seams.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/folders.h"
#include "core/text/formatter.h"
#include "image/codecs/webp_converter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool gCpuHasSSE = false;
bool gCpuHasSSE2 = false;

namespace {

struct ExitHandler
{
    void (*handler)(void*);
    void* data;
};

// Allocated once and never freed, like the handler list below, so both can still be used late in
// the exit, whatever the order in which static objects are destroyed.
std::recursive_mutex& ExitMutex()
{
    static auto* m = new std::recursive_mutex;
    return *m;
}
std::vector<ExitHandler>& ExitHandlers()
{
    static auto* v = new std::vector<ExitHandler>;
    return *v;
}

std::mutex gNoticeMutex;
ComponentNotice* gNotices = nullptr;

std::mutex gTempMutex;
struct TempFileEntry
{
    TempFileEntry* next;
    char* path;
    pid_t owner; // a forked child that exits leaves its parent's files alone
};
TempFileEntry* gTempFiles = nullptr;

std::mutex gRunMarkerMutex;
pid_t gRunMarkerCreator = -1;
int gRunMarkerFd = -1;
std::string gRunMarkerPath;

// Gives the number of bytes read, never -1: an error or the end of the file just makes it smaller
// than size, so callers must compare the two.
ssize_t ReadAll(int fd, void* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

std::mutex gPluginMutex;
struct LoadedPluginLibrary
{
    LoadedPluginLibrary* next;
    std::string path;
    void* handle;
    int32_t useCount;
};
LoadedPluginLibrary* gPlugins = nullptr;

// The notices of the libraries the program may load at run time.
const char* const kNotices[] = {
    "Stock sound library: the sounds may be used in your own productions, not redistributed as a library.",
    "Codec library set: FFmpeg, licensed under the GNU Lesser General Public License version 2.1 or later.",
    "AAC decoder component: FAAD2, Freeware Advanced Audio Decoder, licensed under the GNU General Public "
    "License.",
    "AC-3 decoder component: liba52 (a52dec), licensed under the GNU General Public License.",
    "AAC encoder component: FAAC, Freeware Advanced Audio Coder, licensed under the GNU Lesser General "
    "Public "
    "License.",
    "AMR encoder component: the 3GPP AMR narrow-band speech codec (4.75 to 12.2 kbit/s).",
    "MP3 encoder component: LAME, licensed under the GNU Lesser General Public License.",
};

void RunMarkerExit(void*)
{
    RemoveRunMarkerIfCreator();
}
void TempFilesExit(void*)
{
    DeleteListedTemporaryFiles();
}
void PluginsExit(void*)
{
    CloseLoadedPluginLibraries();
}
void NoticesExit(void*)
{
    std::lock_guard<std::mutex> lock(gNoticeMutex);
    while (ComponentNotice* n = gNotices) {
        gNotices = n->next;
        delete n;
    }
}
void CrashReporterExit(void*)
{
    ReleaseCrashReporter();
}

void AtExit()
{
    RunExitHandlers();
}

} // namespace

void RegisterExitHandler(void (*handler)(void*), void* data)
{
    std::lock_guard<std::recursive_mutex> lock(ExitMutex());
    ExitHandlers().push_back({handler, data});
}

// The handler is taken off the list and the lock released before it is called. It may therefore
// register another one, which runs next, and a nested call can't run the same entry twice.
void RunExitHandlers()
{
    for (;;) {
        ExitHandler h;
        {
            std::lock_guard<std::recursive_mutex> lock(ExitMutex());
            if (ExitHandlers().empty())
                return;
            h = ExitHandlers().back();
            ExitHandlers().pop_back();
        }
        h.handler(h.data);
    }
}

void AddComponentNotice(const char* text)
{
    std::lock_guard<std::mutex> lock(gNoticeMutex);
    gNotices = new ComponentNotice{gNotices, text, 0};
}

// The lock covers only reading the head. The list can be walked without it because new notices go
// in front and leave the older nodes unchanged, but NoticesExit deletes them, so the pointer is no
// use after that.
const ComponentNotice* FirstComponentNotice()
{
    std::lock_guard<std::mutex> lock(gNoticeMutex);
    return gNotices;
}

// Keeps its own copy of the path, which must not be null. The process id noted here decides who
// deletes the file later.
void AddTemporaryFileToDelete(const char* path)
{
    std::lock_guard<std::mutex> lock(gTempMutex);
    gTempFiles = new TempFileEntry{gTempFiles, strdup(path), getpid()};
}

void DeleteListedTemporaryFiles()
{
    std::lock_guard<std::mutex> lock(gTempMutex);
    while (TempFileEntry* e = gTempFiles) {
        gTempFiles = e->next;
        // A forked child has a copy of this list: it frees the nodes but skips the files, which
        // its parent may still need.
        if (e->path && e->owner == getpid()) {
            // A listed folder goes with what is in it (Send File's, for the mail program).
            struct stat st;
            // lstat does not follow links, so a symbolic link to a folder is itself unlinked and
            // the folder's contents stay.
            if (lstat(e->path, &st) == 0 && S_ISDIR(st.st_mode))
                DeleteDirectoryTree(e->path);
            else
                unlink(e->path);
        }
        free(e->path);
        delete e;
    }
}

// An unset or empty LOGNAME gives way to USER. With USER "guest" the file name is
// "_klangor_rl_guest"; with neither set it ends at the underscore.
void GetRunMarkerPath(std::string& out)
{
    const char* login = getenv("LOGNAME");
    if (!login || !login[0])
        login = getenv("USER");
    GetCachesFolder(out);
    out += "/_klangor_rl_";
    out += login ? login : "";
}

RunMarkerRecord MakeRunMarkerRecord(int64_t seconds, int64_t microseconds)
{
    // For 5000000 s and 250000 us this is 5000000250 ms; less 2^32 (4294967296), the record holds
    // 705032954.
    uint64_t ms = uint64_t(seconds) * 1000u + uint64_t(microseconds / 1000);
    return {seconds, int64_t(ms & 0xFFFFFFFFu)};
}

// Writes *previous only for kLeftBehind, and then it must not be null.
RunMarkerOutcome CreateRunMarker(const RunMarkerRecord& record, RunMarkerRecord* previous)
{
    std::lock_guard<std::mutex> lock(gRunMarkerMutex);
    if (gRunMarkerFd >= 0) {
        close(gRunMarkerFd);
        gRunMarkerFd = -1;
    }
    GetRunMarkerPath(gRunMarkerPath);
    // O_EXCL makes the open fail with EEXIST if the file is there, so of two launches at once only
    // one creates it. O_CLOEXEC keeps started programs from inheriting the descriptor, and with it
    // a lock that would outlive this run.
    int fd = open(gRunMarkerPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd >= 0) {
        // The lock tells a running instance's marker from a left-over one.
        flock(fd, LOCK_EX | LOCK_NB);
        // Stays open on purpose: closing the descriptor would drop the lock.
        gRunMarkerFd = fd;
        gRunMarkerCreator = getpid();
        WriteFully(fd, &record, sizeof record);
        return RunMarkerOutcome::kCreated;
    }
    if (errno != EEXIST)
        return RunMarkerOutcome::kUnavailable;
    fd = open(gRunMarkerPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return RunMarkerOutcome::kUnavailable;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // Another instance holds it: its run is still going on.
        close(fd);
        return RunMarkerOutcome::kUnavailable;
    }
    RunMarkerRecord read{};
    ssize_t n = ReadAll(fd, &read, sizeof read);
    close(fd);
    // Deleted before the length is checked, so a marker cut short doesn't block the next launch
    // either.
    unlink(gRunMarkerPath.c_str());
    if (n != ssize_t(sizeof read))
        return RunMarkerOutcome::kUnavailable;
    *previous = read;
    return RunMarkerOutcome::kLeftBehind;
}

// Tests the lock by asking for a shared one, which is refused while a run holds its exclusive
// lock. Our own marker is ruled out first, since flock treats two opens of a file as rivals even
// within one process. In a forked child the parent's marker counts as held.
bool IsRunMarkerHeld()
{
    {
        std::lock_guard<std::mutex> lock(gRunMarkerMutex);
        if (gRunMarkerFd >= 0 && gRunMarkerCreator == getpid())
            return false; // our own
    }
    std::string path;
    GetRunMarkerPath(path);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return held;
}

bool IsPlausibleRunMarker(const RunMarkerRecord& previous, const RunMarkerRecord& now)
{
    // Computed in unsigned arithmetic: the record comes from a file.
    int64_t expected = int64_t((uint64_t(now.seconds) - uint64_t(previous.seconds)) * 1000u +
                               uint64_t(previous.milliseconds));
    // Take a previous record of 5000000 s and 705032954 ms, and a launch 10 s later with 705042954
    // ms: expected is 10000 + 705032954, so delta is 0 and the record fits. An all-zero record
    // gives an expected value of 5000010000, far outside the limits. A difference of exactly 2000
    // is refused.
    int64_t delta = int64_t(uint64_t(now.milliseconds) - uint64_t(expected));
    return delta > -2000 && delta < 2000;
}

void RemoveRunMarkerIfCreator()
{
    std::lock_guard<std::mutex> lock(gRunMarkerMutex);
    // A forked child inherits the descriptor; the marker stays the creator's.
    if (gRunMarkerCreator != getpid() || gRunMarkerFd < 0)
        return;
    // Unlinked while the lock is still held; the other way round, a launch in between could take
    // the marker for a left-behind one.
    unlink(gRunMarkerPath.c_str());
    close(gRunMarkerFd);
    gRunMarkerFd = -1;
}

// The same library added twice gets two nodes and is closed twice, which matches the count that
// dlopen keeps.
void AddLoadedPluginLibrary(const char* path, void* handle)
{
    std::lock_guard<std::mutex> lock(gPluginMutex);
    auto* node = new LoadedPluginLibrary{gPlugins, path ? path : "", handle, 1};
    gPlugins = node;
}

void CloseLoadedPluginLibraries()
{
    std::lock_guard<std::mutex> lock(gPluginMutex);
    while (LoadedPluginLibrary* n = gPlugins) {
        gPlugins = n->next;
        // Runs under gPluginMutex, so a library's clean-up code must not call back into these two
        // functions: the mutex is not recursive.
        if (n->handle)
            dlclose(n->handle);
        delete n;
    }
}

// The flag is a plain bool, so the first call must not race with another. Of the handlers
// registered here, the plug-ins' runs first, then temporary files, notices, the crash reporter and
// last the run marker. If an earlier one crashes, the marker stays and the next launch can tell.
void InitialiseProcessState(bool crashReports)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Initialiser 2: run marker, crash reporting, the logs folder, processor features.
    RegisterExitHandler(RunMarkerExit, nullptr);
    if (crashReports && InstallCrashReporter(nullptr))
        RegisterExitHandler(CrashReporterExit, nullptr);
    std::string logs;
    GetAppSupportSubfolder("Logs", logs);
    __builtin_cpu_init();
    gCpuHasSSE = __builtin_cpu_supports("sse");
    gCpuHasSSE2 = __builtin_cpu_supports("sse2");
    // Initialisers 3, 5 and 6: notices in the order of their calls; the temporary-files list.
    AddComponentNotice(kNotices[0]);
    for (int i = 1; i <= 3; ++i)
        AddComponentNotice(kNotices[i]);
    RegisterExitHandler(NoticesExit, nullptr);
    RegisterExitHandler(TempFilesExit, nullptr);
    for (int i = 4; i <= 6; ++i)
        AddComponentNotice(kNotices[i]);
    // The open dispatch's stages that live outside its own folder.
    InstallOpenStages();
    InstallVideoExportSeams();
    InstallPictureRecognizer();
    InstallTagReaders();
    SetWebpConverterFinder([](LTaskContext*, std::string& out) { return FindComponent(kComponentWebpConverter, out); });
    InstallSaveWriterFactories();
    InstallSaveFormatPages();
    // Initialiser 7: the loaded plug-in libraries.
    RegisterExitHandler(PluginsExit, nullptr);
    // Registered after this file's static objects were built, so the handlers run before
    // gRunMarkerPath is destroyed.
    atexit(AtExit);
}
