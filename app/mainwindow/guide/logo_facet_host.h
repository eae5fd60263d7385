#pragma once

// What the logo panel asks of the rest of the main window: whether the
// start screen or an open file takes the document area.

class MainDialogLogoHost
{
public:
    virtual ~MainDialogLogoHost() = default;
    virtual bool HasStartScreenWindow() = 0;
    // Any file container open (the untouched empty file counts).
    virtual bool HasDocumentContainers() = 0;
    // The one container's view is hidden: only the untouched empty file.
    virtual bool IsDocumentAreaHidden() = 0;
};
