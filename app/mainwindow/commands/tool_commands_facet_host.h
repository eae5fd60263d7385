#pragma once

// What the tool and AI commands need of the rest of the main window, beyond
// the editor frame, the documents and the clipboard facet: the whole
// commands of other rooms the tools branch hands on, the speech strip, the
// panes and the players.

#include "audio/storage/cut_list.h"
#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LTaskContext;

class MainDialogToolCommandsHost
{
public:
    virtual ~MainDialogToolCommandsHost() = default;

    // The whole commands the tools branch hands on.
    virtual void ShowFrequencyAnalysis(bool create) = 0;
    virtual void ShowLiveFft(bool open) = 0;

    // The tool bar's callouts.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;

    // New files, edits and what they refresh.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;

    // The file windows' layout.
    virtual void UpdateFileWindowLayout() = 0;

    // The main player (the sound library's previews) and the preview player.
    virtual LSoundPlayer& Player() = 0;
    virtual LSoundPlayer& PreviewPlayer() = 0;
};
