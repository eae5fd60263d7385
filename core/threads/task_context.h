#pragma once

// The interface every long operation receives: it asks through it whether to
// stop, sleeps and waits, and reports status, progress and messages. What
// stands behind it (a progress window, a worker thread, a child process, or
// nothing) decides the rest.

#include "core/text/formatter.h"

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

// How the waits read poll's answer. An entry is ready when what it asked for
// happened or the peer hung up (the read that follows sees the end). A
// descriptor that is not open (POLLNVAL), or an error without input or
// hang-up, fails the wait (2) rather than reporting ready, so a caller that
// waits and then reads cannot spin on it.
bool IsPollEntryReady(short revents);
// kWaitReady when any entry is ready, else kWaitTimedOut.
int PollSetOutcome(const pollfd* entries, uint64_t count);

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

class LQueuedNotifyDataHandler;

// Shows a formatted message of at most 8191 characters through ShowMessage.
void ShowMessageFormattedArgs(LTaskContext* context, const char* format, const LFormatArg* args);

template <class... A> void ShowMessageFormatted(LTaskContext* context, const char* format, const A&... args)
{
    const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
    ShowMessageFormattedArgs(context, format, static_cast<const LFormatArg*>(list));
}

// Never cancels and shows nothing; safe on any thread.
class LNullTaskContext : public LTaskContext
{
public:
    bool IsCancelled() override { return false; }
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    int WaitAny(LPollSet* set, uint32_t ms) override;
};

// Codes posted by LPostingTaskContext; the main-thread side replays them.
enum : uint32_t
{
    kPostedShowMessage = 0,
    kPostedStatusText = 1,
    kPostedProgress = 2,
    kPostedBeginIndeterminate = 3,
    kPostedEndIndeterminate = 4,
};

// Record posted with kPostedStatusText.
struct LPostedStatusText
{
    char text[260];
    int32_t line;
};
static_assert(sizeof(LPostedStatusText) == 264);

// Forwards to its parent (a worker thread's context) and posts copies of the
// user-visible calls to the main thread through the handler.
class LPostingTaskContext : public LTaskContext
{
public:
    LPostingTaskContext(LTaskContext* parent, LQueuedNotifyDataHandler* handler)
        : parent_(parent), handler_(handler)
    {
    }
    // Detaches the handler: later calls post nothing.
    void SetHandler(LQueuedNotifyDataHandler* handler) { handler_ = handler; }

    bool IsCancelled() override;
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    int WaitAny(LPollSet* set, uint32_t ms) override;
    int WaitForCancel() override;
    int WaitSignal(const LSignalObject& signal) override;
    int WaitAnyForever(LPollSet* set) override;
    void ShowMessage(const char* text) override;
    void SetStatusText(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminateProgress() override;
    void EndIndeterminateProgress() override;

private:
    void Post(uint32_t code, const void* data, uint64_t length);
    LTaskContext* parent_;
    LQueuedNotifyDataHandler* handler_;
};

// Lets a step of a larger operation report into a range of the parent's
// progress, one status line lower.
class LSubTaskContext : public LTaskContext
{
public:
    LSubTaskContext(LTaskContext* parent, double offset, double scale)
        : parent_(parent), offset_(offset), scale_(scale)
    {
    }

    bool IsCancelled() override;
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    int WaitAny(LPollSet* set, uint32_t ms) override;
    int WaitForCancel() override;
    int WaitSignal(const LSignalObject& signal) override;
    int WaitAnyForever(LPollSet* set) override;
    void ShowMessage(const char* text) override;
    void SetStatusText(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminateProgress() override {}
    void EndIndeterminateProgress() override {}

protected:
    LTaskContext* Parent() const { return parent_; }

private:
    LTaskContext* parent_;
    double offset_;
    double scale_;
};

// A range of the parent's progress like LSubTaskContext, but status texts go
// to the parent's same line: for a step whose lines are the operation's own.
class LForwardingTaskContext : public LSubTaskContext
{
public:
    using LSubTaskContext::LSubTaskContext;
    void SetStatusText(const char* text, int line) override;
};

// A step reporting into the parent's whole range and lines that shows no
// messages: for a step whose caller tells the user in its own words once
// its task is over (a download that may fail, for one).
class LQuietTaskContext : public LForwardingTaskContext
{
public:
    explicit LQuietTaskContext(LTaskContext* parent) : LForwardingTaskContext(parent, 0.0, 1.0) {}
    void ShowMessage(const char* text) override;
};
