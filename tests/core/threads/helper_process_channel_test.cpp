#include "core/threads/helper_process_channel.h"

#include "core/threads/signal_object.h"

#include "tests/core/threads/helper_process_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A channel over test pipes with a hand-driven clock and recorded sleeps.
class FakeClockChannel : public HelperProcessChannel
{
public:
    using HelperProcessChannel::HelperProcessChannel;
    uint32_t now = 5000000;
    std::vector<uint32_t> slices;

protected:
    uint32_t Now() override { return now; }
    void SleepSlice(uint32_t ms) override
    {
        slices.push_back(ms);
        now += ms;
    }
};

class ChannelBytes : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(out_, O_CLOEXEC), 0);
        fcntl(out_[0], F_SETFL, O_NONBLOCK);
        // Room for the largest text message without a reader.
        fcntl(out_[1], F_SETPIPE_SZ, 1 << 20);
        ASSERT_EQ(pipe2(in_, O_CLOEXEC), 0);
        channel_ = std::make_unique<FakeClockChannel>(out_[1], in_[0]);
    }
    void TearDown() override
    {
        channel_.reset();
        for (int fd : {out_[0], out_[1], in_[0], in_[1]})
            if (fd >= 0)
                close(fd);
    }
    std::vector<uint8_t> Take()
    {
        std::vector<uint8_t> bytes;
        uint8_t buf[70000];
        ssize_t n;
        while ((n = read(out_[0], buf, sizeof buf)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        return bytes;
    }
    int out_[2] = {-1, -1};
    int in_[2] = {-1, -1};
    std::unique_ptr<FakeClockChannel> channel_;
};

} // namespace

TEST_F(ChannelBytes, ProgressIsThrottledToFourPerSecondExceptTheEnd)
{
    channel_->SetProgress(0.25);
    channel_->now += 100;
    channel_->SetProgress(0.5);
    channel_->SetProgress(1.0);
    channel_->now += 300;
    channel_->SetProgress(0.75);
    std::vector<uint8_t> bytes = Take();
    ASSERT_EQ(bytes.size(), 27u);
    double values[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bytes[i * 9], kHelperProgress);
        memcpy(&values[i], &bytes[i * 9 + 1], 8);
    }
    EXPECT_EQ(values[0], 0.25);
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[2], 0.75);
    // Little-endian IEEE double on the wire.
    EXPECT_EQ(bytes[9 + 8], 0x3F);
    EXPECT_EQ(bytes[9 + 7], 0xF0);
}

TEST_F(ChannelBytes, FirstProgressGoesOutWhateverTheClock)
{
    channel_->now = 10; // just after the 32-bit wrap
    channel_->SetProgress(0.1);
    EXPECT_EQ(Take().size(), 9u);
}

TEST_F(ChannelBytes, TextMessagesAndStatusLines)
{
    channel_->SetStatusText("x", 3);
    channel_->SetStatusText("", 0);
    channel_->SetStatusText("ab", 2);
    channel_->ShowMessage("hi");
    channel_->BeginIndeterminateProgress();
    channel_->EndIndeterminateProgress();
    std::vector<uint8_t> expected = {129, 0, 0, 131, 2, 0, 'a', 'b', 128, 2, 0, 'h', 'i', 17, 18};
    EXPECT_EQ(Take(), expected);

    std::string huge(65536, 'z');
    channel_->ShowMessage(huge.c_str());
    std::vector<uint8_t> bytes = Take();
    ASSERT_EQ(bytes.size(), 3u + 65535u);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xFF);
}

TEST_F(ChannelBytes, ResultsByStatus)
{
    uint8_t data[272];
    memset(data, 7, sizeof data);
    channel_->WriteResult(1, data, sizeof data);
    EXPECT_EQ(Take(), std::vector<uint8_t>{2});
    channel_->WriteResult(0, data, 4);
    EXPECT_EQ(Take(), (std::vector<uint8_t>{1, 7, 7, 7, 7}));
    channel_->WriteResult(2, data, 2);
    EXPECT_EQ(Take(), (std::vector<uint8_t>{0, 7, 7}));
}

TEST_F(ChannelBytes, KeepAliveAtMostOncePerSecondAndClosedInputCancels)
{
    EXPECT_FALSE(channel_->IsCancelled());
    channel_->now += 999;
    EXPECT_FALSE(channel_->IsCancelled());
    channel_->now += 1;
    EXPECT_FALSE(channel_->IsCancelled());
    EXPECT_EQ(Take(), (std::vector<uint8_t>{19, 19}));

    close(in_[1]);
    in_[1] = -1;
    EXPECT_TRUE(channel_->IsCancelled());
}

