#pragma once

// Look-ahead peak limiter: the input is read one block ahead, and the gain
// ramps linearly between block boundaries so that it has already fallen far
// enough when a peak arrives. No sample is clipped into shape.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <vector>

class PeakLimiterProcess : public LSoundProcess
{
public:
    explicit PeakLimiterProcess(float threshold) : threshold_(threshold) {}
    // The input itself when its peak bound is already at most the threshold.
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
    // Code 4: the look-ahead in frames; code 7: whether it limited since asked.
    bool Query(uint32_t code, void* data) override;

    LSoundTime BlockFrames() const { return block_; }

private:
    void Prime();
    void Advance();
    void ReadBlock(float* into);
    float RequiredGain(const float* block) const;

    float threshold_;
    LSoundTime block_;
    double release_;               // fraction of the way back to unity per block
    std::vector<float> current_;   // block being delivered
    std::vector<float> lookahead_; // the block after it
    float gain_start_ = 1.0f;      // gain at the current block's first frame
    float gain_end_ = 1.0f;        // gain at the next block's first frame
    float need_current_ = 1.0f;
    float need_lookahead_ = 1.0f;
    LSoundTime index_ = 0; // next frame of current_ to deliver
    LSoundTime position_ = 0;
    LSoundTime origin_ = 0; // input position the blocks are counted from
    bool primed_ = false;
    bool limited_ = false;
};
