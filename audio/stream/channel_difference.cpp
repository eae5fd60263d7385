/*
 * Turns a stereo stream into one channel by subtracting the right sample from the left, reading
 * the input block by block through a private buffer.
 */
#include "audio/stream/channel_difference.h"

#include <algorithm>

LChannelDifferenceSource::LChannelDifferenceSource(const LSoundSource& input) : LSoundFilterSource(input)
{
    channels_ = 1;
    // Opposite samples add up: 1 and -1 give 2, so the input's bound no longer holds.
    peak_bound_ = kPeakBoundUnknown;
}

void LChannelDifferenceSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        input_->Read(block_, n);
        if (input_->GetStatus() != kStreamOk) {
            SetStatus(input_->GetStatus());
            return;
        }
        for (LSoundTime i = 0; i < n; ++i)
            buffer[done + i] = block_[2 * i] - block_[2 * i + 1];
        done += n;
    }
}

void CreateChannelDifferenceSource(LSoundSource& out, const LSoundSource& input)
{
    // Read steps by two samples per frame, so other counts must not reach it.
    if (input.IsEmpty() || input->GetChannels() != 2) {
        out = input.IsEmpty() ? LSoundSource() : input;
        return;
    }
    out = LSoundSource(new LChannelDifferenceSource(input));
}
