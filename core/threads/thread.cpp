#include "core/threads/thread.h"

#include "core/threads/poll_resuming.h"
#include "platform/system/signal_stack.h"

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace {

thread_local LThread* tCurrent = nullptr;

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void SleepMs(unsigned ms)
{
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR)
        want = left;
}

// Nice values stand for the priorities 4/8/20/40; a thread at 20 runs at the
// default nice 0, so a worker started with its starter's priority runs level.
int NiceForPriority(int priority)
{
    if (priority >= kThreadPriorityHigh)
        return -5;
    if (priority >= kThreadPriorityNormal)
        return 0;
    if (priority >= kThreadPriorityLow)
        return 5;
    return 10;
}

int PriorityForNice(int nice)
{
    if (nice <= -5)
        return kThreadPriorityHigh;
    if (nice <= 0)
        return kThreadPriorityNormal;
    if (nice <= 5)
        return kThreadPriorityLow;
    return kThreadPriorityBackground;
}

// Real-time playback threads run under SCHED_FIFO at a modest level, well
// below the kernel's own real-time threads.
constexpr int kFifoLevel = 10;

} // namespace

// LLockObject --------------------------------------------------------------

LLockObject::LLockObject()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

LLockObject::~LLockObject()
{
    pthread_mutex_destroy(&mutex_);
}

void LLockObject::Lock()
{
    pthread_mutex_lock(&mutex_);
}

void LLockObject::Unlock()
{
    pthread_mutex_unlock(&mutex_);
}

// LThread ------------------------------------------------------------------

LThread::LThread() = default;

LThread::~LThread()
{
    StopAndWait();
}

LThread* LThread::Current()
{
    return tCurrent;
}

void LThread::StopAndWait()
{
    stop_.Signal();
    if (!launched_.load() && !started_.IsSet())
        return;
    if (finished_.ReadFd() < 0) {
        // No pipe to wait on: fall back to watching the running flag.
        while (running_.load())
            SleepMs(10);
        return;
    }
    pollfd entry{finished_.ReadFd(), POLLIN, 0};
    while (PollResumingAfterSignals(&entry, 1, kWaitForever) <= 0 || !(entry.revents & POLLIN)) {
    }
    // A poll orders nothing for the memory model; the thread signals finished
    // under this lock, so taking it puts all of Run and that signal before
    // what the owner does next (its destructor above all).
    LLockGuard guard(lock_);
}

bool LThread::IsRunning()
{
    return running_.load();
}

pid_t LThread::ThreadId()
{
    return threadId_.load();
}

int LThread::Priority()
{
    LLockGuard guard(lock_);
    return priority_;
}

void LThread::Start(int priority)
{
    StartWith(priority, &LThread::Entry);
}

bool LThread::StartWith(int priority, void* (*entry)(void*))
{
    bool created = false;
    {
        LLockGuard guard(lock_);
        if (hasHandle_ && running_.load())
            return false;
        if (hasHandle_) {
            pthread_join(handle_, nullptr);
            hasHandle_ = false;
            threadId_ = -1;
        }
        stop_.Drain();
        finished_.Drain();
        started_.Drain();
        running_ = true;
        priority_ = priority;
        if (pthread_create(&handle_, nullptr, entry, this) != 0) {
            // No thread exists now, whatever an earlier run left: nothing to wait for.
            running_ = false;
            launched_ = false;
        } else {
            created = true;
            hasHandle_ = true;
            launched_ = true;
            WaitSignal(started_);
        }
    }
    SetPriority(priority);
    return created;
}

void* LThread::Entry(void* self)
{
    platform::ThreadSignalStack signalStack;
    auto* thread = static_cast<LThread*>(self);
    thread->BeginOnThread();
    thread->Run();
    // Finished is signalled under the lock that StopAndWait takes once it
    // sees it, so the owner's clean-up comes after every step made here.
    thread->lock_.Lock();
    thread->EndOnThread();
    thread->finished_.Signal();
    thread->lock_.Unlock();
    return nullptr;
}

void LThread::BeginOnThread()
{
    tCurrent = this;
    threadId_ = CurrentThreadId();
    started_.Signal();
}

void LThread::EndOnThread()
{
    {
        LLockGuard guard(lock_);
        pthread_detach(pthread_self());
        running_ = false;
        hasHandle_ = false;
        threadId_ = -1;
    }
    tCurrent = nullptr;
}

void LThread::SetPriority(int priority)
{
    LLockGuard guard(lock_);
    pid_t tid = threadId_.load();
    if (!hasHandle_ || tid <= 0)
        return;
    // Priority() answers the level asked for last, not the one the thread started at.
    priority_ = priority;
    if (priority == kThreadPriorityRealTime) {
        sched_param param{};
        param.sched_priority = kFifoLevel;
        if (pthread_setschedparam(handle_, SCHED_FIFO, &param) == 0)
            return;
        // Not permitted: the highest ordinary priority instead.
    }
    int policy = 0;
    sched_param current{};
    if (pthread_getschedparam(handle_, &policy, &current) == 0 && policy != SCHED_OTHER) {
        sched_param normal{};
        pthread_setschedparam(handle_, SCHED_OTHER, &normal);
    }
    // Raising a thread above nice 0 needs privileges; without them it keeps its level.
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForPriority(priority));
}

bool LThread::IsCancelled()
{
    return stop_.IsSet();
}

