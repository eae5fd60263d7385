#pragma once

// The paste facet's modal runs as a person sees them, over the main window.

#include "app/mainwindow/commands/paste_commands_dialogs.h"

class LMainWindow;
class MainDialogCmdlineFacet;
class MainDialogPasteCommandsFacet;
class MainDialogPasteCommandsHost;

class ShownPasteDialogs : public MainDialogPasteDialogs
{
public:
    // The batch wizard takes the command line's batch (cmdline).
    ShownPasteDialogs(LMainWindow& window, MainDialogPasteCommandsHost& host,
                      MainDialogPasteCommandsFacet& commands, MainDialogCmdlineFacet& cmdline)
        : window_(window), host_(host), commands_(commands), cmdline_(cmdline)
    {
    }

    void RunAutoSplitSearch(KRSplitPointSearch* search) override;
    bool RunEffectChainPreview(EffectChainPreviewDialog& dialog) override;
    void RunBatchWizard() override;

private:
    LMainWindow& window_;
    MainDialogPasteCommandsHost& host_;
    MainDialogPasteCommandsFacet& commands_;
    MainDialogCmdlineFacet& cmdline_;
};
