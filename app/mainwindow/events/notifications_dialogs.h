#pragma once

// What the reports ask outside the window's state: the boxes a person
// answers during and after a take, the working folder's free space and the
// output device's stop reason. ShownNotificationsDialogs asks the real ones;
// tests hand the facet a stand-in.

#include <cstdint>

class MainDialogNotificationsDialogs
{
public:
    virtual ~MainDialogNotificationsDialogs() = default;

    // Progress window "Recorder is Busy" while the last audio is written.
    virtual void ShowRecorderBusyWindow() = 0;
    // The error box of a failed take; 1 for "Open Options".
    virtual int ShowRecorderErrorBox(const char* text) = 0;
    virtual void ShowLowDiskStopBox() = 0;
    // The free bytes of the working folder; "/" when it is not reachable.
    virtual uint64_t WorkingFolderFreeSpace() = 0;
    // The output device's stop reason (13: the device went away).
    virtual int32_t PlayerStopReason() = 0;
};
