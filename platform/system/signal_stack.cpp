#include "platform/system/signal_stack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

ThreadSignalStack::ThreadSignalStack()
{
    stack_t current{};
    // A thread that has one already (set by whoever started it) keeps it.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    // A guard page below, so a handler that overflows this stack faults too.
    size_t total = kSize + page;
    void* memory =
        mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = kSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, total);
        return;
    }
    memory_ = memory;
    mapped_ = total;
}

ThreadSignalStack::~ThreadSignalStack()
{
    if (!memory_)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, mapped_);
}

void EnsureThreadSignalStack()
{
    thread_local ThreadSignalStack signalStack;
    (void)signalStack;
}

} // namespace platform
