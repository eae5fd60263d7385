/*
 * Drives the task contexts and checks how they wait, cancel, and pass on status, progress and
 * messages. A recording parent sits at the far end of the chain, so a test calls the context under
 * test and then reads what arrived and with which numbers. The posting tests add a second
 * destination, a handler whose records are queued by a worker and replayed while the main thread
 * runs its events. The later wait tests put the same cases through a null context and an unstarted
 * thread, which share one waiting interface.
 */
#include "core/threads/task_context.h"

#include "core/threads/main_thread_handoff.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A parent context that records what reaches it.
class RecordingContext : public LTaskContext
{
public:
    // Read afresh on each call, so a test can flip the flag after building a child context and see
    // the child follow.
    bool IsCancelled() override { return cancelled; }
    int Sleep(uint32_t) override { return cancelled ? kWaitCancelled : kWaitReady; }
    // Notes the descriptor and gives a fixed answer without blocking. It ignores the cancelled
    // flag, so a child that passes its wait on gets kWaitTimedOut even after cancellation.
    int Wait(const LSignalObject& signal, uint32_t) override
    {
        waitedFd = signal.ReadFd();
        return kWaitTimedOut;
    }
    int WaitAny(LPollSet*, uint32_t) override { return kWaitTimedOut; }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetStatusText(const char* text, int line) override { status.push_back({text, line}); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    void BeginIndeterminateProgress() override { ++begins; }
    void EndIndeterminateProgress() override { ++ends; }

    bool cancelled = false;
    // -2 is neither an open descriptor nor the -1 of an absent one, so a wait that never arrived
    // stays distinguishable from a wait on nothing.
    int waitedFd = -2;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, int>> status;
    std::vector<double> progress;
    int begins = 0;
    int ends = 0;
};

} // namespace

TEST(NullTaskContext, WaitWithoutDescriptorTimesOutNeverReady)
{
    LNullTaskContext context;
    // Borrowing -1 gives a signal object with nothing to poll. The wait has to end as a time-out,
    // because a ready answer would send the caller on to read from no descriptor.
    LSignalObject none = LSignalObject::Borrow(-1);
    EXPECT_EQ(context.Wait(none, 10), kWaitTimedOut);
    EXPECT_FALSE(context.IsCancelled());
}

