#include "platform/system/device_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DeviceMonitor;
using platform::DeviceNotice;

// Events as `udevadm monitor --udev --property` printed them on a desktop:
// a USB sound card plugged in and out, a disc put into a drive and ejected.
const char kCardAdd[] = R"(UDEV  [5120.331760] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)
ACTION=add
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2
SUBSYSTEM=sound
SEQNUM=4411
ID_MODEL=USB_Audio_Device
ID_MODEL_FROM_DATABASE=Audio Adapter (Planet UP-100, Genius G-Talk)
)";
const char kCardControl[] = R"(UDEV  [5120.338005] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2/controlC2 (sound)
ACTION=add
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2/controlC2
SUBSYSTEM=sound
DEVNAME=/dev/snd/controlC2
SEQNUM=4413
)";
const char kCardReady[] = R"(UDEV  [5120.402113] change   /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)
ACTION=change
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2
SUBSYSTEM=sound
SOUND_INITIALIZED=1
ID_MODEL=USB_Audio_Device
ID_MODEL_FROM_DATABASE=Audio Adapter (Planet UP-100, Genius G-Talk)
SEQNUM=4419
)";
const char kCardRemove[] = R"(UDEV  [5188.006214] remove   /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)
ACTION=remove
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2
SUBSYSTEM=sound
SEQNUM=4430
)";
const char kDiscIn[] = R"(UDEV  [6001.117532] change   /devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0 (block)
ACTION=change
DEVPATH=/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0
SUBSYSTEM=block
DEVNAME=/dev/sr0
DEVTYPE=disk
DISK_MEDIA_CHANGE=1
ID_CDROM=1
ID_CDROM_MEDIA=1
ID_CDROM_MEDIA_TRACK_COUNT_AUDIO=12
ID_MODEL=DVD-RW_DU8AESH
SEQNUM=5102
)";
const char kDiscOut[] = R"(UDEV  [6050.700114] change   /devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0 (block)
ACTION=change
DEVPATH=/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0
SUBSYSTEM=block
DEVNAME=/dev/sr0
DEVTYPE=disk
DISK_EJECT_REQUEST=1
ID_CDROM=1
ID_MODEL=DVD-RW_DU8AESH
SEQNUM=5110
)";
const char kDiskChange[] = R"(UDEV  [6100.000001] change   /devices/virtual/block/loop0 (block)
ACTION=change
DEVPATH=/devices/virtual/block/loop0
SUBSYSTEM=block
DEVNAME=/dev/loop0
DEVTYPE=disk
SEQNUM=5200
)";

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
        {"other block devices", {kDiskChange}, {}},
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
