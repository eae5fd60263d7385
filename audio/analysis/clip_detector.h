#pragma once

// Finds clipped passages: plateaus of at least five equal samples that are
// the channel's largest magnitude since the plateau began and at least
// -30 dBFS, each ended by a smaller sample or a sign change.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LTaskContext;

struct LClipEvent
{
    int64_t firstFrame;
    int64_t length;
    bool operator==(const LClipEvent&) const = default;
};

enum : uint32_t
{
    kClipIdle = 0,
    kClipReported = 1,
    kClipInRun = 2,
};

struct LClipDetectorState
{
    int8_t thresholdDb = -30;
    float reference = 0.031622777f;
    uint32_t state = kClipIdle;
    int64_t runStart = 0;
    int64_t runLength = 0;
};

// Runs the detector over frames samples spaced stride apart, the first at
// frame position; appends each finished run of 5 or more to events. 0, or 2
// without samples or events.
int DetectClippedRuns(LClipDetectorState* state, const float* samples, int64_t frames, int stride,
                      int64_t position, std::vector<LClipEvent>* events);

// Reads the whole stream in 8192-frame blocks; lists gets one event list per
// channel. 0 complete, 1 cancelled, 2 no stream, stream failure or no lists.
int DetectClipping(LTaskContext* task, LSoundSourceBase* stream, std::vector<std::vector<LClipEvent>>* lists);
