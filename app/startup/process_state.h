#pragma once

// Process-wide state that exists before main's own work and is torn down at
// exit: the exit handlers (run in the reverse order of their registration),
// the component notices, the list of temporary files deleted at exit, the run
// marker (deleted only by the process that made it), the loaded plug-in
// libraries and the crash reporter.

#include <cstdint>
#include <string>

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

// Temporary files that the exit handler deletes (speech output, ...); a
// listed folder is deleted with everything in it.
void AddTemporaryFileToDelete(const char* path);
void DeleteListedTemporaryFiles();

// The run marker: "_klangor_rl_<login name>" in the caches folder, created
// exclusively at launch and held open (locked) for the whole run, so a file
// found at the next launch tells that this run did not end cleanly. Only the
// creating process deletes it: children, forked or started, never do.
struct RunMarkerRecord
{
    int64_t seconds;      // time() at launch
    int64_t milliseconds; // low 32 bits of the launch time in ms, zero-extended
};
static_assert(sizeof(RunMarkerRecord) == 16);

enum class RunMarkerOutcome
{
    kCreated,     // no marker was there: this run's marker now exists
    kLeftBehind,  // a previous run's marker was read (into *previous) and deleted
    kUnavailable, // neither: it could not be made, or another process holds it
};

void GetRunMarkerPath(std::string& out);
// The record of a launch at the given time.
RunMarkerRecord MakeRunMarkerRecord(int64_t seconds, int64_t microseconds);
// Tries to create the marker with record; when a previous run's marker is in
// the way, reads and deletes it instead and creates none (the next launch
// does). A marker shorter than a record counts as unreadable.
RunMarkerOutcome CreateRunMarker(const RunMarkerRecord& record, RunMarkerRecord* previous);
// True when a left-behind record fits the launch in `now` (its milliseconds
// agree with its seconds within two seconds): a marker of ours, not noise.
bool IsPlausibleRunMarker(const RunMarkerRecord& previous, const RunMarkerRecord& now);
void RemoveRunMarkerIfCreator();
// True when a marker is there and another running instance holds it (its lock).
bool IsRunMarkerHeld();

// Plug-in libraries opened with dlopen; each is closed at exit.
void AddLoadedPluginLibrary(const char* path, void* handle);
void CloseLoadedPluginLibraries();

extern bool gCpuHasSSE;
extern bool gCpuHasSSE2;
