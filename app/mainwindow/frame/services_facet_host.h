#pragma once

// What the title, the status line and the lookups over the open file windows
// need of the rest of the main window: the start screen.

class KRViewMDIStartScreen;

class MainDialogServicesHost
{
public:
    virtual ~MainDialogServicesHost() = default;

    // The start screen's view, made or not.
    virtual KRViewMDIStartScreen* StartScreen() = 0;
};
