#pragma once

// Discs put into or taken out of an optical drive, as window commands. The
// observer rides on the device monitor the main window already runs (one
// udev monitor per process): it keeps the last known media state and sends
// its owner the "media inserted" or "media removed" command on a change.

#include <cstdint>

class LWindow;
namespace platform {
class DeviceMonitor;
}

// What a drive report says of its media.
enum class LDiscMediaState
{
    kPresent,
    kAbsent,
    kInTransition, // being loaded or ejected: not a state to act on
};

struct LDiscMediaObserver
{
    LDiscMediaObserver() = default;
    ~LDiscMediaObserver() { Stop(); }
    LDiscMediaObserver(const LDiscMediaObserver&) = delete;
    LDiscMediaObserver& operator=(const LDiscMediaObserver&) = delete;

    // Clears the state and both commands, records the owner and takes the
    // monitor's disc reports (before the monitor starts, so that the drives'
    // first reports are seen). False without a monitor.
    bool Start(LWindow* owner, platform::DeviceMonitor* monitor);
    // Gives the monitor's reports back; nothing reaches the owner after it.
    void Stop();

    int32_t mediaState = 0;            // 0 not yet known, 1 media present, -1 no media
    uint32_t mediaInsertedCommand = 0; // 0: no command
    uint32_t mediaRemovedCommand = 0;
    LWindow* owner = nullptr;
    platform::DeviceMonitor* monitor = nullptr;
};

// One drive report: the first only records the state; later changes from
// absent to present send the inserted command, from present to absent the
// removed one (each when not 0) to the owner with extra detail 0. Reports in
// transition are ignored, and all of them while disc notices are suspended.
void OnDiscDeviceStatusChanged(LDiscMediaObserver* observer, LDiscMediaState state);

// While suspended (a CD dialog reading the drive itself) reports change nothing.
void SetDiscNotificationsSuspended(bool suspended);
bool AreDiscNotificationsSuspended();
