#pragma once

// The modal runs the speech facet hands over to a person: the speech
// components' download under its progress window and the number dialog of
// Remove long silences. ShownSpeechDialogs shows them; tests hand the facet
// a stand-in.

class MainDialogSpeechDialogs
{
public:
    virtual ~MainDialogSpeechDialogs() = default;

    // "Speech Analysis" progress over DownloadSpeechComponents; its result.
    virtual int DownloadSpeechComponentsWithProgress() = 0;
    // The number dialog with a slider over the main window; false unless it
    // ended with OK.
    virtual bool RunNumberPrompt(const char* label, const char* title, double minimum, double maximum,
                                 double* value) = 0;
};
