#pragma once

// What the start screen needs of the rest of the main window beyond the
// documents and the tool windows: the running tutorial and the take that
// keep it closed.

#include <cstdint>

class MainDialogStartScreenHost
{
public:
    virtual ~MainDialogStartScreenHost() = default;

    // The running guided tutorial's step, 0 when none runs.
    virtual int32_t GuideStep() = 0;
    // The recorder waits or records.
    virtual bool RecorderActive() = 0;
};
