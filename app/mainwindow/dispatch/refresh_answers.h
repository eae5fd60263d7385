#pragma once

// The command-state answers that read a neighbour's state (the start screen's
// window, the speech strip), as the refresh, the layout, the logo, the menus
// and the title ask them. The refresh facet answers them; tests hand it a
// stand-in.

class KRFileWindow;

class MainDialogRefreshAnswers
{
public:
    virtual ~MainDialogRefreshAnswers() = default;

    // The start screen's view shows.
    virtual bool HasStartScreenWindow() = 0;
    virtual bool IsSpeechAnalysisShown() = 0;
    // The window's speech strip shows at least two phrases with words while
    // the voice overlay is on and the window is not yet treated as voice.
    virtual bool SpeechPhrasesSuggestVoice(KRFileWindow* window) = 0;
};
