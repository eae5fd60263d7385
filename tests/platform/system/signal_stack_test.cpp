#include "platform/system/signal_stack.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace {

stack_t CurrentAltStack()
{
    stack_t current{};
    sigaltstack(nullptr, &current);
    return current;
}

} // namespace

// Threads start without an alternate stack; the two ways in give them one.
TEST(PlatformSignalStack, StartedThreadsAndForeignThreadsGetTheirStack)
{
    stack_t bare{}, started{}, first{}, second{};
    std::thread([&] { bare = CurrentAltStack(); }).join();
    EXPECT_TRUE(bare.ss_flags & SS_DISABLE) << "a new thread has none of its own";

    platform::StartThread([&] { started = CurrentAltStack(); }).join();
    EXPECT_FALSE(started.ss_flags & SS_DISABLE);
    EXPECT_EQ(started.ss_size, platform::ThreadSignalStack::kSize);

    std::thread([&] {
        platform::EnsureThreadSignalStack();
        first = CurrentAltStack();
        platform::EnsureThreadSignalStack();
        second = CurrentAltStack();
    }).join();
    EXPECT_FALSE(first.ss_flags & SS_DISABLE);
    EXPECT_EQ(first.ss_size, platform::ThreadSignalStack::kSize);
    EXPECT_EQ(first.ss_sp, second.ss_sp) << "the second call keeps the first stack";
}
