#include "platform/system/signal_stack.h"

#include "core/threads/thread.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// What sigaltstack says on the calling thread.
stack_t CurrentAltStack()
{
    stack_t current{};
    sigaltstack(nullptr, &current);
    return current;
}

// Records its stack and stays until stopped, so two run side by side.
class RecordingThread : public LThread
{
public:
    ~RecordingThread() override { StopAndWait(); }
    stack_t seen{};
    LSignalObject recorded;

protected:
    void Run() override
    {
        seen = CurrentAltStack();
        recorded.Signal();
        Sleep(kWaitForever);
    }
};

class RecordingDetachedThread : public LDetachedThread
{
public:
    explicit RecordingDetachedThread(stack_t* out) : out_(out) {}

protected:
    void Run() override { *out_ = CurrentAltStack(); }

private:
    stack_t* out_;
};

// A fault handler on a thread that ran off its stack needs a stack of its own.
TEST(ThreadSignalStack, EveryThreadObjectRunsWithItsOwnAlternateStack)
{
    RecordingThread a, b;
    a.Start(kThreadPriorityNormal);
    b.Start(kThreadPriorityNormal);
    a.WaitSignal(a.recorded);
    b.WaitSignal(b.recorded);
    for (const stack_t* s : {&a.seen, &b.seen}) {
        EXPECT_FALSE(s->ss_flags & SS_DISABLE);
        EXPECT_EQ(s->ss_size, platform::ThreadSignalStack::kSize);
    }
    EXPECT_NE(a.seen.ss_sp, b.seen.ss_sp);

    stack_t detached{};
    detached.ss_flags = SS_DISABLE;
    {
        LDetachedThreadList list;
        (new RecordingDetachedThread(&detached))->StartDetached(&list, kThreadPriorityNormal);
        list.StopAll();
    }
    EXPECT_FALSE(detached.ss_flags & SS_DISABLE);
    EXPECT_EQ(detached.ss_size, platform::ThreadSignalStack::kSize);
}

TEST(ThreadSignalStack, AStackIsSwitchedOffWhenItGoesAndAnExistingOneIsKept)
{
    stack_t before = CurrentAltStack();
    {
        platform::ThreadSignalStack mine;
        if (before.ss_flags & SS_DISABLE) {
            ASSERT_TRUE(mine.IsInstalled());
            EXPECT_EQ(CurrentAltStack().ss_size, platform::ThreadSignalStack::kSize);
            platform::ThreadSignalStack nested; // the thread has one: it stays
            EXPECT_FALSE(nested.IsInstalled());
        } else {
            EXPECT_FALSE(mine.IsInstalled());
        }
    }
    stack_t after = CurrentAltStack();
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
    EXPECT_EQ(after.ss_sp, before.ss_sp);
}

} // namespace
