/*
 * Checks how work passes from worker threads to the main thread: queued notifications, window
 * events and the waits that run the main loop. The usual path is that a WorkThread runs a lambda
 * that posts or sends, the main thread runs its loop through RunLoopWaitUntil, Settle or
 * DispatchPendingEvents, and a recording handler stores what arrived for the checks. The recorders
 * have no lock, because they count on being called on the main thread, and several tests check
 * that too. Window event tests also share gListed and the installed hooks, which the fixture sets
 * up and takes down around each test.
 */
#include "core/threads/main_thread_handoff.h"

#include "core/threads/thread.h"
#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::RunLoop;

namespace {

// The destructor stops and joins in its own body, while work_ still exists and Run still resolves
// to this class. A worker declared after the locals its lambda captures is therefore joined before
// those locals go.
class WorkThread : public LThread
{
public:
    explicit WorkThread(std::function<void(LThread*)> work) : work_(std::move(work)) {}
    ~WorkThread() override { StopAndWait(); }

protected:
    void Run() override { work_(this); }

private:
    std::function<void(LThread*)> work_;
};

struct Message
{
    uint32_t code;
    bool hasData;
    uint64_t value;
    std::string bytes;
    bool onMain;
};

class RecordingHandler : public LQueuedNotifyDataHandler
{
public:
    void OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue) override
    {
        // lengthOrValue has two meanings: with data it is the byte count, without data it is the
        // value itself. Hence bytes is filled only when data is set; for a post of (7, nullptr,
        // 42) it stays empty and value is 42.
        Message m{code, data != nullptr, lengthOrValue, {}, RunLoop::IsMainThread()};
        if (data)
            m.bytes.assign(static_cast<const char*>(data), lengthOrValue);
        seen.push_back(m);
    }
    std::vector<Message> seen;
};

// Drains the loop until everything posted so far has run.
void Settle()
{
    RunLoopWaitUntil([] { return RunLoop::PendingPosts() == 0; }, 10000);
    DispatchPendingEvents();
}

} // namespace

TEST(QueuedNotifyData, WorkerPostsArriveInOrderOnMainThread)
{
    constexpr int kThreads = 3;
    constexpr int kPosts = 200;
    RecordingHandler handlers[kThreads];
    // Declared after handlers so that it is destroyed first: an early return from a failed ASSERT
    // joins the workers before the handlers they post to disappear.
    std::vector<std::unique_ptr<WorkThread>> workers;
    for (int t = 0; t < kThreads; ++t) {
        handlers[t].Create();
        // t is captured by value because the loop changes it while earlier workers still need
        // their own index.
        workers.push_back(std::make_unique<WorkThread>([&, t](LThread*) {
            for (int i = 0; i < kPosts; ++i) {
                std::string text = "item " + std::to_string(i);
                handlers[t].PostData(static_cast<uint32_t>(i), text.data(), text.size());
                text.assign("reused at once"); // the post holds its own copy
            }
        }));
    }
    for (auto& w : workers)
        w->Start(kThreadPriorityNormal);
    RunLoopWaitUntil(
        [&] {
            for (auto& h : handlers)
                if (h.seen.size() < kPosts)
                    return false;
            return true;
        },
        20000);
    for (auto& h : handlers) {
        ASSERT_EQ(h.seen.size(), static_cast<size_t>(kPosts));
        // Order is checked within one handler, which has a single posting thread; nothing is
        // expected about how the three streams interleave.
        for (int i = 0; i < kPosts; ++i) {
            EXPECT_EQ(h.seen[i].code, static_cast<uint32_t>(i));
            EXPECT_EQ(h.seen[i].bytes, "item " + std::to_string(i));
            EXPECT_TRUE(h.seen[i].onMain);
        }
        h.Destroy();
    }
}

TEST(QueuedNotifyData, IntegerWithoutDataArrivesAsValue)
{
    RecordingHandler handler;
    handler.Create();
    WorkThread worker([&](LThread*) { handler.PostData(7, nullptr, 42); });
    worker.Start(kThreadPriorityNormal);
    RunLoopWaitUntil([&] { return !handler.seen.empty(); }, 10000);
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0].code, 7u);
    EXPECT_FALSE(handler.seen[0].hasData);
    EXPECT_EQ(handler.seen[0].value, 42u);
}

