#pragma once

// The main window's Tools and AI commands: the neural separation and
// clean-up tools, text to speech, the frequency and temporal analysis panes, the sound
// library, Click/Pop Removal, the Tone Generator, lossless MP3 editing, the
// speech phrases, the playlist, ringtones, the AI Tools pop-up menus, the
// tool bar's drop-down menus and the bookmark and region commands. The
// commands edit through the editor frame, find the open files through the
// documents, reach the rest of the window through the host and hand their
// modal runs to the dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/commands/tool_commands_dialogs.h"
#include "app/mainwindow/commands/tool_commands_facet_host.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class LFileDocumentArea;
class LFileWindowList;
class LMenu;
class MainDialogActiveFileRefresh;
class MainDialogClipboardFacet;
class MainDialogCmdlineFacet;
class MainDialogDocuments;
class MainDialogCreationFacet;
class MainDialogDispatchFacet;
class MainDialogEditCommandsFacet;
class MainDialogEffectMenuFacet;
class MainDialogEffectToolCommands;
class MainDialogFilesFacet;
class MainDialogLifeFacet;
class MainDialogNotificationsFacet;
class MainDialogRefreshFacet;
class MainDialogRegionsFacet;
class MainDialogSaveFacet;
class MainDialogSpeechFacet;
class MainDialogSpeechCommands;
class MainDialogStartScreenFacet;
class MainDialogToolWindows;
class MainDialogViewCommandsFacet;
class MainDialogWindowLayout;
struct NeuralToolRow;
struct WaveformRegion;

