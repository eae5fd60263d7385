#pragma once

// The block size the host announces to every VST plug-in and the most frames
// it hands one in a single processing call. Some plug-ins write past their
// own buffers on blocks longer than this whatever size they were told, so the
// streams split each read into calls of at most this many frames.

#include <cstdint>

constexpr int32_t kVSTHostBlockFrames = 4096;
