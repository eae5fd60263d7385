#include "video/pipeline/still_image_frame_source.h"

#include <cmath>

LStillImageFrameSource::LStillImageFrameSource(const LVideoPicture& picture, int64_t durationMs,
                                               double frameRate)
{
    if (picture.pixels.empty() || picture.width < 1 || picture.height < 1 || !picture.IsValid()) {
        status_ = kNodeCannotWork;
        return;
    }
    picture_ = picture;
    frameRate_ = frameRate > 0 ? frameRate : 30.0;
    durationMs_ = durationMs;
}

bool LStillImageFrameSource::NextFrame(LFrameRecord* frame)
{
    if (IsFailed() || !frame)
        return false;
    const int64_t time = std::llround(double(next_) * 1000.0 / frameRate_);
    if (time >= durationMs_)
        return false;
    frame->image = picture_;
    frame->timeMs = time;
    next_++;
    return true;
}

void LStillImageFrameSource::SeekFrames(int64_t ms)
{
    next_ = int64_t(std::trunc(double(ms) * frameRate_ / 1000.0));
    if (next_ < 0)
        next_ = 0;
}
