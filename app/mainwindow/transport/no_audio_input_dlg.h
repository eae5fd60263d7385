#pragma once

// "Recorder Error": the recording failed on the input device; the remedies
// as links (the desktop's sound settings, the options, help). Ends with OK
// for "Settings" and for the options link: the caller opens the options at
// the recording page then.

#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>

namespace platform {
class View;
}

enum : int32_t
{
    kNoInputTitleId = 101,
    kNoInputBullet1Id = 104,
    kNoInputCheckId = 105,
    kNoInputBullet2Id = 108,
    kNoInputMixerLinkId = 109,
    kNoInputBullet3Id = 112,
    kNoInputOptionsLinkId = 113,
    kNoInputBullet4Id = 116,
    kNoInputPrivacyLinkId = 117,
    kNoInputMoreLinkId = 119,
};

class KRNoAudioInputDlg : public LLayoutWindow
{
public:
    // deviceText: the quoted device name as the title line shows it.
    explicit KRNoAudioInputDlg(const char* deviceText) : deviceText_(deviceText ? deviceText : "") {}
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    // Tests: what opening the desktop's sound settings does (null: the real one).
    static bool (*openSoundSettings)();

private:
    std::string deviceText_;
};

// The controls at their places from (x, y); the button row when asked.
void BuildNoAudioInputDialog(LWindow* window, int x, int y, bool buttons);
// Modal over the owner, titled "Recorder Error"; true when it ended with OK.
bool RunNoAudioInputDialog(platform::View* owner, const char* deviceText);