int LThread::Sleep(uint32_t ms)
{
    pollfd entry{stop_.ReadFd(), POLLIN, 0};
    int n = PollResumingAfterSignals(&entry, 1, ms);
    return n > 0 && (entry.revents & POLLIN) ? kWaitCancelled : kWaitReady;
}

int LThread::Wait(const LSignalObject& signal, uint32_t ms)
{
    pollfd entries[2] = {{stop_.ReadFd(), POLLIN, 0}, {signal.ReadFd(), POLLIN, 0}};
    int n = PollResumingAfterSignals(entries, 2, ms);
    if (n <= 0)
        return kWaitTimedOut;
    if (entries[0].revents & POLLIN)
        return kWaitCancelled;
    return PollSetOutcome(&entries[1], 1);
}

int LThread::WaitAny(LPollSet* set, uint32_t ms)
{
    const int stopFd = stop_.ReadFd();
    bool watched = false;
    for (uint64_t i = 0; i < set->count; ++i)
        watched = watched || set->entries[i].fd == stopFd;
    // The stop entry stays in the caller's set, so later calls find it there.
    if (!watched && set->count < LPollSet::kMaxEntries) {
        set->entries[set->count++] = {stopFd, POLLIN, 0};
    }
    int n = PollResumingAfterSignals(set->entries, static_cast<nfds_t>(set->count), ms);
    if (n <= 0)
        return kWaitTimedOut;
    for (uint64_t i = 0; i < set->count; ++i) {
        if (set->entries[i].fd == stopFd && (set->entries[i].revents & POLLIN))
            return kWaitCancelled;
    }
    return PollSetOutcome(set->entries, set->count);
}

int GetThreadPriority(pid_t threadId)
{
    if (threadId <= 0)
        return kThreadPriorityNormal;
    int policy = sched_getscheduler(threadId);
    if (policy < 0)
        return kThreadPriorityNormal;
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        return kThreadPriorityRealTime;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    if (nice == -1 && errno != 0)
        return kThreadPriorityNormal;
    return PriorityForNice(nice);
}

int GetCurrentThreadPriority()
{
    return GetThreadPriority(CurrentThreadId());
}

// Detached threads -----------------------------------------------------------

bool LDetachedThread::StartDetached(LDetachedThreadList* owner, int priority)
{
    // The list lock is held until the start is complete: the thread cannot
    // unlist and delete itself while this call still uses it.
    LLockGuard guard(owner->lock_);
    owner_ = owner;
    next_ = owner->head_;
    owner->head_ = this;
    if (!StartWith(priority, &LDetachedThread::DetachedEntry)) {
        owner->head_ = next_;
        delete this;
        return false;
    }
    return StartedSignal().IsSet();
}

void* LDetachedThread::DetachedEntry(void* self)
{
    platform::ThreadSignalStack signalStack;
    auto* thread = static_cast<LDetachedThread*>(self);
    LDetachedThreadList* owner = thread->owner_;
    thread->BeginOnThread();
    thread->Run();
    thread->EndOnThread();
    owner->lock_.Lock();
    bool listed = false;
    for (LDetachedThread** link = &owner->head_; *link; link = &(*link)->next_) {
        if (*link == thread) {
            *link = thread->next_;
            listed = true;
            break;
        }
    }
    if (listed) {
        {
            std::lock_guard<std::mutex> leaving(owner->leftLock_);
            ++owner->leaving_;
        }
        owner->lock_.Unlock();
        thread->finished_.Signal();
        delete thread;
        // The owner's StopAll waits for this; notified under the lock so the
        // list outlives the call.
        std::lock_guard<std::mutex> leaving(owner->leftLock_);
        --owner->leaving_;
        owner->left_.notify_all();
        return nullptr;
    }
    // StopAll has taken it and deletes it once finished is set; signalling
    // under the list lock keeps the list alive until this thread lets go.
    thread->finished_.Signal();
    owner->lock_.Unlock();
    return nullptr;
}

void LDetachedThreadList::SignalAll()
{
    LLockGuard guard(lock_);
    for (LDetachedThread* thread = head_; thread; thread = thread->next_)
        thread->Stop();
}

void LDetachedThreadList::StopAll()
{
    SignalAll();
    for (;;) {
        LDetachedThread* thread;
        {
            LLockGuard guard(lock_);
            thread = head_;
            if (thread) {
                head_ = thread->next_;
                thread->next_ = nullptr;
            }
        }
        if (!thread) {
            std::unique_lock<std::mutex> leaving(leftLock_);
            left_.wait(leaving, [this] { return leaving_ == 0; });
            return;
        }
        // Subclass members stay alive until the thread has finished.
        thread->StopAndWait();
        delete thread;
    }
}

bool LDetachedThreadList::IsEmpty()
{
    LLockGuard guard(lock_);
    return head_ == nullptr;
}

// Process semaphore ------------------------------------------------------------

bool LProcessSemaphore::Wait(uint32_t timeoutMs)
{
    constexpr uint32_t kRetryMs = 10;
    uint32_t remaining = timeoutMs;
    for (;;) {
        sembuf op{0, -1, IPC_NOWAIT | SEM_UNDO};
        if (semop(id, &op, 1) == 0)
            return true;
        if (errno != EAGAIN)
            return false;
        SleepMs(kRetryMs);
        if (remaining <= kRetryMs)
            return false;
        remaining -= kRetryMs;
    }
}
