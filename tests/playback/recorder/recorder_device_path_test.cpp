// The recorder on the machine's own PortAudio path (a private sound server's
// null sink where the server is installed): the take keeps up with the
// device, the device list is scanned once for it, and a stop ends a take
// whose writer is behind the device.

#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "playback/recorder/recorder.h"
#include "tests/platform/audio/sound_server_helper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace pa = platform::audio;
using Clock = std::chrono::steady_clock;

namespace {

// Counts what reaches it; a delay per write makes it slower than the device.
class CountingSink : public LSoundSinkBase
{
public:
    CountingSink(int32_t rate, uint8_t channels, int delayMs)
        : LSoundSinkBase(rate, channels), delayMs_(delayMs)
    {
    }
    void Write(const float*, LSoundTime frames) override
    {
        if (writes == 0) {
            first = Clock::now();
            firstFrames = frames;
        }
        if (delayMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        frames_written_ += frames;
        ++writes;
    }
    std::atomic<int> writes{0};
    // The first write's time and frames, set on the recorder's thread before
    // writes counts it.
    Clock::time_point first;
    LSoundTime firstFrames = 0;

private:
    int delayMs_;
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Serves the main thread's queue (the recorder's reports) for a while.
void ServeFor(double seconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        DispatchPendingEvents();
        usleep(5000);
    }
}

// Serves the queue until done holds; false after a long while.
template <class F> bool ServeUntil(F done)
{
    for (int i = 0; i < 3000 && !done(); ++i)
        ServeFor(0.005);
    return done();
}

class RecorderDevicePath : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
        scansBefore = pa::testing::PortAudioScanCount();
        recorder.input.SetDevice({0, 0, 1}); // the first input device the system lists
        ASSERT_EQ(recorder.input.device.deviceIndex, 0) << "no input device on the system path";
    }
    void TearDown() override { DispatchPendingEvents(); }

    // Stops on a helper thread: false when Stop has not returned in a very
    // long while (a stop that never comes), which ends the test program.
    bool StopReturns(double* seconds)
    {
        const Clock::time_point asked = Clock::now();
        auto done = std::async(std::launch::async, [this] { recorder.Stop(); });
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::fprintf(stderr, "the recorder's Stop did not return\n");
            std::_Exit(1);
        }
        *seconds = Seconds(Clock::now() - asked);
        return true;
    }

    SystemAudioPath path;
    uint64_t scansBefore = 0;
    LSoundRecorder recorder;
};

} // namespace

TEST_F(RecorderDevicePath, ThreeSecondsScanTheDevicesOnceAndKeepUpWithTheDevice)
{
    auto* sink = new CountingSink(44100, 2, 0);
    const LSoundSink take(sink);
    ASSERT_TRUE(recorder.Start(take, 0, -127.0f, 1000, LSoundRecorder::kFlagRecordNow));
    // A sound server takes its own while to send the first frames: the take
    // is timed from the first buffer on, for three seconds.
    ASSERT_TRUE(ServeUntil([&] { return sink->writes.load() > 0; }));
    // The first buffer was captured before it was written.
    const Clock::time_point started =
        sink->first - std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(double(sink->firstFrames) / sink->GetRate()));
    ServeFor(3.0 - Seconds(Clock::now() - started));
    const double recorded = Seconds(Clock::now() - started);
    double stopping = 0;
    ASSERT_TRUE(StopReturns(&stopping));
    const int32_t rate = sink->GetRate();
    const double reached = double(sink->GetFramesWritten()) / (double(rate) * recorded);
    std::printf("system path%s: %.3f of real time, stop in %.3f s, %llu scans\n",
                path.HasServer() ? " through the null sink" : "", reached, stopping,
                static_cast<unsigned long long>(pa::testing::PortAudioScanCount() - scansBefore));
    // Choosing the device scans; opening it, the record volume of every
    // buffer and the stop answer from the kept table.
    EXPECT_LE(pa::testing::PortAudioScanCount() - scansBefore, 1u);
    EXPECT_GE(reached, 0.95);
    // One buffer is a tenth of a second; the bound leaves room for a busy
    // machine, not for a reader that never looks for the stop.
    EXPECT_LT(stopping, 2.0);
    EXPECT_EQ(recorder.State(), LSoundRecorder::kIdle);
}

TEST_F(RecorderDevicePath, StopEndsATakeWhoseWriterIsBehindTheDevice)
{
    // 150 ms to write each tenth of a second: the reader always finds a full
    // buffer waiting and never has to wait for the device.
    auto* sink = new CountingSink(44100, 2, 150);
    const LSoundSink take(sink);
    ASSERT_TRUE(recorder.Start(take, 0, -127.0f, 1000, LSoundRecorder::kFlagRecordNow));
    ASSERT_TRUE(ServeUntil([&] { return sink->writes.load() >= 6; }));
    const int writesAtStop = sink->writes.load();
    double stopping = 0;
    ASSERT_TRUE(StopReturns(&stopping));
    EXPECT_EQ(recorder.State(), LSoundRecorder::kIdle);
    // The buffers waiting behind the writer were written out before the stop
    // returned: more than it had written when the stop was asked.
    EXPECT_GT(sink->writes.load(), writesAtStop);
}
