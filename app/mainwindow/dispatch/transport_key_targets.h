#pragma once

// The transport the main window's keys reach beyond the transport calls: the
// record keys' guard, shuttle playback, Play Again from the last start and
// the zooms (the arrow keys). The play facet answers them.

#include "app/mainwindow/transport/zoom_targets.h"

class MainDialogTransportKeyTargets : public MainDialogZoomTargets
{
public:
    virtual ~MainDialogTransportKeyTargets() = default;

    // False while a take runs (a record key then only stops it, as set).
    virtual bool MayStartRecordingFromKey() = 0;
    // Shuttle playback from the cursor at rate (negative: backwards).
    virtual void PlayFromCursorAtRate(double rate) = 0;
    // Stops, then plays again from where the last playback started.
    virtual void ReplayFromLastStart() = 0;
};
