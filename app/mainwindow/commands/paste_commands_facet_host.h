#pragma once

// What Paste as New, the quick transport commands, the caption tool bar,
// the keyboard macros, the batch command and the assistant's guides need of
// the rest of the main window, beyond the editor frame and the documents.

#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class LTaskContext;

class MainDialogPasteCommandsHost
{
public:
    virtual ~MainDialogPasteCommandsHost() = default;

    // Paste as New, Select to Start and End, Play Again.
    virtual bool IsPlayerPlaying() = 0;
    virtual bool IsScrubPlayerRunning() = 0;
    virtual void Play(LSoundTime position) = 0;

    // The batch command and the assistant's guides.
    virtual bool IsAssistantBarShown() = 0;
    virtual void RefreshAssistantBar() = 0;
    virtual void UpdateFileWindowLayout() = 0;

    // The preset preview's player and the point search's progress window.
    virtual LSoundPlayer& PreviewPlayer() = 0;
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
