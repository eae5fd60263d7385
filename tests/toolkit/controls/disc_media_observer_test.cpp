/*
 * Feeds recorded udev events to a DeviceMonitor and checks which window commands an
 * LDiscMediaObserver sends in answer. Feed parses a recording and passes it to the monitor, the
 * observer registered by Start compares the report with its mediaState, and RecordingWindow logs
 * the resulting command. The state reads 0 before a first report, 1 with a disc and -1 without
 * one. Start has to run before the command ids are set, because it clears them.
 */
#include "toolkit/controls/disc_media_observer.h"

#include "platform/system/device_monitor.h"
#include "tests/platform/system/udev_recordings_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DeviceMonitor;
using namespace udev_recordings;

struct RecordingWindow : LWindow
{
    void OnCommand(int command, int extraDetail) override
    {
        commands.push_back(command);
        details.push_back(extraDetail);
    }
    std::vector<int> commands, details;
};

struct DiscObserver : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(observer.Start(&window, &monitor));
        observer.mediaInsertedCommand = 222;
        observer.mediaRemovedCommand = 223;
    }
    // Suspension is switched by a free function and not per observer, so it is lifted here even
    // when a test stops halfway; otherwise later tests would send nothing.
    void TearDown() override { SetDiscNotificationsSuspended(false); }
    void Feed(const std::vector<const char*>& events)
    {
        for (const char* event : events)
            monitor.HandleEvent(DeviceMonitor::ParseRecordedEvent(event));
    }
    RecordingWindow window;
    DeviceMonitor monitor{[](const platform::DeviceNotice&) {}};
    LDiscMediaObserver observer;
};

} // namespace

TEST_F(DiscObserver, RecordedEventsGiveInsertedAndRemovedInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> events;
        std::vector<int> commands;
        int32_t state;
    };
    // In the first row the empty drive moves the state from 0 to -1 silently, the disc moves it to
    // 1 and sends 222, and its removal moves it back to -1 and sends 223.
    const std::vector<Case> cases = {
        {"empty drive, disc in, out", {kDriveEmpty, kDiscIn, kDiscOut}, {222, 223}, -1},
        {"first report only records", {kDiscIn}, {}, 1},
        {"disc present at first, then out and in", {kDiscIn, kDiscOut, kDiscIn}, {223, 222}, 1},
        {"repeated reports change nothing",
         {kDriveEmpty, kDriveEmpty, kDiscIn, kDiscIn, kDiscOut, kDiscOut},
         {222, 223},
         -1},
        {"other block devices are no drive reports", {kLoopChange, kDiscIn, kLoopChange}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(observer.Start(&window, &monitor));
        EXPECT_EQ(observer.mediaState, 0);
        EXPECT_EQ(observer.mediaInsertedCommand, 0u) << "a new start clears the commands";
        observer.mediaInsertedCommand = 222;
        observer.mediaRemovedCommand = 223;
        window.commands.clear();
        window.details.clear();
        Feed(c.events);
        EXPECT_EQ(window.commands, c.commands);
        EXPECT_EQ(window.details, std::vector<int>(c.commands.size(), 0));
        EXPECT_EQ(observer.mediaState, c.state);
    }
}

TEST_F(DiscObserver, TransitionsSuspensionAndMissingCommandsSendNothing)
{
    Feed({kDriveEmpty});
    OnDiscDeviceStatusChanged(&observer, LDiscMediaState::kInTransition);
    EXPECT_EQ(observer.mediaState, -1) << "a drive in transition keeps the last state";

    SetDiscNotificationsSuspended(true);
    Feed({kDiscIn});
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(observer.mediaState, -1) << "suspended reports are not recorded either";
    SetDiscNotificationsSuspended(false);

    observer.mediaInsertedCommand = 0;
    // The state is still -1, so the empty report is a repeat and the disc is a real insertion.
    // With command 0 nothing is sent, yet the state moves to 1, which lets the removal below send
    // 223.
    Feed({kDriveEmpty, kDiscIn});
    EXPECT_TRUE(window.commands.empty()) << "command 0 means none";
    EXPECT_EQ(observer.mediaState, 1);
    Feed({kDiscOut});
    EXPECT_EQ(window.commands, std::vector<int>{223});
}

TEST_F(DiscObserver, StoppedObserverHearsNothing)
{
    // This first report takes the state to -1, so an observer that was still registered would
    // answer the next two events with 222 and 223.
    Feed({kDriveEmpty});
    observer.Stop();
    Feed({kDiscIn, kDiscOut});
    EXPECT_TRUE(window.commands.empty());
    EXPECT_FALSE(LDiscMediaObserver().Start(&window, nullptr)) << "no monitor, no registration";
}

TEST(DiscObserverStart, StartsCleanlyWithOrWithoutUdev)
{
    RecordingWindow window;
    DeviceMonitor monitor([](const platform::DeviceNotice&) {});
    LDiscMediaObserver observer;
    ASSERT_TRUE(observer.Start(&window, &monitor));
    observer.mediaInsertedCommand = 222;
    observer.mediaRemovedCommand = 223;
    // In a container udev is missing and the monitor declines; with udev the
    // drives' first reports only record their state.
    const bool started = monitor.Start();
    EXPECT_EQ(monitor.IsRunning(), started);
    EXPECT_TRUE(window.commands.empty());
    if (!started) {
        EXPECT_EQ(observer.mediaState, 0);
    }
    monitor.Stop();
}
