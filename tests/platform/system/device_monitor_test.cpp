#include "platform/system/device_monitor.h"

#include "tests/platform/system/udev_recordings_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DeviceMonitor;
using platform::DeviceNotice;
using namespace udev_recordings;

std::string Describe(const DeviceNotice& n)
{
    static const char* const kKinds[] = {"disc in", "disc out", "audio in", "audio out"};
    return std::string(kKinds[n.kind]) + ": " + n.name;
}

TEST(DeviceMonitor, RecordedEventsGiveOneNoticePerArrivalAndRemoval)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> events;
        std::vector<std::string> notices;
    } cases[] = {
        {"sound card",
         {kCardAdd, kCardControl, kCardReady, kCardRemove},
         {"audio in: Audio Adapter (Planet UP-100, Genius G-Talk)", "audio out: card2"}},
        {"disc", {kDiscIn, kDiscIn, kDiscOut, kDiscOut}, {"disc in: DVD-RW_DU8AESH", "disc out: DVD-RW_DU8AESH"}},
        {"other block devices", {kLoopChange}, {}},
        {"an empty drive changing", {kDiscOut}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> notices;
        DeviceMonitor monitor([&](const DeviceNotice& n) { notices.push_back(Describe(n)); });
        for (const char* event : c.events)
            monitor.HandleEvent(DeviceMonitor::ParseRecordedEvent(event));
        EXPECT_EQ(notices, c.notices) << c.name;
    }
}

TEST(DeviceMonitor, RecordedTextParsesToItsProperties)
{
    platform::UdevProperties p = DeviceMonitor::ParseRecordedEvent(kCardReady);
    EXPECT_EQ(p["ACTION"], "change");
    EXPECT_EQ(p["SUBSYSTEM"], "sound");
    EXPECT_EQ(p["ID_MODEL_FROM_DATABASE"], "Audio Adapter (Planet UP-100, Genius G-Talk)");
    EXPECT_EQ(p.count("UDEV  [5120.402113] change   /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)"),
              0u);
    EXPECT_EQ(p.size(), 7u);
}

TEST(DeviceMonitor, StartsOrDeclinesCleanlyAndStopsTwice)
{
    DeviceMonitor monitor([](const DeviceNotice&) {});
    // Inside a container udev may be missing: either answer is clean.
    const bool started = monitor.Start();
    EXPECT_EQ(monitor.IsRunning(), started);
    EXPECT_EQ(monitor.Start(), started);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
    monitor.Stop();
}

} // namespace
