/*
 * Checks signal pipes, the life cycle, waits and priorities of worker threads, detached threads
 * that delete themselves, and a timed wait on a System V semaphore. Many tests hand a function to
 * a small thread class, hold the worker with a signal object or until it is stopped, and then wait
 * for its finished signal through a null context. The thread classes stop and wait in their own
 * destructors, because the worker still uses their members. Waits for another thread carry a limit
 * of ten seconds in many places, so that a hang shows up as a failure.
 */
#include "core/threads/thread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <unistd.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs a function as the thread's work.
class FunctionThread : public LThread
{
public:
    explicit FunctionThread(std::function<void(LThread*)> work) : work_(std::move(work)) {}
    // Has to happen in this class: once this body is left, work_ is destroyed and a virtual call
    // no longer reaches this Run, while the worker could still be using both.
    ~FunctionThread() override { StopAndWait(); }

protected:
    void Run() override { work_(this); }

private:
    std::function<void(LThread*)> work_;
};

// Blocks until stopped.
void UntilStopped(LThread* self)
{
    self->WaitForCancel();
}

} // namespace

TEST(SignalObjectPipe, StaysSetUntilDrainedAndIsNonBlockingCloseOnExec)
{
    LSignalObject signal;
    ASSERT_GE(signal.ReadFd(), 0);
    // Both ends are checked. A non-blocking read end lets Drain() stop at an empty pipe, a
    // non-blocking write end keeps Signal() from hanging on a full one, and close-on-exec keeps
    // both out of programs started later.
    for (int fd : signal.filedes) {
        EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_FALSE(signal.IsSet());
    signal.Signal();
    // Signalled twice so that the single Drain() below has to empty the pipe and not just take one
    // byte.
    signal.Signal();
    EXPECT_TRUE(signal.IsSet());
    EXPECT_TRUE(signal.IsSet()); // polling does not consume it
    signal.Drain();              // returns although the pipe is empty afterwards
    EXPECT_FALSE(signal.IsSet());
}

TEST(SignalObjectPipe, BorrowedDescriptorIsLeftOpen)
{
    LSignalObject owner;
    {
        LSignalObject borrowed = LSignalObject::Borrow(owner.ReadFd());
        // A borrowed object has no write end, so it can watch the signal but only the owner can
        // set it.
        EXPECT_EQ(borrowed.WriteFd(), -1);
        owner.Signal();
        EXPECT_TRUE(borrowed.IsSet());
    }
    // The borrowed object is gone by now. F_GETFD fails on a closed descriptor, so success means
    // its destructor left the number alone.
    EXPECT_NE(fcntl(owner.ReadFd(), F_GETFD), -1);
}

TEST(ThreadLifecycle, StartReturnsAfterRunBeganAndSignalsFinished)
{
    std::atomic<bool> ran{false};
    // Holds the worker inside Run, so the checks after Start() look at a thread that is certain to
    // be alive.
    LSignalObject release;
    FunctionThread thread([&](LThread* self) {
        ran = true;
        self->WaitSignal(release);
    });
    thread.Start(kThreadPriorityNormal);
    EXPECT_TRUE(thread.StartedSignal().IsSet());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_GT(thread.ThreadId(), 0);
    release.Signal();
    LNullTaskContext waiter;
    EXPECT_EQ(waiter.Wait(thread.FinishedSignal(), 10000), kWaitReady);
    EXPECT_TRUE(ran);
    // Read straight after the finished signal, so the running state and the id have to be given up
    // before that signal is set.
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ThreadId(), -1);
}

TEST(ThreadLifecycle, StartOnRunningThreadChangesNothing)
{
    std::atomic<int> runs{0};
    FunctionThread thread([&](LThread* self) {
        ++runs;
        UntilStopped(self);
    });
    thread.Start(kThreadPriorityLow);
    // Ignored as a whole: the run count stays at 1 and the level stays low, so a second Start()
    // cannot be used to change the priority.
    thread.Start(kThreadPriorityHigh);
    EXPECT_EQ(thread.Priority(), kThreadPriorityLow);
    thread.StopAndWait();
    EXPECT_EQ(runs, 1);
}

