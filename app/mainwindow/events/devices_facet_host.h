#pragma once

// What the devices facet asks of the rest of the main window: whether sound
// cards' notices reach the dispatcher yet, and the posted-event dispatcher.

#include <cstdint>

class MainDialogDevicesHost
{
public:
    virtual ~MainDialogDevicesHost() = default;
    // Sound cards come and go as commands 3200 and 3201 from creation step 35 on.
    virtual bool AudioDeviceNoticesOn() = 0;
    virtual void OnEvent(int32_t code, int64_t p1, int64_t p2) = 0;
};
