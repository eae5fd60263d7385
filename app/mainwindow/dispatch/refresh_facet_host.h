#pragma once

// What the command-state answers need of the rest of the main window: the
// start screen and the project (the tool windows, the side bar and the
// creation state come from the facets that own them).

class KRProject;
class KRViewMDIStartScreen;

class MainDialogRefreshHost
{
public:
    virtual ~MainDialogRefreshHost() = default;

    virtual KRViewMDIStartScreen* StartScreen() = 0;
};