TEST(ThreadLifecycle, RestartAfterStopRunsFreshWithoutStaleStop)
{
    std::atomic<int> cancelledAtBegin{0};
    std::atomic<int> runs{0};
    LSignalObject release;
    FunctionThread thread([&](LThread* self) {
        // Only the second run must start clean; the first may see its stop at once.
        if (++runs == 2 && self->IsCancelled())
            ++cancelledAtBegin;
        self->WaitSignal(release);
    });
    thread.Start(kThreadPriorityNormal);
    // The release signal is still unset, so the first run can leave its wait only through the
    // stop.
    thread.StopAndWait();
    ASSERT_TRUE(thread.FinishedSignal().IsSet());
    // The finished and stop signals of the first run are both still set. Start() has to clear
    // them, or the new run would see a stop at once and the waiter below would take the old finish
    // for the new one.
    thread.Start(kThreadPriorityNormal);
    EXPECT_FALSE(thread.IsCancelled());
    EXPECT_FALSE(thread.FinishedSignal().IsSet());
    release.Signal();
    LNullTaskContext waiter;
    EXPECT_EQ(waiter.Wait(thread.FinishedSignal(), 10000), kWaitReady);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cancelledAtBegin, 0);
}

TEST(ThreadLifecycle, RestartThatCannotCreateItsThreadLeavesNothingToWaitFor)
{
    // Kept on the heap so that another thread can run the destructor later.
    auto* thread = new FunctionThread([](LThread*) {});
    thread->Start(kThreadPriorityNormal);
    LNullTaskContext waiter;
    ASSERT_EQ(waiter.Wait(thread->FinishedSignal(), 10000), kWaitReady);

    // A default stack larger than the address space: thread creation fails.
    pthread_attr_t saved, huge;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_init(&huge);
    // 1 << 47 bytes are 128 TiB, requested as the default stack size.
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 47), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    thread->Start(kThreadPriorityNormal);
    // The default applies to the whole process. It is put back right after Start(), because the
    // std::thread created below uses it too.
    ASSERT_EQ(pthread_setattr_default_np(&saved), 0);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    EXPECT_FALSE(thread->IsRunning());

    // The destructor must return; it runs beside the test so a hang fails it.
    auto deleted = std::make_shared<std::atomic<bool>>(false);
    // Pointer and flag are captured by value. If the destructor hangs, this detached thread
    // outlives the test, and the shared flag still exists for it.
    std::thread([thread, deleted] {
        delete thread;
        *deleted = true;
    }).detach();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*deleted && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(*deleted) << "the destructor waits for a thread that was never created";
}

TEST(ThreadLifecycle, DestroyingNeverStartedThreadReturnsAtOnce)
{
    // The destructor calls StopAndWait() without a Start() before it, so that call has to notice
    // that there is no thread to wait for.
    auto* thread = new FunctionThread([](LThread*) { FAIL() << "never started"; });
    delete thread; // would block forever if it waited for a finished signal
    SUCCEED();
}

namespace {

// Signals its own stop while Start waits for the started signal, so Start
// usually returns before the new thread has begun.
class StoppedDuringStart : public LThread
{
public:
    StoppedDuringStart(std::atomic<int>& entered, std::atomic<int>& left) : entered_(entered), left_(left) {}
    ~StoppedDuringStart() override { StopAndWait(); }
    // Start() gets here through the virtual call. With the stop already set, the base wait can
    // return as cancelled before the started signal comes, which opens the gap between created and
    // started.
    int WaitSignal(const LSignalObject& signal) override
    {
        Stop();
        return LThread::WaitSignal(signal);
    }

protected:
    void Run() override
    {
        ++entered_;
        Sleep(1);
        // Raised only after the sleep, so entered 1 with left 0 would reveal a destructor that
        // returned while Run was still going.
        ++left_;
    }

private:
    std::atomic<int>& entered_;
    std::atomic<int>& left_;
};

} // namespace

TEST(ThreadLifecycle, DestructorWaitsForThreadCreatedButNotYetStarted)
{
    // Which thread gets ahead varies from run to run, so the race is tried 50 times.
    for (int trial = 0; trial < 50; ++trial) {
        // The counters live outside the thread object, since they are read after it has been
        // deleted.
        std::atomic<int> entered{0};
        std::atomic<int> left{0};
        auto* thread = new StoppedDuringStart(entered, left);
        thread->Start(kThreadPriorityNormal);
        delete thread;
        // The thread ran to its end before the object went away.
        ASSERT_EQ(entered.load(), 1) << "trial " << trial;
        ASSERT_EQ(left.load(), 1) << "trial " << trial;
    }
}

// Waits ----------------------------------------------------------------------------

namespace {

// The state set up before the wait and the answer it must give.
struct WaitCase
{
    const char* name;
    bool stop;
    bool ready;
    int expected;
};

} // namespace

