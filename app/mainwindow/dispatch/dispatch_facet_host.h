#pragma once

// What the dispatch facet needs of the rest of the main window: the file
// windows, the command table and its recent-effect rows, the effect chain,
// the region list and the open-a-file callout.

#include "app/mainwindow/dispatch/command_table.h"

#include <cstdint>
#include <string>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;
class RegionDlg;

class MainDialogDispatchHost
{
public:
    virtual ~MainDialogDispatchHost() = default;

    virtual KRFileWindow* GetEditableFileWindow() = 0;

    virtual const std::vector<KRContextMenuItem>& CommandTable() = 0;
    // The two recent-effect rows of the context menus.
    virtual KRContextMenuItem* RecentEffectSlots() = 0;

    virtual void ApplyEffectChain(KRFileWindow* window) = 0;
    virtual void PreviewEffectChain(KRFileWindow* window) = 0;
    virtual bool ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                        const std::string& title) = 0;

    // The region list, and what its actions do while it is closed.
    virtual RegionDlg* RegionListDialog() = 0;
    virtual bool ShowRegionList() = 0;
    virtual void Play(int64_t position) = 0;
    virtual void ForwardCommandToFileWindow(int code) = 0;

    // The callout on the tool bar's Open button.
    virtual void ShowOpenFileCallout(int command) = 0;
};