TEST_F(ChannelBytes, AnyInputAfterTheRequestCancels)
{
    ChannelTestRecord request{3, 0, 0, 0, 0, "x"};
    ASSERT_EQ(write(in_[1], &request, sizeof request), ssize_t(sizeof request));
    ChannelTestRecord got{};
    ASSERT_TRUE(channel_->ReadRequest(&got, sizeof got));
    EXPECT_EQ(got.steps, 3u);
    EXPECT_FALSE(channel_->IsCancelled());
    ASSERT_EQ(write(in_[1], "x", 1), 1);
    EXPECT_TRUE(channel_->IsCancelled());
}

TEST_F(ChannelBytes, ShortRequestFails)
{
    ASSERT_EQ(write(in_[1], "abc", 3), 3);
    close(in_[1]);
    in_[1] = -1;
    char buffer[8];
    EXPECT_FALSE(channel_->ReadRequest(buffer, sizeof buffer));
}

TEST_F(ChannelBytes, SleepRunsInSlicesAndStopsOnCancel)
{
    EXPECT_EQ(channel_->Sleep(1000), kWaitReady);
    EXPECT_EQ(channel_->slices, (std::vector<uint32_t>{300, 300, 300, 100}));
    std::vector<uint8_t> keepAlives = Take();
    EXPECT_GE(keepAlives.size(), 1u);

    close(in_[1]);
    in_[1] = -1;
    channel_->slices.clear();
    EXPECT_EQ(channel_->Sleep(1000), kWaitCancelled);
    EXPECT_TRUE(channel_->slices.empty());
}

