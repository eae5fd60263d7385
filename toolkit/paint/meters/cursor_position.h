#pragma once

// The pointer for custom-drawn controls, in global pixels.

#include "toolkit/window/paint/paint_types.h"

// The pointer in screen pixels, y down from the top of the primary screen;
// (0, 0) when it is on no screen.
void GetCursorPos(LPoint* out);
