#pragma once

// A faint radio static over a stream: one value per frame, the same on every
// channel, from a fixed table of random bytes, low-passed at 100 Hz and
// scaled so each block peaks at 4 x 10^-2.5 (about 0.0126).

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class RadioStaticSource : public LSoundFilterSource
{
public:
    explicit RadioStaticSource(const LSoundSource& input);

    void Read(float* buffer, LSoundTime frames) override;

    static constexpr double kStaticGain = 0.0031622776601683794; // 10^-2.5
    static constexpr LSoundTime kBlockFrames = 8192;

    // The program's table of 128 random bytes, made once.
    static const uint8_t* RandomTable();

private:
    void ReadBlock(float* buffer, LSoundTime frames);

    double staticGain_ = kStaticGain;
    std::vector<double> values_;
    LSoundTime lastFrames_ = 0;
    uint32_t index_ = 128; // above 127: the first frame draws a new byte
    uint32_t position_ = 0;
    uint8_t current_ = 0;
    double a_ = 0, b_ = 0;
    double y_ = 0;
};
