/*
 * Exercises a run loop whose state is shared by the whole process, always from the test's own
 * thread. A test drives it either by stepping through PumpUntil until a condition holds, or by
 * entering Run and leaving through a posted Quit. Callbacks mostly capture locals of the test by
 * reference, so a test waits for its callbacks to run or cancels them before it returns. To show
 * that something does not happen, a test arms a later timer and compares once that has fired.
 */
#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using platform::RunLoop;

namespace {

// Runs the loop until pred holds, failing after a generous limit instead of hanging.
template <typename Pred> bool PumpUntil(Pred pred, int limitMs = 10000)
{
    // The steady clock keeps the limit right when the wall clock is changed during a test.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The condition is tested before the time, so one that already holds succeeds without a single
    // step.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        RunLoop::Step(false);
        // Gives worker threads a chance to post between steps, since this loop otherwise spins.
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(RunLoop, MainThreadIdentity)
{
    EXPECT_TRUE(RunLoop::IsMainThread());
    // Starts as true so that the check fails unless the worker really stored false. The join makes
    // that store visible here.
    bool onWorker = true;
    std::thread([&] { onWorker = RunLoop::IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(RunLoop, PostedWorkKeepsOrderPerThreadAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // Sized before the workers start, so the outer vector never moves. Its inner vectors need no
    // lock because they are filled by posted items, which run on the main thread.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop variable changes while the worker runs. The posted item
        // copies t and i in turn, as it may run after the worker has moved on.
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                RunLoop::Post([&, t, i] {
                    EXPECT_TRUE(RunLoop::IsMainThread());
                    seen[t].push_back(i);
                    // Counted after the append, so a total of 4 * 500 = 2000 means that each
                    // vector has its final contents.
                    ++done;
                });
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return done.load() == kThreads * kPerThread; }));
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        // Only the order within one thread is fixed. Items of different threads may interleave in
        // any way.
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
    EXPECT_EQ(RunLoop::PendingPosts(), 0u);
}

TEST(RunLoop, PostFromOneThreadIsStrictlyFifo)
{
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            RunLoop::Post([&, i] { order.push_back(i); });
        // Posted last by the same thread, so Run can return only after the 100 appends if order is
        // kept. A Quit that overtook them would leave the vector short.
        RunLoop::Post([] { RunLoop::Quit(); });
    });
    RunLoop::Run();
    worker.join();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(RunLoop, NestedRunQuitsInnermostOnlyAndKeepsDispatching)
{
    std::vector<std::string> log;
    RunLoop::Post([&] {
        log.push_back("outer-start");
        EXPECT_EQ(RunLoop::Depth(), 1);
        // A posted item that runs a nested loop (a modal session) must still
        // see later posts, in order.
        RunLoop::Post([&] { log.push_back("inner-1"); });
        RunLoop::Post([&] {
            log.push_back("inner-2");
            RunLoop::Quit();
        });
        // The nested Run dispatches the two items queued above while this outer item is still on
        // the stack. The Quit in the second one ends this call only, which brings the depth back
        // to 1.
        RunLoop::Run();
        EXPECT_EQ(RunLoop::Depth(), 1);
        log.push_back("outer-end");
        // Posted after the nested Run has returned, so it reaches the outer one.
        RunLoop::Post([] { RunLoop::Quit(); });
    });
    RunLoop::Run();
    EXPECT_EQ(RunLoop::Depth(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"outer-start", "inner-1", "inner-2", "outer-end"}));
}

TEST(RunLoop, OneShotAndRepeatingTimers)
{
    int once = 0;
    int repeats = 0;
    RunLoop::AddTimer(5, [&] { ++once; });
    // The return value says whether to go on: calls 1 and 2 return true, call 3 returns false
    // because 3 < 3 does not hold.
    RunLoop::AddRepeatingTimer(2, [&] { return ++repeats < 3; });
    ASSERT_TRUE(PumpUntil([&] { return once == 1 && repeats == 3; }));
    // Neither fires again: wait for a later timer, then compare.
    bool later = false;
    // 30 ms is well past the 5 ms and 2 ms timers, so a surplus firing would have come due by
    // then.
    RunLoop::AddTimer(30, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeats, 3);
}