TEST(ThreadWaits, WaitReportsReadyCancelledOrTimeOut)
{
    const WaitCase cases[] = {
        {"neither", false, false, kWaitTimedOut},
        {"ready", false, true, kWaitReady},
        {"stop", true, false, kWaitCancelled},
        {"both: stop wins", true, true, kWaitCancelled},
    };
    for (const WaitCase& c : cases) {
        // The thread is not started: its waits run on the calling thread, and Stop() takes effect
        // without a worker.
        FunctionThread thread([](LThread*) {});
        LSignalObject signal;
        if (c.stop)
            thread.Stop();
        if (c.ready)
            signal.Signal();
        // Only the first case uses up its 20 ms. The others find a set signal and return at once.
        EXPECT_EQ(thread.Wait(signal, 20), c.expected) << c.name;
    }
}

TEST(ThreadWaits, SleepZeroReturnsAtOnce)
{
    FunctionThread thread([](LThread*) {});
    EXPECT_EQ(thread.Sleep(0), kWaitReady);
    thread.Stop();
    // A stop outranks even a sleep of no length, so a loop that calls Sleep(0) still notices it.
    // The unlimited sleep after it returns for the same reason.
    EXPECT_EQ(thread.Sleep(0), kWaitCancelled);
    EXPECT_EQ(thread.Sleep(kWaitForever), kWaitCancelled);
}

TEST(ThreadWaits, WaitAnyAppendsStopEntryOnceBelowTheLimit)
{
    FunctionThread thread([](LThread*) {});
    // One below the limit leaves exactly one free slot: 255 entries and the stop entry make 256,
    // with the stop at index 255.
    std::vector<LSignalObject> signals(LPollSet::kMaxEntries - 1);
    LPollSet set;
    for (auto& s : signals)
        set.entries[set.count++] = {s.ReadFd(), POLLIN, 0};

    EXPECT_EQ(thread.WaitAny(&set, 0), kWaitTimedOut);
    EXPECT_EQ(set.count, 256u);
    EXPECT_EQ(set.entries[255].fd, thread.StopSignal().ReadFd());

    signals[7].Signal();
    // The set is passed again with the stop entry still in it. The call has to recognise that
    // entry, since appending a second one would go past the limit.
    EXPECT_EQ(thread.WaitAny(&set, 0), kWaitReady);
    EXPECT_EQ(set.count, 256u);

    thread.Stop();
    // signals[7] is still set, so signal and stop are ready together and the stop wins.
    EXPECT_EQ(thread.WaitAny(&set, 0), kWaitCancelled);
    EXPECT_EQ(set.count, 256u);
}

TEST(ThreadWaits, WaitAnyOnFullSetDoesNotWatchStop)
{
    FunctionThread thread([](LThread*) {});
    // The caller's own entries fill the set, so there is no slot for the stop entry. A stopped
    // thread then gets a time-out here, and a caller that needs to notice a stop must leave one
    // slot free.
    std::vector<LSignalObject> signals(LPollSet::kMaxEntries);
    LPollSet set;
    for (auto& s : signals)
        set.entries[set.count++] = {s.ReadFd(), POLLIN, 0};
    thread.Stop();
    EXPECT_EQ(thread.WaitAny(&set, 0), kWaitTimedOut);
    signals[0].Signal();
    EXPECT_EQ(thread.WaitAny(&set, 0), kWaitReady);
    EXPECT_EQ(set.count, 256u);
}

TEST(ThreadWaits, WorkerSleepEndsWhenStopped)
{
    std::atomic<int> result{-1};
    FunctionThread thread([&](LThread* self) { result = self->Sleep(kWaitForever); });
    thread.Start(kThreadPriorityNormal);
    // The stop may come before or during the sleep. It stays set, so the result is the same either
    // way.
    thread.Stop();
    LNullTaskContext waiter;
    ASSERT_EQ(waiter.Wait(thread.FinishedSignal(), 10000), kWaitReady);
    EXPECT_EQ(result, kWaitCancelled);
}

// Priorities -----------------------------------------------------------------------

