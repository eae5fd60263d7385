#pragma once

// What the klangor process does before its run loop: the thread name table,
// the argument list every later part reads, locale and limits, the installer's
// version record, and the choice among the child-process jobs the same
// executable serves ("-exe", "-call_launchctl_script", ...).

#include <cstdint>

// ---- Thread names -------------------------------------------------------

constexpr int kThreadNameTableSize = 64;
constexpr uint32_t kThreadEntryFilling = 0xFFFFFFFE;

struct ThreadNameEntry
{
    uint32_t threadId; // the kernel thread id; kThreadEntryFilling while being filled
    char description[32];
    char shortName[5];
};

// Appends an entry for the calling thread with at most four characters of
// shortName, and names the thread for the system (ps, debuggers) too. False
// when the table is full: the thread stays unnamed.
bool RegisterCurrentThreadName(const char* shortName);
// Gives the calling thread's entry the first four characters of name.
void RenameCurrentThread(const char* name);
// The short name of thread id, or "Unnamed". Safe without the lock: an entry's
// id is written last.
const char* LookupThreadShortName(uint32_t threadId);
uint32_t CurrentThreadId();
int ThreadNameCount();
// For tests: empties the table.
void ResetThreadNameTableForTesting();

// ---- Program arguments --------------------------------------------------

// argv with a first argument that begins with "-psn" dropped; null-terminated.
extern int gProgramArgCount;
extern char** gProgramArgs;
void BuildProgramArgs(int argc, char** argv);

// ---- Start-up steps -----------------------------------------------------

// The C locale from the user's environment; on a behaves-as major version of
// 27 or later numbers are formatted the "C" way.
void SetProcessLocale(uint8_t systemMajor);
// Soft RLIMIT_NOFILE = 4096, hard limit unchanged; failure ignored.
void RaiseOpenFileLimit();
constexpr const char* kProgramVersionText = "24.62";
// "InstalledBy" holds for exactly one program version (section "Software").
void UpdateInstalledVersionRecord();

// ---- Jobs ---------------------------------------------------------------

enum class ProcessJob
{
    kNormalStart,
    kRunMode,           // "-exe" name
    kLaunchAgentScript, // "-call_launchctl_script" file
    kElevated,
    kInstallRelated,
    kCrashHandler,
};

extern bool gLaunchedByInstaller;
extern uint32_t gRelatedProgramsSelection;

// Decides the job from gProgramArgs; sets gLaunchedByInstaller and
// gRelatedProgramsSelection on the way.
ProcessJob ChooseProcessJob();

// Runs a child-process job and returns the exit status (not for kNormalStart).
int RunProcessJob(ProcessJob job);

// Hooks of the jobs whose windows live in other folders; a missing hook makes
// the job end with 0 without a window.
extern int (*gRelatedProgramsInstaller)(uint32_t selection);
extern int (*gCrashReportOffer)();

// Every start-up step up to the job choice (the process-wide signal set-up
// first); returns the job.
ProcessJob PrepareProcess(int argc, char** argv);
