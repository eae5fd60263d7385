#pragma once

// How loud is a stream? One pass through the render loop into a sink that
// keeps only running totals, by one of five methods. The answer is a linear
// amplitude (1.0 = full scale); integrated loudness answers relative to -23 dB.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

// The methods as stored by number; any other number measures as PeakRms.
enum LevelMethod : int32_t
{
    SimplePeak = 0,
    AverageRms = 1,
    PeakRms = 2,
    PerceivedDba = 3,
    IntegratedEbu = 4,
};

// The display name of a method ("Simple Peak Level" ...); null for other numbers.
const char* LevelMethodName(int32_t method);

// RMS of the gated frames (methods 1 and 3), in whole decibels.
class RmsLevelSink : public LSoundSinkBase
{
public:
    RmsLevelSink(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels) {}

    void Write(const float* buffer, LSoundTime frames) override;
    // 0.0 when no frame passed the gate; otherwise 10^(d/20) for the mean
    // square's whole dB d, clamped to -127..127.
    float GetLevel() const;

    double SumOfSquares() const { return sum_; }
    uint64_t GatedFrames() const { return count_; }

private:
    double sum_ = 0.0;
    uint64_t count_ = 0;
};

// Measures source from frame 0 and seeks it back to 0 on success. level is
// 0.0 whenever the status is not 0. text is the first progress line; window
// (ms) and percentile (0..1) are read by method 2 only. 0 measured, 1
// cancelled, 2 the stream was missing or failed.
uint32_t MeasureStreamLevel(LTaskContext* task, LSoundSource* source, float* level, int method,
                            const char* text, const int64_t* window, float percentile);
