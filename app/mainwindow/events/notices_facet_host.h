#pragma once

// What the notices and the gestures need of the rest of the main window
// beyond the toolkit window, the editor frame and the facets they are
// handed: the player and the recorder (tests stand in for them), the
// assistant bar's state, the active file with audio and the message bar's
// kind of notice.

#include <cstdint>

class KRFileWindow;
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
    // What the message bar shows (16 higher-bit-rate notice, 7 share message ...).
    virtual int32_t MessageBarKind() = 0;
    virtual void SetMessageBarKind(int32_t kind) = 0;
};
