#pragma once

// What the command-state answers and the furniture (tool bar contents, status
// bar, player panel, volume) need of the rest of the main window: the start
// screen, the tool windows, the side bar, the project, and the creation and
// frame steps the furniture joins.

#include <cstdint>
#include <vector>

class KRProject;
class KRViewMDIStartScreen;
class LExplorerBar;
class LWindow;

class MainDialogRefreshHost
{
public:
    virtual ~MainDialogRefreshHost() = default;

    // What the answers read.
    virtual KRViewMDIStartScreen* StartScreen() = 0;
    virtual LWindow* BookmarkListWindow() = 0;
    virtual LWindow* RegionListWindow() = 0;
    virtual LWindow* HistoryWindow() = 0;
    virtual LWindow* LiveFftWindow() = 0;
    virtual LWindow* FftWindow() = 0;
    virtual LWindow* TemporalFftWindow() = 0;
    virtual LWindow* EffectChainWindow() = 0;
    virtual LWindow* SpeechWindow() = 0;
    virtual LExplorerBar* SideBar() = 0;
    virtual KRProject* GetProject() = 0;

    // What the furniture's creation steps join.
    virtual bool IsSpeechFeatureOn() = 0;
    virtual std::vector<int32_t>& RemovedMenuItems() = 0;
    // The ids on the tool bar's tabs the dispatcher counts.
    virtual std::vector<int32_t>& ToolBarCommandIds() = 0;
    virtual void ApplyToolBarTabOrderOnce() = 0;
    virtual void AttachTimeDisplays() = 0;
    virtual void OpenSoundSettings() = 0;
};
