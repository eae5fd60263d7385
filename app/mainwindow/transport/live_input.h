#pragma once

// The recording input as the live analysis pane reads it: the recorder's
// thread appends frames, the main thread takes the newest block.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <mutex>
#include <vector>

class LiveInputBuffer : public LSoundSinkBase
{
public:
    // Frames kept before the start of the block handed out.
    static constexpr LSoundTime kLookBack = 6144;

    LiveInputBuffer(int32_t rate, uint8_t channels);
    void Write(const float* buffer, LSoundTime frames) override;
    // A stream over the held frames from kLookBack before their end (from
    // the first when fewer are held); more than kLookBack held are then
    // dropped, so the next block starts with new input.
    LSoundSource TakeNewest();
    LSoundTime HeldFrames();

private:
    std::mutex lock_;
    std::vector<float> frames_; // interleaved
};
