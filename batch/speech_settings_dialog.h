#pragma once

// "Speech Recognition Settings": the system recogniser's languages, then the
// neural recogniser as the last entry. Opened from the batch converter's
// output page for transcript formats and by the main window's speech commands.

#include "toolkit/window/base/window.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {
class View;
}

// The neural recogniser's entry, always last in the list.
inline constexpr const char* kNeuralRecognizerEntry = "Klangor Neural Speech Recognition";

// {display name, identifier} of the system recogniser's languages; the
// program installs the lister that asks the recogniser component. Without
// one the list holds only the neural entry.
using SpeechLanguage = std::pair<std::string, std::string>;
using SpeechLanguageLister = std::vector<SpeechLanguage> (*)();
void SetSpeechLanguageLister(SpeechLanguageLister lister);

class SpeechRecognitionSettingsDialog : public LLayoutWindow
{
public:
    explicit SpeechRecognitionSettingsDialog(bool withButtons) : withButtons(withButtons) {}
    static void Layout(LWindow* window, int x, int y, bool create);

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    bool withButtons;
};

// Runs the dialog modally over owner; true on OK.
bool RunSpeechRecognitionSettings(platform::View* owner, bool withButtons);