TEST_F(ChannelBytes, WaitAnyWithEmptySetTimesOutWithoutSleeping)
{
    LPollSet empty;
    EXPECT_EQ(channel_->WaitAny(&empty, 1000), kWaitTimedOut);
    EXPECT_TRUE(channel_->slices.empty());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(write(ready[1], "!", 1), 1);
    LPollSet set;
    set.entries[0] = pollfd{ready[0], POLLIN, 0};
    set.count = 1;
    EXPECT_EQ(channel_->WaitAny(&set, 1000), kWaitReady);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(ChannelBytes, WaitOnClosedDescriptorFailsWithoutSpinning)
{
    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    close(closed[0]);
    close(closed[1]);
    LPollSet set;
    set.entries[0] = pollfd{closed[0], POLLIN, 0};
    set.count = 1;
    EXPECT_EQ(channel_->WaitAny(&set, 1000), kWaitTimedOut);
    LSignalObject signal = LSignalObject::Borrow(closed[0]);
    EXPECT_EQ(channel_->Wait(signal, 1000), kWaitTimedOut);
}

namespace {

// Parent-side context: records what the child reports and can cancel after a
// number of progress reports.
class RecordingContext : public LTaskContext
{
public:
    int cancelAfterProgress = -1;
    std::vector<double> progress;
    std::vector<std::string> status;
    std::vector<std::string> messages;
    int indeterminate = 0;

    bool IsCancelled() override
    {
        return cancelAfterProgress >= 0 && int(progress.size()) >= cancelAfterProgress;
    }
    int Sleep(uint32_t) override { return IsCancelled() ? kWaitCancelled : kWaitReady; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitTimedOut; }
    int WaitAny(LPollSet* set, uint32_t ms) override
    {
        if (IsCancelled())
            return kWaitCancelled;
        int n = poll(set->entries, nfds_t(set->count), int(ms));
        return n > 0 ? kWaitReady : kWaitTimedOut;
    }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetStatusText(const char* text, int line) override
    {
        status.push_back(std::to_string(line) + ":" + text);
    }
    void SetProgress(double f) override { progress.push_back(f); }
    void BeginIndeterminateProgress() override { ++indeterminate; }
    void EndIndeterminateProgress() override { --indeterminate; }
};

} // namespace

TEST(HelperProcessChild, ReportsProgressAndResultToParent)
{
    RecordingContext context;
    ChannelTestRecord request{5, 0, 0, 0, 0, "plug.so"};
    ChannelTestRecord result{};
    int rc = RunHelperProcessAndWait(&context, CurrentTestBinary().c_str(), kChannelTestMode, &request,
                                     sizeof request, &result, sizeof result, 10000);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(result.sum, 0u + 1 + 2 + 3 + 4);
    EXPECT_STREQ(result.label, "plug.so");
    EXPECT_EQ(context.status, (std::vector<std::string>{"0:Checking", "1:plug.so"}));
    EXPECT_EQ(context.messages, std::vector<std::string>{"done"});
    ASSERT_FALSE(context.progress.empty());
    EXPECT_EQ(context.progress.front(), 0.2); // the first report always goes out
    EXPECT_EQ(context.progress.back(), 1.0);  // and so does the last
    EXPECT_EQ(context.indeterminate, 0);
}

TEST(HelperProcessChild, ReportedFailureAndCrashAndUnknownMode)
{
    RecordingContext context;
    ChannelTestRecord request{2, 0, 1, 0, 0, "bad"};
    ChannelTestRecord result{};
    std::string binary = CurrentTestBinary();
    EXPECT_EQ(RunHelperProcessAndWait(&context, binary.c_str(), kChannelTestMode, &request, sizeof request,
                                      &result, sizeof result, 10000),
              2);
    EXPECT_EQ(result.sum, 1u);

    request.crash = 1;
    EXPECT_EQ(RunHelperProcessAndWait(&context, binary.c_str(), kChannelTestMode, &request, sizeof request,
                                      &result, sizeof result, 10000),
              2);
    EXPECT_EQ(RunHelperProcessAndWait(&context, binary.c_str(), "NoSuchMode", &request, sizeof request,
                                      &result, sizeof result, 10000),
              2);
}

TEST(HelperProcessChild, ClosingItsInputCancelsTheChild)
{
    RecordingContext context;
    context.cancelAfterProgress = 1;
    // Would run for a very long time if the cancel did not reach it.
    ChannelTestRecord request{1000000, 50, 0, 0, 0, "slow"};
    ChannelTestRecord result{};
    int rc = RunHelperProcessAndWait(&context, CurrentTestBinary().c_str(), kChannelTestMode, &request,
                                     sizeof request, &result, sizeof result, 10000);
    EXPECT_EQ(rc, 1);
    EXPECT_GE(context.progress.size(), 1u);
}

namespace {

// Answers "cancelled" from a point in time on.
class DeadlineContext : public LTaskContext
{
public:
    explicit DeadlineContext(int cancelAfterMs)
        : deadline_(cancelAfterMs < 0
                        ? std::chrono::steady_clock::time_point::max()
                        : std::chrono::steady_clock::now() + std::chrono::milliseconds(cancelAfterMs))
    {
    }
    bool IsCancelled() override { return std::chrono::steady_clock::now() >= deadline_; }
    int Sleep(uint32_t ms) override
    {
        if (IsCancelled())
            return kWaitCancelled;
        usleep(std::min<uint32_t>(ms, 50) * 1000);
        return IsCancelled() ? kWaitCancelled : kWaitReady;
    }
    int Wait(const LSignalObject&, uint32_t ms) override { return Sleep(ms) == kWaitCancelled ? 1 : 2; }
    int WaitAny(LPollSet* set, uint32_t ms) override
    {
        if (IsCancelled())
            return kWaitCancelled;
        int n = poll(set->entries, nfds_t(set->count), int(std::min<uint32_t>(ms, 50)));
        if (IsCancelled())
            return kWaitCancelled;
        return n > 0 ? kWaitReady : kWaitTimedOut;
    }

private:
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace

TEST(HelperProcessChild, ChildThatHangsAfterItsResultIsKilledAndReaped)
{
    struct Case
    {
        const char* name;
        uint32_t hangMs;
        int cancelAfterMs;
    };
    // The limits leave a slow child (a sanitizer build on a busy machine)
    // time to start and answer; the child lingers 20 s, so an end well
    // before that shows it was killed rather than waited for.
    const Case cases[] = {
        {"hang limit", 5000, -1},
        {"cancelled without a hang limit", 0, 5000},
    };
    for (const Case& c : cases) {
        DeadlineContext context(c.cancelAfterMs);
        ChannelTestRecord request{0, 20000, 0, 0, 0, "linger"};
        ChannelTestRecord result{};
        auto begin = std::chrono::steady_clock::now();
        int rc = RunHelperProcessAndWait(&context, CurrentTestBinary().c_str(), kChannelLingerMode, &request,
                                         sizeof request, &result, sizeof result, c.hangMs);
        auto elapsed = std::chrono::steady_clock::now() - begin;
        EXPECT_EQ(rc, 0) << c.name; // the result had arrived
        EXPECT_STREQ(result.label, "linger") << c.name;
        EXPECT_LT(elapsed, std::chrono::milliseconds(15000)) << c.name;
        pid_t child = pid_t(result.sum);
        ASSERT_GT(child, 0) << c.name;
        // Killed and reaped: no process and no zombie is left.
        EXPECT_EQ(kill(child, 0), -1) << c.name;
        EXPECT_EQ(errno, ESRCH) << c.name;
    }
}
