#pragma once

// A sink that keeps nothing and only counts: for audio that is captured
// without being kept (recording with nothing to store).

#include "audio/stream/sound_sink.h"

class FrameCountingSink : public LSoundSinkBase
{
public:
    FrameCountingSink(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels) {}

    void Write(const float*, LSoundTime frames) override
    {
        if (frames > 0)
            frames_written_ += frames;
    }
    // Nothing was kept, so nothing is cut; the count stays.
    void Truncate(LSoundTime) override {}
};
