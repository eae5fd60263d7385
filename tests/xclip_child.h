#pragma once

// The xclip tool as a child process for clipboard GUI tests: spawned with
// pipes to its standard input or output, read while the run loop keeps
// turning (and so keeps answering its requests for our selection).

#include "platform/runloop/run_loop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace xclip {

constexpr unsigned kReadGuardMs = 20000; // ends a run that would otherwise hang

struct Child
{
    pid_t pid = -1;
    int input = -1;  // its standard input, when asked for
    int output = -1; // its standard output, when asked for
};

inline Child Spawn(std::vector<const char*> argv, bool wantInput, bool wantOutput)
{
    Child child;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (wantInput && pipe2(in, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (wantOutput && pipe2(out, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    argv.push_back(nullptr);
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()),
                     environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], out[1]})
        if (fd >= 0)
            close(fd);
    child.input = in[1];
    child.output = out[0];
    return child;
}

inline int Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Everything the child prints, while the run loop keeps turning.
inline std::string ReadAll(const Child& child, bool* complete)
{
    std::string text;
    *complete = false;
    platform::RunLoop::AddWatch(child.output, platform::RunLoop::kReadable | platform::RunLoop::kHangUp, 0,
                                [&](int fd, unsigned) {
                                    char buffer[4096];
                                    ssize_t n = read(fd, buffer, sizeof buffer);
                                    if (n > 0) {
                                        text.append(buffer, size_t(n));
                                        return true;
                                    }
                                    *complete = true;
                                    platform::RunLoop::Quit();
                                    return false;
                                });
    auto guard = platform::RunLoop::AddTimer(kReadGuardMs, [] { platform::RunLoop::Quit(); });
    platform::RunLoop::Run();
    platform::RunLoop::Cancel(guard);
    close(child.output);
    return text;
}

// What xclip prints of the clipboard (with extra arguments such as a target).
inline std::string ClipboardOutput(std::vector<const char*> args = {})
{
    std::vector<const char*> argv = {"xclip", "-o", "-selection", "clipboard"};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child = Spawn(argv, false, true);
    EXPECT_GT(child.pid, 0);
    if (child.pid <= 0)
        return {};
    bool complete = false;
    std::string text = ReadAll(child, &complete);
    EXPECT_TRUE(complete) << "xclip did not finish";
    int status = Wait(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xclip status " << status;
    return text;
}

} // namespace xclip
