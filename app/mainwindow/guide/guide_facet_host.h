#pragma once

// What the guide's progress and hints need of the rest of the main window:
// the assistant bar's refresh, the commands a delete guide's step runs and
// the tool bar's callouts a hint points at.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogGuideHost
{
public:
    virtual ~MainDialogGuideHost() = default;

    // The assistant bar's panels and layout for the running guide.
    virtual void RefreshAssistantBar() = 0;

    // The delete guide's step actions and a restart's stop.
    virtual void Play(LSoundTime position) = 0;

    // What a hint points at.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;
};
