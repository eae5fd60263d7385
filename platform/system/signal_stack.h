#pragma once

// An alternate signal stack for the calling thread. A handler for a fault
// that ran a thread off its own stack (deep recursion) can only run on a
// stack of its own, and the alternate stack is per thread: every thread the
// program starts makes one first thing, on the stack of its entry function,
// so it lasts until the thread ends. Threads started with std::thread go
// through StartThread; threads a library starts for us (an audio driver's
// callback thread) call EnsureThreadSignalStack.

#include <cstddef>
#include <thread>
#include <utility>

namespace platform {

class ThreadSignalStack
{
public:
    ThreadSignalStack();
    // Switches the stack off before its memory goes.
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

    // False when the memory or the stack could not be had (signals then run
    // on the thread's own stack, as before), or the thread had one already.
    bool IsInstalled() const { return memory_ != nullptr; }

    static constexpr size_t kSize = 128 * 1024;

private:
    void* memory_ = nullptr;
    size_t mapped_ = 0;
};

// What StartThread gives: an owner that keeps threads to join them names
// them by this, outside the platform too.
using Thread = std::thread;

// A thread that runs fn with its alternate stack in place.
template <class Fn> Thread StartThread(Fn&& fn)
{
    return Thread([fn = std::forward<Fn>(fn)]() mutable {
        ThreadSignalStack signalStack;
        fn();
    });
}

// For a thread we did not start: gives it a stack, kept until it ends, the
// first time it calls; cheap after that.
void EnsureThreadSignalStack();

} // namespace platform