TEST(ThreadPriority, OrdinaryPrioritiesRoundTripThroughNiceValues)
{
    // The expected levels assume a start at nice 0. From another value the levels would not come
    // out as listed.
    if (getpriority(PRIO_PROCESS, 0) != 0)
        GTEST_SKIP() << "the test process does not run at nice 0";
    const int priorities[] = {kThreadPriorityBackground, kThreadPriorityLow, kThreadPriorityNormal,
                              kThreadPriorityHigh};
    for (int priority : priorities) {
        // Above the default needs privileges; without them the thread stays level.
        int expected =
            (priority > kThreadPriorityNormal && geteuid() != 0) ? kThreadPriorityNormal : priority;
        std::atomic<int> seen{0};
        // Keeps the worker from reading its level until Start() has returned. Both signals are
        // declared before the thread, so they outlive it.
        LSignalObject go;
        LSignalObject reported;
        FunctionThread thread([&](LThread* self) {
            self->WaitSignal(go);
            seen = GetCurrentThreadPriority();
            reported.Signal();
            // The worker stays alive after reporting, because the test still looks up its level
            // through the thread id.
            UntilStopped(self);
        });
        thread.Start(priority);
        go.Signal();
        LNullTaskContext waiter;
        ASSERT_EQ(waiter.Wait(reported, 10000), kWaitReady);
        EXPECT_EQ(seen.load(), expected) << priority;
        EXPECT_EQ(GetThreadPriority(thread.ThreadId()), expected) << priority;
    }
}

TEST(ThreadPriority, ARunningThreadReportsTheLevelItWasLastGiven)
{
    FunctionThread thread(UntilStopped);
    thread.Start(kThreadPriorityNormal);
    // Going from background back up to normal may be refused without privileges. Priority() must
    // still answer with the level last given, so the loop checks that value and leaves the
    // scheduler out.
    for (int priority : {kThreadPriorityBackground, kThreadPriorityNormal, kThreadPriorityLow}) {
        thread.SetPriority(priority);
        EXPECT_EQ(thread.Priority(), priority);
    }
    // Lowering is always permitted, so the scheduler agrees.
    thread.SetPriority(kThreadPriorityBackground);
    if (getpriority(PRIO_PROCESS, 0) == 0)
        EXPECT_EQ(GetThreadPriority(thread.ThreadId()), kThreadPriorityBackground);
    thread.StopAndWait();
}

TEST(ThreadPriority, RealTimeOnlyWhenFifoWasGranted)
{
    FunctionThread thread(UntilStopped);
    thread.Start(kThreadPriorityNormal);
    thread.SetPriority(kThreadPriorityRealTime);
    // ThreadId() is the kernel's id for the thread, which is what lets it be passed to the
    // scheduler calls.
    bool fifo = sched_getscheduler(thread.ThreadId()) == SCHED_FIFO;
    if (geteuid() == 0) {
        EXPECT_TRUE(fifo) << "root may use SCHED_FIFO";
    }
    // Covers both outcomes: real time is reported if the scheduler granted SCHED_FIFO and not if
    // it refused.
    EXPECT_EQ(GetThreadPriority(thread.ThreadId()) == kThreadPriorityRealTime, fifo);
    thread.SetPriority(kThreadPriorityNormal);
    // Going back has to change the scheduling class as well, not just the nice value.
    EXPECT_EQ(sched_getscheduler(thread.ThreadId()), SCHED_OTHER);
    EXPECT_EQ(GetThreadPriority(thread.ThreadId()), kThreadPriorityNormal);
}

TEST(ThreadPriority, UnreadableThreadAnswersNormal)
{
    EXPECT_EQ(GetThreadPriority(-1), kThreadPriorityNormal);
    // Far above the largest thread id Linux hands out, so the lookup fails as it does for -1, and
    // the failure is answered with the normal level.
    EXPECT_EQ(GetThreadPriority(0x3FFFFFFF), kThreadPriorityNormal);
}

// Detached threads -------------------------------------------------------------------

namespace {

// Counts deletions that happen on other threads. It lives in the test and has to outlive the
// detached threads, whose destructors report to it.
struct DeleteCounter
{
    std::mutex lock;
    std::condition_variable changed;
    int deleted = 0;

    void Add()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++deleted;
        // Notified with the lock held: a waiter cannot see the new count, return and let the
        // counter go out of scope before this call is done.
        changed.notify_all();
    }
    int Now()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deleted;
    }
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before sleeping, so deletions that came before the call count
        // too.
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return deleted >= count; });
    }
};

class CountedDetached : public LDetachedThread
{
public:
    CountedDetached(DeleteCounter& counter, bool block) : counter_(counter), block_(block) {}
    // Can run on the finished thread itself or on the side that calls StopAll(), so StopAndWait()
    // has to return in both cases. The count rises only after that.
    ~CountedDetached() override
    {
        StopAndWait();
        counter_.Add();
    }

protected:
    void Run() override
    {
        if (block_)
            WaitForCancel();
    }

private:
    DeleteCounter& counter_;
    bool block_;
};

} // namespace

