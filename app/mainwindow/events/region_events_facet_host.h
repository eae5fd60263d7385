#pragma once

// What the region and bookmark events need of the rest of the main window
// beyond the toolkit window, the editor frame and the facets they are
// handed: the transport (tests stand in for it), the assistant bar's state
// and the active file with audio.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogRegionEventsHost
{
public:
    virtual ~MainDialogRegionEventsHost() = default;

    virtual void Play(LSoundTime position) = 0;
    virtual bool IsAssistantBarShown() = 0;
};
