#pragma once

// What the main window's keys reach once dispatched, by concern: the
// questions about the key window (key_window_targets.h, the keys facet's
// own), the pastes, the selections, the transport, the region and bookmark
// lists and the speech window, each answered by the facet that owns the
// commands; the fades have targets of their own (fade_key_targets.h). The
// command line facet answers the rest here. A test hands stand-ins to hear
// which one a key reached.

#include "app/mainwindow/dispatch/key_window_targets.h"
#include "app/mainwindow/dispatch/paste_key_targets.h"
#include "app/mainwindow/dispatch/region_key_targets.h"
#include "app/mainwindow/dispatch/selection_key_targets.h"
#include "app/mainwindow/dispatch/speech_key_targets.h"
#include "app/mainwindow/dispatch/transport_key_targets.h"

class MainDialogKeyTargets
{
public:
    virtual ~MainDialogKeyTargets() = default;

    // Command-J: Batch Join, as command 2041.
    virtual void JoinFiles() = 0;
};

// The command targets the keys facet is handed, one per concern.
struct MainDialogKeyTargetSet
{
    MainDialogKeyTargets* window;
    MainDialogPasteKeyTargets* paste;
    MainDialogSelectionKeyTargets* selection;
    MainDialogTransportKeyTargets* transport;
    MainDialogRegionKeyTargets* regions;
    MainDialogSpeechKeyTargets* speech;
};
