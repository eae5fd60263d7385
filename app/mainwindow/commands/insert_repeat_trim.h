#pragma once

// What the main window's crossfade, insert, repeat and trim commands share
// with their tests.

#include "audio/storage/cut_list.h"

#include <cstdint>

// Where Crossfade Selection starts a fade in the editor, in ms: the position
// in exact milliseconds, kept a second before the clip's end, or 0 when the
// position is under 1 ms.
int64_t CrossfadeStartFromCaller(const LCutListAudio& clip, LSoundTime frames, int32_t rate);
