/*
 * Derives each stamp from a running frame index instead of adding up a rounded interval, so
 * rounding errors do not build up.
 */
#include "video/pipeline/still_image_frame_source.h"

#include <cmath>

LStillImageFrameSource::LStillImageFrameSource(const LImageBuffer& picture, int64_t durationMs,
                                               double frameRate)
{
    if (!picture.IsValid() || !LImageBuffer::CopyFrom(&picture_, &picture)) {
        SetStatus(kNodeCannotWork);
        return;
    }
    format_.image = picture_.format;
    format_.frameRate = frameRate > 0 ? frameRate : 30.0;
    timeExtent_ = durationMs;
}

bool LStillImageFrameSource::NextFrame(LFrameRecord* frame)
{
    if (IsFailed() || !frame)
        return false;
    // At 30 frames a second the stamps are 0, 33, 67 and 100; a duration of 100 ends after three
    // pictures.
    const int64_t time = std::llround(double(next_) * 1000.0 / format_.frameRate);
    if (time >= timeExtent_)
        return false;
    // The index advances after a successful copy, so a failed one leaves the position unchanged.
    if (!LImageBuffer::CopyFrom(&frame->image, &picture_))
        return false;
    frame->timeMs = time;
    next_++;
    return true;
}

void LStillImageFrameSource::SeekFrames(int64_t ms)
{
    next_ = int64_t(std::trunc(double(ms) * format_.frameRate / 1000.0));
    if (next_ < 0)
        next_ = 0;
}
