#pragma once

// The view commands' modal runs as a person sees them, over the main window.

#include "app/mainwindow/commands/view_commands_dialogs.h"

class LMainWindow;
class MainDialogCreationFacet;

class ShownViewDialogs : public MainDialogViewDialogs
{
public:
    ShownViewDialogs(LMainWindow& window, MainDialogCreationFacet& creation) : window_(window), creation_(creation) {}

    bool RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen) override;
    bool RunContextMenuCommandsDialog(std::vector<KRContextMenuItem>* rows) override;
    bool RunPeakFinderSettings() override;
    void ShowNoSoundSettingsMessage() override;

private:
    LMainWindow& window_;
    MainDialogCreationFacet& creation_;
};
