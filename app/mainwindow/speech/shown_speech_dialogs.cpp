// The speech facet's modal runs over the main window: the components'
// download under "Speech Analysis" and the number dialog with a slider.

#include "app/mainwindow/speech/shown_speech_dialogs.h"

#include "app/mainwindow/editing/number_slider_dialog.h"
#include "audio/analysis/speech_engines.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/progress_window.h"

namespace {

// "Speech Analysis" with image 325 while the speech components download.
class SpeechComponentsProgress : public LTaskWorker
{
public:
    explicit SpeechComponentsProgress(LWindow* owner) : LTaskWorker(owner, "Speech Analysis", 325) {}
    void Run() override
    {
        SetStatusText("Preparing Speech Components", 0);
        SetStatusText("Please wait...", 1);
        result = DownloadSpeechComponents(this);
    }
    // A component that cannot be had is no question for the user: the
    // system engine stands in and the window's status line names it. No box
    // waits over the progress window for a Continue.
    void ShowMessage(const char*) override {}
    int result = 2;
};

} // namespace

int ShownSpeechDialogs::DownloadSpeechComponentsWithProgress()
{
    SpeechComponentsProgress progress(&window_);
    progress.RunWithProgress(window_.view.get());
    return progress.result;
}

bool ShownSpeechDialogs::RunNumberPrompt(const char* label, const char* title, double minimum, double maximum,
                                         double* value)
{
    return RunNumberSliderDialog(&window_, label, title, minimum, maximum, value);
}
