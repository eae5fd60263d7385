// The delayed notification window on the real run loop: a burst of message 1
// is answered once, 50 ms after the last; without a callback nothing is
// called or sent; a second Create registers nothing more; a destroyed window
// is no longer listed and its pending timer never fires.

#include "effects/framework/delayed_notify_window.h"

#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps each message with the time of its arrival, on the same steady clock as the callback's
// record, so the two can be put in order and the delay measured.
struct OwnerListener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        messages.push_back({id, p1, p2});
        times.push_back(Clock::now());
    }
    struct Message
    {
        int32_t id;
        int64_t p1, p2;
    };
    std::vector<Message> messages;
    std::vector<Clock::time_point> times;
};

struct CountingCallback : DelayedNotifyCallback
{
    void OnDelayedNotify(int32_t argument) override
    {
        arguments.push_back(argument);
        times.push_back(Clock::now());
    }
    std::vector<int32_t> arguments;
    std::vector<Clock::time_point> times;
};

// Runs the loop for the given time.
void Pump(std::chrono::milliseconds span)
{
    // When a step returns false the thread sleeps 1 ms instead of spinning, so a due timer is
    // noticed within about a millisecond. The loop may run slightly past the end.
    const Clock::time_point end = Clock::now() + span;
    while (Clock::now() < end)
        if (!platform::RunLoop::Step(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class DelayedNotify : public ToolkitUi
{
protected:
    void SetUp() override
    {
        // The listener is registered for the owner before the window exists, so it would also
        // record a message sent while the window is being made. TearDown goes the other way round,
        // with the window deleted while its owner is still there.
        ToolkitUi::SetUp();
        owner.Open();
        RegisterWindowEventHandler(&owner, &listener);
        window = std::make_unique<DelayedNotifyWindow>();
        window->CreateAtPlaceholder(&owner, 900);
        ASSERT_TRUE(window->view);
    }
    void TearDown() override
    {
        window.reset();
        UnregisterWindowEventHandler(&owner);
        owner.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // 7 and 9 differ from the zeros the callback and the owner receive, so a parameter passed
    // through by mistake would be seen.
    void Send(int32_t id) { SendInterWinMessage(window->view.get(), id, 7, 9); }

    RecordingWindow owner;
    OwnerListener listener;
    CountingCallback callback;
    std::unique_ptr<DelayedNotifyWindow> window;
};

TEST_F(DelayedNotify, ABurstIsAnsweredOnceFiftyMillisecondsAfterTheLast)
{
    EXPECT_EQ(window->registered, window.get());
    window->callback = &callback;
    // The sends come at about 0, 20 and 40 ms. A timer that kept its first start would fire near
    // 50 ms; one restarted by each message fires near 90.
    Send(1);
    Pump(std::chrono::milliseconds(20));
    Send(1);
    Pump(std::chrono::milliseconds(20));
    // Read before the last send, so the measured gap can come out slightly too long but not too
    // short.
    const Clock::time_point last = Clock::now();
    Send(1);
    EXPECT_TRUE(callback.arguments.empty()) << "fired inside the burst";
    // Five times the delay: a timer that kept repeating would fire several times in this span and
    // fail the count of one.
    Pump(std::chrono::milliseconds(250));

    ASSERT_EQ(callback.arguments, std::vector<int32_t>{0});
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].id, 1);
    EXPECT_EQ(listener.messages[0].p1, 0);
    EXPECT_EQ(listener.messages[0].p2, 0);
    // The callback comes first, then the owner's message.
    EXPECT_LE(callback.times[0], listener.times[0]);
    // The lower bound gives the timer 1 ms of slack. The upper one leaves room for a busy machine
    // and stays below the 250 ms the loop was run.
    EXPECT_GE(MsBetween(last, callback.times[0]), 49.0);
    EXPECT_LT(MsBetween(last, callback.times[0]), 200.0);

    // A later single message is answered again.
    Send(1);
    Pump(std::chrono::milliseconds(150));
    EXPECT_EQ(callback.arguments.size(), 2u);
    EXPECT_EQ(listener.messages.size(), 2u);
}

TEST_F(DelayedNotify, OtherMessagesAreIgnoredAndNoCallbackMeansSilence)
{
    window->callback = &callback;
    Send(2);
    Send(0);
    EXPECT_FALSE(window->HasTimer(1));
    Pump(std::chrono::milliseconds(120));
    EXPECT_TRUE(callback.arguments.empty());

    window->callback = nullptr;
    // The timer is armed even without a callback. It fires and is removed, and the owner gets no
    // message either.
    Send(1);
    EXPECT_TRUE(window->HasTimer(1));
    Pump(std::chrono::milliseconds(150));
    EXPECT_FALSE(window->HasTimer(1)) << "the timer never fired";
    EXPECT_TRUE(callback.arguments.empty());
    EXPECT_TRUE(listener.messages.empty());
}

TEST_F(DelayedNotify, SecondCreateRegistersNothingMore)
{
    // SetUp has already created and registered the window. A second record would survive the
    // single DestroyWindow below and still be found by the last lookup.
    window->Create();
    EXPECT_EQ(window->registered, window.get());
    window->DestroyWindow();
    EXPECT_EQ(window->registered, nullptr);
    // One record was made, and destroying removed it.
    EXPECT_EQ(FindWindowEventHandler(window.get()), nullptr);
}

TEST_F(DelayedNotify, DestroyingDropsThePendingTimer)
{
    window->callback = &callback;
    Send(1);
    ASSERT_TRUE(window->HasTimer(1));
    window->EndDialog(1);
    // The timer is gone at once, before the loop has run, and the wait that follows is three times
    // the delay.
    EXPECT_FALSE(window->HasTimer(1));
    EXPECT_EQ(FindWindowEventHandler(window.get()), nullptr);
    Pump(std::chrono::milliseconds(150));
    EXPECT_TRUE(callback.arguments.empty());
    EXPECT_TRUE(listener.messages.empty());

    // Deleting an armed window that was never destroyed is as safe.
    auto second = std::make_unique<DelayedNotifyWindow>();
    second->CreateAtPlaceholder(&owner, 901);
    second->callback = &callback;
    SendInterWinMessage(second->view.get(), 1, 0, 0);
    ASSERT_TRUE(second->HasTimer(1));
    // Kept as a lookup key alone. After the reset the pointer is compared and not followed.
    DelayedNotifyWindow* gone = second.get();
    second->DestroyWindow();
    second.reset();
    EXPECT_EQ(FindWindowEventHandler(gone), nullptr);
    Pump(std::chrono::milliseconds(150));
    EXPECT_TRUE(callback.arguments.empty());
}

} // namespace
