// The device list on the machine's own PortAudio path: scanned once and
// kept until a device notice asks again, and asked from two threads at once.

#include "platform/audio/device_table.h"
#include "tests/platform/audio/sound_server_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pa = platform::audio;

namespace {

std::vector<std::string> Uids(const std::vector<pa::Device>& devices)
{
    std::vector<std::string> out;
    for (const pa::Device& d : devices)
        out.push_back(d.uid + "#" + std::to_string(d.id));
    return out;
}

// Both threads go at once: each waits until the other is there too.
template <class F> void OnTwoThreads(F f)
{
    std::atomic<int> ready{0};
    auto run = [&](int who) {
        ++ready;
        while (ready.load() < 2) {
        }
        f(who);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
}

} // namespace

TEST(SystemDeviceTable, ScannedOnceFromTwoThreadsAndAgainOnlyAfterANotice)
{
    SystemAudioPath path;
    const uint64_t before = pa::testing::PortAudioScanCount();
    std::vector<pa::Device> seen[2];
    OnTwoThreads([&](int who) {
        for (int i = 0; i < 3; ++i)
            seen[who] = pa::ListDevices();
    });
    EXPECT_EQ(pa::testing::PortAudioScanCount() - before, 1u);
    ASSERT_FALSE(seen[0].empty()); // PortAudio's, or the null devices without any
    EXPECT_EQ(Uids(seen[0]), Uids(seen[1]));
    if (path.HasServer()) {
        // The server's null sink is reached through ALSA's "pulse" device.
        bool pulse = false;
        for (const pa::Device& d : seen[0])
            pulse = pulse || (d.uid == "alsa:pulse" && !d.inputBuffers.empty() && d.outputChannels == 2);
        EXPECT_TRUE(pulse);
    }

    // Queries of every kind answer from the kept table.
    pa::Device found;
    EXPECT_TRUE(pa::FindDevice(seen[0][0].id, found));
    uint32_t id = 0;
    pa::DefaultDevice(pa::Scope::kOutput, id);
    pa::DefaultDevice(pa::Scope::kInput, id);
    EXPECT_EQ(pa::testing::PortAudioScanCount() - before, 1u);

    // A device notice: one scan more at the next query, not before.
    pa::RescanDevices();
    EXPECT_EQ(pa::testing::PortAudioScanCount() - before, 1u);
    EXPECT_EQ(Uids(pa::ListDevices()), Uids(seen[0]));
    pa::ListDevices();
    EXPECT_EQ(pa::testing::PortAudioScanCount() - before, 2u);
}

TEST(SystemDeviceTable, PortAudioScansOnTwoThreadsAtOnceTakeTurns)
{
    SystemAudioPath path;
    std::vector<pa::Device> seen[2];
    OnTwoThreads([&](int who) {
        for (int i = 0; i < 2; ++i)
            seen[who] = pa::ScanPortAudio();
    });
    EXPECT_EQ(Uids(seen[0]), Uids(seen[1]));
    if (path.HasServer()) {
        EXPECT_FALSE(seen[0].empty());
    }
}

// A scan on a machine without a sound card (as here and on the build
// machines) leaves standard error as it was: the library's complaints about
// each card and plug-in it tried are not the user's to read.
TEST(SystemDeviceTable, PortAudioScanWritesNothingToStandardError)
{
    char path[] = "/tmp/klangor-scan-err-XXXXXX";
    const int capture = mkstemp(path);
    ASSERT_GE(capture, 0);
    unlink(path);
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    const std::vector<pa::Device> found = pa::ScanPortAudio();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string written;
    char buffer[4096];
    ssize_t n;
    lseek(capture, 0, SEEK_SET);
    while ((n = read(capture, buffer, sizeof buffer)) > 0)
        written.append(buffer, size_t(n));
    close(capture);
    EXPECT_EQ(written, "") << found.size() << " devices";
}
