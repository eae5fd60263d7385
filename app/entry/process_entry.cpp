#include "app/entry/process_entry.h"

#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/settings/unattended_run.h"
#include "core/threads/helper_process_channel.h"
#include "effects/plugins/host/vst_search.h"
#include "platform/system/process_start.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::recursive_mutex gThreadNameMutex;
ThreadNameEntry gThreadNames[kThreadNameTableSize];
int gThreadNameCount = 0;

void CopyShortName(char out[5], const char* name)
{
    size_t n = strnlen(name, 4);
    memcpy(out, name, n);
    out[n] = 0;
}

} // namespace

uint32_t CurrentThreadId()
{
    return uint32_t(gettid());
}

bool RegisterCurrentThreadName(const char* shortName)
{
    ThreadNameEntry* entry = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(gThreadNameMutex);
        if (gThreadNameCount < kThreadNameTableSize) {
            entry = &gThreadNames[gThreadNameCount++];
            __atomic_store_n(&entry->threadId, kThreadEntryFilling, __ATOMIC_RELEASE);
        }
    }
    if (!entry)
        return false;
    CopyShortName(entry->shortName, shortName);
    entry->description[0] = 0;
    // Readers match on the id without the lock, so it goes in last.
    __atomic_store_n(&entry->threadId, CurrentThreadId(), __ATOMIC_RELEASE);
    pthread_setname_np(pthread_self(), entry->shortName);
    return true;
}

void RenameCurrentThread(const char* name)
{
    uint32_t self = CurrentThreadId();
    int count = __atomic_load_n(&gThreadNameCount, __ATOMIC_ACQUIRE);
    for (int i = 0; i < count; ++i) {
        if (__atomic_load_n(&gThreadNames[i].threadId, __ATOMIC_ACQUIRE) == self) {
            CopyShortName(gThreadNames[i].shortName, name);
            pthread_setname_np(pthread_self(), gThreadNames[i].shortName);
            return;
        }
    }
}

const char* LookupThreadShortName(uint32_t threadId)
{
    int count = __atomic_load_n(&gThreadNameCount, __ATOMIC_ACQUIRE);
    for (int i = 0; i < count; ++i)
        if (__atomic_load_n(&gThreadNames[i].threadId, __ATOMIC_ACQUIRE) == threadId)
            return gThreadNames[i].shortName;
    return "Unnamed";
}

int ThreadNameCount()
{
    return __atomic_load_n(&gThreadNameCount, __ATOMIC_ACQUIRE);
}

void ResetThreadNameTableForTesting()
{
    std::lock_guard<std::recursive_mutex> lock(gThreadNameMutex);
    memset(gThreadNames, 0, sizeof gThreadNames);
    gThreadNameCount = 0;
}

int gProgramArgCount = 0;
char** gProgramArgs = nullptr;

void BuildProgramArgs(int argc, char** argv)
{
    free(gProgramArgs);
    gProgramArgs = static_cast<char**>(calloc(size_t(argc) + 1, sizeof(char*)));
    int n = 0;
    for (int i = 0; i < argc; ++i) {
        // The process serial number some launchers add is not ours to read.
        if (i == 1 && strncmp(argv[i], "-psn", 4) == 0)
            continue;
        gProgramArgs[n++] = argv[i];
    }
    gProgramArgs[n] = nullptr;
    gProgramArgCount = n;
}

void SetProcessLocale(uint8_t systemMajor)
{
    // The user's locale is the environment's (LC_ALL, LC_*, LANG).
    setlocale(LC_ALL, "");
    if (systemMajor >= 27)
        setlocale(LC_NUMERIC, "C");
}