TEST(RunLoop, CancelledTimerNeverFires)
{
    bool fired = false;
    auto id = RunLoop::AddTimer(1, [&] { fired = true; });
    // Nothing has stepped the loop since the timer was added, so the cancel comes before any
    // chance to fire.
    RunLoop::Cancel(id);
    bool later = false;
    RunLoop::AddTimer(20, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_FALSE(fired);
}

TEST(RunLoop, LongTimerReportsItsDeadlineAndCanBeMadeDue)
{
    int fired = 0;
    RunLoop::Id id = RunLoop::AddTimer(1800 * 1000, [&] { ++fired; });
    int64_t left = RunLoop::TimerRemainingMs(id);
    // The range allows one second to pass between adding the timer and asking. The remaining time
    // can never exceed the 1800000 ms asked for.
    EXPECT_GT(left, 1799 * 1000);
    EXPECT_LE(left, 1800 * 1000);
    RunLoop::Step(false);
    EXPECT_EQ(fired, 0);

    ASSERT_TRUE(RunLoop::FireTimerSoon(id));
    ASSERT_TRUE(PumpUntil([&] { return fired == 1; }));
    EXPECT_EQ(RunLoop::TimerRemainingMs(id), -1) << "a one-shot timer is gone once it fired";
    EXPECT_FALSE(RunLoop::FireTimerSoon(id));

    RunLoop::Id cancelled = RunLoop::AddTimer(1000, [] {});
    RunLoop::Cancel(cancelled);
    EXPECT_EQ(RunLoop::TimerRemainingMs(cancelled), -1);
    // Id 0 answers like a fired or cancelled timer, so -1 covers every id without a pending timer.
    EXPECT_EQ(RunLoop::TimerRemainingMs(0), -1);
}

TEST(RunLoop, RepeatingTimerCancelsItselfFromCallback)
{
    int count = 0;
    // Declared ahead of the timer because the callback reads it by reference. The assignment is
    // done before the loop is next stepped, so the callback sees the real id.
    RunLoop::Id id = 0;
    id = RunLoop::AddRepeatingTimer(1, [&] {
        if (++count == 2)
            RunLoop::Cancel(id);
        // Still true on the call that cancels, so the cancel has to win over the request to go on.
        return true;
    });
    ASSERT_TRUE(PumpUntil([&] { return count == 2; }));
    // Cancelled from inside: no third call, however slow the turns are.
    bool later = false;
    RunLoop::AddTimer(40, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_EQ(count, 2);
}

class RunLoopWatch : public testing::Test
{
protected:
    // A fatal failure here skips the test body but not TearDown, which then closes the initial -1
    // values and gets an error without effect.
    void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
    void TearDown() override
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
};

TEST_F(RunLoopWatch, ReadableWhenWorkerWrites)
{
    std::vector<unsigned> events;
    char received = 0;
    RunLoop::AddWatch(fds_[0], RunLoop::kReadable, 0, [&](int fd, unsigned ready) {
        events.push_back(ready);
        // Takes the byte out of the pipe, and returning false then ends the watch after this one
        // event.
        EXPECT_EQ(read(fd, &received, 1), 1);
        return false;
    });
    std::thread worker([&] { ASSERT_EQ(write(fds_[1], "x", 1), 1); });
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    worker.join();
    EXPECT_EQ(events, std::vector<unsigned>{RunLoop::kReadable});
    EXPECT_EQ(received, 'x');
}

TEST_F(RunLoopWatch, TimesOutThenSeesDataAndStopsWhenAsked)
{
    std::vector<unsigned> events;
    // The pipe is empty at first, so the 10 ms limit passes and the first call reports a time-out.
    RunLoop::AddWatch(fds_[0], RunLoop::kReadable, 10, [&](int fd, unsigned ready) {
        events.push_back(ready);
        if (ready == RunLoop::kTimedOut) {
            // After the first time-out the data arrives.
            EXPECT_EQ(write(fds_[1], "y", 1), 1);
            // True keeps the watch, which then finds the byte just written.
            return true;
        }
        char c;
        EXPECT_EQ(read(fd, &c, 1), 1);
        return false;
    });
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[0], static_cast<unsigned>(RunLoop::kTimedOut));
    EXPECT_EQ(events[1], static_cast<unsigned>(RunLoop::kReadable));
    // Removed: no further time-outs arrive.
    bool later = false;
    RunLoop::AddTimer(40, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(RunLoopWatch, WritableAndRemovedWatchIsSilent)
{
    int writable = 0;
    // The write end of an empty pipe is ready at once, so no other thread is needed.
    RunLoop::AddWatch(fds_[1], RunLoop::kWritable, 0, [&](int, unsigned ready) {
        writable += (ready & RunLoop::kWritable) ? 1 : 0;
        return false;
    });
    ASSERT_TRUE(PumpUntil([&] { return writable == 1; }));

    bool called = false;
    auto id = RunLoop::AddWatch(fds_[0], RunLoop::kReadable, 5, [&](int, unsigned) {
        called = true;
        return true;
    });
    // After this, both the 5 ms limit and the byte written below would give a live watch a reason
    // to call back.
    RunLoop::RemoveWatch(id);
    ASSERT_EQ(write(fds_[1], "z", 1), 1);
    bool later = false;
    RunLoop::AddTimer(30, [&] { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_FALSE(called);
}
