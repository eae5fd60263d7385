#pragma once

// The filter base of the gain and shaping effects: the input's format (44100
// Hz, one channel and an unknown peak bound without one) and status 2 for a
// missing or failed input, as every filter stream has them.

#include "audio/stream/sound_source.h"

class LEffectFilterSource : public LSoundFilterSource
{
public:
    explicit LEffectFilterSource(const LSoundSource& input) : LSoundFilterSource(input) {}

protected:
    // The input's frames, or silence without an input.
    void ReadInput(float* buffer, LSoundTime frames);
    // Samples in `frames` frames.
    LSoundTime Samples(LSoundTime frames) const { return frames * GetChannels(); }
};
