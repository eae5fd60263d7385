/*
 * Implements the command line's hand-over interface on top of the real main window. The object
 * keeps references to the window, the transport calls and four command facets, and its overrides
 * are the points where a parsed command line turns into visible action. It owns none of them, so
 * each must outlive it.
 */
#pragma once

// The command line's hand-overs as they really happen: on the desktop's
// windows, in the batch converter, the preview player and the recorder.

#include "app/mainwindow/documents/cmdline_dialogs.h"

// Used here by reference only, so declarations are enough.
class LDocumentHostMainWindow;
class MainDialogCmdlineFacet;
class MainDialogPasteCommandsFacet;
class MainDialogQuickActionCommandsFacet;
class MainDialogRecordFacet;
class MainDialogTransportCalls;

class ShownCmdlineDialogs : public MainDialogCmdlineDialogs
{
public:
    // Binds the references and calls nothing on them.
    ShownCmdlineDialogs(LDocumentHostMainWindow& window, MainDialogTransportCalls& transport,
                        MainDialogCmdlineFacet& cmdline, MainDialogPasteCommandsFacet& pasteCommands,
                        MainDialogQuickActionCommandsFacet& quickActionCommands,
                        MainDialogRecordFacet& record)
        : window_(window), transport_(transport), cmdline_(cmdline), pasteCommands_(pasteCommands),
          quickActionCommands_(quickActionCommands), record_(record)
    {
    }

    void BringForward() override;
    bool IsActiveWindow() override;
    void OfferCrashRecovery() override;
    bool LoadRecoveryProject(const char* path) override;
    void OpenProjectWindows() override;
    void OpenBatchConverter(int mode) override;
    bool OpenPreviewPlayer(const char* path) override;
    void RecordCommand() override;
    void MoveToStart(int mode) override;

private:
    // References cannot be bound again, so an object of this class serves one window for its whole
    // life and cannot be assigned.
    LDocumentHostMainWindow& window_;
    MainDialogTransportCalls& transport_; // the go-to-start
    MainDialogCmdlineFacet& cmdline_;
    MainDialogPasteCommandsFacet& pasteCommands_;
    MainDialogQuickActionCommandsFacet& quickActionCommands_;
    MainDialogRecordFacet& record_;
};
