#pragma once

// What the dispatch facet needs of the rest of the main window: Play for the
// region list's actions while it is closed and the open-a-file callout.

#include "app/mainwindow/dispatch/command_table.h"

#include <cstdint>
#include <string>
#include <vector>

class MainDialogDispatchHost
{
public:
    virtual ~MainDialogDispatchHost() = default;

    // What the region list's actions do while it is closed.
    virtual void Play(int64_t position) = 0;

    // The callout on the tool bar's Open button.
    virtual void ShowOpenFileCallout(int command) = 0;
};
