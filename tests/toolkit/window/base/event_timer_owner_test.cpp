/*
 * Steps a real run loop on the main thread and compares what timer owners received with what was
 * armed. The recording owners append each id passed to OnTimer to a vector; a test arms or kills
 * timers, then pumps the loop until a condition holds or a marker timer fires, and checks the
 * vector. Arming and killing happen outside a firing, inside one and from a worker thread. The
 * later tests cover a member that wraps a single timer and an observer that reports when a
 * window's screen scale changes.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/event_timer_owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Timers : LEventTimerOwner
{
    std::vector<uint32_t> fired;
    void OnTimer(uint32_t id) override { fired.push_back(id); }
};

// Checks done() before each step, so a condition that already holds runs no pass at all.
void RunUntil(const std::function<bool()>& done)
{
    // Gives the loop one more event to wake for; it does not end the wait, since the loop is left
    // through done() alone.
    auto guard = platform::RunLoop::AddTimer(5000, [] {});
    while (!done())
        platform::RunLoop::Step(true);
    // Without this the guard would still be pending when a later wait or test steps the loop.
    platform::RunLoop::Cancel(guard);
}

TEST(ToolkitEventTimers, OneShotTimersFireByIdAndRearmingMovesTheFiring)
{
    Timers t;
    t.SetTimer(1, 300); // far enough from timer 2 that a slow turn cannot fire both at once
    t.SetTimer(2, 20);
    t.SetTimer(3, 10);
    // Timer 3 has the shortest delay, so it would be first in the list if the kill had not worked.
    t.KillTimer(3);
    auto start = std::chrono::steady_clock::now();
    RunUntil([&] { return t.fired.size() >= 1; });
    // By now timer 2 has fired and timer 1 is still waiting on its 300 ms. Since start was read
    // before this call, a firing at the new time is at least 900 ms after it, which the old arming
    // would miss.
    t.SetTimer(1, 900); // re-armed before its first firing
    RunUntil([&] { return t.fired.size() >= 2; });
    EXPECT_EQ(t.fired, (std::vector<uint32_t>{2, 1}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_FALSE(t.HasTimer(1)) << "one-shot";
    t.SetTimer(4, 0);
    RunUntil([&] { return t.fired.size() >= 3; });
    EXPECT_EQ(t.fired.back(), 4u) << "a zero delay fires on the next pass";
}

TEST(ToolkitEventTimers, DeletedOwnerNeverFires)
{
    bool fired = false;
    {
        struct Once : LEventTimerOwner
        {
            bool* fired;
            void OnTimer(uint32_t) override { *fired = true; }
        } once;
        once.fired = &fired;
        // No pass runs before the scope closes, so the timer is still pending when its owner is
        // destroyed. The 60 ms marker below then waits well past the 10 ms delay.
        once.SetTimer(1, 10);
    }
    bool later = false;
    platform::RunLoop::AddTimer(60, [&] { later = true; });
    RunUntil([&] { return later; });
    EXPECT_FALSE(fired);
}

// Timers of the paint layer: re-arming, killing from inside a firing, arming
// from another thread, and the single-timer member.

struct CountingTimers : LEventTimerOwner
{
    std::vector<uint32_t> fired;
    std::function<void(CountingTimers&, uint32_t)> onTimer;
    // The id is recorded before the callback runs, so a firing counts even when the callback kills
    // or re-arms that same id.
    void OnTimer(uint32_t id) override
    {
        fired.push_back(id);
        if (onTimer)
            onTimer(*this, id);
    }
    using LEventTimerOwner::SetTimer;
};

// Runs the loop until a marker timer of `ms` has fired.
void RunFor(unsigned ms)
{
    bool done = false;
    platform::RunLoop::AddTimer(ms, [&] { done = true; });
    RunUntil([&] { return done; });
}

TEST(ToolkitEventTimers, RearmingAnArmedIdMovesItsSingleFiring)
{
    CountingTimers t;
    std::chrono::steady_clock::time_point second;
    t.SetTimer(5, 200);
    bool rearmed = false;
    // At 100 ms timer 5 has about 100 ms left. Arming it again restarts the full 200 ms, which
    // puts the firing near 300 ms after the first arming.
    platform::RunLoop::AddTimer(100, [&] {
        second = std::chrono::steady_clock::now();
        t.SetTimer(5, 200);
        rearmed = true;
    });
    RunUntil([&] { return !t.fired.empty(); });
    auto firedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(rearmed) << "fired before the second arming";
    EXPECT_GE(firedAt - second, std::chrono::milliseconds(200));
    // Waits longer than the 200 ms delay, so a leftover of the first arming would show up as a
    // second 5.
    RunFor(300);
    EXPECT_EQ(t.fired, (std::vector<uint32_t>{5})) << "one firing per arming";
}

TEST(ToolkitEventTimers, OnTimerMayRearmAndKillTimersOfItsOwner)
{
    CountingTimers t;
    int repeats = 0;
    // repeats is counted for id 1 alone, because && stops early for other ids. It goes 1 (re-arm),
    // 2 (re-arm), 3 (stop), hence three firings of timer 1.
    t.onTimer = [&](CountingTimers& self, uint32_t id) {
        if (id == 1 && ++repeats < 3)
            self.SetTimer(1, 0); // a repeating timer re-arms itself
        if (id == 2)
            self.KillTimer(3); // due in the same pass, never delivered
        if (id == 4)
            self.KillTimer(4);
    };
    // Timer 2 is armed before timer 3 with the same delay, so its firing can kill 3 while 3 is
    // still waiting.
    t.SetTimer(2, 0);
    t.SetTimer(3, 0);
    t.SetTimer(1, 0);
    t.SetTimer(4, 0);
    RunFor(100);
    EXPECT_EQ(std::count(t.fired.begin(), t.fired.end(), 1u), 3);
    EXPECT_EQ(std::count(t.fired.begin(), t.fired.end(), 2u), 1);
    EXPECT_EQ(std::count(t.fired.begin(), t.fired.end(), 3u), 0);
    EXPECT_EQ(std::count(t.fired.begin(), t.fired.end(), 4u), 1);
    EXPECT_FALSE(t.HasTimer(1));

    t.KillTimer(9); // never set: nothing
    t.SetTimer(5, 0);
    t.KillTimer(5);
    RunFor(50);
    EXPECT_EQ(std::count(t.fired.begin(), t.fired.end(), 5u), 0);
}

TEST(ToolkitEventTimers, ArmingFromAWorkerFiresOnTheMainThreadAndKillHolds)
{
    CountingTimers t;
    std::atomic<int> offMain{0};
    t.onTimer = [&](CountingTimers&, uint32_t) {
        if (!platform::RunLoop::IsMainThread())
            ++offMain;
    };
    std::atomic<bool> done{false};
    // The worker keeps re-arming id 7 while the main thread steps the loop, so arming and delivery
    // overlap.
    std::thread worker([&] {
        for (int i = 0; i < 3000; ++i)
            t.SetTimer(7, 0);
        done = true;
    });
    // done is a plain flag that wakes nothing, so the loop is stepped with false and the flag is
    // read again after each pass.
    while (!done)
        platform::RunLoop::Step(false);
    worker.join();
    RunFor(50);
    // How many armings replace one still pending depends on thread timing, so no exact count can
    // be expected.
    EXPECT_GT(t.fired.size(), 0u);
    EXPECT_EQ(offMain, 0);
    t.KillTimer(7);
    size_t before = t.fired.size();
    RunFor(100);
    EXPECT_EQ(t.fired.size(), before) << "a firing arrived after KillTimer";
}

struct CallBackOwner
{
    int calls = 0;
    bool again = false;
    // The lambda captures nothing and reaches its state through the owner pointer. It clears again
    // before Start, so the restarted timer does not start itself once more.
    LTimerCallBack<CallBackOwner> timer{this, [](CallBackOwner* o) {
                                            ++o->calls;
                                            if (o->again) {
                                                o->again = false;
                                                o->timer.Start(0);
                                            }
                                        }};
};

TEST(ToolkitEventTimers, TimerCallBackStartRearmsAndStopRemoves)
{
    CallBackOwner o;
    o.timer.Stop(); // idle: nothing
    EXPECT_FALSE(o.timer.IsInstalled());
    o.timer.Start(0.05);
    o.timer.Start(0.05); // re-armed, not a second timer
    RunFor(200);
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.timer.IsInstalled()) << "fired, still installed until stopped";

    // calls goes from 1 to 2 with the Start below and to 3 with the one made inside the procedure.
    o.again = true;
    o.timer.Start(0);
    RunFor(100);
    EXPECT_EQ(o.calls, 3) << "the procedure re-armed its own timer once";

    o.timer.Start(0);
    o.timer.Stop();
    EXPECT_FALSE(o.timer.IsInstalled());
    RunFor(50);
    EXPECT_EQ(o.calls, 3);
}

using ToolkitBackingScale = ToolkitUi;

TEST_F(ToolkitBackingScale, ObserverCallsOnlyWhenTheWholeScaleChanges)
{
    platform::headless::SetScreens({1920, 1080}, 1.0, platform::headless::Second::Right, {1280, 800}, 2.0);
    RecordingWindow w;
    w.Open({100, 100, 300, 200});
    double scale = 1.0;
    std::vector<double> changes;
    {
        LBackingScaleObserver observer(w.view.get(), &scale, [&](double s) { changes.push_back(s); });
        // The second screen starts at x 1920, so a 300-wide window at 2000 lies wholly on it and
        // the scale goes from 1 to 2. The observer updates scale, calls back and marks the view
        // for display.
        w.nsWindow->SetFrameOrigin({2000, 400});
        EXPECT_EQ(changes, (std::vector<double>{2.0}));
        EXPECT_EQ(scale, 2.0);
        EXPECT_TRUE(w.view->NeedsDisplay());
        w.nsWindow->SetFrameOrigin({2100, 400}); // same screen
        w.nsWindow->SetFrameOrigin({100, 400});
        EXPECT_EQ(changes, (std::vector<double>{2.0, 1.0}));
    }
    w.nsWindow->SetFrameOrigin({2000, 400});
    EXPECT_EQ(changes.size(), 2u) << "removed with the observer";
    // Puts a single scale-1 screen back for the tests that follow.
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

} // namespace