TEST(DetachedThreads, FinishedThreadUnlistsAndDeletesItself)
{
    DeleteCounter counter;
    LDetachedThreadList list;
    // There is no delete to match the new: the object belongs to itself once started. A thread
    // that does not block may already be gone when StartDetached() returns, so the pointer is not
    // kept.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE((new CountedDetached(counter, false))->StartDetached(&list, kThreadPriorityNormal));
    ASSERT_TRUE(counter.WaitFor(8));
    // Checked as soon as the eighth destructor has counted, so a thread has to leave the list
    // before it is counted as deleted.
    EXPECT_TRUE(list.IsEmpty());
}

TEST(DetachedThreads, StopAllStopsWaitsAndDeletesBlockedThreads)
{
    DeleteCounter counter;
    {
        LDetachedThreadList list;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE((new CountedDetached(counter, true))->StartDetached(&list, kThreadPriorityNormal));
        // The eight threads block until stopped, so the list cannot have emptied by itself yet.
        EXPECT_FALSE(list.IsEmpty());
        list.StopAll();
        EXPECT_TRUE(list.IsEmpty());
        // Also a thread that saw its stop first and deleted itself is gone.
        EXPECT_EQ(counter.Now(), 8);
    }
}

TEST(DetachedThreads, StopAllRacesWithThreadsEndingOnTheirOwn)
{
    for (int trial = 0; trial < 200; ++trial) {
        DeleteCounter counter;
        {
            LDetachedThreadList list;
            // Threads 0, 2 and 4 block until stopped while 1, 3 and 5 end at once, so the list's
            // destructor meets both kinds together.
            for (int i = 0; i < 6; ++i)
                (new CountedDetached(counter, i % 2 == 0))->StartDetached(&list, kThreadPriorityNormal);
        } // the destructor runs StopAll while the others delete themselves
        // and returns once every one of them is deleted
        ASSERT_EQ(counter.Now(), 6) << "trial " << trial;
    }
}

// Process semaphore ----------------------------------------------------------------------

namespace {

// Gives each test its own semaphore. System V semaphores outlive the process that made them, so
// TearDown has to remove it explicitly.
class SemaphoreFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        sem_.id = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
        ASSERT_GE(sem_.id, 0);
    }
    void TearDown() override
    {
        if (sem_.id >= 0)
            semctl(sem_.id, 0, IPC_RMID);
    }
    void SetValue(int value) { ASSERT_EQ(semctl(sem_.id, 0, SETVAL, value), 0); }
    LProcessSemaphore sem_;
};

using ProcessSemaphoreWait = SemaphoreFixture;

} // namespace

TEST_F(ProcessSemaphoreWait, FreeSemaphoreIsTakenAtOnce)
{
    SetValue(1);
    // A limit of 0 still allows one attempt, and taking the semaphore brings its value from 1 down
    // to 0.
    EXPECT_TRUE(sem_.Wait(0));
    EXPECT_EQ(semctl(sem_.id, 0, GETVAL), 0);
}

TEST_F(ProcessSemaphoreWait, TakenSemaphoreGivesUpAfterTheTimeOut)
{
    SetValue(0);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(sem_.Wait(300));
    auto spent = std::chrono::steady_clock::now() - begin;
    // 30 sleeps of 10 ms: it waited out its time rather than giving up early.
    EXPECT_GE(spent, std::chrono::milliseconds(300));
    EXPECT_FALSE(sem_.Wait(10));
}

TEST_F(ProcessSemaphoreWait, SemaphoreReleasedByAnotherProcessIsTaken)
{
    SetValue(0);
    // A System V id is valid across processes, so the child can use the same number after the
    // fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 50 ms give the parent time to start waiting on the taken semaphore before it is
        // released.
        timespec pause{0, 50 * 1000000L};
        nanosleep(&pause, nullptr);
        // Semaphore number 0, plus 1, no flags. Without SEM_UNDO the increment stays in place
        // after the child exits.
        sembuf op{0, 1, 0};
        // _exit skips the exit handlers copied from the test process. The exit code carries the
        // result of semop back to the parent.
        _exit(semop(sem_.id, &op, 1) == 0 ? 0 : 1);
    }
    EXPECT_TRUE(sem_.Wait(10000));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProcessSemaphoreWait, RemovedSemaphoreFailsAtOnce)
{
    // Operations on a removed id fail with an error that no retry can cure, unlike those on a
    // taken semaphore, so the wait has to give up on it.
    semctl(sem_.id, 0, IPC_RMID);
    EXPECT_FALSE(sem_.Wait(10000));
    // Tells TearDown that there is nothing left to remove.
    sem_.id = -1;
}
