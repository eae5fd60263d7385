#pragma once

// Device arrivals and removals from udev on the main loop: optical discs put
// in or taken out, sound cards plugged in or out. Without udev (containers,
// no /run/udev) the monitor simply does not start; nothing else depends on it.

#include <functional>
#include <map>
#include <string>

struct udev;
struct udev_monitor;

namespace platform {

struct DeviceNotice
{
    enum Kind
    {
        kDiscArrived,
        kDiscRemoved,
        kAudioDeviceArrived,
        kAudioDeviceRemoved,
    };
    Kind kind = kDiscArrived;
    std::string name; // the device's model, or its kernel name
};

// One udev event as its properties (ACTION, SUBSYSTEM, DEVPATH ...).
using UdevProperties = std::map<std::string, std::string>;

class DeviceMonitor
{
public:
    using Callback = std::function<void(const DeviceNotice&)>;

    explicit DeviceMonitor(Callback callback);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // Listens for "block" and "sound" events on the main loop; false (and
    // nothing watched) when udev cannot be reached.
    bool Start();
    void Stop();
    bool IsRunning() const { return watch_ != 0; }

    // Every report of an optical drive's media, changed or not: the drives
    // udev knows when Start succeeds, then each of their events. Set it
    // before Start; null stops the reports.
    using DiscStatusCallback = std::function<void(const std::string& drive, bool mediaPresent)>;
    void SetDiscStatusCallback(DiscStatusCallback callback) { discStatus_ = std::move(callback); }

    // What the monitor does with one event: the notice it gives, if any.
    // Discs: a "change" of a CD drive whose media appears or goes ("add"
    // with media counts as an arrival, "remove" of a drive with media as a
    // removal). Sound: a card ("cardN") that finished initialising, or that
    // goes away.
    void HandleEvent(const UdevProperties& properties);

    // Parses the text `udevadm monitor --property` prints for one event
    // (its header line, then KEY=VALUE lines).
    static UdevProperties ParseRecordedEvent(const char* text);

private:
    void ReportPresentDiscs();

    Callback callback_;
    DiscStatusCallback discStatus_;
    std::map<std::string, bool> mediaPresent_; // per drive (DEVNAME)
    ::udev* udev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;
    unsigned long long watch_ = 0;
};

} // namespace platform
