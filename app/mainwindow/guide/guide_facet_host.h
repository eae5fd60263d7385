#pragma once

// What the guide's progress and hints need of the rest of the main window:
// the assistant bar and its noted actions, the active file, the commands a
// delete guide's step runs, and the callouts and controls a hint points at.

#include <cstdint>

class KRFileWindow;
class LAssistantBar;
class LAssistantBarActions;
class LDBDisplayHorizontal;
class LWindow;
struct BubbleTip;
using LSoundTime = int64_t;

class MainDialogGuideHost
{
public:
    virtual ~MainDialogGuideHost() = default;

    // The assistant bar, made on first use; the one there is, or null.
    virtual LAssistantBar& GetAssistantBar() = 0;
    virtual LAssistantBar* AssistantBarIfMade() = 0;
    virtual void SetAssistantBarAttached(bool attached) = 0;
    virtual void RelayoutForAssistant() = 0;
    virtual void RefreshAssistantBar() = 0;
    // The actions the guides count as done.
    virtual LAssistantBarActions& AssistantActions() = 0;
    virtual void NoteAction(uint32_t action) = 0;


    // The delete guide's step actions and a restart's stop.
    virtual bool ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer) = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual bool SaveAsCommand(const char* folder) = 0;
    virtual void DeleteCommand() = 0;
    virtual void StopCommand() = 0;

    // What a hint points at.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;
    virtual void ShowPlayerButtonCallout(int32_t button, const char* title, const char* text) = 0;
    virtual const BubbleTip& PlayerCalloutTip() = 0;
    virtual LDBDisplayHorizontal* LevelMeter() = 0;
    virtual LWindow* EffectChainWindow() = 0;
};
