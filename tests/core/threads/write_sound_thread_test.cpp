/*
 * Runs LWriteSoundThread with a fake writer against a recording target. The writer's progress
 * calls are queued and reach the target as the run loop turns, in the order they were made, and a
 * stopped thread leaves nothing in the log. The last test covers the listener list of
 * ObservableValue on its own: order, duplicates and removal during a notification.
 */
#include "core/threads/write_sound_thread.h"

#include "core/threads/observable_value.h"
#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TargetContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { log.push_back(std::string("msg:") + text); }
    void SetStatusText(const char* text, int line) override
    {
        log.push_back("status" + std::to_string(line) + ":" + text);
    }
    void SetProgress(double f) override { log.push_back("progress:" + std::to_string(int(f * 100))); }
    void BeginIndeterminateProgress() override { log.push_back("begin"); }
    void EndIndeterminateProgress() override { log.push_back("end"); }
    std::vector<std::string> log;
};

// Null lets FakeWrite run straight through. A test that points it at a signal holds the writer in
// WaitSignal until Stop cancels the wait, and must set it back to null before that signal goes out
// of scope.
LSignalObject* gGate = nullptr;

uint8_t FakeWrite(LTaskContext* task, const SoundWriteJob*)
{
    task->SetStatusText("Saving", 0);
    task->BeginIndeterminateProgress();
    task->EndIndeterminateProgress();
    task->SetProgress(0.5);
    task->ShowMessage("disk nearly full");
    if (gGate && task->WaitSignal(*gGate) == kWaitCancelled)
        return 1;
    return 0;
}

} // namespace

TEST(WriteSoundThread, ProgressIsReplayedOnTheTargetInOrder)
{
    TargetContext target;
    LWriteSoundThread thread(&target, nullptr, FakeWrite);
    thread.Start(GetCurrentThreadPriority());
    // The five entries match the five calls in FakeWrite; the loop has to turn here because the
    // target hears nothing until then.
    RunLoopWaitUntil([&] { return target.log.size() >= 5; }, 10000);
    EXPECT_EQ(target.WaitSignal(thread.DoneSignal()), kWaitReady);
    EXPECT_EQ(thread.Result(), 0);
    EXPECT_EQ(target.log, (std::vector<std::string>{"status0:Saving", "begin", "end", "progress:50",
                                                    "msg:disk nearly full"}));
}

TEST(WriteSoundThread, StoppedThreadDropsQueuedProgress)
{
    TargetContext target;
    LSignalObject gate;
    gGate = &gate;
    {
        LWriteSoundThread thread(&target, nullptr, FakeWrite);
        thread.Start(kThreadPriorityNormal);
        thread.Stop(); // the messages are queued, the loop has not run
        EXPECT_EQ(target.WaitSignal(thread.DoneSignal()), kWaitReady);
        EXPECT_EQ(thread.Result(), 1);
        // Dispatched once while the stopped thread object still exists and again after its
        // destruction, so a message that outlives either moment would show in the log.
        DispatchPendingEvents();
    }
    gGate = nullptr;
    DispatchPendingEvents();
    EXPECT_TRUE(target.log.empty());
}

namespace {

class FlagListener : public LObservableValueListener
{
public:
    explicit FlagListener(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name))
    {
    }
    void OnObservableValueChanged(ObservableValue* value, bool v) override
    {
        log_.push_back(name_ + (v ? "=1" : "=0"));
        if (removeSelf)
            value->RemoveListener(this);
    }
    bool removeSelf = false;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

} // namespace

TEST(ObservableValueListeners, NewestFirstOnceEachAndRemovableWhileNotified)
{
    std::vector<std::string> log;
    FlagListener a(log, "a"), b(log, "b");
    ObservableValue value;
    value.AddListener(&a);
    value.AddListener(&b);
    // The repeated add neither doubles a nor moves it to the front: b is still told first.
    value.AddListener(&a); // already present
    value.SetValue(true);
    EXPECT_TRUE(value.GetValue());
    EXPECT_EQ(log, (std::vector<std::string>{"b=1", "a=1"}));
    log.clear();
    b.removeSelf = true;
    value.SetValue(false);
    // b took itself out during the change to false, so this change reaches a alone.
    value.SetValue(true);
    EXPECT_EQ(log, (std::vector<std::string>{"b=0", "a=0", "a=1"}));
    value.RemoveListener(&a);
    value.SetValue(false);
    EXPECT_EQ(log.size(), 3u);
}
