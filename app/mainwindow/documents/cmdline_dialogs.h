#pragma once

// What the command line and the open requests hand over to the desktop, to a
// person or to a neighbour with a loop of its own: the program's windows
// brought forward, the key-window test, the crash-recovery offer with the
// project it reads and the windows it opens, the batch converter, the preview
// player and the transport's take and go-to-start. ShownCmdlineDialogs does
// them; tests hand the facet a stand-in.

class MainDialogCmdlineDialogs
{
public:
    virtual ~MainDialogCmdlineDialogs() = default;

    // De-miniaturises the program's windows, orders the main one front, activates the program.
    virtual void BringForward() = 0;
    // The main window is the key window (a batch script opens only then).
    virtual bool IsActiveWindow() = 0;
    // The offer over the auto-save project and its backup; unattended it may say nothing.
    virtual void OfferCrashRecovery() = 0;
    // The recovery project's load (never cancelled) and its windows.
    virtual bool LoadRecoveryProject(const char* path) = 0;
    virtual void OpenProjectWindows() = 0;
    // The batch converter; mode 1 adds the suggestion's files first.
    virtual void OpenBatchConverter(int mode) = 0;
    // The modal player on the file at path; false when it could not be opened.
    virtual bool OpenPreviewPlayer(const char* path) = 0;
    // "-record" and "-restart".
    virtual void RecordCommand() = 0;
    virtual void MoveToStart(int mode) = 0;
};
