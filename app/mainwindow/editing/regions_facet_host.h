#pragma once

// What the bookmark list and the region commands need of the rest of the
// main window beyond the toolkit window, the editor frame, the file
// commands' host and the facets they are handed: the transport (tests stand
// in for it).

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogRegionsHost
{
public:
    virtual ~MainDialogRegionsHost() = default;

    virtual void Play(LSoundTime position) = 0;
    virtual bool RecorderActive() = 0;
};
