#pragma once

// What the quick-action, information-bar and Settings commands need of the
// rest of the main window, beyond the toolkit window, the editor frame and
// the facets they are handed: the commands of other rooms they hand on, the
// player, the recorder's standby and device, and the windows a confirmed
// Settings dialog refreshes.

#include "playback/player/player.h"

#include <cstdint>

class MainDialogQuickActionCommandsHost
{
public:
    virtual ~MainDialogQuickActionCommandsHost() = default;

    // The region list's view while it is open (message 122 goes there).

    // The player.
    virtual LSoundPlayer& Player() = 0;

    // What the Settings command stops, closes and refreshes.
    virtual void StopRecordStandby() = 0;
    virtual bool StartRecordStandby(bool force) = 0;
    virtual void TileHorizontally() = 0;
};
