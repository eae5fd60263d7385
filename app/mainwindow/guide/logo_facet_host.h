#pragma once

// What the logo panel asks of the rest of the main window: whether the
// start screen takes the document area (the open files come through the
// document list).

class MainDialogLogoHost
{
public:
    virtual ~MainDialogLogoHost() = default;
    virtual bool HasStartScreenWindow() = 0;
};
