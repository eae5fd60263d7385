#pragma once

// The main window's speech side: the Navigate Speech window and the speech
// overlay (at most one Navigate Speech window, for the active file window,
// never together with the overlay), the speech strips' refresh, the
// transcript editor command, the Text to Speech dialog and the speech
// clean-up commands (Remove filler words, repeated phrases, long silences).
// It edits through the editor frame, keeps the Navigate Speech window in the
// events facet's tool-window slot and hands its modal runs to the dialogs
// handed in (tests hand stand-ins).

#include "app/mainwindow/dispatch/speech_key_targets.h"
#include "app/mainwindow/speech/speech_commands.h"
#include "app/mainwindow/speech/speech_dialogs.h"

#include <cstdint>
#include <functional>
#include <string>

class KREditorFrame;
class KRFileWindow;
class KRSpeechToTextDlg;
class LDocumentHostMainWindow;
class MainDialogCreationFacet;
class MainDialogEventsFacet;
class MainDialogFrameFacet;
class MainDialogSaveFacet;
class MainDialogToolEventsFacet;
struct LKey;

class MainDialogSpeechFacet : public MainDialogSpeechKeyTargets, public MainDialogSpeechCommands
{
public:
    MainDialogSpeechFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogEventsFacet& events,
                          MainDialogCreationFacet& creation, MainDialogToolEventsFacet& toolEvents,
                          MainDialogSaveFacet& save, MainDialogFrameFacet& frameFacet,
                          MainDialogSpeechDialogs& dialogs)
        : window_(window), frame_(frame), events_(events), creation_(creation), toolEvents_(toolEvents),
          save_(save), frameFacet_(frameFacet), shownDialogs_(dialogs), dialogs_(&dialogs)
    {
    }
    MainDialogSpeechFacet(const MainDialogSpeechFacet&) = delete;
    MainDialogSpeechFacet& operator=(const MainDialogSpeechFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogSpeechDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogSpeechDialogs& Dialogs() { return *dialogs_; }

    // The Synthesize Speech dialog over the text; true when it made a file,
    // which SynthesizeSpeechToFile then hands over (speech/main_dialog_text_to_speech.cpp).
    bool RunTextToSpeechDialog(std::string* text) override;

    // 7025 and 7037: components first (a failed download ends it quietly),
    // then the window's transcript made current and the editor shown anew
    // (editing/transcript_editor_host.cpp).
    void OpenTranscriptEditor() override;
    // Sends the command to the active file window's view (event 905).
    void ForwardCommandToActiveFile(int commandId);

    // Navigate Speech and the speech overlay (speech/main_dialog_speech_navigator.cpp).
    void ShowSpeechNavigator() override;
    void CloseSpeechNavigator() override;
    void ToggleSpeechAnalysis(bool shown) override;
    // 7011 (Navigate Speech) and 7016 (the overlay; extra: turn it over
    // without the tip).
    void OnSpeechNavigatorCommand(int commandId, bool extra);
    void SetSpeechAnalysisShown(bool shown);
    // Recognition again in the Navigate Speech window when it shows the active window.
    void RestartSpeechNavigator(bool showInWave);
    KRSpeechToTextDlg* SpeechNavigator() override;
    bool IsSpeechNavigationOpen();
    // A key for the Navigate Speech window while it is the key window; false when it took none.
    bool SpeechWindowKey(LKey key) override;
    // The active file window's wave redrawn when new speech words wait for it
    // (its pending flag, cleared here); nothing otherwise.
    void RedrawActiveFileIfPending();
    // Event 55: the window's selection in frames on the file window it shows.
    void ApplySpeechSelection(int64_t start, int64_t end);
    // 55, 810, 814, 815, 908 and 909; false for other codes.
    bool OnSpeechWindowEvent(int32_t code, int64_t p1, int64_t p2);
    // The speech settings dialog the Navigate Speech window opens; unset
    // until that dialog exists, and the window's "Settings..." stays off.
    std::function<bool(KRSpeechToTextDlg&)> runSpeechSettingsDialog;
    // The active window's speech strip analysed again.
    void RefreshSpeechPhrases();
    // The window's speech strip drops its phrases and reads them again.
    void RefreshSpeechPanel(KRFileWindow* window);
    // The editor's decision (the feature and its variant pair), once per process.
    bool IsSpeechVoiceOverlayOn();

    // The speech clean-up commands (speech/main_dialog_speech_cleanup.cpp).
    void RemoveFillerWordsCommand() override;
    void RemoveRepeatedPhrasesCommand() override;
    // From the transcript editor (1) or the menu (0): asks for the minimum
    // length, then cuts the pauses in the editor's transcript, the Navigate
    // Speech phrases or a fresh recognition (the editor's request: only its
    // own transcript).
    void RemoveLongSilencesCommand(int fromTranscriptEditor) override;

private:
    // The active window's speech edit target: open, not closing, with a document.
    KRFileWindow* SpeechTarget();
    // The active file window when a clean-up command may act on it.
    KRFileWindow* SpeechCommandTarget(int32_t command);
    // After an edit of the window's audio the Navigate Speech window that
    // showed it recognises it again.
    void RefreshSpeechNavigatorAfterEdit(KRFileWindow* window, bool navigatorShown);

    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogEventsFacet& events_;
    MainDialogCreationFacet& creation_;
    MainDialogToolEventsFacet& toolEvents_;
    MainDialogSaveFacet& save_;
    MainDialogFrameFacet& frameFacet_;
    MainDialogSpeechDialogs& shownDialogs_;
    MainDialogSpeechDialogs* dialogs_;
};
