#pragma once

// Frames and milliseconds: the one rule every caller converts with. Both
// directions round toward zero in integer arithmetic, split at whole seconds
// so that long times do not overflow, and give 0 for a rate of 0 or less.
// MillisecondsToFrames is declared with the streams; its inverse is here.

#include "audio/stream/sound_source.h"

#include <cstdint>

int64_t FramesToMilliseconds(LSoundTime frames, int32_t rate);
