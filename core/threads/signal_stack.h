#pragma once

// An alternate signal stack for the calling thread. A handler for a fault
// that ran a thread off its own stack (deep recursion) can only run on a
// stack of its own, and the alternate stack is per thread: every thread the
// program starts makes one first thing, on the stack of its entry function,
// so it lasts until the thread ends.

#include <cstddef>

class LThreadSignalStack
{
public:
    LThreadSignalStack();
    // Switches the stack off before its memory goes.
    ~LThreadSignalStack();
    LThreadSignalStack(const LThreadSignalStack&) = delete;
    LThreadSignalStack& operator=(const LThreadSignalStack&) = delete;

    // False when the memory or the stack could not be had (signals then run
    // on the thread's own stack, as before).
    bool IsInstalled() const { return memory_ != nullptr; }

    static constexpr size_t kSize = 128 * 1024;

private:
    void* memory_ = nullptr;
    size_t mapped_ = 0;
};
