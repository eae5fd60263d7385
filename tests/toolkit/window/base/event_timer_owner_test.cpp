#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/event_timer_owner.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct Timers : LEventTimerOwner
{
    std::vector<uint32_t> fired;
    void OnTimer(uint32_t id) override { fired.push_back(id); }
};

void RunUntil(const std::function<bool()>& done)
{
    auto guard = platform::RunLoop::AddTimer(5000, [] {});
    while (!done())
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(guard);
}

TEST(ToolkitEventTimers, OneShotTimersFireByIdAndRearmingMovesTheFiring)
{
    Timers t;
    t.SetTimer(1, 300); // far enough from timer 2 that a slow turn cannot fire both at once
    t.SetTimer(2, 20);
    t.SetTimer(3, 10);
    t.KillTimer(3);
    auto start = std::chrono::steady_clock::now();
    RunUntil([&] { return t.fired.size() >= 1; });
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
        once.SetTimer(1, 10);
    }
    bool later = false;
    platform::RunLoop::AddTimer(60, [&] { later = true; });
    RunUntil([&] { return later; });
    EXPECT_FALSE(fired);
}

using ToolkitBackingScale = ToolkitUi;

TEST_F(ToolkitBackingScale, ObserverCallsOnlyWhenTheWholeScaleChanges)
{
    plat::headless::SetScreens({1920, 1080}, 1.0, plat::headless::Second::Right, {1280, 800}, 2.0);
    RecordingWindow w;
    w.Open({100, 100, 300, 200});
    double scale = 1.0;
    std::vector<double> changes;
    {
        LBackingScaleObserver observer(w.view.get(), &scale, [&](double s) { changes.push_back(s); });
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
    plat::headless::SetScreens({1920, 1080}, 1.0);
}

} // namespace
