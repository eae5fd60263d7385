#pragma once

// The stock sound library window run for a command: one clip at a time,
// previews on the given player.

#include <string>

namespace platform {
class View;
}
template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;

// Stores the default cache location when none is set, then runs the window
// over the owner: 0 nothing chosen, 1 a clip downloaded (its path in clip),
// 2 the catalogue could not be had.
int RunStockSoundLibrary(platform::View* ownerView, LSoundPlayer* player, std::string* clip);
