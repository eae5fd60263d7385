#pragma once

// What Paste as New, the quick transport commands, the caption tool bar,
// the keyboard macros, the batch command and the assistant's guides need of
// the rest of the main window, beyond the editor frame and the documents.

#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class KRFileWindow;
class LAppSearchBar;
class LAssistantBarActions;
class LCutListAudio;
struct LMenuDescription;
class LTabbedToolBarModel;
class LTaskContext;
struct KRContextMenuItem;
struct KRMacroKeysManager;
struct VoicePresetLists;

class MainDialogPasteCommandsHost
{
public:
    virtual ~MainDialogPasteCommandsHost() = default;

    // Paste as New, Select to Start and End, Play Again.
    virtual void NewFileWindowForSound(const LCutListAudio& sound) = 0;
    virtual void UpdateHistoryDialog() = 0;
    virtual void RequestArrange() = 0;
    virtual void RefreshActiveFileState(bool isNewFile, KRFileWindow* window) = 0;
    virtual KRFileWindow* ActiveAudioFileWindow() = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual bool IsScrubPlayerRunning() = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual void StopCommand() = 0;
    virtual bool& ScrubActive() = 0;
    virtual LSoundTime& ScrubPosition() = 0;
    virtual bool& RestartAfterScrub() = 0;
    virtual bool& KeepStoppedAfterScrub() = 0;
    virtual LSoundTime& PlayAgainPosition() = 0;
    virtual void CheckInvertedChannels(KRFileWindow* window, uint16_t id) = 0;

    // The caption tool bar's buttons and the search field's index.
    virtual const std::map<int, bool>& CaptionButtonsEnabled() = 0;
    virtual void SetSearchBar(LAppSearchBar* bar) = 0;
    virtual LTabbedToolBarModel* ToolBarModel() = 0;
    virtual LMenuDescription* MenuDescription() = 0;
    virtual const VoicePresetLists& VoicePresets() = 0;
    virtual const std::vector<KRContextMenuItem>& CommandTable() = 0;
    virtual KRMacroKeysManager& MacroKeys() = 0;

    // The batch command and the assistant's guides.
    virtual MainDialogCmdlineFacet::BatchState& BatchCommandLine() = 0;
    virtual void AddBatchFile(const char* path) = 0;
    virtual LAssistantBarActions& AssistantActions() = 0;
    virtual void SetAssistantBarAttached(bool attached) = 0;
    virtual bool IsAssistantBarShown() = 0;
    virtual void RefreshAssistantBar() = 0;
    virtual void UpdateFileWindowLayout() = 0;
    // The side strip the layout keeps beside the files (pixels).
    virtual void SideStrip(int32_t* left, int32_t* top, int32_t* width, int32_t* height) = 0;

    // The preset preview's player and the point search's progress window.
    virtual LSoundPlayer& PreviewPlayer() = 0;
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};
