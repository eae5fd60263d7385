#pragma once

// One picture repeated at a frame rate for a duration: the frame source of
// a video made of a still image.

#include "video/pipeline/frame_pipeline.h"

class LStillImageFrameSource : public LFrameSource
{
public:
    // Copies the picture; an unusable one (no pixels, a side below 1) sets
    // status 2. A frame rate of 0 means 30.
    LStillImageFrameSource(const LImageBuffer& picture, int64_t durationMs, double frameRate);

    // Frame i at round(i x 1000 / rate) ms, until the duration.
    bool NextFrame(LFrameRecord* frame);
    // Index = trunc(ms x rate / 1000).
    void SeekFrames(int64_t ms);

    bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override { return NextFrame(frame); }
    bool Seek(int64_t timeMs) override
    {
        SeekFrames(timeMs);
        return !IsFailed();
    }

private:
    LImageBuffer picture_;
    int64_t next_ = 0;
};
