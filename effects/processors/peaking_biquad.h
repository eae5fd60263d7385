#pragma once

// One second-order peaking filter (boost or cut around a centre) on every
// channel. A building block of the band equaliser and the perceived-loudness
// meter, never a chain entry of its own.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class PeakingBiquadStream : public LSoundFilterSource
{
public:
    PeakingBiquadStream(const LSoundSource& input, int8_t gain, int32_t frequency, double q);

    // Position, length and seeking are the input's; a seek keeps the history.
    void Read(float* buffer, LSoundTime frames) override;

    // Already divided by a0; a1 equals b1.
    double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;

private:
    struct History
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    int8_t gain_;
    int32_t frequency_;
    double q_;
    std::vector<History> history_;
};

class PeakingBiquadProcess : public LSoundProcess
{
public:
    PeakingBiquadProcess() = default;
    PeakingBiquadProcess(int8_t gain, int32_t frequency, double q) : gain(gain), frequency(frequency), q(q) {}

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    int8_t gain = 0;       // dB at the centre
    int32_t frequency = 0; // Hz
    double q = 1.0;
};
