#pragma once

// Waiting on the run loop in GUI tests, without the X headers real input
// needs.

#include "platform/runloop/run_loop.h"

#include <functional>

namespace xtest {

// Runs the loop until the condition holds or the guard time passed.
inline bool Await(const std::function<bool()>& condition, unsigned guardMs = 5000)
{
    bool expired = false;
    auto guard = platform::RunLoop::AddTimer(guardMs, [&] { expired = true; });
    while (!condition() && !expired)
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(guard);
    return condition();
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

} // namespace xtest
