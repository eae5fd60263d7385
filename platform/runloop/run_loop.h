#pragma once

// The one run loop of the process: GLib's default main context, driven on the
// main thread. Timers, descriptor watches, work posted from other threads and
// the steps of modal sessions all go through it, with or without a display.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

class RunLoop
{
public:
    using Id = uint32_t; // 0 is never a valid id

    // Records the calling thread as the main thread and makes it the owner
    // of the default context. Called once, first thing in main().
    static void MarkMainThread();
    static bool IsMainThread();

    // Runs the loop until the matching Quit(). Run may nest (modal loops);
    // Quit ends the innermost running level only.
    static void Run();
    static void Quit();
    // Ends every running level (the process is on its way out).
    static void QuitAll();
    static int Depth();

    // One iteration: dispatches whatever is ready. With mayBlock it waits
    // for the next event first. Answers whether anything was dispatched.
    static bool Step(bool mayBlock = false);

    // Timers fire on the main thread. A one-shot timer ends after firing; a
    // repeating one ends when cancelled or when its callback answers false.
    static Id AddTimer(unsigned milliseconds, std::function<void()> callback);
    static Id AddRepeatingTimer(unsigned milliseconds, std::function<bool()> callback);
    static void Cancel(Id id);
    // Milliseconds until a pending timer fires (0 when due); -1 when it
    // is not pending. Lets owners and tests see when a timer is set for.
    static int64_t TimerRemainingMs(Id id);
    // Makes a pending timer due now, so the next turn fires it; false when
    // it is not pending (tests of long timers use it instead of waiting).
    static bool FireTimerSoon(Id id);

    // Descriptor watches. The callback gets the ready conditions, or
    // kTimedOut when timeoutMs (> 0) passed without any; it answers whether
    // to keep watching. Each event restarts the time-out.
    enum Condition : unsigned
    {
        kTimedOut = 0,
        kReadable = 1,
        kWritable = 2,
        kHangUp = 4,
        kError = 8,
    };
    static Id AddWatch(int fd, unsigned conditions, int timeoutMs,
                       std::function<bool(int fd, unsigned ready)> callback);
    static void RemoveWatch(Id id);

    // Thread-safe FIFO of work for the main thread. Items posted from any
    // thread run in the order they were posted, also from nested runs.
    static void Post(std::function<void()> work);
    static size_t PendingPosts();
};

} // namespace platform
