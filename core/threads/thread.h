#pragma once

// Every background thread is an LThread: a thread object that is its own task
// context. Its stop, started and finished pipe signals let the thread's work
// test for cancellation with zero-time polls and let owners wait for it
// without spinning.

#include "core/threads/signal_object.h"
#include "core/threads/task_context.h"

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A recursive mutex.
class LLockObject
{
public:
    LLockObject();
    ~LLockObject();
    LLockObject(const LLockObject&) = delete;
    LLockObject& operator=(const LLockObject&) = delete;
    void Lock();
    void Unlock();

private:
    pthread_mutex_t mutex_;
};

class LLockGuard
{
public:
    explicit LLockGuard(LLockObject& lock) : lock_(lock) { lock_.Lock(); }
    ~LLockGuard() { lock_.Unlock(); }
    LLockGuard(const LLockGuard&) = delete;
    LLockGuard& operator=(const LLockGuard&) = delete;

private:
    LLockObject& lock_;
};

// Scheduling priorities handed to Start and SetPriority.
enum : int
{
    kThreadPriorityBackground = 4, // analysis, housekeeping, pollers
    kThreadPriorityLow = 8,        // feature initialisation, effect analysis
    kThreadPriorityNormal = 20,    // feeders, connection threads, previews
    kThreadPriorityHigh = 40,
    kThreadPriorityRealTime = 91, // playback: SCHED_FIFO where permitted
};

class LThread : public LTaskContext
{
public:
    LThread();
    ~LThread() override;

    // Starts Run on a new thread and returns once it has begun (or a stop
    // request arrived meanwhile). Does nothing while a run is in progress.
    void Start(int priority);
    void SetPriority(int priority);

    void Stop() { stop_.Signal(); }
    bool IsRunning();
    // Signals stop and waits until a thread that was created has finished.
    // Subclasses whose members Run uses call it first in their destructor.
    void StopAndWait();

    bool IsCancelled() override;
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    int WaitAny(LPollSet* set, uint32_t ms) override;

    const LSignalObject& StopSignal() const { return stop_; }
    const LSignalObject& StartedSignal() const { return started_; }
    const LSignalObject& FinishedSignal() const { return finished_; }
    // The kernel id of the running thread, -1 when none.
    pid_t ThreadId();
    int Priority();

    // The LThread whose Run is executing on the calling thread, or null.
    static LThread* Current();

protected:
    virtual void Run() = 0;

    // Start with another thread entry (detached threads).
    // Answers whether a thread was created.
    bool StartWith(int priority, void* (*entry)(void*));
    // Steps of the thread entry around Run, for entries of subclasses.
    void BeginOnThread();
    void EndOnThread();

    LSignalObject stop_;
    LSignalObject finished_;
    LSignalObject started_;

private:
    static void* Entry(void* self);

    LLockObject lock_;
    pthread_t handle_{};
    bool hasHandle_ = false;
    std::atomic<pid_t> threadId_{-1};
    int priority_ = kThreadPriorityNormal;
    std::atomic<bool> running_{false};
    // A thread was created and its finished signal not yet seen; keeps the
    // destructor waiting for a thread that has not set started yet.
    std::atomic<bool> launched_{false};
};

// The priority of a thread given by kernel thread id: 91 when it runs under
// SCHED_FIFO, else its nice value mapped back to 4/8/20/40; 20 when it
// cannot be read.
int GetThreadPriority(pid_t threadId);
int GetCurrentThreadPriority();

class LDetachedThreadList;

// A thread that deletes itself when Run returns, unless its list's StopAll
// has taken it off the list first.
class LDetachedThread : public LThread
{
public:
    // Lists the thread and starts it. From then on the list or the thread
    // itself owns it: the caller must not touch it after this call. False
    // when it could not be created (it is deleted at once) or was stopped
    // before it began (it stays listed for StopAll).
    bool StartDetached(LDetachedThreadList* owner, int priority);

private:
    friend class LDetachedThreadList;
    static void* DetachedEntry(void* self);
    LDetachedThread* next_ = nullptr;
    LDetachedThreadList* owner_ = nullptr;
};

class LDetachedThreadList
{
public:
    LDetachedThreadList() = default;
    ~LDetachedThreadList() { StopAll(); }
    void SignalAll();
    // Stops, waits for and deletes every listed thread, and waits for those
    // that left the list by themselves until they are deleted too.
    void StopAll();
    bool IsEmpty();

private:
    friend class LDetachedThread;
    LDetachedThread* head_ = nullptr;
    LLockObject lock_;
    // Threads that took themselves off the list and are still deleting
    // themselves; guarded by leftLock_.
    int leaving_ = 0;
    std::mutex leftLock_;
    std::condition_variable left_;
};

// One System V semaphore shared between processes; its owner creates and
// removes it.
struct LProcessSemaphore
{
    int32_t key = 0;
    int32_t id = -1;
    // Takes the semaphore, retrying every 10 ms until the time-out.
    bool Wait(uint32_t timeoutMs);
};
