#pragma once

// What the notices and the gestures need of the rest of the main window
// beyond the toolkit window, the editor frame and the facets they are
// handed: the player and the recorder (tests stand in for them), the
// assistant bar's state and the active file with audio.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogNoticesHost
{
public:
    virtual ~MainDialogNoticesHost() = default;

    virtual bool IsPlayerPlaying() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual bool IsAssistantBarShown() = 0;
};
