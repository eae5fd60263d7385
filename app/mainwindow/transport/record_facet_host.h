#pragma once

// What a take needs of the rest of the main window: the player and the
// transport, the pause and the countdown's flags, the cache scan a take
// waits for, the input monitoring between takes, the message bar, and the
// new file a take may open. The recorder, the main timers and the
// take's state the recorder's reports share are the notifications facet's;
// the punch's phase and positions the play facet's.

#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <memory>

class LTaskContext;

class MainDialogRecordHost
{
public:
    virtual ~MainDialogRecordHost() = default;

    // The recorder's state (tests stand in), the player and the transport.
    // 1 waiting, 2 recording.
    virtual int32_t RecorderState() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual void StopPlayback() = 0;
    virtual bool StopTransport(bool userRequest) = 0;

    // The pause button.
    virtual void UpdatePauseScrubButton() = 0;

    // Input monitoring between takes.
    virtual void StopRecordStandby() = 0;
    virtual bool StartRecordStandby(bool force) = 0;

    // The message bar (a test watches the links on the window).
    virtual void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                                     int32_t command2, const char* link3, int32_t command3,
                                     int32_t style) = 0;

    // Files and views.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
