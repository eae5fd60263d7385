#pragma once

// Sinks that measure instead of store: the peak and where it lies, a
// percentile of block levels, and a gated loudness relative to -23 dB. A
// stream is rendered into one, then the sink is asked for its result.

#include "audio/stream/sound_sink.h"

#include <cstdint>

// -48 dB as an amplitude: the gate of the RMS level methods.
constexpr float kRmsGateFloor = 0.0039810715f;

// The gate of the RMS level methods over frames interleaved frames: a frame
// counts when its largest channel value taken with its sign lies above
// kRmsGateFloor, and then that value squared is added. The squares of one
// buffer are summed in float; gated receives the number of frames counted.
float GatedSquareSum(const float* buffer, LSoundTime frames, int channels, uint64_t* gated);

class LPeakSink : public LSoundSinkBase
{
public:
    // Among equal peaks the one nearest to reference stays; without a
    // reference (negative) the latest wins.
    LPeakSink(int32_t rate, uint8_t channels, LSoundTime reference = -1);

    void Write(const float* buffer, LSoundTime frames) override;
    float Result() const { return peak_; }
    LSoundTime PeakPosition() const { return peak_position_; }

private:
    float peak_ = 0.0f;
    LSoundTime peak_position_ = 0;
    LSoundTime reference_;
};

class LLevelHistogramSink : public LSoundSinkBase
{
public:
    static constexpr int kBins = 58;
    static constexpr int kFloorDb = -48;

    // block_ms is the level block; percentile the fraction of blocks that lie
    // at or below the answer (0.95: the level exceeded by 5 % of the blocks).
    LLevelHistogramSink(int32_t rate, uint8_t channels, int64_t block_ms, float percentile);

    void Write(const float* buffer, LSoundTime frames) override;
    // The amplitude at the sink's percentile; 0 without a result.
    float Result();
    // The amplitude at percentile p; found tells whether there is a result.
    float Percentile(bool* found, float p);

    uint32_t Bin(int i) const { return histogram_[i]; }
    int64_t CountedBlocks() const { return counted_blocks_; }

private:
    void CloseBlock();

    double block_energy_ = 0.0;
    uint64_t block_count_ = 0;
    uint32_t histogram_[kBins] = {};
    float percentile_;
    LSoundTime block_length_;
    int64_t blocks_completed_ = 0;
    LSoundTime frames_in_block_ = 0;
    int64_t counted_blocks_ = 0;
    bool result_known_ = false;
    float result_ = 0.0f;
};

class LGatedLoudnessSink : public LSoundSinkBase
{
public:
    // -23 dB as an amplitude: the result is the level relative to it.
    static constexpr double kReference = 0.0707945784384138;

    LGatedLoudnessSink(int32_t rate, uint8_t channels);

    void Write(const float* buffer, LSoundTime frames) override;
    float Result() const { return static_cast<float>(level_ / kReference); }
    float Level() const { return level_; }
    uint64_t GatedWindows() const { return gated_windows_; }
    LSoundTime WindowLength() const { return window_length_; }

private:
    struct Window
    {
        LSoundTime target;
        LSoundTime count = 0;
        double energy = 0.0;
    };

    void Complete(Window& w);

    LSoundTime window_length_;
    float absolute_gate_ = 0.00031622776f;
    Window windows_[4];
    uint32_t current_ = 0;
    uint64_t gated_windows_ = 0;
    float level_ = 0.0f;
};
