#pragma once

// Process-wide state that exists before main's own work and is torn down at
// exit: the exit handlers (run in the reverse order of their registration),
// the component notices, the list of temporary files deleted at exit, the run
// marker (deleted only by the process that made it), the loaded plug-in
// libraries and the crash reporter.

#include <cstdint>

// Builds everything, in the fixed order of the initialisers, and arranges
// for the exit handlers to run at exit. Once per process, before main's jobs.
// The crash-handler process reports no crashes of its own (no loop).
void InitialiseProcessState(bool crashReports);

// Exit handlers run last registered first, each once.
void RegisterExitHandler(void (*handler)(void*), void* data);
void RunExitHandlers();

// The about box's notices: newest first; the text is not copied.
void AddComponentNotice(const char* text);
struct ComponentNotice
{
    ComponentNotice* next;
    const char* text;
    uint32_t reserved;
};
const ComponentNotice* FirstComponentNotice();

// Temporary files that the exit handler deletes (speech output, ...).
void AddTemporaryFileToDelete(const char* path);
void DeleteListedTemporaryFiles();

// The run marker of this run (the run-lock file in the caches folder). True
// when a previous run left it behind. Only the creating process deletes it:
// children, forked or started, never do.
bool CreateRunMarker();
void RemoveRunMarkerIfCreator();

// Plug-in libraries opened with dlopen; each is closed at exit.
void AddLoadedPluginLibrary(const char* path, void* handle);
void CloseLoadedPluginLibraries();

extern bool gCpuHasSSE;
extern bool gCpuHasSSE2;
