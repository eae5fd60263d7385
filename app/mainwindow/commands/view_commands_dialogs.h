#pragma once

// The modal runs the view commands hand over to a person: the selection
// menu's and the context menu's command lists, the Peak Finder's settings and
// the message that no sound settings program is installed. ShownViewDialogs
// shows them; tests hand the facet a stand-in.

#include <vector>

struct KRContextMenuItem;

class MainDialogViewDialogs
{
public:
    virtual ~MainDialogViewDialogs() = default;

    // 5028: Customize Context Menu over the command table; the rows ticked
    // on OK are appended to chosen (and become the selection menu's flags).
    virtual bool RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen) = 0;
    // 5029: the effect list over the rows; true when one was chosen.
    virtual bool RunContextMenuCommandsDialog(std::vector<KRContextMenuItem>* rows) = 0;
    // The Peak Finder's settings dialog; false when cancelled.
    virtual bool RunPeakFinderSettings() = 0;
    virtual void ShowNoSoundSettingsMessage() = 0;
};