class MainDialogToolCommandsFacet
{
public:
    // What the commands reach beside the host (most built after this
    // facet: only kept here).
    struct Neighbours
    {
        MainDialogToolWindows& toolWindows;       // the analysis panes, the region list's slot
        MainDialogCmdlineFacet& cmdline;           // the batch converter
        MainDialogEditCommandsFacet& editCommands; // the region list, the bookmark questions
        MainDialogRefreshFacet& refresh;           // the tool bar, the project's marks, the clip type, speech
        MainDialogCreationFacet& creation;         // the voice presets
        MainDialogDispatchFacet& dispatch;         // the tool bar's checked buttons
        MainDialogSpeechFacet& speech;             // the speech strip
        MainDialogSpeechCommands& speechCommands;  // the speech commands handed on
        MainDialogViewCommandsFacet& viewCommands; // Zoom Full
        MainDialogLifeFacet& life;                 // lossless MP3 editing
        MainDialogEffectMenuFacet& effectMenu;     // the last effect pop-up, the stream edits
        MainDialogNotificationsFacet& notifications; // the main timers
        MainDialogWindowLayout& layout;            // the active waveform redrawn
        MainDialogRegionsFacet& regions;           // the bookmark list, the region commands, new files
        MainDialogActiveFileRefresh& activeFile;   // the arrangement after a pane opens
        MainDialogFilesFacet& files;               // Stock Sound's open
        MainDialogSaveFacet& save;                 // the new files the generators fill
        MainDialogStartScreenFacet& startScreen;   // the Join drop-down
        MainDialogEffectToolCommands& effectTools; // the surround mix, the enhancer
    };
    MainDialogToolCommandsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileWindowList& files,
                                LFileDocumentArea& documentArea, MainDialogToolCommandsHost& host,
                                MainDialogDocuments& documents, MainDialogClipboardFacet& clipboard,
                                Neighbours neighbours, MainDialogToolDialogs& dialogs)
        : window_(window), frame_(frame), files_(files), documentArea_(documentArea), host_(host),
          documents_(documents), clipboard_(clipboard), facets_(neighbours), shownDialogs_(dialogs), dialogs_(&dialogs),
          speech_(&neighbours.speechCommands), effectTools_(&neighbours.effectTools)
    {
    }
    MainDialogToolCommandsFacet(const MainDialogToolCommandsFacet&) = delete;
    MainDialogToolCommandsFacet& operator=(const MainDialogToolCommandsFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogToolDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogToolDialogs& Dialogs() { return *dialogs_; }
    // The speech commands from now on; null gives back the ones handed to the constructor.
    void SetSpeechCommands(MainDialogSpeechCommands* speech)
    {
        speech_ = speech ? speech : &facets_.speechCommands;
    }
    // The whole effect commands from now on; null gives back the ones handed to the constructor.
    void SetEffectToolCommands(MainDialogEffectToolCommands* commands)
    {
        effectTools_ = commands ? commands : &facets_.effectTools;
    }

    // Tool and AI commands (commands/tool_commands_main.cpp, tool_commands_tfft.cpp).
    bool HandleToolCommand(int command);
    // The neural tools: analyzers suspended around the run, one undo step
    // kept on success; false when nothing changed.
    bool RunNeuralTool(int command);
    bool RunNeuralToolSteps(const NeuralToolRow& row);
    void TextToSpeechCommand();
    void TemporalFrequencyAnalysisCommand();
    // The frequency analysis pane (commands/tool_commands_fft.cpp): opened
    // (true) or the open one refreshed (false) at the active file's cursor;
    // the refresh when it is open.
    void ShowFrequencyAnalysis(bool create);
    void RefreshFrequencyAnalysis();
    void StockSoundCommand(int command);
    void ClickPopRemovalCommand(int command, bool parametric);
    void ToneGeneratorCommand();
    void LosslessMp3Command();
    void SpeechPhrasesCommand();
    void PlaylistCommand();
    void RingtoneCommand();
    // 7039 (drum tools) and 4077 (AI Tools) at the mouse.
    void AiToolsMenuCommand(int command);
    void AutoNormalizeIfFlagged();
    // The window's main view would offer automatic normalisation: detection
    // on, its widget not closed, one stretch of sound whose peak lies above 0
    // and at most "AutoNormalize"/"iDetectPercent" of full scale.
    bool WantsAutoNormalize(KRFileWindow* window);

    // While the ringtone wizards run (the help follows them).
    bool ringtoneWizardRunning = false;

    // Tool bar drop-down menus and tool bar adjustments; bookmark and region
    // commands (dispatch/main_dialog_dropdowns.cpp, commands/bookmark_region_commands.cpp).
    // 210 and 2104-2160; false for other commands.
    bool HandleDropDownCommand(int command);
    // Fills the holder with the drop-down's rows for the present state; false
    // when no menu is to show (the open-a-file prompt or a callout was shown).
    bool BuildDropDownMenu(int command, LMenu* holder);
    // Builds the drop-down and shows it at the mouse.
    void ShowDropDownMenu(int command);
    // A menu the tool bar asked for with one of the commands drops under the
    // pressed button; any other pops at the pointer.
    void PopUpUnderBarButton(LMenu* holder, std::initializer_list<int> commands);
    // 2104, 2138 and 2148: the buttons hidden by the feature flags, once per process.
    void AdjustToolBarOnce(int command);
    void ShowSaveMenu(LMenu* menu, int kind);
    void ShowFadeMenu(LMenu* menu);
    void AddNoiseReductionMenu(LMenu* menu);
    // The "Color" rows 8040-8046, the region's colour (135-141) ticked.
    void AddRegionColorMenu(LMenu* menu, int32_t colour, bool enabled);
    void AddVoicePresetMenu(LMenu* menu);
    void AddVoicePresetGroupMenu(LMenu* menu, const char* title, int group, bool enabled);
    // 8000-8047 but the region-list actions of the fall-through; false for others.
    bool HandleBookmarkRegionCommand(int command);
    // The region list window; false until it exists.
    bool ShowRegionList();
    // The region assembly dialog; true when regions were assembled.
    bool AssembleRegions();
    // 0 go to, 1 rename, 2 delete the bookmark chosen in the open list.
    void BookmarkListCommand(int action);
    // A bookmark at the cursor; quick takes the proposed name without asking.
    void SetBookmarkCommand(bool quick);
    // The code to the active file window when it is there and not loading.
    void ForwardCommandToFileWindow(int code);
    // The region under the cursor of the window's main view, null when none.
    static const WaveformRegion* CurrentRegionOf(KRFileWindow* window);

    // Tool bar drop-down menus: the rows of the last one built ("title@id",
    // "-" disabled, "*" ticked, "---" separator, submenu rows indented).
    std::vector<std::string> lastDropDownRows;
    int32_t lastDropDownCommand = 0;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileWindowList& files_;
    LFileDocumentArea& documentArea_;
    MainDialogToolCommandsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogClipboardFacet& clipboard_;
    Neighbours facets_;
    MainDialogToolDialogs& shownDialogs_;
    MainDialogToolDialogs* dialogs_;
    MainDialogSpeechCommands* speech_;
    MainDialogEffectToolCommands* effectTools_;
};
