#pragma once

// What the view toggles and the window's layout need of the rest of the main
// window: the start screen, the side and assistant bars, the arrangement, the
// file windows' tips and layout and the player.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogLayoutHost
{
public:
    virtual ~MainDialogLayoutHost() = default;

    // The side strip's assistant bar.
    virtual bool IsAssistantBarShown() = 0;
    // The file windows: tiled one above the other, laid out again.
    virtual void TileHorizontally() = 0;
    virtual void UpdateFileWindowLayout() = 0;
    // The player.
    virtual bool IsPlayerPlaying() = 0;
    virtual void StopPlayback() = 0;
    virtual void Play(LSoundTime position) = 0;
};
