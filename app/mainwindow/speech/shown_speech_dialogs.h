#pragma once

// The speech facet's modal runs as a person sees them, over the main window.

#include "app/mainwindow/speech/speech_dialogs.h"

class LWindow;

class ShownSpeechDialogs : public MainDialogSpeechDialogs
{
public:
    explicit ShownSpeechDialogs(LWindow& window) : window_(window) {}

    int DownloadSpeechComponentsWithProgress() override;
    bool RunNumberPrompt(const char* label, const char* title, double minimum, double maximum,
                         double* value) override;

private:
    LWindow& window_;
};
