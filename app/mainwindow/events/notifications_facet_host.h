#pragma once

// What the player's and the recorder's reports and the numbered timers need
// of the rest of the main window beyond the transport calls: the take's
// state words, the meters and the refreshes.

#include <cstdint>
#include <memory>

class MainDialogNotificationsHost
{
public:
    virtual ~MainDialogNotificationsHost() = default;

    // The transport and the take.
    // 1 waiting, 2 recording.
    virtual int32_t RecorderState() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual bool IsScrubPlayerRunning() = 0;

    // The window around them.
    virtual void UpdatePauseScrubButton() = 0;
    // The running guided tutorial's step, 0 when none runs.
    virtual int32_t GuideStep() = 0;
};
