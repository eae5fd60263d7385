#pragma once

// Events as `udevadm monitor --udev --property` printed them on a desktop, for
// the device monitor and the drive observers fed from it.

namespace udev_recordings {

// A USB sound card plugged in (the card, its control device, then ready) and out.
inline constexpr char kCardAdd[] =
    R"(UDEV  [5120.331760] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)
ACTION=add
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2
SUBSYSTEM=sound
SEQNUM=4411
ID_MODEL=USB_Audio_Device
ID_MODEL_FROM_DATABASE=Audio Adapter (Planet UP-100, Genius G-Talk)
)";
inline constexpr char kCardControl[] =
    R"(UDEV  [5120.338005] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2/controlC2 (sound)
ACTION=add
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2/controlC2
SUBSYSTEM=sound
DEVNAME=/dev/snd/controlC2
SEQNUM=4413
)";
inline constexpr char kCardReady[] =
    R"(UDEV  [5120.402113] change   /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)
ACTION=change
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2
SUBSYSTEM=sound
SOUND_INITIALIZED=1
ID_MODEL=USB_Audio_Device
ID_MODEL_FROM_DATABASE=Audio Adapter (Planet UP-100, Genius G-Talk)
SEQNUM=4419
)";
inline constexpr char kCardRemove[] =
    R"(UDEV  [5188.006214] remove   /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2 (sound)
ACTION=remove
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/sound/card2
SUBSYSTEM=sound
SEQNUM=4430
)";
// One drive: empty, a disc put in, the eject button pressed.
inline constexpr char kDriveEmpty[] =
    R"(UDEV  [5990.002170] change   /devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0 (block)
ACTION=change
DEVPATH=/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0
SUBSYSTEM=block
DEVNAME=/dev/sr0
DEVTYPE=disk
DISK_MEDIA_CHANGE=1
ID_CDROM=1
ID_MODEL=DVD-RW_DU8AESH
SEQNUM=5097
)";
inline constexpr char kDiscIn[] =
    R"(UDEV  [6001.117532] change   /devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0 (block)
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
inline constexpr char kDiscOut[] =
    R"(UDEV  [6050.700114] change   /devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0 (block)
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
// A loop device changing: no drive report at all.
inline constexpr char kLoopChange[] = R"(UDEV  [6100.000001] change   /devices/virtual/block/loop0 (block)
ACTION=change
DEVPATH=/devices/virtual/block/loop0
SUBSYSTEM=block
DEVNAME=/dev/loop0
DEVTYPE=disk
SEQNUM=5200
)";

} // namespace udev_recordings
