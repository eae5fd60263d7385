#pragma once

// What the devices facet asks of the rest of the main window: the
// posted-event dispatcher.

#include <cstdint>

class MainDialogDevicesHost
{
public:
    virtual ~MainDialogDevicesHost() = default;
    virtual void OnEvent(int32_t code, int64_t p1, int64_t p2) = 0;
};
