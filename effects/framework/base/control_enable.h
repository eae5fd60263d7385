#pragma once

// Enabling one control of an effect dialog by id, whatever it is: a native
// control, a static text (shown by its colour) or a custom-drawn control on
// its paint host (redrawn at once).

#include <cstdint>

class LWindow;

void EnableEffectControl(LWindow* window, int32_t id, bool on);
