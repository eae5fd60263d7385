#pragma once

// What the title, the status line and the lookups over the open file windows
// need of the rest of the main window: the start screen and the Navigate
// Speech window.

class KRSpeechToTextDlg;
class KRViewMDIStartScreen;

class MainDialogServicesHost
{
public:
    virtual ~MainDialogServicesHost() = default;

    // The start screen's view, made or not, and whether it shows.
    virtual KRViewMDIStartScreen* StartScreen() = 0;
    virtual bool HasStartScreenWindow() = 0;
    // The Navigate Speech window, null when it was never opened.
    virtual KRSpeechToTextDlg* SpeechNavigator() = 0;
};
