#pragma once

// What the file and window commands need of the rest of the main window,
// beyond the editor frame, the documents and the facets they are handed:
// the transport's and the recorder's state, the window arrangement and the
// active file's refreshes.

#include <cstdint>
#include <functional>

class LTaskContext;
using LSoundTime = int64_t;

class MainDialogFileCommandsHost
{
public:
    virtual ~MainDialogFileCommandsHost() = default;

    // The player and the recorder (1 waiting, 2 recording) as the notices check them.
    virtual bool IsPlayerPlaying() = 0;
    virtual int32_t RecorderState() = 0;
    virtual void Play(LSoundTime position) = 0;

    virtual void TileHorizontally() = 0;
    virtual void CascadeFileWindows() = 0;

    // New files' windows.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
