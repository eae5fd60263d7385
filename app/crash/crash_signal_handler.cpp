#include "app/crash/crash_signal_handler.h"

#include "app/entry/process_entry.h"
#include "core/files/app_folders.h"
#include "core/settings/system_info.h"
#include "core/text/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxArgs = 16;

// Prepared at installation: the handler writes and reads nothing else.
char gReportFolder[260];
char gExecutable[1024];
char gSystem[260];
char gArgStorage[kMaxArgs][1024];
char* gArgv[kMaxArgs + 1];
long gUtcOffset = 0;
volatile sig_atomic_t gInHandler = 0;
bool gInstalled = false;

// A bounded text builder that only copies bytes.
struct Text
{
    char buffer[2048];
    size_t n = 0;
    void Add(const char* s)
    {
        while (*s && n < sizeof buffer - 1)
            buffer[n++] = *s++;
        buffer[n] = 0;
    }
    void Number(unsigned long long v, int width = 0, int base = 10)
    {
        char digits[32];
        int k = 0;
        do {
            digits[k++] = "0123456789abcdef"[v % unsigned(base)];
            v /= unsigned(base);
        } while (v && k < 31);
        while (k < width && k < 31)
            digits[k++] = '0';
        while (k && n < sizeof buffer - 1)
            buffer[n++] = digits[--k];
        buffer[n] = 0;
    }
};

void WriteAll(int fd, const char* s, size_t n)
{
    while (n) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

// Civil date from days since 1970 (proleptic Gregorian), no library call.
void CivilFromDays(long long z, int* y, unsigned* m, unsigned* d)
{
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = unsigned(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = (long long)yoe + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(year + (*m <= 2));
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    }
    return "signal";
}

void WriteReport(int sig, siginfo_t* info)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long local = (long long)now.tv_sec + gUtcOffset;
    long long days = local / 86400, rest = local % 86400;
    if (rest < 0)
        rest += 86400, --days;
    int year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    unsigned hour = unsigned(rest / 3600), minute = unsigned(rest / 60 % 60), second = unsigned(rest % 60);

    if (!gReportFolder[0])
        return;
    Text path;
    path.Add(gReportFolder);
    path.Add("/Klangor_");
    path.Number(unsigned(year), 4), path.Add("-"), path.Number(month, 2), path.Add("-"), path.Number(day, 2);
    path.Add("-"), path.Number(hour, 2), path.Number(minute, 2), path.Number(second, 2);
    path.Add("_"), path.Number(unsigned(getpid())), path.Add(".crash");
    int fd = open(path.buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    Text head;
    head.Add("Process:         Klangor ["), head.Number(unsigned(getpid())), head.Add("]\n");
    head.Add("Path:            "), head.Add(gExecutable), head.Add("\n");
    head.Add("Identifier:      com.orvosoftware.klangor\n");
    head.Add("Version:         "), head.Add(kProgramVersionText), head.Add("\n");
    head.Add("Date/Time:       ");
    head.Number(unsigned(year), 4), head.Add("-"), head.Number(month, 2), head.Add("-"), head.Number(day, 2);
    head.Add(" "), head.Number(hour, 2), head.Add(":"), head.Number(minute, 2), head.Add(":");
    head.Number(second, 2), head.Add("\n");
    head.Add("OS Version:      "), head.Add(gSystem), head.Add("\n");
    head.Add("Crashed Thread:  "), head.Number(CurrentThreadId()), head.Add(" ");
    head.Add(LookupThreadShortName(CurrentThreadId())), head.Add("\n");
    head.Add("Exception:       "), head.Add(SignalName(sig)), head.Add(" (code ");
    head.Number(unsigned(info ? info->si_code : 0)), head.Add(") at 0x");
    head.Number((unsigned long long)(uintptr_t)(info ? info->si_addr : nullptr), 0, 16);
    head.Add("\n\nBacktrace:\n");
    WriteAll(fd, head.buffer, head.n);
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    fsync(fd);
    close(fd);
}

void OnCrash(int sig, siginfo_t* info, void*)
{
    // A fault inside the handler ends the process the default way.
    if (gInHandler) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    gInHandler = 1;
    int savedErrno = errno;
    WriteReport(sig, info);
    pid_t pid = _Fork();
    if (pid == 0) {
        execve(gArgv[0], gArgv, environ);
        _exit(127);
    }
    errno = savedErrno;
    // The handler was reset on entry; the signal raised again is delivered
    // on return and ends the process with its own status.
    raise(sig);
}

} // namespace

void GetCrashReportFolder(char out[260])
{
    const char* state = getenv("XDG_STATE_HOME");
    char base[260];
    if (state && state[0] == '/') {
        strncpy(base, state, sizeof base - 1);
        base[sizeof base - 1] = 0;
    } else {
        // Without a home folder no reports are kept.
        char home[260];
        if (!GetHomeFolder(home)) {
            out[0] = 0;
            return;
        }
        JoinPath(base, home, ".local/state", nullptr);
    }
    char klangor[260];
    JoinPath(klangor, base, "klangor", nullptr);
    JoinPath(out, klangor, "CrashReports", nullptr);
    mkdir(base, 0700);
    mkdir(klangor, 0700);
    mkdir(out, 0700);
}

bool InstallCrashReporter(const char* const* handlerArgv)
{
    GetCrashReportFolder(gReportFolder);
    ssize_t n = readlink("/proc/self/exe", gExecutable, sizeof gExecutable - 1);
    if (n <= 0)
        return false;
    gExecutable[n] = 0;
    GetSystemDescription(gSystem);
    const char* fallback[] = {gExecutable, "-crashhandler", nullptr};
    const char* const* args = handlerArgv ? handlerArgv : fallback;
    int count = 0;
    for (; args[count] && count < kMaxArgs - 1; ++count) {
        strncpy(gArgStorage[count], args[count], sizeof gArgStorage[count] - 1);
        gArgStorage[count][sizeof gArgStorage[count] - 1] = 0;
        gArgv[count] = gArgStorage[count];
    }
    gArgv[count] = nullptr;
    if (!count)
        return false;
    time_t t = time(nullptr);
    tm local;
    localtime_r(&t, &local);
    gUtcOffset = local.tm_gmtoff;
    // Load the unwinder now: the first backtrace call may allocate.
    void* probe[2];
    backtrace(probe, 2);
    static void* altStack = malloc(kAltStackSize);
    if (altStack) {
        stack_t ss = {};
        ss.ss_sp = altStack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    struct sigaction sa = {};
    sa.sa_sigaction = OnCrash;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    for (int s : kCrashSignals)
        ok = sigaction(s, &sa, nullptr) == 0 && ok;
    gInstalled = ok;
    return ok;
}

void ReleaseCrashReporter()
{
    if (!gInstalled)
        return;
    for (int s : kCrashSignals)
        signal(s, SIG_DFL);
    gInstalled = false;
}
