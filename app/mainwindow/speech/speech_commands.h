#pragma once

// The speech side's whole commands as the other facets hand them on: the
// Text to Speech dialog, the transcript editor, Navigate Speech and the
// speech overlay, and the clean-up commands (the speech facet answers).

#include <string>

class KRSpeechToTextDlg;

class MainDialogSpeechCommands
{
public:
    virtual ~MainDialogSpeechCommands() = default;

    // The Synthesize Speech dialog over the text; true when it made a file.
    virtual bool RunTextToSpeechDialog(std::string* text) = 0;
    virtual void OpenTranscriptEditor() = 0;
    virtual void ShowSpeechNavigator() = 0;
    virtual void CloseSpeechNavigator() = 0;
    virtual void ToggleSpeechAnalysis(bool shown) = 0;
    // The Navigate Speech window, null when it was never opened.
    virtual KRSpeechToTextDlg* SpeechNavigator() = 0;
    virtual void RemoveFillerWordsCommand() = 0;
    virtual void RemoveRepeatedPhrasesCommand() = 0;
    // From the transcript editor (1) or the menu (0).
    virtual void RemoveLongSilencesCommand(int fromTranscriptEditor) = 0;
};
