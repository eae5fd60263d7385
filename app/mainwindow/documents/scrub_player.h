#pragma once

// The scrub on the main player as the window tab bar, the scrub toggle and
// a cursor move meet it: the main window's play code, or a stand-in that
// notes what it was asked.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogScrubPlayer
{
public:
    virtual ~MainDialogScrubPlayer() = default;
    // The scrub source is playing and can deliver where it is moved.
    virtual bool ScrubSourceCanDeliver() = 0;
    // The main player plays the scrub source.
    virtual bool IsScrubPlayerActive() = 0;
    // The scrub at the active file's cursor; stops it.
    virtual void StartScrub() = 0;
    virtual void StopScrubPlayer() = 0;
    // Moves the running scrub to position.
    virtual void SetScrubPosition(LSoundTime position) = 0;
};
