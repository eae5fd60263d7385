#pragma once

// What the editor frame's own operations (help topics, the player band's
// background, loop and speed checks, region renames, new windows, the
// message-bar notices, Undo and Redo, the transport and the auto-save)
// need of the rest of the window: the recorder and the player, the guide,
// the region list, the arrangement and the undo target.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogFrameHost
{
public:
    virtual ~MainDialogFrameHost() = default;

    // The transport: the recorder (1 waiting, 2 recording), the player and the guide's step.
    virtual int32_t RecorderState() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual void StopPlayback() = 0;
    virtual void UpdatePauseScrubButton() = 0;
    virtual int32_t GuideStep() = 0;
    // Playback from the position (-1: the cursor).
    virtual void Play(LSoundTime position) = 0;

    // The new windows' arrangement.
    virtual void CascadeFileWindows() = 0;
    virtual void TileHorizontally() = 0;

};
