#pragma once

// The figures of the main window's transport that need no window: play
// speeds, the shuttle of rewind and fast forward, the play-position
// follower's timer intervals and steps.

#include "audio/stream/sound_source.h"

#include <cstdint>

// "Settings"/"PlaySpeed" index 0-8 to its factor; 1.0 outside.
double PlaySpeedFactor(int32_t index);
// Indices 0-8 other than 3 play through the speed-change stream.
bool PlaySpeedWraps(int32_t index);
// Wraps source in the speed-change stream for the index (nothing when it
// does not wrap); positions stay the input's.
void WrapAtPlaySpeed(LSoundSource& source, int32_t index);

// The audible shuttle: speed (negative backwards) ramping to limit over
// spanMs, sought to at before anything is read, so that it starts there.
void CreateShuttleSource(LSoundSource& out, const LSoundSource& input, double speed, double limit,
                         int64_t spanMs, LSoundTime at);
constexpr double kShuttleLimit = 7.0;
constexpr int64_t kShuttleSpanMs = 8000;
// Speed of a shuttle started at play speed s: s + 0.1 (negated backwards).
inline double ShuttleSpeed(double playSpeed, bool back)
{
    return back ? -(playSpeed + 0.1) : playSpeed + 0.1;
}

// Frames of the document a shuttle has walked after elapsedMs of output: the
// speed ramps linearly from |speed| to |limit| over spanMs, then holds.
int64_t ShuttleDistanceFrames(double speed, double limit, int64_t spanMs, int64_t elapsedMs, int32_t rate);

// The cursor timer's interval for a view of samplesPerPixel frames per
// pixel: 21 without a rate; ms per pixel / 5, at most 200, 21 below 22,
// one more on a multiple of 5.
uint32_t CursorTimerIntervalMs(int64_t samplesPerPixel, int32_t rate);
// Frames of interval ms at rate, in integer arithmetic; 0 for no rate.
int64_t FollowerStepFrames(uint32_t intervalMs, int32_t rate);
// The next interval of the follower: base + (counter + 1) mod 5 of one
// process-wide counter, so the ticks do not beat with the display.
uint32_t NextFollowerIntervalMs(uint32_t baseMs);
// Tests: the counter back to 0.
void ResetFollowerCounter();
