#pragma once

// Blends a second stream into the ends of an input: over the input's first
// `length` frames the input rises linearly while the second stream falls, over
// its last `length` frames the input falls while the second stream (then read
// from `length` frames before its own end) rises.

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

private:
    // Mixes frames [from, to) of the input (held in buffer from `first`).
    void MixRange(float* buffer, LSoundTime first, LSoundTime from, LSoundTime to, bool head,
                  LSoundTime region_start, LSoundTime second_start);

    LSoundSource second_;
    bool second_usable_;
    LSoundTime length_;
    std::vector<float> scratch_;
};
