/*
 * Turns udev events for block and sound devices into notices of discs and sound cards coming and
 * going. Start opens a udev monitor and watches its descriptor on the run loop; the watch copies
 * each event into a property map and hands it to HandleEvent. That compares a drive's media with
 * the state kept in mediaPresent_ and calls back only on a change, while the disc status callback
 * hears each report. With a status callback set, a scan at start fills the same map, so a disc
 * already inserted is not announced as an arrival later.
 */
#include "platform/system/device_monitor.h"

#include "platform/runloop/run_loop.h"

#include <libudev.h>

#include <cstring>
#include <sstream>

namespace platform {

namespace {

std::string Get(const UdevProperties& p, const char* key)
{
    auto it = p.find(key);
    return it == p.end() ? std::string() : it->second;
}

// The last part of DEVPATH: "/devices/x/sound/card1" gives "card1". A path without a slash comes
// back whole.
std::string KernelName(const UdevProperties& p)
{
    std::string path = Get(p, "DEVPATH");
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSoundCard(const std::string& name)
{
    // At least one digit must follow "card": "card0" passes, while "card", "card1a" and
    // "controlC0" fail.
    if (name.size() < 5 || name.compare(0, 4, "card") != 0)
        return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

std::string ModelName(const UdevProperties& p, const std::string& fallback)
{
    // The first non-empty value wins, so a vendor name is used only when udev knows no model.
    for (const char* key : {"ID_MODEL_FROM_DATABASE", "ID_MODEL", "ID_VENDOR_FROM_DATABASE"}) {
        std::string value = Get(p, key);
        if (!value.empty())
            return value;
    }
    return fallback;
}

} // namespace

DeviceMonitor::DeviceMonitor(Callback callback) : callback_(std::move(callback)) {}

DeviceMonitor::~DeviceMonitor()
{
    Stop();
}

bool DeviceMonitor::Start()
{
    if (watch_)
        return true;
    udev_ = udev_new();
    if (!udev_)
        return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        // Stop copes with a half-made state, since it tests each handle before releasing it.
        Stop();
        return false;
    }
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) {
        Stop();
        return false;
    }
    watch_ = RunLoop::AddWatch(fd, RunLoop::kReadable, -1, [this](int, unsigned ready) {
        if (!(ready & RunLoop::kReadable))
            return true;
        // One wake-up may stand for several queued events, so the loop reads until udev has none
        // left.
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            UdevProperties properties;
            for (udev_list_entry* e = udev_device_get_properties_list_entry(device); e;
                 e = udev_list_entry_get_next(e)) {
                const char* value = udev_list_entry_get_value(e);
                properties[udev_list_entry_get_name(e)] = value ? value : "";
            }
            // HandleEvent sees nothing but the map, so the action has to be in it.
            if (const char* action = udev_device_get_action(device))
                properties["ACTION"] = action;
            // The strings are copied by now, so the device can go before the event is handled.
            udev_device_unref(device);
            HandleEvent(properties);
        }
        return true;
    });
    // The monitor is already receiving, so a disc changed during this scan stays queued and is
    // handled after it.
    if (watch_)
        ReportPresentDiscs();
    return watch_ != 0;
}

void DeviceMonitor::ReportPresentDiscs()
{
    if (!discStatus_ || !udev_)
        return;
    udev_enumerate* list = udev_enumerate_new(udev_);
    if (!list)
        return;
    if (udev_enumerate_add_match_subsystem(list, "block") >= 0 &&
        udev_enumerate_add_match_property(list, "ID_CDROM", "1") >= 0 &&
        udev_enumerate_scan_devices(list) >= 0) {
        for (udev_list_entry* e = udev_enumerate_get_list_entry(list); e; e = udev_list_entry_get_next(e)) {
            udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(e));
            if (!device)
                continue;
            const char* name = udev_device_get_devnode(device);
            const char* media = udev_device_get_property_value(device, "ID_CDROM_MEDIA");
            // The device node is also what an event carries as DEVNAME, so both paths use the same
            // key in mediaPresent_.
            const std::string drive = name ? name : udev_device_get_sysname(device);
            const bool present = media && std::strcmp(media, "1") == 0;
            mediaPresent_[drive] = present;
            udev_device_unref(device);
            if (discStatus_)
                discStatus_(drive, present);
        }
    }
    udev_enumerate_unref(list);
}

// The watch goes first because its handler reads from monitor_. Cleared handles make a second call
// harmless and let Start run again.
void DeviceMonitor::Stop()
{
    if (watch_)
        RunLoop::RemoveWatch(watch_);
    watch_ = 0;
    if (monitor_)
        udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    if (udev_)
        udev_unref(udev_);
    udev_ = nullptr;
}

void DeviceMonitor::HandleEvent(const UdevProperties& p)
{
    const std::string action = Get(p, "ACTION");
    const std::string subsystem = Get(p, "SUBSYSTEM");
    DeviceNotice notice;
    if (subsystem == "block" && Get(p, "ID_CDROM") == "1") {
        std::string drive = Get(p, "DEVNAME");
        if (drive.empty())
            drive = KernelName(p);
        // A drive not seen before is entered as false, so its first event with media counts as an
        // arrival.
        const bool had = mediaPresent_[drive];
        bool has = action != "remove" && Get(p, "ID_CDROM_MEDIA") == "1";
        // An eject request counts as removal even while the event still says ID_CDROM_MEDIA=1. The
        // later event without media then finds false on both sides and gives no second notice.
        if (Get(p, "DISK_EJECT_REQUEST") == "1")
            has = false;
        mediaPresent_[drive] = has;
        // Forgetting the drive makes it start from "no media" if it is added again.
        if (action == "remove")
            mediaPresent_.erase(drive);
        // Status reports come before the check for a change, as they are due even when nothing
        // changed.
        if (discStatus_)
            discStatus_(drive, has);
        if (has == had)
            return;
        notice.kind = has ? DeviceNotice::kDiscArrived : DeviceNotice::kDiscRemoved;
        notice.name = ModelName(p, KernelName(p));
    } else if (subsystem == "sound") {
        const std::string card = KernelName(p);
        if (!IsSoundCard(card))
            return;
        // A card's "add" comes before its controls exist; it is usable once
        // udev has set it up.
        if (action == "remove")
            notice.kind = DeviceNotice::kAudioDeviceRemoved;
        else if ((action == "change" || action == "add") && Get(p, "SOUND_INITIALIZED") == "1")
            notice.kind = DeviceNotice::kAudioDeviceArrived;
        else
            return;
        notice.name = ModelName(p, card);
    } else {
        return;
    }
    if (callback_)
        callback_(notice);
}

UdevProperties DeviceMonitor::ParseRecordedEvent(const char* text)
{
    UdevProperties properties;
    std::istringstream in(text ? text : "");
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        line = line.substr(start);
        const size_t eq = line.find('=');
        // A space before the first "=" marks the header. "ID_MODEL=My Drive" passes, since its
        // space comes after the "=", and the value keeps it.
        if (eq == std::string::npos || line.find(' ') < eq)
            continue; // the header line
        properties[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return properties;
}

} // namespace platform
