#pragma once

// The interface every long operation receives: it asks through it whether to
// stop, sleeps and waits, and reports status, progress and messages. What
// stands behind it (a progress window, a worker thread, a child process, or
// nothing) decides the rest.

#include <poll.h>

#include <cstdint>

class LSignalObject;

// Results of the waits.
enum : int
{
    kWaitReady = 0,
    kWaitCancelled = 1,
    kWaitTimedOut = 2,
};

// Time-outs are milliseconds; all ones means no limit.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Up to 256 descriptors; implementations may append their own cancellation
// descriptor.
struct LPollSet
{
    static constexpr int kMaxEntries = 256;
    pollfd entries[kMaxEntries];
    uint64_t count = 0;
};

class LTaskContext
{
public:
    LTaskContext() = default;

    virtual bool IsCancelled() = 0;
    virtual int Sleep(uint32_t ms) = 0;
    virtual int Wait(const LSignalObject& signal, uint32_t ms) = 0;
    virtual int WaitAny(LPollSet* set, uint32_t ms) = 0;
    virtual int WaitForCancel();
    virtual int WaitSignal(const LSignalObject& signal);
    virtual int WaitAnyForever(LPollSet* set);
    virtual void ShowMessage(const char* text);
    virtual void SetStatusText(const char* text, int line);
    virtual void SetProgress(double fraction);
    virtual void BeginIndeterminateProgress();
    virtual void EndIndeterminateProgress();
    virtual ~LTaskContext() = default;

protected:
    int32_t reserved_ = 0;
};
