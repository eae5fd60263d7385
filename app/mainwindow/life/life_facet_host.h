#pragma once

// What the main window's life after creation, its close query and shut-down,
// and the tab, plug-in and lossless events need of the rest of the window:
// the file windows and their containers, the project, the transport and the
// player, the tool and assistant bars, the status and layout refreshes and
// the state they read.

#include "playback/player/player.h"

#include <cstdint>
#include <memory>
#include <vector>

class MainDialogLifeHost
{
public:
    virtual ~MainDialogLifeHost() = default;

    // After creation.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;

    // The close query and the shut-down.
    virtual void StopRecordStandby() = 0;

    // The containers and file windows.
    virtual void TileHorizontally() = 0;

    // Refreshes after a container or window event.
    virtual void UpdateFileWindowLayout() = 0;
    virtual void UpdateFileDependentViews(bool newFile) = 0;

    // The transport, the player and the assistant bar the plug-in events reach.
    virtual bool StopTransport(bool userRequest) = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual bool IsAssistantBarShown() = 0;
    virtual void RefreshAssistantBar() = 0;
};
