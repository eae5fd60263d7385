#pragma once

// What the crossfade, insert, trim, go-to, play speed and region list
// commands need of the rest of the main window, beyond the editor frame
// they edit through and the toolkit window they open their windows over.

#include "playback/player/player.h"

#include <cstdint>
#include <functional>

class LTaskContext;

class MainDialogEditCommandsHost
{
public:
    virtual ~MainDialogEditCommandsHost() = default;

    // Running edits.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;

    // The bookmark list refilled.

    // Transport: the players and the cursor.
    virtual LSoundPlayer& Player() = 0;
    virtual LSoundPlayer& PreviewPlayer() = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual bool IsScrubPlayerRunning() = 0;
    virtual void Play(LSoundTime position) = 0;
};
