#pragma once

// What the editor effect commands, the surround mix, Crossfade to Other Clip
// and the whole-file commands need of the rest of the main window, beyond
// the editor frame they edit through.

#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <vector>

class LTaskContext;

class MainDialogEffectCommandsHost
{
public:
    virtual ~MainDialogEffectCommandsHost() = default;

    // Open files and their windows.
    virtual void CascadeFileWindows() = 0;

    // Running edits.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;

    // The window's bars, status and players.
    virtual bool IsAssistantBarShown() = 0;
    virtual LSoundPlayer& Player() = 0;
    virtual LSoundPlayer& PreviewPlayer() = 0;
};
