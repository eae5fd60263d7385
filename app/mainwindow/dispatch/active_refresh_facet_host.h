#pragma once

// What the active-file refresh, the silence suggestions, the status items and
// the command bar need of the rest of the main window: the neighbours' status
// items and windows and the progress window of a task.

#include <functional>

class LTaskContext;

class MainDialogActiveRefreshHost
{
public:
    virtual ~MainDialogActiveRefreshHost() = default;

    // The refresh of the active file.
    virtual void UpdateCommandBar() = 0;
    virtual void TileHorizontally() = 0;
    virtual void UpdateFileWindowLayout() = 0;

    // The suggestions.
    // Auto Trim's analyses under a progress window; what run returns.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
