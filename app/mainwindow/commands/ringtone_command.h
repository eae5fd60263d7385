#pragma once

// "Create ringtone..." over a file window: the wizards' state from the
// window's document, the wizards over the owner with the running flag up
// for their time, and the place the ringtone went for the message bar.

#include <string>

namespace platform {
class View;
}
class KRFileWindow;
class LCutListAudio;
template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;

// The MP3 options preview on the player; `running` is true while the
// wizards are up (the frame's help follows them). True when a ringtone was
// made and delivered; an e-mailed one's address comes back in sentTo.
bool RunFileRingtoneWizard(platform::View* ownerView, LSoundPlayer* player, bool& running, KRFileWindow* window,
                           const LCutListAudio& sound, std::string* sentTo);
