#pragma once

// What play, the play-position follower, the transport, the undo history
// window, the effect chain and the edit context menu need of the rest of the
// main window: the player and the recorder, the refreshes after a move or an
// activation and the tool windows.

#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LTaskContext;

class MainDialogPlayHost
{
public:
    virtual ~MainDialogPlayHost() = default;

    // The transport and the recorder.
    virtual bool IsPlayerPlaying() = 0;
    virtual bool IsScrubPlayerRunning() = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual bool StopTransport(bool userRequest) = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    // 1 waiting, 2 recording.
    virtual int32_t RecorderState() = 0;
    virtual void UpdatePauseScrubButton() = 0;
    // True when the command must stop for want of an audio file (the callout shows).
    virtual bool StopsForOpenFilePrompt(int32_t command) = 0;

    // Refreshes after a cursor move or an activation.
    virtual void UpdateFileWindowLayout() = 0;

    // Tool windows, effect runs and menus.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