TEST(NullTaskContext, EmptySetTimesOutWithoutSleeping)
{
    LNullTaskContext context;
    LPollSet set;
    auto begin = std::chrono::steady_clock::now();
    // A poll with no entries and no limit would never return, so the context has to answer by
    // itself. The five seconds below only separate an immediate answer from a real sleep.
    EXPECT_EQ(context.WaitAny(&set, kWaitForever), kWaitTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

TEST(NullTaskContext, ReadyDescriptorsAreReported)
{
    LNullTaskContext context;
    LSignalObject signal;
    EXPECT_EQ(context.Wait(signal, 0), kWaitTimedOut);
    signal.Signal();
    // The signal is set before the unlimited waits begin, so they cannot block. Waiting does not
    // drain it: this one Signal() call also satisfies WaitSignal and WaitAnyForever below.
    EXPECT_EQ(context.Wait(signal, kWaitForever), kWaitReady);
    EXPECT_EQ(context.WaitSignal(signal), kWaitReady);
    LPollSet set;
    set.entries[set.count++] = {signal.ReadFd(), POLLIN, 0};
    EXPECT_EQ(context.WaitAnyForever(&set), kWaitReady);
    EXPECT_EQ(set.count, 1u); // the null context adds nothing
    EXPECT_EQ(context.Sleep(1), kWaitReady);
}

TEST(SubTaskContext, ReportsIntoItsRangeOneLineLower)
{
    RecordingContext parent;
    // The arguments are the start and the width of the sub-range in the parent's progress. A
    // fraction of 1.0 becomes 0.33 + 1.0 * 0.33 = 0.66, and 0.0 becomes 0.33.
    LSubTaskContext sub(&parent, 0.33, 0.33);
    sub.SetStatusText("step", 1);
    sub.SetProgress(1.0);
    sub.SetProgress(0.0);
    sub.BeginIndeterminateProgress();
    sub.EndIndeterminateProgress();
    sub.ShowMessage("careful");
    ASSERT_EQ(parent.status.size(), 1u);
    EXPECT_EQ(parent.status[0].second, 2);
    ASSERT_EQ(parent.progress.size(), 2u);
    EXPECT_DOUBLE_EQ(parent.progress[0], 0.66);
    EXPECT_DOUBLE_EQ(parent.progress[1], 0.33);
    // Both counters only ever grow, so a sum of zero proves that neither call got through.
    EXPECT_EQ(parent.begins + parent.ends, 0);
    EXPECT_EQ(parent.messages, std::vector<std::string>{"careful"});
}

TEST(SubTaskContext, CancellationAndWaitsComeFromTheParent)
{
    RecordingContext parent;
    LSubTaskContext sub(&parent, 0, 1);
    LSignalObject signal;
    EXPECT_FALSE(sub.IsCancelled());
    parent.cancelled = true;
    EXPECT_TRUE(sub.IsCancelled());
    EXPECT_EQ(sub.Sleep(5), kWaitCancelled);
    // The recorder does not override WaitSignal, yet the call must end in its Wait. The time-out
    // is the recorder's fixed answer, and the noted descriptor shows that the sub context did not
    // poll by itself.
    EXPECT_EQ(sub.WaitSignal(signal), kWaitTimedOut);
    EXPECT_EQ(parent.waitedFd, signal.ReadFd());
}

TEST(ForwardingTaskContext, SameRangeAsASubContextButTheSameLine)
{
    RecordingContext parent;
    // Maps progress as a sub context does, 0.5 + 0.5 * 0.5 = 0.75, but keeps line numbers: 1 stays
    // 1 and 0 stays 0.
    LForwardingTaskContext step(&parent, 0.5, 0.5);
    step.SetStatusText("Searching", 1);
    step.SetStatusText("Top", 0);
    step.SetProgress(0.5);
    step.ShowMessage("note");
    parent.cancelled = true;
    EXPECT_TRUE(step.IsCancelled());
    ASSERT_EQ(parent.status.size(), 2u);
    EXPECT_EQ(parent.status[0], (std::pair<std::string, int>{"Searching", 1}));
    EXPECT_EQ(parent.status[1], (std::pair<std::string, int>{"Top", 0}));
    ASSERT_EQ(parent.progress.size(), 1u);
    EXPECT_DOUBLE_EQ(parent.progress[0], 0.75);
    EXPECT_EQ(parent.messages, std::vector<std::string>{"note"});
}

TEST(QuietTaskContext, DropsOnlyTheMessages)
{
    RecordingContext parent;
    LQuietTaskContext step(&parent);
    LSignalObject signal;
    step.ShowMessage("Cannot download the model");
    // The formatting helper ends in the context's ShowMessage, so its text has to be dropped just
    // like the direct call above.
    ShowMessageFormatted(&step, "%s", "again");
    step.SetStatusText("Downloading", 1);
    step.SetProgress(0.25);
    step.BeginIndeterminateProgress();
    EXPECT_EQ(step.Wait(signal, 5), kWaitTimedOut);
    parent.cancelled = true;
    EXPECT_TRUE(step.IsCancelled());
    EXPECT_EQ(step.Sleep(5), kWaitCancelled);
    EXPECT_TRUE(parent.messages.empty());
    ASSERT_EQ(parent.status.size(), 1u);
    EXPECT_EQ(parent.status[0], (std::pair<std::string, int>{"Downloading", 1}));
    ASSERT_EQ(parent.progress.size(), 1u);
    EXPECT_DOUBLE_EQ(parent.progress[0], 0.25);
    EXPECT_EQ(parent.waitedFd, signal.ReadFd());
    // A step's own bar: the parent's stays determinate, as for any sub-step.
    EXPECT_EQ(parent.begins, 0);
}

TEST(ShowMessageFormattedText, LongResultIsCutTo8191Characters)
{
    RecordingContext context;
    // 9000 characters go in and 8191 come out, which with the terminating zero makes 8192 bytes.
    // The short message after it shows that text below the limit passes unchanged.
    std::string big(9000, 'x');
    ShowMessageFormatted(&context, "%s", big.c_str());
    ShowMessageFormatted(&context, "Cannot open \"%s\" (%d)", "a.wav", 2);
    ASSERT_EQ(context.messages.size(), 2u);
    EXPECT_EQ(context.messages[0], std::string(8191, 'x'));
    EXPECT_EQ(context.messages[1], "Cannot open \"a.wav\" (2)");
}

// Posting context --------------------------------------------------------------------

namespace {

// One replayed record in decoded form. Line and fraction stay at -1 when the code carries no such
// value or the payload has an unexpected size.
struct Replayed
{
    uint32_t code;
    std::string text;
    int line;
    double fraction;
};

// Copies each payload into its own strings and numbers, so the collected records hold no pointer
// into the data handed to the callback.
class ReplayHandler : public LQueuedNotifyDataHandler
{
public:
    void OnNotifyData(uint32_t code, const void* data, uint64_t length) override
    {
        Replayed r{code, {}, -1, -1};
        // The length counts the terminating zero: "hello" arrives with length 6 and yields 5
        // characters.
        if (code == kPostedShowMessage)
            r.text = std::string(static_cast<const char*>(data), length - 1);
        // The size is compared before the cast, so a payload of another size is not read as this
        // record. It would leave the line at -1 and fail the test.
        if (code == kPostedStatusText && length == sizeof(LPostedStatusText)) {
            const auto* record = static_cast<const LPostedStatusText*>(data);
            r.text = record->text;
            r.line = record->line;
        }
        // Copied bytewise because a plain data pointer promises no alignment for a double.
        if (code == kPostedProgress && length == sizeof(double))
            std::memcpy(&r.fraction, data, sizeof(double));
        seen.push_back(r);
    }
    // Has no lock, so it relies on being filled and read on the same thread, the one that
    // dispatches the events.
    std::vector<Replayed> seen;
};

} // namespace

TEST(PostingTaskContext, ForwardsToParentAndReplaysInOrderOnMainThread)
{
    ReplayHandler handler;
    handler.Create();
    RecordingContext parent;
    std::string longText(300, 's');
    LThread* worker = nullptr;
    // The worker keeps references to the test's locals. It is declared after them and therefore
    // destroyed first, and its destructor waits for Run to end, so the references stay valid on an
    // early return as well.
    class Worker : public LThread
    {
    public:
        Worker(RecordingContext& p, ReplayHandler& h, const std::string& t) : p_(p), h_(h), t_(t) {}
        ~Worker() override { StopAndWait(); }

    protected:
        void Run() override
        {
            // Built on the worker, so the posts come from a different thread than the one that
            // replays them.
            LPostingTaskContext context(&p_, &h_);
            context.ShowMessage("hello");
            context.SetStatusText(t_.c_str(), 1);
            context.SetProgress(0.25);
            context.BeginIndeterminateProgress();
            context.EndIndeterminateProgress();
            // Detaching stops the posts but not the forwarding: the parent ends up with 0.25 and
            // 0.5, the handler with five records and not six.
            context.SetHandler(nullptr);
            context.SetProgress(0.5); // parent only
        }

    private:
        RecordingContext& p_;
        ReplayHandler& h_;
        const std::string& t_;
    } thread(parent, handler, longText);
    worker = &thread;
    worker->Start(kThreadPriorityNormal);
    // Posted records arrive only while this thread runs its event loop. A plain wait on the
    // finished signal would leave the handler empty.
    RunLoopWaitUntil([&] { return handler.seen.size() >= 5; }, 10000);
    ASSERT_EQ(handler.seen.size(), 5u);
    LNullTaskContext waiter;
    ASSERT_EQ(waiter.Wait(worker->FinishedSignal(), 10000), kWaitReady);
    // Once the worker has finished it can post nothing more, so one dispatch now brings out a
    // sixth record if there is one. Dispatching before the wait could miss it.
    DispatchPendingEvents();
    EXPECT_EQ(handler.seen.size(), 5u) << "nothing posted after the handler was detached";

    // Literal numbers pin both the order and the values of the codes: message, status, progress,
    // begin, end.
    const uint32_t codes[] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(handler.seen[i].code, codes[i]);
    EXPECT_EQ(handler.seen[0].text, "hello");
    // Of the 300 characters the posted record keeps 259, while the parent, called directly, gets
    // the full text.
    EXPECT_EQ(handler.seen[1].text, std::string(259, 's'));
    EXPECT_EQ(handler.seen[1].line, 1);
    EXPECT_DOUBLE_EQ(handler.seen[2].fraction, 0.25);

    ASSERT_EQ(parent.status.size(), 1u);
    EXPECT_EQ(parent.status[0].first, longText); // the parent gets the whole text
    EXPECT_EQ(parent.progress, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(parent.begins, 1);
    EXPECT_EQ(parent.ends, 1);
    handler.Destroy();
}

TEST(PostingTaskContext, HandlerWithoutMainThreadObjectPostsNothing)
{
    ReplayHandler handler; // never created
    RecordingContext parent;
    LPostingTaskContext context(&parent, &handler);
    // Without Create() there is nothing to deliver to, so the posting half is skipped. The parent
    // must still receive the value.
    context.SetProgress(0.5);
    DispatchPendingEvents();
    EXPECT_TRUE(handler.seen.empty());
    EXPECT_EQ(parent.progress.size(), 1u);
}

namespace {

// Never started here. It serves as a context whose waits run on the calling thread.
class IdleThread : public LThread
{
protected:
    void Run() override {}
};

// A descriptor number that is not open in this process.
int ClosedDescriptor()
{
    // New descriptors take the lowest free number, so one found this high stays closed while the
    // test opens a few more. If the whole range is in use the result is -1, which the caller
    // checks for.
    for (int fd = 900; fd < 1000; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            return fd;
    return -1;
}

// Empty, but it has to be installed: the default action of SIGUSR1 ends the process, and an
// ignored signal would not interrupt poll.
void NoteInterruption(int) {}

TEST(TaskContextWaits, SignalsDeliveredToTheWaiterDoNotEndItsWait)
{
    // Without SA_RESTART every delivery makes poll fail with EINTR; a wait
    // must go on for its event or its whole time all the same.
    struct sigaction action
    {
    }, previous{};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    // Taken here because pthread_self() inside the lambda would name the interrupting thread.
    const pthread_t waiter = pthread_self();
    LNullTaskContext null;
    IdleThread thread;
    LTaskContext* contexts[] = {&null, &thread};
    struct Case
    {
        const char* name;
        bool any;    // WaitAny instead of Wait
        uint32_t ms; // kWaitForever: the signal comes after the interruptions
    } cases[] = {
        {"Wait without limit", false, kWaitForever},
        {"WaitAny without limit", true, kWaitForever},
        {"Wait of 400 ms", false, 400},
        {"WaitAny of 400 ms", true, 400},
    };
    for (LTaskContext* context : contexts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(context == &null ? "null context, " : "thread, ") + c.name);
            LSignalObject signal;
            std::atomic<bool> stop{false};
            // Sends up to 20 signals 10 ms apart, about 200 ms in total, so they fall inside the
            // 400 ms waits. A wait that gave up on the first one would return after some 10 ms. An
            // unlimited wait gets its event only after the loop.
            std::thread interrupter([&] {
                for (int i = 0; i < 20 && !stop; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    pthread_kill(waiter, SIGUSR1);
                }
                if (c.ms == kWaitForever)
                    signal.Signal();
            });
            const auto begin = std::chrono::steady_clock::now();
            LPollSet set;
            set.entries[set.count++] = {signal.ReadFd(), POLLIN, 0};
            const int result = c.any ? context->WaitAny(&set, c.ms) : context->Wait(signal, c.ms);
            const auto spent = std::chrono::steady_clock::now() - begin;
            stop = true;
            // Joining in each round keeps the captured locals alive for the lambda. It also means
            // no SIGUSR1 is still to be sent when the previous action is put back at the end.
            interrupter.join();
            if (c.ms == kWaitForever) {
                EXPECT_EQ(result, kWaitReady);
            } else {
                EXPECT_EQ(result, kWaitTimedOut);
                EXPECT_GE(spent, std::chrono::milliseconds(c.ms));
            }
        }
    }
    sigaction(SIGUSR1, &previous, nullptr);
}

} // namespace

TEST(TaskContextWaits, ClosedOrFailedDescriptorFailsTheWaitInsteadOfReportingReady)
{
    // The write end of a pipe whose reader has gone reports only an error.
    int broken[2];
    ASSERT_EQ(pipe2(broken, O_CLOEXEC), 0);
    close(broken[0]);
    const int closed = ClosedDescriptor();
    ASSERT_GE(closed, 0);
    struct Case
    {
        const char* name;
        int fd;
        short events;
    };
    const Case cases[] = {
        {"closed descriptor", closed, POLLIN},
        {"error without input or hang-up", broken[1], POLLOUT},
    };
    LNullTaskContext null;
    IdleThread thread;
    LTaskContext* contexts[] = {&null, &thread};
    for (LTaskContext* context : contexts) {
        for (const Case& c : cases) {
            const char* kind = context == &null ? "null context" : "thread";
            // The clock covers the four waits that follow. kWaitTimedOut is also the answer of a
            // wait that ran its full 10 seconds, so only the elapsed time shows that the failure
            // ended it early.
            auto begin = std::chrono::steady_clock::now();
            // Borrowed, because the descriptor is used again by the next waits and by the next
            // context and must not be closed with this object.
            LSignalObject signal = LSignalObject::Borrow(c.fd);
            EXPECT_EQ(context->Wait(signal, 10000), kWaitTimedOut) << kind << ", " << c.name;
            LPollSet set;
            set.entries[set.count++] = {c.fd, c.events, 0};
            EXPECT_EQ(context->WaitAny(&set, 10000), kWaitTimedOut) << kind << ", " << c.name;
            // A second descriptor that is quiet does not keep the wait going.
            LSignalObject quiet;
            // A thread appends its stop descriptor to the set, so the count may have grown to 2.
            // Going back to 1 puts the quiet signal at index 1 instead of behind that entry.
            set.count = 1;
            set.entries[set.count++] = {quiet.ReadFd(), POLLIN, 0};
            EXPECT_EQ(context->WaitAny(&set, 10000), kWaitTimedOut) << kind << ", " << c.name;
            // One that is ready still is.
            quiet.Signal();
            // Keeps the failed and the quiet entry and drops an appended stop entry again.
            set.count = 2;
            EXPECT_EQ(context->WaitAny(&set, 10000), kWaitReady) << kind << ", " << c.name;
            EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5))
                << kind << ", " << c.name;
        }
        // A hang-up is ready: the read that follows sees the end.
        int ended[2];
        ASSERT_EQ(pipe2(ended, O_CLOEXEC), 0);
        close(ended[1]);
        LSignalObject hungUp = LSignalObject::Borrow(ended[0]);
        EXPECT_EQ(context->Wait(hungUp, 10000), kWaitReady);
        close(ended[0]);
    }
    // Closed only after both contexts have used it. The read end was closed at the start.
    close(broken[1]);
}
