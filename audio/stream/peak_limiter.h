#pragma once

// Look-ahead block limiter: the input is read three blocks ahead, and the
// gain ramps linearly across each block towards the smaller of the four-block
// average and the gains the current and next block need, so it has already
// fallen when a peak arrives and climbs back without jumps.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <vector>

class PeakLimiterProcess : public LSoundProcess
{
public:
    explicit PeakLimiterProcess(float threshold) : threshold_(threshold) {}
    // The input itself when its peak bound is already at most the threshold
    // (a missing input counts as the unknown bound, 16.0).
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    float threshold_;
};

class LPeakLimiterSource : public LSoundFilterSource
{
public:
    LPeakLimiterSource(const LSoundSource& input, float threshold);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    // Code 4: the frames held back; code 7: whether it limited since asked;
    // code 1: a position corrected by the frames held back.
    bool Query(uint32_t code, void* data) override;
    LSoundTime MapOffset(LSoundTime offset, LSoundTime position) override;

    LSoundTime BlockFrames() const { return block_; }
    // The gain the next output frame gets.
    float CurrentGain() const { return current_gain_; }

private:
    void Prime();
    void ReadBlock(float* into);
    float BlockGain(const float* block);
    void ComputeSlope();

    float threshold_;
    LSoundTime block_;
    LSoundTime prime_mark_; // 3 blocks: at or above it the stream is not primed
    LSoundTime block_pos_;  // frames of the current block already delivered
    std::vector<float> buffers_[3];
    float* ring_[3] = {nullptr, nullptr, nullptr}; // current, next, after next
    float gain_[4] = {1.0f, 1.0f, 1.0f, 1.0f};     // previous, current, next, after next
    float current_gain_ = 1.0f;
    float slope_ = 0.0f;
    LSoundTime primed_at_ = 0; // the input's position when priming began
    LSoundTime delivered_ = 0; // frames delivered since
    bool limited_ = false;
};
