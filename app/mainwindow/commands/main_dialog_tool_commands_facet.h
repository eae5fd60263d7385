#pragma once

// The main window's Tools and AI commands: the neural separation and
// clean-up tools, text to speech, the temporal analysis pane, the sound
// library, Click/Pop Removal, the Tone Generator, lossless MP3 editing, the
// speech phrases, the playlist, ringtones and the AI Tools pop-up menus. The
// commands edit through the editor frame, find the open files through the
// documents, reach the rest of the window through the host and hand their
// modal runs to the dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/commands/tool_commands_dialogs.h"
#include "app/mainwindow/commands/tool_commands_facet_host.h"

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class LFileWindowList;
class MainDialogClipboardFacet;
class MainDialogDocuments;
struct NeuralToolRow;

class MainDialogToolCommandsFacet
{
public:
    MainDialogToolCommandsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileWindowList& files,
                                MainDialogToolCommandsHost& host, MainDialogDocuments& documents,
                                MainDialogClipboardFacet& clipboard, MainDialogToolDialogs& dialogs)
        : window_(window), frame_(frame), files_(files), host_(host), documents_(documents), clipboard_(clipboard),
          shownDialogs_(dialogs), dialogs_(&dialogs)
    {
    }
    MainDialogToolCommandsFacet(const MainDialogToolCommandsFacet&) = delete;
    MainDialogToolCommandsFacet& operator=(const MainDialogToolCommandsFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogToolDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogToolDialogs& Dialogs() { return *dialogs_; }

    // Tool and AI commands (commands/tool_commands_main.cpp, tool_commands_tfft.cpp).
    bool HandleToolCommand(int command);
    // The neural tools: analyzers suspended around the run, one undo step
    // kept on success; false when nothing changed.
    bool RunNeuralTool(int command);
    bool RunNeuralToolSteps(const NeuralToolRow& row);
    void TextToSpeechCommand();
    void TemporalFrequencyAnalysisCommand();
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

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileWindowList& files_;
    MainDialogToolCommandsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogClipboardFacet& clipboard_;
    MainDialogToolDialogs& shownDialogs_;
    MainDialogToolDialogs* dialogs_;
};
