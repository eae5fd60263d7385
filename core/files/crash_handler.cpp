#include "core/files/crash_handler.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kAltStackSize = 65536;

char handlerPath[4096];
char* handlerArgv[] = {handlerPath, const_cast<char*>("-crashhandler"), nullptr};

void OnCrash(int sig)
{
    // Only async-signal-safe calls here: fork and execv.
    pid_t pid = fork();
    if (pid == 0) {
        execv(handlerPath, handlerArgv);
        _exit(127);
    }
    // The handler was reset on entry: the signal, raised again, is delivered
    // on return and ends the process the default way (a faulting instruction
    // would fault again anyway).
    raise(sig);
}

} // namespace

bool InstallCrashHandler(const char* handlerExecutable)
{
    if (handlerExecutable) {
        size_t n = strnlen(handlerExecutable, sizeof handlerPath - 1);
        memcpy(handlerPath, handlerExecutable, n);
        handlerPath[n] = 0;
    } else {
        ssize_t n = readlink("/proc/self/exe", handlerPath, sizeof handlerPath - 1);
        if (n <= 0)
            return false;
        handlerPath[n] = 0;
    }
    // A stack overflow must still reach the handler.
    static void* altStack = malloc(kAltStackSize);
    if (altStack) {
        stack_t ss = {};
        ss.ss_sp = altStack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    struct sigaction sa = {};
    sa.sa_handler = OnCrash;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    for (int s : kCrashSignals)
        ok = sigaction(s, &sa, nullptr) == 0 && ok;
    return ok;
}

void ReleaseCrashHandler()
{
    for (int s : kCrashSignals)
        signal(s, SIG_DFL);
}
