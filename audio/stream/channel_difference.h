#pragma once

// Left minus right of a stereo input as one channel: what the two channels
// share (a centred voice) cancels.

#include "audio/stream/sound_source.h"

class LChannelDifferenceSource : public LSoundFilterSource
{
public:
    explicit LChannelDifferenceSource(const LSoundSource& input);
    void Read(float* buffer, LSoundTime frames) override;

private:
    float block_[2 * kStreamBlockFrames];
};

// A new difference stream for a stereo input; any other input is handed back.
void CreateChannelDifferenceSource(LSoundSource& out, const LSoundSource& input);
