#pragma once

// For tests of code that runs other programs: a task context the user
// cancels a while after it starts, and whether a process is still alive.

#include "core/threads/task_context.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

// Cancelled cancelAfterMs after construction, or, given readyFile, after the
// program under test has made that file (so a slow start on a busy machine is
// not cancelled before it began); a wait in progress then answers
// kWaitCancelled, as the progress window's cancel button does.
class CancelAfterContext : public LNullTaskContext
{
public:
    explicit CancelAfterContext(int cancelAfterMs, std::string readyFile = {})
        : after_(cancelAfterMs), readyFile_(std::move(readyFile))
    {
        if (readyFile_.empty())
            Arm();
    }
    bool IsCancelled() override
    {
        if (!armed_ && access(readyFile_.c_str(), F_OK) == 0)
            Arm();
        return armed_ && std::chrono::steady_clock::now() >= end_;
    }
    int Wait(const LSignalObject& signal, uint32_t ms) override
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (IsCancelled())
                return kWaitCancelled;
            // Short slices: the ready file is polled.
            int r = LNullTaskContext::Wait(signal, 10);
            if (r != kWaitTimedOut)
                return r;
            if (ms != kWaitForever && std::chrono::steady_clock::now() >= until)
                return kWaitTimedOut;
        }
    }

private:
    void Arm()
    {
        armed_ = true;
        end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(after_);
    }
    int after_;
    std::string readyFile_;
    bool armed_ = false;
    std::chrono::steady_clock::time_point end_;
};

// Alive: it exists and is not a zombie waiting for a parent to reap it (an
// orphan's zombie waits for whichever process adopted it).
inline bool IsProcessRunning(pid_t pid)
{
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'Z';
}

// True when pid is gone by withinMs (a bound on the behaviour, polled).
inline bool ProcessEndsWithin(pid_t pid, int withinMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    while (IsProcessRunning(pid)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The first number in the file at path, 0 when none; waits up to withinMs
// for a program that writes it as it starts.
inline pid_t ReadPidFile(const std::string& path, int withinMs = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    for (;;) {
        std::ifstream in(path);
        long pid = 0;
        if (in >> pid && pid > 0)
            return pid_t(pid);
        if (std::chrono::steady_clock::now() >= end)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
