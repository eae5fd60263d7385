#pragma once

// The filters that make every frame fit what the writer accepts: flattened
// onto black, in the writer's pixel format, at its size with the picture
// centred, and no two frames closer than the frame interval. Each pulls its
// input with ReadThrough.

#include "video/pipeline/frame_pipeline.h"

// Composites every frame onto opaque black; a frame it cannot flatten
// (RGB10A2 in memory) ends the stream without a status.
class LFlattenAlphaFilter : public LFrameFilter
{
public:
    explicit LFlattenAlphaFilter(const LFrameSourceRef& input) : LFrameFilter(input) {}
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
};

// Converts frames into its own pixel format; fails for good with status 2
// when flattening fails and 7 when the conversion does.
class LPixelFormatFilter : public LFrameFilter
{
public:
    LPixelFormatFilter(const LFrameSourceRef& input, int32_t pixelFormat);
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
};

// Cuts or borders every frame to width x height around its centre.
class LCentreFilter : public LFrameFilter
{
public:
    LCentreFilter(const LFrameSourceRef& input, int32_t width, int32_t height);
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;

private:
    LFrameRecord input_frame_;
};

// Of the input frames within each interval only the last goes out, and no
// two stamps given out are closer than the interval.
class LMinIntervalFilter : public LFrameFilter
{
public:
    // A rate of 0 means 30, rates above 1,000,000 are clamped;
    // interval = floor(1000 / rate + 0.5) ms.
    LMinIntervalFilter(const LFrameSourceRef& input, double rate);
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    bool Seek(int64_t timeMs) override;
    bool GetInfo(uint32_t id, LFrameQuery* query) override;

    int64_t IntervalMs() const { return interval_; }
    int64_t LastTimeMs() const { return last_; }

private:
    int64_t interval_ = 0;
    int64_t last_ = 0;
    bool passNext_ = true;
};
