#include "core/files/shell_command.h"

#include "core/threads/signal_object.h"
#include "core/threads/task_context.h"
#include "platform/system/signal_stack.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

enum : int32_t
{
    kStateCreated = 1,
    kStateRan = 0,
    kStateFailed = 2,
};

// How long a program asked to end may take before it is killed, and how
// long a killed one may take to be reaped before the starter gives up on it.
constexpr int kStopGraceMs = 300;
constexpr int kKillReapMs = 2000;

struct ShellCommandRecord
{
    std::vector<std::string> args;
    LSignalObject done;
    LSignalObject acknowledgement;
    // Set by the thread, read by the starter once done is signalled: the
    // pipe orders them in the kernel, not in the memory model.
    std::atomic<int32_t> state{kStateCreated};
    std::atomic<int32_t> exitStatus{-1};
    // A stoppable program leads a process group of its own, so a stop
    // reaches what it started too (a script's decoder).
    bool stoppable = false;
    // The program's standard output goes to /dev/null.
    bool quiet = false;
    std::mutex lock;
    pid_t pid = 0;      // under lock; 0 before the start and once reaped
    int stopSignal = 0; // under lock; the last signal asked for
};

// Sends sig to the program's group while it has not been reaped (the pid
// cannot be reused before); a program not started yet gets it on start.
void SendStop(ShellCommandRecord* r, int sig)
{
    std::lock_guard<std::mutex> hold(r->lock);
    r->stopSignal = sig;
    if (r->pid > 0)
        kill(-r->pid, sig);
}

bool WaitDone(const ShellCommandRecord* r, int ms)
{
    pollfd done{r->done.ReadFd(), POLLIN, 0};
    int n;
    while ((n = poll(&done, 1, ms)) < 0 && errno == EINTR) {
    }
    return n > 0;
}

// SIGTERM, SIGKILL after a short grace; returns once the program is reaped
// (or, for one stuck in the kernel, after a last bounded wait).
void StopProgram(ShellCommandRecord* r)
{
    SendStop(r, SIGTERM);
    if (WaitDone(r, kStopGraceMs))
        return;
    SendStop(r, SIGKILL);
    WaitDone(r, kKillReapMs);
}

void RunRecord(ShellCommandRecord* r)
{
    std::vector<char*> argv;
    for (auto& a : r->args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The command reads an empty input, as from a pipe closed at once.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (r->quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (r->stoppable) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r->state = kStateFailed;
        return;
    }
    if (r->stoppable) {
        {
            std::lock_guard<std::mutex> hold(r->lock);
            r->pid = pid;
            if (r->stopSignal)
                kill(-pid, r->stopSignal);
        }
        // Waits for the end without reaping, so the pid stays ours while a
        // stop may still be sent to it.
        siginfo_t info;
        while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> hold(r->lock);
        r->pid = 0;
    }
    int status = 0;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (w < 0 && errno != ECHILD) {
        r->state = kStateFailed;
        return;
    }
    if (w == pid && WIFEXITED(status))
        r->exitStatus = WEXITSTATUS(status);
}

void* ShellCommandThread(void* p)
{
    platform::ThreadSignalStack signalStack;
    auto* r = static_cast<ShellCommandRecord*>(p);
    r->state = kStateRan;
    r->exitStatus = -1;
    RunRecord(r);
    r->done.Signal();
    pollfd ack{r->acknowledgement.ReadFd(), POLLIN, 0};
    while (poll(&ack, 1, -1) < 0 && errno == EINTR) {
    }
    // The starter signals under the lock: once it is ours, the starter is
    // done with the record and its pipes can close.
    {
        std::lock_guard<std::mutex> hold(r->lock);
    }
    delete r;
    return nullptr;
}

int Start(LTaskContext* task, std::vector<std::string> args, uint32_t ms, int32_t* exitStatus, bool stoppable,
          bool quiet = false)
{
    *exitStatus = -1;
    auto* r = new ShellCommandRecord;
    r->args = std::move(args);
    r->quiet = quiet;
    r->stoppable = stoppable && ms != 0;
    r->done.Drain();
    r->acknowledgement.Drain();
    pthread_t thread;
    if (r->done.ReadFd() < 0 || r->acknowledgement.ReadFd() < 0 ||
        pthread_create(&thread, nullptr, ShellCommandThread, r) != 0) {
        delete r;
        return 2;
    }
    int result = 0;
    if (ms != 0) {
        int w = task->Wait(r->done, ms);
        if (w == kWaitCancelled) {
            result = 1;
        } else if (w == kWaitReady) {
            result = r->state == kStateRan ? 0 : 2;
            *exitStatus = r->exitStatus;
        } else {
            result = 2;
        }
        if (result != 0 && r->stoppable)
            StopProgram(r);
    }
    // From here on the thread owns the record.
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->acknowledgement.Signal();
    }
    pthread_detach(thread);
    return result;
}

} // namespace

int RunCommandAndWait(LTaskContext* task, const char* command, uint32_t ms, int32_t* exitStatus)
{
    return Start(task, {"/bin/sh", "-c", command ? command : ""}, ms, exitStatus, false);
}

namespace {

int StartProgram(LTaskContext* task, const char* const argv[], uint32_t ms, int32_t* exitStatus, bool stoppable,
                 bool quiet = false)
{
    std::vector<std::string> args;
    for (int i = 0; argv && argv[i]; ++i)
        args.emplace_back(argv[i]);
    if (args.empty()) {
        *exitStatus = -1;
        return 2;
    }
    return Start(task, std::move(args), ms, exitStatus, stoppable, quiet);
}

} // namespace

int RunProgramAndWait(LTaskContext* task, const char* const argv[], uint32_t ms, int32_t* exitStatus,
                      bool quietOutput)
{
    return StartProgram(task, argv, ms, exitStatus, false, quietOutput);
}

int RunProgramOrStop(LTaskContext* task, const char* const argv[], uint32_t ms, int32_t* exitStatus,
                     bool quietOutput)
{
    return StartProgram(task, argv, ms, exitStatus, true, quietOutput);
}
