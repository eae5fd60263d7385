#pragma once

// What the window tab bar, the scrub toggle and a cursor move need of the
// rest of the main window: the transport and recorder around the player,
// and the views a cursor move refreshes.

#include <cstdint>
#include <vector>

using LSoundTime = int64_t;

class MainDialogWindowTabsHost
{
public:
    virtual ~MainDialogWindowTabsHost() = default;

    // The transport and the recorder.
    virtual bool IsPlayerPlaying() = 0;
    virtual bool StopTransport(bool userRequest) = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual bool StopRecording(bool userRequest) = 0;

    // What a scrub toggle refreshes.
    virtual void UpdatePauseScrubButton() = 0;
};
