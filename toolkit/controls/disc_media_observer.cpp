/*
 * Turns a device monitor's disc reports into window commands, sent when the known media state
 * flips. The callback given to the monitor holds a bare pointer to the observer, so Stop must
 * clear it before the observer goes. Suspension is one atomic flag shared by all observers.
 */
#include "toolkit/controls/disc_media_observer.h"

#include "platform/system/device_monitor.h"
#include "toolkit/window/base/window.h"

#include <atomic>
#include <string>

namespace {

std::atomic<bool> gSuspended{false};

} // namespace

bool LDiscMediaObserver::Start(LWindow* window, platform::DeviceMonitor* deviceMonitor)
{
    Stop();
    mediaState = 0;
    // Start zeroes both commands, so the caller sets them after it, not before.
    mediaInsertedCommand = 0;
    mediaRemovedCommand = 0;
    owner = window;
    if (!deviceMonitor)
        return false;
    monitor = deviceMonitor;
    monitor->SetDiscStatusCallback([this](const std::string&, bool present) {
        OnDiscDeviceStatusChanged(this, present ? LDiscMediaState::kPresent : LDiscMediaState::kAbsent);
    });
    return true;
}

void LDiscMediaObserver::Stop()
{
    if (monitor)
        monitor->SetDiscStatusCallback(nullptr);
    monitor = nullptr;
}

void OnDiscDeviceStatusChanged(LDiscMediaObserver* observer, LDiscMediaState state)
{
    // Dropped reports are not made up for later: with state 1, a removal while suspended leaves 1.
    if (!observer || gSuspended || state == LDiscMediaState::kInTransition)
        return;
    const int32_t now = state == LDiscMediaState::kPresent ? 1 : -1;
    const int32_t before = observer->mediaState;
    observer->mediaState = now;
    if (before == 0 || before == now)
        return;
    const uint32_t command = now == 1 ? observer->mediaInsertedCommand : observer->mediaRemovedCommand;
    if (command && observer->owner)
        observer->owner->OnCommand(int(command), 0);
}

void SetDiscNotificationsSuspended(bool suspended)
{
    gSuspended = suspended;
}

bool AreDiscNotificationsSuspended()
{
    return gSuspended;
}
