#include "core/files/shell_command.h"

#include "core/threads/signal_object.h"
#include "core/threads/signal_stack.h"
#include "core/threads/task_context.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct ShellCommandRecord
{
    std::vector<std::string> args;
    LSignalObject done;
    LSignalObject acknowledgement;
    int32_t state = kStateCreated;
    int32_t exitStatus = -1;
};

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
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r->state = kStateFailed;
        return;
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
    LThreadSignalStack signalStack;
    auto* r = static_cast<ShellCommandRecord*>(p);
    r->state = kStateRan;
    r->exitStatus = -1;
    RunRecord(r);
    r->done.Signal();
    pollfd ack{r->acknowledgement.ReadFd(), POLLIN, 0};
    while (poll(&ack, 1, -1) < 0 && errno == EINTR) {
    }
    delete r;
    return nullptr;
}

int Start(LTaskContext* task, std::vector<std::string> args, uint32_t ms, int32_t* exitStatus)
{
    *exitStatus = -1;
    auto* r = new ShellCommandRecord;
    r->args = std::move(args);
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
    }
    // From here on the thread owns the record.
    r->acknowledgement.Signal();
    pthread_detach(thread);
    return result;
}

} // namespace

int RunCommandAndWait(LTaskContext* task, const char* command, uint32_t ms, int32_t* exitStatus)
{
    return Start(task, {"/bin/sh", "-c", command ? command : ""}, ms, exitStatus);
}

int RunProgramAndWait(LTaskContext* task, const char* const argv[], uint32_t ms, int32_t* exitStatus)
{
    std::vector<std::string> args;
    for (int i = 0; argv && argv[i]; ++i)
        args.emplace_back(argv[i]);
    if (args.empty()) {
        *exitStatus = -1;
        return 2;
    }
    return Start(task, std::move(args), ms, exitStatus);
}