void RaiseOpenFileLimit()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void UpdateInstalledVersionRecord()
{
    char version[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Software", "InstalledByVersion", "", version);
    if (version[0]) {
        if (strcmp(version, kProgramVersionText) != 0) {
            DeleteSetting("Software", "InstalledBy");
            DeleteSetting("Software", "InstalledByVersion");
        }
        return;
    }
    char by[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Software", "InstalledBy", "", by);
    if (by[0])
        WriteSettingString(kSettingsCurrentUser, "Software", "InstalledByVersion", kProgramVersionText);
}

bool gLaunchedByInstaller = false;
uint32_t gRelatedProgramsSelection = 0;
int (*gRelatedProgramsInstaller)(uint32_t selection) = nullptr;
int (*gCrashReportOffer)() = nullptr;

namespace {

uint32_t ParseHexPrefix(const char* text)
{
    uint32_t value = 0;
    for (; *text; ++text) {
        int digit;
        if (*text >= '0' && *text <= '9')
            digit = *text - '0';
        else if (*text >= 'a' && *text <= 'f')
            digit = *text - 'a' + 10;
        else if (*text >= 'A' && *text <= 'F')
            digit = *text - 'A' + 10;
        else
            break;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

int RunRunMode()
{
    RenameCurrentThread(gProgramArgs[2]);
    struct sigaction none;
    memset(&none, 0, sizeof none);
    for (int sig : {SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGBUS})
        sigaction(sig, &none, nullptr);
    RegisterVSTValidatorRunMode();
    if (!FindHelperRunMode(gProgramArgs[2]))
        return 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
    return RunHelperProcess(gProgramArgCount, gProgramArgs);
}

int RunLaunchAgentScript()
{
    const char* script = gProgramArgs[2];
    if (access(script, F_OK) != 0)
        return 0;
    // The script path goes to bash as one argument, never through a shell line.
    char* argv[] = {const_cast<char*>("/bin/bash"), const_cast<char*>(script), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/bash", nullptr, nullptr, argv, environ) != 0)
        return 0;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace

ProcessJob ChooseProcessJob()
{
    int count = gProgramArgCount;
    const char* first = count >= 2 ? gProgramArgs[1] : "";
    if (count >= 3) {
        if (strcmp(first, "-exe") == 0)
            return ProcessJob::kRunMode;
        if (strcmp(first, "-call_launchctl_script") == 0)
            return ProcessJob::kLaunchAgentScript;
        if (strcmp(first, "-elevated") == 0)
            return ProcessJob::kElevated;
    }
    if (count >= 2) {
        if (strcmp(first, "-installer") == 0)
            gLaunchedByInstaller = true;
        if (strncmp(first, "-installrelated", 15) == 0) {
            gRelatedProgramsSelection = count >= 3 ? ParseHexPrefix(gProgramArgs[2]) : 0;
            return ProcessJob::kInstallRelated;
        }
    }
    if (count == 2 && strcmp(first, "-crashhandler") == 0)
        return ProcessJob::kCrashHandler;
    return ProcessJob::kNormalStart;
}

int RunProcessJob(ProcessJob job)
{
    switch (job) {
    case ProcessJob::kRunMode:
        return RunRunMode();
    case ProcessJob::kLaunchAgentScript:
        return RunLaunchAgentScript();
    case ProcessJob::kElevated:
        return 1;
    case ProcessJob::kInstallRelated:
        if (gRelatedProgramsSelection == 0 || !gRelatedProgramsInstaller)
            return 0;
        gRelatedProgramsInstaller(gRelatedProgramsSelection);
        return 0;
    case ProcessJob::kCrashHandler:
        if (gCrashReportOffer)
            gCrashReportOffer();
        return 0;
    case ProcessJob::kNormalStart:
        break;
    }
    return 0;
}

ProcessJob PrepareProcess(int argc, char** argv)
{
    platform::SetUpProcessSignals();
    RegisterCurrentThreadName("MAIN");
    // The file-creation mask stays the user's: files holding secrets are
    // created with explicit private modes instead.
    BuildProgramArgs(argc, argv);
    // Asked for the usage or the version: answered before any display,
    // setting or file is touched.
    const std::string answer = InformationRequestAnswer(gProgramArgCount, gProgramArgs, kProgramVersionText);
    if (!answer.empty()) {
        fputs(answer.c_str(), stdout);
        fflush(stdout);
        _exit(0);
    }
    // Before any window or file: every question of the run reads it.
    MarkUnattendedRun(IsUnattendedCommandLine(gProgramArgCount, gProgramArgs));
    uint8_t major, minor, patch;
    GetSystemVersion(&major, &minor, &patch);
    SetProcessLocale(major);
    RaiseOpenFileLimit();
    UpdateInstalledVersionRecord();
    return ChooseProcessJob();
}
