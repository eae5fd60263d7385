#pragma once

// What Paste Mix and Mix with File need of the rest of the main window,
// beyond the editor frame, the documents and the services facet.

#include "playback/player/player.h"

class MainDialogPasteMixHost
{
public:
    virtual ~MainDialogPasteMixHost() = default;

    // The callout at a tool-bar button, when there is nothing to mix.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;
    // The main player the bed panel previews on.
    virtual LSoundPlayer& Player() = 0;
};
