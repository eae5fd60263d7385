#pragma once

// Pictures of one flat colour, one per frame interval, for as long as the
// duration: the background of a video export without a picture.

#include "video/pipeline/frame_pipeline.h"

struct LSolidColor
{
    uint16_t red = 0, green = 0, blue = 0; // 16 bits a channel, the value in the high byte
};

class LSolidColorFrameSource : public LFrameSource
{
public:
    // format: the pictures' format; intervalMs added after each picture;
    // singlePicture: one picture until the next seek.
    LSolidColorFrameSource(const LImageFormat& format, LSolidColor colour, int64_t durationMs,
                           double intervalMs, bool singlePicture, int64_t timeOffsetMs);

    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    bool Seek(int64_t timeMs) override;

private:
    LSolidColor colour_;
    double currentMs_ = 0;
    double intervalMs_ = 0;
    bool singlePicture_ = false;
    bool delivered_ = false;
    int64_t timeOffsetMs_ = 0;
};