TEST(QueuedNotifyData, NothingArrivesAfterDestroyNotEvenWhatWasQueued)
{
    RecordingHandler handler;
    handler.Create();
    LSignalObject posted;
    WorkThread worker([&](LThread*) {
        handler.PostData(1, nullptr, 1);
        posted.Signal();
    });
    worker.Start(kThreadPriorityNormal);
    LNullTaskContext waiter;
    // This wait must not run the loop, otherwise the first post would be delivered before Destroy
    // and the test would prove nothing.
    ASSERT_EQ(waiter.Wait(posted, 10000), kWaitReady);
    handler.Destroy(); // the post is still queued
    handler.PostData(2, nullptr, 2);
    Settle();
    EXPECT_TRUE(handler.seen.empty());
    EXPECT_FALSE(handler.HasMainThreadObject());
}

namespace {

class CountingNotify : public LThreadQueuedNotify
{
public:
    void OnNotify() override
    {
        ++calls;
        // Sticky: one call off the main thread leaves onMain false for good.
        onMain = onMain && RunLoop::IsMainThread();
    }
    int calls = 0;
    bool onMain = true;
};

} // namespace

TEST(ThreadQueuedNotifyPost, OnMainThreadRunsAtOnceFromWorkerLater)
{
    CountingNotify notify;
    notify.Create();
    notify.Post();
    // No loop has run yet, so a count of 1 means Post called OnNotify directly.
    EXPECT_EQ(notify.calls, 1);
    WorkThread worker([&](LThread*) {
        notify.Post();
        notify.Post();
    });
    worker.Start(kThreadPriorityNormal);
    // 1 direct call plus 2 from the worker makes 3, so two posts in a row are not merged into one.
    RunLoopWaitUntil([&] { return notify.calls == 3; }, 10000);
    EXPECT_EQ(notify.calls, 3);
    EXPECT_TRUE(notify.onMain);
    notify.Destroy();
    notify.Post();
    EXPECT_EQ(notify.calls, 3);
}

// Window events --------------------------------------------------------------------

namespace {

struct FakeWindowState
{
    bool alive = true;
};

// The records that count as existing, as seen by the isListed hook. Clearing it plays the part of
// a destroyed window.
std::vector<const LIOSEventHandlerRecord*> gListed;

class EventRecorder : public LInterWinMessageHandler
{
public:
    void OnInterWinMessage(uint32_t id, uint64_t a, uint64_t b) override
    {
        events.push_back({id, a, b});
        onMain = onMain && RunLoop::IsMainThread();
    }
    struct Event
    {
        uint32_t id;
        uint64_t a, b;
    };
    std::vector<Event> events;
    bool onMain = true;
};

class WindowEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        LWindowEventHooks hooks;
        hooks.isListed = [](const LIOSEventHandlerRecord* r) {
            for (auto* listed : gListed)
                if (listed == r)
                    return true;
            return false;
        };
        // The LWindow pointer is really the address of a FakeWindowState, so it may only be cast
        // back here and never used as a window.
        hooks.canReceive = [](LWindow* w) { return reinterpret_cast<FakeWindowState*>(w)->alive; };
        SetWindowEventHooks(hooks);
        record_.window = reinterpret_cast<LWindow*>(&window_);
        record_.handler = &recorder_;
        gListed = {&record_};
    }
    void TearDown() override
    {
        // Runs leftover events while the hooks and record_ are still valid, since a queued event
        // may refer to both.
        Settle();
        gListed.clear();
        SetWindowEventHooks({});
    }
    FakeWindowState window_;
    EventRecorder recorder_;
    LIOSEventHandlerRecord record_;
};

} // namespace

TEST_F(WindowEvents, MainThreadSendDeliversAtOnceAndSkipsDeadOrAllOnesId)
{
    DispatchWindowEvent(&record_, 5, 1, 2, true, false);
    ASSERT_EQ(recorder_.events.size(), 1u);
    EXPECT_EQ(recorder_.events[0].b, 2u);
    // The window is still alive and listed here, so the id alone causes the skip.
    DispatchWindowEvent(&record_, kNoWindowEvent, 1, 2, true, false);
    window_.alive = false;
    DispatchWindowEvent(&record_, 6, 1, 2, true, false);
    EXPECT_EQ(recorder_.events.size(), 1u);
}

