#include "app/startup/process_state.h"

#include "app/crash/crash_signal_handler.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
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

pid_t gRunMarkerCreator = -1;

std::mutex gPluginMutex;
struct LoadedPluginLibrary
{
    LoadedPluginLibrary* next;
    char path[260];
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

const ComponentNotice* FirstComponentNotice()
{
    std::lock_guard<std::mutex> lock(gNoticeMutex);
    return gNotices;
}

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
        if (e->path && e->owner == getpid())
            unlink(e->path);
        free(e->path);
        delete e;
    }
}

bool CreateRunMarker()
{
    gRunMarkerCreator = getpid();
    return CreateRunLockFile();
}

void RemoveRunMarkerIfCreator()
{
    // A forked child inherits the descriptor; the marker stays the creator's.
    if (gRunMarkerCreator == getpid())
        RemoveRunLockFile();
}

void AddLoadedPluginLibrary(const char* path, void* handle)
{
    std::lock_guard<std::mutex> lock(gPluginMutex);
    auto* node = new LoadedPluginLibrary{gPlugins, {}, handle, 1};
    strncpy(node->path, path, sizeof node->path - 1);
    gPlugins = node;
}

void CloseLoadedPluginLibraries()
{
    std::lock_guard<std::mutex> lock(gPluginMutex);
    while (LoadedPluginLibrary* n = gPlugins) {
        gPlugins = n->next;
        if (n->handle)
            dlclose(n->handle);
        delete n;
    }
}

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
    char logs[260];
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
    // Initialiser 7: the loaded plug-in libraries.
    RegisterExitHandler(PluginsExit, nullptr);
    atexit(AtExit);
}
