#pragma once

// What the clipboard edits, Split at Cursor and the region upkeep need of the
// rest of the window: callouts, new files and the project, the window's
// arrangement and refreshes and the transport.

#include <cstdint>
#include <memory>
#include <string>

class MainDialogClipboardHost
{
public:
    virtual ~MainDialogClipboardHost() = default;

    // Callouts, tips and the assistant's actions.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;

    // The window's arrangement and refreshes.
    virtual void CascadeFileWindows() = 0;
    virtual void TileHorizontally() = 0;
    virtual void UpdateFileDependentViews(bool newFile) = 0;

    // The transport (tests answer it).
    virtual bool StopTransport(bool userRequest) = 0;
};
