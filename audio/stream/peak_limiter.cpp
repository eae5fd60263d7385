#include "audio/stream/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LSoundTime kMinBlock = 16;
constexpr double kReleaseSeconds = 0.1;
// A gain this close to 1 (under 0.01 dB) counts as 1.
constexpr float kUnitySnap = 0.001f;

} // namespace

void PeakLimiterProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (input.IsEmpty() || input->GetPeakBound() <= threshold_) {
        out = input.IsEmpty() ? LSoundSource() : input;
        return;
    }
    out = LSoundSource(new LPeakLimiterSource(input, threshold_));
}

LPeakLimiterSource::LPeakLimiterSource(const LSoundSource& input, float threshold)
    : LSoundFilterSource(input), threshold_(threshold)
{
    // Shorter blocks for a growing input keep the held-back tail short.
    const bool growing = input_->IsGrowing();
    block_ = std::clamp<LSoundTime>(rate_ / (growing ? 70 : 35), kMinBlock, kStreamBlockFrames);
    release_ = 1.0 - std::exp(-double(block_) / (kReleaseSeconds * rate_));
    peak_bound_ = threshold_;
    current_.assign(size_t(block_) * channels_, 0.0f);
    lookahead_.assign(size_t(block_) * channels_, 0.0f);
}

float LPeakLimiterSource::RequiredGain(const float* block) const
{
    float peak = 0.0f;
    const size_t n = size_t(block_) * channels_;
    for (size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(block[i]));
    return peak > threshold_ ? threshold_ / peak : 1.0f;
}

void LPeakLimiterSource::ReadBlock(float* into)
{
    input_->Read(into, block_);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

void LPeakLimiterSource::Prime()
{
    origin_ = position_ = input_->GetPosition();
    ReadBlock(current_.data());
    ReadBlock(lookahead_.data());
    need_current_ = RequiredGain(current_.data());
    need_lookahead_ = RequiredGain(lookahead_.data());
    // Nothing to ramp from: start at the level the first block needs.
    gain_start_ = need_current_;
    gain_end_ = std::min({need_current_, need_lookahead_, 1.0f});
    index_ = 0;
    primed_ = true;
}

void LPeakLimiterSource::Advance()
{
    current_.swap(lookahead_);
    ReadBlock(lookahead_.data());
    need_current_ = need_lookahead_;
    need_lookahead_ = RequiredGain(lookahead_.data());
    gain_start_ = gain_end_;
    // Both ends of the ramp stay at or below what the current block needs, so
    // every frame of the linear ramp does too; the next block's need is met
    // before it begins.
    float released = float(gain_start_ + (1.0 - gain_start_) * release_);
    if (released > 1.0f - kUnitySnap)
        released = 1.0f; // back to passing the signal bit for bit
    gain_end_ = std::min({need_current_, need_lookahead_, released});
    index_ = 0;
}

void LPeakLimiterSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || status_ != kStreamOk)
        return;
    if (!primed_)
        Prime();
    const int ch = channels_;
    LSoundTime done = 0;
    while (done < frames) {
        if (index_ == block_)
            Advance();
        const LSoundTime n = std::min(frames - done, block_ - index_);
        if (gain_start_ < 1.0f || gain_end_ < 1.0f)
            limited_ = true;
        const double slope = double(gain_end_ - gain_start_) / double(block_);
        for (LSoundTime f = 0; f < n; ++f) {
            const float g = float(gain_start_ + slope * double(index_ + f));
            const float* in = current_.data() + (index_ + f) * ch;
            float* out = buffer + (done + f) * ch;
            for (int c = 0; c < ch; ++c) {
                // The clamp only absorbs float rounding of g * x; g already
                // brings every sample within the threshold.
                out[c] = std::clamp(in[c] * g, -threshold_, threshold_);
            }
        }
        index_ += n;
        done += n;
    }
    position_ += frames;
}

LSoundTime LPeakLimiterSource::GetPosition()
{
    return primed_ ? position_ : input_->GetPosition();
}

LSoundTime LPeakLimiterSource::GetLength()
{
    const LSoundTime length = input_->GetLength();
    if (!input_->IsGrowing())
        return length;
    // Delivering a block needs the whole block after it: only frames whose
    // look-ahead is already written are offered, or the look-ahead would
    // read past the end as silence and lose what is written there later.
    const LSoundTime origin = primed_ ? origin_ : input_->GetPosition();
    const LSoundTime blocks = (length - origin) / block_;
    return blocks >= 2 ? origin + (blocks - 1) * block_ : origin;
}

void LPeakLimiterSource::Seek(LSoundTime frame)
{
    input_->Seek(frame);
    primed_ = false;
}

bool LPeakLimiterSource::Query(uint32_t code, void* data)
{
    if (code == kQueryDelay && data) {
        *static_cast<LSoundTime*>(data) = block_;
        return true;
    }
    if (code == kQueryLimited && data) {
        *static_cast<uint8_t*>(data) = limited_ ? 1 : 0;
        limited_ = false;
        return true;
    }
    return LSoundFilterSource::Query(code, data);
}
