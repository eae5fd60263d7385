#pragma once

// Waiting on the run loop in GUI tests, without the X headers real input
// needs.

#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h> // before any X header, whose macros clash with it

#include <chrono>
#include <functional>
#include <memory>

namespace xtest {

// Runs the loop until the condition holds or the guard time passed.
inline bool Await(const std::function<bool()>& condition, unsigned guardMs = 5000)
{
    bool expired = false;
    auto guard = platform::RunLoop::AddTimer(guardMs, [&] { expired = true; });
    bool held = false;
    while (!(held = condition()) && !expired)
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(guard);
    // What held when the loop stopped counts: asking again races events that
    // arrive in between (another client's selection traffic, say).
    return held;
}

// Await, with the loop woken every everyMs: for states the loop hears
// nothing about (what the X server has on screen, a file another process
// writes).
inline bool AwaitPolling(const std::function<bool()>& condition, unsigned guardMs = 5000,
                         unsigned everyMs = 10)
{
    auto tick = platform::RunLoop::AddRepeatingTimer(everyMs, [] { return true; });
    const bool held = Await(condition, guardMs);
    platform::RunLoop::Cancel(tick);
    return held;
}

// Lets the loop run for a while (for things that must not happen).
inline void RunFor(unsigned ms)
{
    bool done = false;
    auto timer = platform::RunLoop::AddTimer(ms, [&] { done = true; });
    while (!done)
        platform::RunLoop::Step(true);
    (void)timer;
}

// Runs attempt from the loop, posting it again until it answers true or
// guardMs passed (for scripts that must run inside a modal loop that has not
// started yet). The guard is time, not a count of tries: a loop with nothing
// else to do spins through thousands of tries in a moment, fewer than a slow
// (sanitized, loaded) machine needs to open the window the script waits for.
// Only the posted callback owns the attempt, so it is freed when the retries
// stop, whether or not it succeeded. The retries also stop when the test that
// posted them has ended: in a binary run whole, a retry left over would
// otherwise act on the next test's windows.
inline void PostUntil(std::function<bool()> attempt, unsigned guardMs, std::function<void()> onExpired)
{
    using Clock = std::chrono::steady_clock;
    struct Retry
    {
        std::function<bool()> attempt;
        Clock::time_point until;
        const ::testing::TestInfo* test;
        std::function<void()> onExpired;
        static void Post(std::shared_ptr<Retry> r)
        {
            platform::RunLoop::Post([r] {
                if (::testing::UnitTest::GetInstance()->current_test_info() != r->test)
                    return;
                if (r->attempt())
                    return;
                if (Clock::now() < r->until)
                    Post(r);
                else if (r->onExpired)
                    r->onExpired();
            });
        }
    };
    Retry::Post(std::make_shared<Retry>(
        Retry{std::move(attempt), Clock::now() + std::chrono::milliseconds(guardMs),
              ::testing::UnitTest::GetInstance()->current_test_info(), std::move(onExpired)}));
}

inline void PostUntil(std::function<bool()> attempt, unsigned guardMs = 30000)
{
    PostUntil(std::move(attempt), guardMs, nullptr);
}

} // namespace xtest
