#pragma once

// The Tone Generator dialog run for the tone command.

namespace platform {
class View;
}
template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;
struct ToneGeneratorRequest;

// The dialog over the owner on a fresh settings record, previewing on the
// player; on OK the request holds the tone at its rate (the stored default
// rate when it has none). False when cancelled or no tone came of it.
bool RunToneGeneratorRequest(platform::View* ownerView, LSoundPlayer* player, ToneGeneratorRequest* request);
