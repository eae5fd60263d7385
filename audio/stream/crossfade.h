#pragma once

// Blends a second stream into the ends of an input: over the input's first
// `length` frames the input rises linearly while the second stream falls, over
// its last `length` frames the input falls while the second stream (then read
// from `length` frames before its own end) rises. The ramp index is the count
// of frames produced, so reads of any size join without a step.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class CrossfadeProcess : public LSoundProcess
{
public:
    CrossfadeProcess(uint64_t length, const LSoundSource& second) : length_(length), second_(second) {}
    // The input itself for a length of 0.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    uint64_t length_;
    LSoundSource second_;
};

class LCrossfadeSource : public LSoundFilterSource
{
public:
    // The second stream is brought to the input's rate and channel count; an
    // unusable one counts as silence.
    LCrossfadeSource(const LSoundSource& input, const LSoundSource& second, LSoundTime length);

    void Read(float* buffer, LSoundTime frames) override;
    // Seeking moves the input only; the frame count that indexes the ramps
    // goes on from where it was.
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;
    LSoundTime MapOffset(LSoundTime offset, LSoundTime position) override;
    bool IsGrowing() override;
    void WaitForData(uint32_t ms) override;

private:
    void ReadInput(float* into, LSoundTime frames);
    void ReadSecond(float* into, LSoundTime frames);

    LSoundSource second_;
    bool second_usable_;
    LSoundTime length_;
    std::vector<float> rising_;
    std::vector<float> falling_;
    // Frames produced so far; 64 bits, so hours of audio never wrap it.
    int64_t produced_ = 0;
    std::vector<float> scratch_a_;
    std::vector<float> scratch_b_;
};
