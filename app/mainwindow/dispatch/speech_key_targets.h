#pragma once

// The speech window takes keys first while it has the keyboard. The speech
// facet answers it.

#include "toolkit/window/base/keys.h"

class MainDialogSpeechKeyTargets
{
public:
    virtual ~MainDialogSpeechKeyTargets() = default;

    // False when the speech window leaves the key to the window.
    virtual bool SpeechWindowKey(LKey key) = 0;
};