// The record is still listed when the event is posted, so the drop has to be decided when the
// event runs.
TEST_F(WindowEvents, QueuedEventForUnlistedRecordIsDropped)
{
    DispatchWindowEvent(&record_, 9, 0, 0, false, true);
    EXPECT_TRUE(recorder_.events.empty()); // posted, not run yet
    gListed.clear();                       // the window was destroyed meanwhile
    Settle();
    EXPECT_TRUE(recorder_.events.empty());
}

TEST_F(WindowEvents, BlockingSendFromWorkerReturnsAfterHandlerRan)
{
    std::atomic<bool> returned{false};
    std::atomic<size_t> seenAtReturn{0};
    WorkThread worker([&](LThread*) {
        for (uint32_t i = 0; i < 20; ++i)
            DispatchWindowEvent(&record_, 100 + i, i, 0, false, true);
        // The blocking send queues behind the 20 posted events, so by its return 20 + 1 = 21 have
        // been recorded.
        DispatchWindowEvent(&record_, 200, 0, 0, true, false);
        seenAtReturn = recorder_.events.size();
        RunLoop::Post([&] { returned = true; }); // wakes the waiting loop
    });
    worker.Start(kThreadPriorityNormal);
    RunLoopWaitUntil([&] { return returned.load(); }, 10000);
    ASSERT_TRUE(returned);
    EXPECT_EQ(seenAtReturn.load(), 21u);
    ASSERT_EQ(recorder_.events.size(), 21u);
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(recorder_.events[i].id, 100 + i);
    EXPECT_TRUE(recorder_.onMain);
}

TEST_F(WindowEvents, BlockingSendDoesNotDeadlockMainThreadStoppingTheWorker)
{
    std::atomic<bool> sent{false};
    LSignalObject sending;
    auto worker = std::make_unique<WorkThread>([&](LThread*) {
        // Signalled before the send, because the send blocks while the main thread is not running
        // its loop.
        sending.Signal();
        sent = DispatchWindowEvent(&record_, 300, 0, 0, true, false);
    });
    worker->Start(kThreadPriorityNormal);
    LNullTaskContext waiter;
    ASSERT_EQ(waiter.Wait(sending, 10000), kWaitReady);
    // Shut-down order: the main thread stops and waits for the worker without
    // running the loop.
    worker.reset();
    EXPECT_FALSE(sent);
    gListed.clear(); // the window goes away too; the queued event is dropped
    Settle();
    EXPECT_TRUE(recorder_.events.empty());
}

// Waiting on the main thread ---------------------------------------------------------

TEST(RunLoopWait, ReturnsWhenPredicateTurnsTrueOrTimeIsUp)
{
    // A plain bool is enough: the worker only posts, and the lambda that writes flag runs on the
    // main thread that reads it.
    bool flag = false;
    WorkThread worker([&](LThread*) { RunLoop::Post([&] { flag = true; }); });
    worker.Start(kThreadPriorityNormal);
    RunLoopWaitUntil([&] { return flag; }, 10000);
    EXPECT_TRUE(flag);

    auto begin = std::chrono::steady_clock::now();
    RunLoopWaitUntil([] { return false; }, 50);
    // Only a lower bound is checked, as a busy machine may return later than 50 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(50));
}

TEST(RunLoopWait, DispatchPendingEventsRunsAllReadyWorkAndMarksItself)
{
    std::vector<int> order;
    bool flagged = true;
    for (int i = 0; i < 5; ++i)
        RunLoop::Post([&, i] {
            order.push_back(i);
            flagged = flagged && IsDispatchingPendingEvents();
        });
    EXPECT_FALSE(IsDispatchingPendingEvents());
    DispatchPendingEvents();
    // One call ran the five posts in posting order. This also gives the flagged check its meaning,
    // since flagged starts true and would stay so if nothing had run.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(flagged);
    EXPECT_FALSE(IsDispatchingPendingEvents());
}
