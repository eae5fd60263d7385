#include "audio/stream/peak_limiter.h"

#include "audio/stream/device_adapters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr LSoundTime kMinBlock = 16;
// Blocks of about 28.6 ms; half of that while the input still grows, so less
// of a recording is held back.
constexpr int32_t kBlocksPerSecond = 35;
constexpr int32_t kGrowingBlocksPerSecond = 70;
// A falling ramp falls at least this much per frame, so it gets there.
constexpr float kMinFall = 1e-7f;

} // namespace

void PeakLimiterProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const float bound = input.IsEmpty() ? kPeakBoundUnknown : input->GetPeakBound();
    if (bound <= threshold_) {
        out = input;
        return;
    }
    out = LSoundSource(new LPeakLimiterSource(input, threshold_));
}

LPeakLimiterSource::LPeakLimiterSource(const LSoundSource& input, float threshold)
    : LSoundFilterSource(input), threshold_(threshold)
{
    const bool growing = !input_.IsEmpty() && input_->IsGrowing();
    block_ = std::clamp<LSoundTime>(rate_ / (growing ? kGrowingBlocksPerSecond : kBlocksPerSecond), kMinBlock,
                                    kStreamBlockFrames);
    prime_mark_ = block_pos_ = 3 * block_;
    peak_bound_ = threshold_;
    bool allocated = true;
    for (std::vector<float>& b : buffers_) {
        try {
            b.assign(size_t(block_) * channels_, 0.0f);
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    // Without all three blocks Read does nothing.
    if (allocated)
        for (int i = 0; i < 3; ++i)
            ring_[i] = buffers_[i].data();
}

void LPeakLimiterSource::ReadBlock(float* into)
{
    if (input_.IsEmpty()) {
        memset(into, 0, size_t(block_) * channels_ * sizeof(float));
        return;
    }
    input_->Read(into, block_);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

float LPeakLimiterSource::BlockGain(const float* block)
{
    const float peak = PeakAbsValue(block, uint64_t(block_), channels_);
    if (threshold_ >= peak)
        return 1.0f;
    limited_ = true;
    return threshold_ / peak;
}

void LPeakLimiterSource::ComputeSlope()
{
    const float toAverage = (gain_[1] + gain_[0] + gain_[2] + gain_[3]) * 0.25f - current_gain_;
    const float toNeeded = std::min(gain_[1], gain_[2]) - current_gain_;
    slope_ = std::min(toAverage, toNeeded) / float(block_);
    if (slope_ < 0.0f)
        slope_ = std::min(slope_, -kMinFall);
}

void LPeakLimiterSource::Prime()
{
    if (!ring_[0])
        return;
    primed_at_ = input_.IsEmpty() ? 0 : input_->GetPosition();
    delivered_ = 0;
    for (float* b : ring_)
        ReadBlock(b);
    gain_[0] = gain_[1] = BlockGain(ring_[0]);
    gain_[2] = BlockGain(ring_[1]);
    gain_[3] = BlockGain(ring_[2]);
    current_gain_ = gain_[1];
    ComputeSlope();
    block_pos_ = 0;
}

void LPeakLimiterSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || !ring_[0] || frames <= 0)
        return;
    const int ch = channels_;
    LSoundTime done = 0;
    while (done < frames) {
        if (block_pos_ >= block_) {
            if (block_pos_ < prime_mark_) {
                float* old = ring_[0];
                ring_[0] = ring_[1];
                ring_[1] = ring_[2];
                ring_[2] = old;
                ReadBlock(ring_[2]);
                gain_[0] = gain_[1];
                gain_[1] = gain_[2];
                gain_[2] = gain_[3];
                gain_[3] = BlockGain(ring_[2]);
                ComputeSlope();
                block_pos_ = 0;
            } else {
                Prime();
            }
        }
        const LSoundTime n = std::min(block_ - block_pos_, frames - done);
        const float* in = ring_[0] + block_pos_ * ch;
        float* out = buffer + done * ch;
        if (current_gain_ >= 1.0f && slope_ == 0.0f) {
            memcpy(out, in, size_t(n) * ch * sizeof(float));
        } else {
            const float start = current_gain_;
            float g = start;
            for (LSoundTime f = 0; f < n; ++f) {
                for (int c = 0; c < ch; ++c) {
                    // The clamp only absorbs float rounding of g x sample.
                    out[f * ch + c] = std::clamp(in[f * ch + c] * g, -threshold_, threshold_);
                }
                g += slope_;
            }
            current_gain_ = start + float(n) * slope_;
        }
        block_pos_ += n;
        delivered_ += n;
        done += n;
    }
}

LSoundTime LPeakLimiterSource::GetPosition()
{
    if (input_.IsEmpty())
        return 0;
    if (block_pos_ >= prime_mark_)
        return input_->GetPosition();
    // Counted from where priming started rather than taken back from the
    // input's position: over an input that changes speed the input's
    // position (and its MapOffset) is not in frames of its output, and the
    // render would stop short.
    return primed_at_ + delivered_;
}

LSoundTime LPeakLimiterSource::GetLength()
{
    if (input_.IsEmpty())
        return 0;
    const LSoundTime length = input_->GetLength();
    return input_->IsGrowing() ? length - prime_mark_ : length;
}

void LPeakLimiterSource::Seek(LSoundTime frame)
{
    if (!input_.IsEmpty()) {
        input_->Seek(frame);
        // A growing input may not hold the look-ahead yet: prime at the first
        // read instead, which comes only once GetLength offers frames, that
        // is once three blocks past them are written.
        if (input_->IsGrowing() && input_->GetLength() < frame + prime_mark_) {
            block_pos_ = prime_mark_;
            return;
        }
    }
    Prime();
}

bool LPeakLimiterSource::Query(uint32_t code, void* data)
{
    if (code == kQueryLimited && data) {
        *static_cast<uint8_t*>(data) = limited_ ? 1 : 0;
        limited_ = false;
        return true;
    }
    if (code == kQueryDelay && data) {
        *static_cast<LSoundTime*>(data) = prime_mark_ - block_pos_;
        return true;
    }
    if (code == kQueryCorrectPosition && data) {
        LSoundTime held = block_pos_ - prime_mark_;
        if (!input_.IsEmpty())
            input_->Query(kQueryMapToInput, &held);
        *static_cast<LSoundTime*>(data) -= held;
        if (!input_.IsEmpty())
            input_->Query(kQueryCorrectPosition, data);
        return true;
    }
    return LSoundFilterSource::Query(code, data);
}

LSoundTime LPeakLimiterSource::MapOffset(LSoundTime offset, LSoundTime position)
{
    return LSoundSourceBase::MapOffset(offset, position);
}
