#include "app/crash/crash_signal_handler.h"

#include "app/entry/process_entry.h"
#include "core/files/app_folders.h"
#include "core/settings/system_info.h"
#include "core/text/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kAltStackSize = 256 * 1024;

// Prepared at installation: the handler writes and reads nothing else. The
// report folder, the executable and the argument vector are whole strings in
// blocks allocated then (the handler cannot allocate, and a cut path names
// another file). The report path is the folder with room for a file name.
constexpr size_t kReportNameRoom = 96;
std::unique_ptr<char[]> gReportPath;
size_t gReportFolderLength = 0;
std::unique_ptr<char[]> gExecutable;
char gSystem[260];
std::unique_ptr<char[]> gArgStorage;
std::unique_ptr<char*[]> gArgv;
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

    if (!gReportPath)
        return;
    Text name;
    name.Add("/Klangor_");
    name.Number(unsigned(year), 4), name.Add("-"), name.Number(month, 2), name.Add("-"), name.Number(day, 2);
    name.Add("-"), name.Number(hour, 2), name.Number(minute, 2), name.Number(second, 2);
    name.Add("_"), name.Number(unsigned(getpid())), name.Add(".crash");
    if (name.n >= kReportNameRoom)
        return;
    memcpy(gReportPath.get() + gReportFolderLength, name.buffer, name.n + 1);
    int fd = open(gReportPath.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    Text head;
    head.Add("Process:         Klangor ["), head.Number(unsigned(getpid())), head.Add("]\n");
    head.Add("Path:            ");
    WriteAll(fd, head.buffer, head.n);
    // The path is written whole, apart from the bounded text.
    WriteAll(fd, gExecutable.get(), strlen(gExecutable.get()));
    head.n = 0;
    head.Add("\n");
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
        execve(gArgv[0], gArgv.get(), environ);
        _exit(127);
    }
    errno = savedErrno;
    // The handler was reset on entry; the signal raised again is delivered
    // on return and ends the process with its own status.
    raise(sig);
}

} // namespace

std::string GetCrashReportFolder()
{
    const char* state = getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        // Without a home folder no reports are kept.
        std::string home;
        if (!GetHomeFolder(home))
            return {};
        base = home + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string klangor = base + (base == "/" ? "" : "/") + "klangor";
    const std::string folder = klangor + "/CrashReports";
    mkdir(base.c_str(), 0700);
    mkdir(klangor.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    return folder;
}

namespace {

// This executable's whole path; empty when it cannot be read.
std::string ReadOwnExecutable()
{
    std::vector<char> buffer(1024);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0)
            return {};
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

bool InstallCrashReporter(const char* const* handlerArgv)
{
    // The blocks below are replaced while no handler of ours can run.
    ReleaseCrashReporter();
    const std::string folder = GetCrashReportFolder();
    gReportPath.reset();
    gReportFolderLength = folder.size();
    if (!folder.empty()) {
        gReportPath.reset(new char[folder.size() + kReportNameRoom]);
        memcpy(gReportPath.get(), folder.c_str(), folder.size() + 1);
    }
    const std::string self = ReadOwnExecutable();
    if (self.empty())
        return false;
    gExecutable.reset(new char[self.size() + 1]);
    memcpy(gExecutable.get(), self.c_str(), self.size() + 1);
    GetSystemDescription(gSystem);
    const char* fallback[] = {gExecutable.get(), "-crashhandler", nullptr};
    const char* const* args = handlerArgv ? handlerArgv : fallback;
    size_t count = 0, bytes = 0;
    for (; args[count]; ++count)
        bytes += strlen(args[count]) + 1;
    if (!count)
        return false;
    gArgStorage.reset(new char[bytes]);
    gArgv.reset(new char*[count + 1]);
    char* at = gArgStorage.get();
    for (size_t i = 0; i < count; ++i) {
        size_t n = strlen(args[i]) + 1;
        memcpy(at, args[i], n);
        gArgv[i] = at;
        at += n;
    }
    gArgv[count] = nullptr;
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
